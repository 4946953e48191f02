#pragma once
// The layout of a style file's TILE, PPAL and PALX data, shared by the reader, the writer and the
// demo file.

#include <cstddef>
#include <cstdint>

namespace tilewerk {

constexpr int StylePageBytes = 65536;  // a page: 256 rows of 256 bytes
constexpr int CompleteTilePages = 62;  // file tiles 0..991
constexpr int PalettesPerPage = 64;
constexpr int PalIndexBytes = 32768;
constexpr int PalBaseBytes = 16;
constexpr int StyleHeaderBytes = 6;

// Offset within its page of pixel (x, y) of the file tile at grid place q (0..15) of that page.
constexpr size_t TilePixelOffset(int q, int x, int y) {
  return static_cast<size_t>((64 * (q / 4) + y) * 256 + 64 * (q % 4) + x);
}

// Offset within its page of byte b of entry e of the palette in column c (0..63) of that page.
constexpr size_t PaletteByteOffset(int c, int e, int b) { return static_cast<size_t>(256 * e + 4 * c + b); }

}  // namespace tilewerk
