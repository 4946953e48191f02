#include "store/StyleStore.h"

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
}

Tile& StyleStore::TileOf(int64_t n) {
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
