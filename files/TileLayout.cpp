#include "files/TileLayout.h"

#include "files/StyleFormat.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

}  // namespace

void TransposeBlock64Plain(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
  for (size_t i = 0; i < 64; ++i)
    for (size_t j = 0; j < 64; ++j) to[j * toStride + i] = from[i * fromStride + j];
}

void TransposeBlock64(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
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
