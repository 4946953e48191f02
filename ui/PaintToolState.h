#pragma once
// What the tile editor paints with: the tool, and the primary entry (left button) and secondary
// entry (right button) of the tile's palette. Kept apart from the widgets that show it.

#include <cstdint>
#include <utility>

#include "ops/Painting.h"

namespace tilewerk {

struct PaintToolState {
  PaintTool tool = PaintTool::Pencil;
  uint8_t primary = 0;
  uint8_t secondary = 0;

  uint8_t EntryFor(bool secondaryButton) const { return secondaryButton ? secondary : primary; }
  void Swap() { std::swap(primary, secondary); }
  // [ and ]: through the 256 entries, round from the last to the first.
  void StepPrimary(int by) { primary = static_cast<uint8_t>(primary + by); }
};

}  // namespace tilewerk
