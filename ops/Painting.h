#pragma once
// Painting on a tile: a stroke of one tool, from the button's press to its release, is one open
// edit of the document and becomes one step of the history, or is taken back whole. A pixel is an
// entry number of the tile's palette: a stroke writes entry numbers and never looks a colour up.

#include <cstdint>
#include <string>

#include "imaging/PixelShapes.h"
#include "ops/StyleDocument.h"
#include "store/StyleStore.h"

namespace tilewerk {

enum class PaintTool { Pencil, Eraser, Line, Rectangle, FilledRectangle, Fill, Picker };

// The name of the step a stroke of tool leaves in the history ("Zeichnen", "Füllen", ...).
std::string PaintStepLabel(PaintTool tool);

// The entry under a pixel of tile 1..991, for the picker.
uint8_t PickEntry(const StyleDocument& document, int32_t tile, Pixel at);

class PaintStroke {
 public:
  // Opens an edit of document, which must not be busy, and paints the first pixel of tool with
  // entry (the eraser paints entry 0 whatever it is given) at `at` on tile 1..991. A fill fills
  // there at once; wholeTile makes it replace the clicked entry everywhere in the tile. The
  // picker paints nothing.
  PaintStroke(StyleDocument& document, int32_t tile, PaintTool tool, uint8_t entry, Pixel at, bool wholeTile = false);
  PaintStroke(const PaintStroke&) = delete;
  PaintStroke& operator=(const PaintStroke&) = delete;
  // A stroke that goes while still open is taken back.
  ~PaintStroke() = default;

  // The pointer moved to at (it may be outside the tile): the pencil and the eraser join it to
  // the last position with line pixels; the line and the rectangles are drawn anew from where the
  // stroke began, snap holding a line to 0, 45 or 90 degrees. The views are told live.
  void MoveTo(Pixel at, bool snap = false);
  // The button's release: the stroke is one step of the history; true when it changed the tile (a
  // stroke that changes nothing leaves no step).
  bool Finish();
  // Escape, the window closing: every pixel back as it was.
  bool Cancel();

  bool IsOpen() const { return edit_.IsOpen(); }
  int32_t TileNumber() const { return tile_; }
  PaintTool Tool() const { return tool_; }

 private:
  void Set(Tile& tile, Pixel p) const {
    if (InTile(p)) EntryAt(tile, p) = entry_;
  }
  void ShowTile();

  DocumentEdit edit_;
  int32_t tile_;
  PaintTool tool_;
  uint8_t entry_;
  Pixel start_, last_;
  // Shift held at the last move: pressed or let go on the spot, it redraws the line.
  bool snapped_ = false;
  // The tile as the stroke found it: a line or a rectangle is drawn anew on it at each move.
  Tile before_;
};

}  // namespace tilewerk
