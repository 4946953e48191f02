#pragma once
// Moving tiles between the page layout of a style file (rows of 256 bytes, 16 tiles to a page)
// and the store's tiles (column by column). The two differ by swapping rows and columns.

#include <cstddef>
#include <cstdint>

#include "store/StyleStore.h"

namespace tilewerk {

// Copies a 64x64 block of bytes with rows and columns swapped:
// to[j * toStride + i] = from[i * fromStride + j] for i, j in 0..63. On the chosen vector path
// (platform/Processor.h): 16 bytes a row at once with SSE2, 32 rows of 16 columns with AVX2, 64
// with AVX-512.
void TransposeBlock64(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride);
// The same, byte by byte: the reference the fast versions are checked against.
void TransposeBlock64Plain(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride);

// The tile at grid place q (0..15) of a page, into the store's column order.
void TransposeTileFromPage(const uint8_t* page, int q, Tile& tile);
// The reverse: a store tile into grid place q of a page.
void TransposeTileToPage(const Tile& tile, int q, uint8_t* page);

}  // namespace tilewerk
