/*
 * Creates and frees the tables of a style store and hands out its records by their checked
 * numbers. CreateTables has to run before a tile or palette is asked for, since the tables are
 * used without a test for null; PalIndex lies in the store itself and is there from the start.
 * References to tiles and palettes end with ReleaseTables or Reset.
 */
#include "store/StyleStore.h"

#include <cstring>

#include "platform/Errors.h"

namespace tilewerk {

void StyleStore::CreateTables() {
  Palettes = std::make_unique_for_overwrite<PaletteTable>();
  Tiles = std::make_unique_for_overwrite<TileTable>();
}

void StyleStore::ReleaseTables() {
  Palettes.reset();
  Tiles.reset();
}

void StyleStore::Reset() {
  ReleaseTables();
  PalIndex.fill(0);
  PalBase.fill(0);
  StyleFileName.clear();
  PaletteCount = 0;
  StyleFileIdentity.reset();
  // The defaults of TableChunks are 0, not empty: a reset store counts as read from the first
  // chunks.
  ReadFrom = {};
}

int32_t StyleStore::LastPaletteWithContent() const {
  // Compared eight bytes at a time, from the top: the palettes above the count are zero, and
  // every change asks.
  auto empty = [](const Palette& palette) {
    for (size_t at = 0; at < palette.size(); at += sizeof(uint64_t)) {
      uint64_t word;
      // Copied, since the bytes need not be aligned for a 64-bit load. 1024 bytes are 128 whole
      // words, so no rest remains.
      std::memcpy(&word, palette.data() + at, sizeof word);
      if (word != 0) return false;
    }
    return true;
  };
  int32_t p = MaxPalettes;
  while (p >= 1 && empty((*Palettes)[static_cast<size_t>(p - 1)])) --p;
  return p;
}

Tile& StyleStore::TileOf(int64_t n) {
  // Checked while still signed and 64 bits wide, so that n - 1 cannot wrap in the cast.
  CheckRange(n, 1, MaxTiles);
  return (*Tiles)[static_cast<size_t>(n - 1)];
}

const Tile& StyleStore::TileOf(int64_t n) const {
  CheckRange(n, 1, MaxTiles);
  return (*Tiles)[static_cast<size_t>(n - 1)];
}

Palette& StyleStore::PaletteOf(int64_t p) {
  CheckRange(p, 1, MaxPalettes);
  return (*Palettes)[static_cast<size_t>(p - 1)];
}

const Palette& StyleStore::PaletteOf(int64_t p) const {
  CheckRange(p, 1, MaxPalettes);
  return (*Palettes)[static_cast<size_t>(p - 1)];
}

uint16_t& StyleStore::PalIndexOf(int64_t n) { return CheckedAt(PalIndex, n); }

uint16_t StyleStore::PalIndexOf(int64_t n) const { return CheckedAt(PalIndex, n); }

}  // namespace tilewerk
