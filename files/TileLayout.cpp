#include "files/TileLayout.h"

#include "files/StyleFormat.h"
#include "platform/Processor.h"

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

// The four interleaving rounds that turn a 16x16 block of bytes held in 16 registers, for one
// register type V whose intrinsics begin with PREFIX. The unpacking works inside each 128-bit lane,
// so a wider register turns one 16x16 block in each of its lanes.
#define TILEWERK_INTERLEAVING(TARGET, V, PREFIX)                       \
  template <int Round>                                                 \
  TARGET inline V Low(V a, V b) {                                      \
    if constexpr (Round == 0) return PREFIX##_unpacklo_epi8(a, b);     \
    if constexpr (Round == 1) return PREFIX##_unpacklo_epi16(a, b);    \
    if constexpr (Round == 2) return PREFIX##_unpacklo_epi32(a, b);    \
    if constexpr (Round == 3) return PREFIX##_unpacklo_epi64(a, b);    \
  }                                                                    \
  template <int Round>                                                 \
  TARGET inline V High(V a, V b) {                                     \
    if constexpr (Round == 0) return PREFIX##_unpackhi_epi8(a, b);     \
    if constexpr (Round == 1) return PREFIX##_unpackhi_epi16(a, b);    \
    if constexpr (Round == 2) return PREFIX##_unpackhi_epi32(a, b);    \
    if constexpr (Round == 3) return PREFIX##_unpackhi_epi64(a, b);    \
  }                                                                    \
  template <int Round>                                                 \
  TARGET inline void Interleave(V(&x)[16]) {                           \
    V t[16];                                                           \
    _Pragma("GCC unroll 8") for (int i = 0; i < 8; ++i) {              \
      t[i] = Low<Round>(x[2 * i], x[2 * i + 1]);                       \
      t[i + 8] = High<Round>(x[2 * i], x[2 * i + 1]);                  \
    }                                                                  \
    _Pragma("GCC unroll 16") for (int i = 0; i < 16; ++i) x[i] = t[i]; \
  }                                                                    \
  TARGET inline void InterleaveAll(V(&x)[16]) {                        \
    Interleave<0>(x);                                                  \
    Interleave<1>(x);                                                  \
    Interleave<2>(x);                                                  \
    Interleave<3>(x);                                                  \
  }

TILEWERK_INTERLEAVING(, __m128i, _mm)

inline __m128i Load16(const uint8_t* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); }

void Transpose16(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
  __m128i x[16];
#pragma GCC unroll 16
  for (size_t i = 0; i < 16; ++i) x[i] = Load16(from + i * fromStride);
  InterleaveAll(x);
#pragma GCC unroll 16
  for (int k = 0; k < 16; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + Reverse4(k) * toStride), x[k]);
}
#endif

#if defined(__x86_64__)
TILEWERK_BEGIN_AVX512_CODE

TILEWERK_INTERLEAVING(TILEWERK_AVX2, __m256i, _mm256)
TILEWERK_INTERLEAVING(TILEWERK_AVX512, __m512i, _mm512)

// Sixteen columns of 32 rows at once: register j holds rows j and 16 + j in its two lanes, and
// register k then holds 32 bytes of one column. Half the instructions of four 16x16 blocks.
TILEWERK_AVX2 void Transpose32x16(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
  __m256i x[16];
#pragma GCC unroll 16
  for (size_t j = 0; j < 16; ++j)
    x[j] = _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(from + j * fromStride)),
                                   Load16(from + (16 + j) * fromStride), 1);
  InterleaveAll(x);
#pragma GCC unroll 16
  for (int k = 0; k < 16; ++k) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + Reverse4(k) * toStride), x[k]);
}

TILEWERK_AVX2 void TransposeBlock64Avx2(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
  for (size_t i = 0; i < 64; i += 32)
    for (size_t j = 0; j < 64; j += 16)
      Transpose32x16(from + i * fromStride + j, fromStride, to + j * toStride + i, toStride);
}

// Sixteen columns of all 64 rows at once: register j holds rows j, 16 + j, 32 + j and 48 + j in
// its four lanes, and register k then holds one whole column of 64 bytes, written as one row.
TILEWERK_AVX512 void Transpose64x16(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
  __m512i x[16];
  auto load = [&](size_t row) { return Load16(from + row * fromStride); };
#pragma GCC unroll 16
  for (size_t j = 0; j < 16; ++j) {
    __m512i v = _mm512_castsi128_si512(load(j));
    v = _mm512_inserti32x4(v, load(16 + j), 1);
    v = _mm512_inserti32x4(v, load(32 + j), 2);
    x[j] = _mm512_inserti32x4(v, load(48 + j), 3);
  }
  InterleaveAll(x);
#pragma GCC unroll 16
  for (int k = 0; k < 16; ++k) _mm512_storeu_si512(to + Reverse4(k) * toStride, x[k]);
}

TILEWERK_AVX512 void TransposeBlock64Avx512(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
  for (size_t j = 0; j < 64; j += 16) Transpose64x16(from + j, fromStride, to + j * toStride, toStride);
}

TILEWERK_END_AVX512_CODE
#endif

}  // namespace

void TransposeBlock64Plain(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
  for (size_t i = 0; i < 64; ++i)
    for (size_t j = 0; j < 64; ++j) to[j * toStride + i] = from[i * fromStride + j];
}

void TransposeBlock64(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
#if defined(__x86_64__)
  const VectorPath path = ChosenVectorPath();
  if (path >= VectorPath::Avx512) return TransposeBlock64Avx512(from, fromStride, to, toStride);
  if (path == VectorPath::Avx2) return TransposeBlock64Avx2(from, fromStride, to, toStride);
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
