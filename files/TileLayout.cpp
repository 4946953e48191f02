#include "files/TileLayout.h"

#include "files/StyleFormat.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tilewerk {

namespace {

#if defined(__SSE2__)
// Bit-reversed order of four bits: after the four interleaving rounds below, register k holds
// column Reverse4(k) of the 16x16 block.
constexpr int Reverse4(int k) { return ((k & 1) << 3) | ((k & 2) << 1) | ((k & 4) >> 1) | ((k & 8) >> 3); }

template <int Round>
inline __m128i Low(__m128i a, __m128i b) {
  if constexpr (Round == 0) return _mm_unpacklo_epi8(a, b);
  if constexpr (Round == 1) return _mm_unpacklo_epi16(a, b);
  if constexpr (Round == 2) return _mm_unpacklo_epi32(a, b);
  if constexpr (Round == 3) return _mm_unpacklo_epi64(a, b);
}

template <int Round>
inline __m128i High(__m128i a, __m128i b) {
  if constexpr (Round == 0) return _mm_unpackhi_epi8(a, b);
  if constexpr (Round == 1) return _mm_unpackhi_epi16(a, b);
  if constexpr (Round == 2) return _mm_unpackhi_epi32(a, b);
  if constexpr (Round == 3) return _mm_unpackhi_epi64(a, b);
}

template <int Round>
inline void Interleave(__m128i (&x)[16]) {
  __m128i t[16];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    t[i] = Low<Round>(x[2 * i], x[2 * i + 1]);
    t[i + 8] = High<Round>(x[2 * i], x[2 * i + 1]);
  }
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) x[i] = t[i];
}

void Transpose16(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
  __m128i x[16];
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) x[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * fromStride));
  Interleave<0>(x);
  Interleave<1>(x);
  Interleave<2>(x);
  Interleave<3>(x);
#pragma GCC unroll 16
  for (int k = 0; k < 16; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + Reverse4(k) * toStride), x[k]);
}
#endif

#if defined(__x86_64__)
// GCC 12's AVX-512 headers start some results from an undefined register and warn about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define TILEWERK_AVX512 __attribute__((target("avx512f,avx512bw")))

template <int Round>
TILEWERK_AVX512 inline __m512i Low512(__m512i a, __m512i b) {
  if constexpr (Round == 0) return _mm512_unpacklo_epi8(a, b);
  if constexpr (Round == 1) return _mm512_unpacklo_epi16(a, b);
  if constexpr (Round == 2) return _mm512_unpacklo_epi32(a, b);
  if constexpr (Round == 3) return _mm512_unpacklo_epi64(a, b);
}

template <int Round>
TILEWERK_AVX512 inline __m512i High512(__m512i a, __m512i b) {
  if constexpr (Round == 0) return _mm512_unpackhi_epi8(a, b);
  if constexpr (Round == 1) return _mm512_unpackhi_epi16(a, b);
  if constexpr (Round == 2) return _mm512_unpackhi_epi32(a, b);
  if constexpr (Round == 3) return _mm512_unpackhi_epi64(a, b);
}

template <int Round>
TILEWERK_AVX512 inline void Interleave512(__m512i (&x)[16]) {
  __m512i t[16];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    t[i] = Low512<Round>(x[2 * i], x[2 * i + 1]);
    t[i + 8] = High512<Round>(x[2 * i], x[2 * i + 1]);
  }
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) x[i] = t[i];
}

// Sixteen columns of all 64 rows at once: register j holds rows j, 16 + j, 32 + j and 48 + j in
// its four 128-bit lanes, and the unpacking, which works inside each lane, turns each lane's 16x16
// block as above. Register k then holds one whole column of 64 bytes, written as one row.
TILEWERK_AVX512 void Transpose64x16(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
  __m512i x[16];
  auto load = [&](size_t row) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + row * fromStride)); };
#pragma GCC unroll 16
  for (size_t j = 0; j < 16; ++j) {
    __m512i v = _mm512_castsi128_si512(load(j));
    v = _mm512_inserti32x4(v, load(16 + j), 1);
    v = _mm512_inserti32x4(v, load(32 + j), 2);
    x[j] = _mm512_inserti32x4(v, load(48 + j), 3);
  }
  Interleave512<0>(x);
  Interleave512<1>(x);
  Interleave512<2>(x);
  Interleave512<3>(x);
#pragma GCC unroll 16
  for (int k = 0; k < 16; ++k) _mm512_storeu_si512(to + Reverse4(k) * toStride, x[k]);
}

TILEWERK_AVX512 void TransposeBlock64Avx512(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
  for (size_t j = 0; j < 64; j += 16) Transpose64x16(from + j, fromStride, to + j * toStride, toStride);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

const bool cpuHasAvx512 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}();
bool useAvx512 = cpuHasAvx512;
#endif

}  // namespace

void TransposeBlock64Plain(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
  for (size_t i = 0; i < 64; ++i)
    for (size_t j = 0; j < 64; ++j) to[j * toStride + i] = from[i * fromStride + j];
}

bool SetTransposeAvx512(bool wanted) {
#if defined(__x86_64__)
  const bool previous = useAvx512;
  useAvx512 = wanted && cpuHasAvx512;
  return previous;
#else
  (void)wanted;
  return false;
#endif
}

bool TransposeUsesAvx512() {
#if defined(__x86_64__)
  return useAvx512;
#else
  return false;
#endif
}

void TransposeBlock64(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
#if defined(__x86_64__)
  if (useAvx512) return TransposeBlock64Avx512(from, fromStride, to, toStride);
#endif
#if defined(__SSE2__)
  for (size_t i = 0; i < 64; i += 16)
    for (size_t j = 0; j < 64; j += 16)
      Transpose16(from + i * fromStride + j, fromStride, to + j * toStride + i, toStride);
#else
  TransposeBlock64Plain(from, fromStride, to, toStride);
#endif
}

void TransposeTileFromPage(const uint8_t* page, int q, Tile& tile) {
  TransposeBlock64(page + TilePixelOffset(q, 0, 0), 256, tile.data(), 64);
}

void TransposeTileToPage(const Tile& tile, int q, uint8_t* page) {
  TransposeBlock64(tile.data(), 64, page + TilePixelOffset(q, 0, 0), 256);
}

}  // namespace tilewerk
