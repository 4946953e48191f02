#include "store/StyleStore.h"

#include "platform/Errors.h"

namespace tilewerk {

StyleStore Store;

void CreateStoreTables() {
  Store.Palettes = std::make_unique_for_overwrite<std::array<Palette, MaxPalettes>>();
  Store.Tiles = std::make_unique_for_overwrite<std::array<Tile, MaxTiles>>();
}

void ReleaseStoreTables() {
  Store.Palettes.reset();
  Store.Tiles.reset();
}

void ResetStore() {
  ReleaseStoreTables();
  Store.PalIndex.fill(0);
  Store.PalBase.fill(0);
  Store.StyleFileName.clear();
  Store.PaletteCount = 0;
  Store.StyleFileIdentity.reset();
}

Tile& TileOf(int64_t n) {
  CheckRange(n, 1, MaxTiles);
  return (*Store.Tiles)[static_cast<size_t>(n - 1)];
}

Palette& PaletteOf(int64_t p) {
  CheckRange(p, 1, MaxPalettes);
  return (*Store.Palettes)[static_cast<size_t>(p - 1)];
}

uint16_t& PalIndexOf(int64_t n) { return CheckedAt(Store.PalIndex, n); }

}  // namespace tilewerk
