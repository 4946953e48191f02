#pragma once
// A copy of everything of the store an import may touch, for tests that compare the store before
// and after an operation or put it back between cases.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "store/StyleStore.h"

namespace tilewerk {

struct StoreSnapshot {
  std::vector<Palette> palettes;
  std::vector<Tile> tiles;
  std::array<uint16_t, PalIndexEntries> palIndex;
  int32_t count;

  static StoreSnapshot Take() {
    return {{Store.Palettes->begin(), Store.Palettes->end()},
            {Store.Tiles->begin(), Store.Tiles->end()},
            Store.PalIndex,
            Store.PaletteCount};
  }
  void Restore() const {
    std::copy(palettes.begin(), palettes.end(), Store.Palettes->begin());
    std::copy(tiles.begin(), tiles.end(), Store.Tiles->begin());
    Store.PalIndex = palIndex;
    Store.PaletteCount = count;
  }
  bool operator==(const StoreSnapshot&) const = default;
};

}  // namespace tilewerk
