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

  static StoreSnapshot Take(const StyleStore& store) {
    return {{store.Palettes->begin(), store.Palettes->end()},
            {store.Tiles->begin(), store.Tiles->end()},
            store.PalIndex,
            store.PaletteCount};
  }
  void Restore(StyleStore& store) const {
    std::copy(palettes.begin(), palettes.end(), store.Palettes->begin());
    std::copy(tiles.begin(), tiles.end(), store.Tiles->begin());
    store.PalIndex = palIndex;
    store.PaletteCount = count;
  }
  bool operator==(const StoreSnapshot&) const = default;
};

}  // namespace tilewerk
