/*
 * Turns pointer positions on one tile into entry numbers written through one open edit. The
 * constructor keeps a copy of the tile and paints the first pixel or the whole fill, MoveTo
 * continues from there, and Finish or Cancel ends the edit. Pencil and eraser add to what is
 * already painted, while line and rectangles start again from the copy at each move.
 */
#include "ops/Painting.h"

#include "platform/Errors.h"

namespace tilewerk {

std::string PaintStepLabel(PaintTool tool) {
  switch (tool) {
    case PaintTool::Pencil:
      return "Zeichnen";
    case PaintTool::Eraser:
      return "Radieren";
    case PaintTool::Line:
      return "Linie";
    case PaintTool::Rectangle:
    case PaintTool::FilledRectangle:
      return "Rechteck";
    case PaintTool::Fill:
      return "Füllen";
    case PaintTool::Picker:
      break;
  }
  return "Farbe aufnehmen";
}

uint8_t PickEntry(const StyleDocument& document, int32_t tile, Pixel at) {
  CheckRange(at.x, 0, TileSide - 1);
  CheckRange(at.y, 0, TileSide - 1);
  return EntryAt(document.Store().TileOf(tile), at);
}

PaintStroke::PaintStroke(StyleDocument& document, int32_t tile, PaintTool tool, uint8_t entry, Pixel at, bool wholeTile)
    : edit_(document.Open()),
      tile_(tile),
      tool_(tool),
      entry_(tool == PaintTool::Eraser ? uint8_t{0} : entry),
      start_(at),
      last_(at) {
  Tile& pixels = edit_.Store().TileOf(tile);
  before_ = pixels;
  switch (tool) {
    case PaintTool::Picker:
      return;
    case PaintTool::Fill:
      // A fill begun outside the tile paints nothing, but the edit stays open until it is
      // finished, cancelled or destroyed.
      if (!InTile(at)) return;
      for (const Pixel p : wholeTile ? PixelsWithEntry(pixels, EntryAt(pixels, at)) : FillArea(pixels, at))
        EntryAt(pixels, p) = entry_;
      break;
    default:
      Set(pixels, at);
  }
  ShowTile();
}

void PaintStroke::MoveTo(Pixel at, bool snap) {
  if (!IsOpen() || (at == last_ && snap == snapped_)) return;
  Tile& pixels = edit_.Store().TileOf(tile_);
  switch (tool_) {
    case PaintTool::Pencil:
    case PaintTool::Eraser:
      // Joining from the last position closes the gaps of a fast pointer: from (3,5) to (6,5) the
      // pixels at x 4 and 5 are painted too.
      for (const Pixel p : LinePixels(last_, at)) Set(pixels, p);
      break;
    case PaintTool::Line:
      pixels = before_;
      for (const Pixel p : LinePixels(start_, snap ? SnapTo45(start_, at) : at)) Set(pixels, p);
      break;
    case PaintTool::Rectangle:
    case PaintTool::FilledRectangle:
      // Restoring the copy first removes the previous rectangle, so one dragged smaller leaves no
      // trace.
      pixels = before_;
      for (const Pixel p : RectanglePixels(start_, at, tool_ == PaintTool::FilledRectangle)) Set(pixels, p);
      break;
    case PaintTool::Fill:
    case PaintTool::Picker:
      return;
  }
  // Kept unsnapped and even when outside the tile, so a pencil coming back in continues along the
  // pointer's real path.
  last_ = at;
  snapped_ = snap;
  ShowTile();
}

void PaintStroke::ShowTile() {
  // A stroke writes the pixels of its one tile and nothing else.
  StepItems touched;
  // The bit number is the tile number itself, not shifted to start at 0 as palette index entries
  // are.
  touched.tiles.set(static_cast<size_t>(tile_));
  edit_.Show(touched);
}

bool PaintStroke::Finish() { return edit_.Commit(PaintStepLabel(tool_)); }

bool PaintStroke::Cancel() { return edit_.Rollback(); }

}  // namespace tilewerk
