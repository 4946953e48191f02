#pragma once
// Reads tiles, palettes and palette index entries straight out of a style file's bytes, so that
// command tests can check what a command saved without going through the reader under test.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/StyleBuilder.h"

namespace tilewerk {

class StyleFileView {
 public:
  explicit StyleFileView(Bytes bytes) : bytes_(std::move(bytes)) {}

  // Palette byte b of entry e of 0-based palette p.
  uint8_t PaletteByte(int p, int e, int b) const {
    return At(Chunk("PPAL"), static_cast<size_t>(p / 64) * 65536 + 256u * e + 4u * (p % 64) + b);
  }
  uint16_t PalIndex(int fileTile) const {
    size_t at = Chunk("PALX") + 2u * fileTile;
    return static_cast<uint16_t>(At(at, 0) | At(at, 1) << 8);
  }
  // Pixel (x, y) of file tile t.
  uint8_t TilePixel(int t, int x, int y) const {
    int q = t % 16;
    return At(Chunk("TILE"), static_cast<size_t>(t / 16) * 65536 + (64u * (q / 4) + y) * 256 + 64u * (q % 4) + x);
  }

 private:
  size_t Chunk(const char* type) const {
    size_t at = 6;
    while (at + 8 <= bytes_.size()) {
      uint32_t size;
      std::memcpy(&size, &bytes_[at + 4], 4);
      if (std::memcmp(&bytes_[at], type, 4) == 0) return at + 8;
      at += 8 + size;
    }
    throw std::runtime_error(std::string("no chunk ") + type);
  }
  uint8_t At(size_t base, size_t offset) const {
    if (base + offset >= bytes_.size()) throw std::runtime_error("outside the style file");
    return bytes_[base + offset];
  }

  Bytes bytes_;
};

// The tiles whose pixels or palette index entry differ between two style files.
inline std::vector<int> TilesThatDiffer(const StyleFileView& a, const StyleFileView& b) {
  std::vector<int> tiles;
  for (int t = 1; t <= 991; ++t) {
    bool differs = a.PalIndex(t) != b.PalIndex(t);
    for (int i = 0; i < 4096 && !differs; ++i)
      differs = a.TilePixel(t, i / 64, i % 64) != b.TilePixel(t, i / 64, i % 64);
    if (differs) tiles.push_back(t);
  }
  return tiles;
}

}  // namespace tilewerk
