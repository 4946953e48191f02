#pragma once
// Palette clean-up: palettes that repeat an earlier one byte for byte, and palettes that no entry
// of the palette index names, take room that new imports need. The plan is computed from the
// tables alone and applied in one step, so that a caller can show what it found before anything
// changes.

#include <array>
#include <cstdint>
#include <vector>

#include "store/StyleStore.h"

namespace tilewerk {

using PaletteIndex = std::array<uint16_t, PalIndexEntries>;

struct PaletteTidyPlan {
  int32_t oldCount = 0;  // PaletteCount before
  int32_t newCount = 0;  // PaletteCount after
  // For each 0-based palette below oldCount: the earlier palette (0-based) it repeats, or -1.
  std::vector<int32_t> duplicateOf;
  // For each 0-based palette below oldCount: its 0-based number afterwards, or -1 when it goes.
  std::vector<int32_t> newNumber;
  int32_t duplicates = 0;  // palettes that repeat an earlier one
  int32_t unused = 0;      // other palettes that no index entry names

  bool Finds() const { return duplicates + unused > 0; }
};

// What a clean-up of palettes 1..paletteCount would do. Index entries that name a palette at or
// beyond paletteCount (or 640 and more) are outside it: they keep their number, and the palettes
// they name keep their place and their bytes.
PaletteTidyPlan PlanPaletteTidy(const PaletteTable& palettes, const PaletteIndex& index, int32_t paletteCount);

// Moves the kept palettes down in their old order, renumbers every index entry inside the plan's
// range, clears the freed places to zero and returns the new PaletteCount.
int32_t ApplyPaletteTidy(const PaletteTidyPlan& plan, PaletteTable& palettes, PaletteIndex& index);

// For each 0-based palette below 640: how many of the 16,384 index entries name it.
std::vector<int32_t> PaletteUsers(const PaletteIndex& index);

}  // namespace tilewerk
