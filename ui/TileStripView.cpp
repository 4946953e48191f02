/*
 * Places the tile strip's controls on the window and chooses the smallest redraw that a document
 * change needs: the whole strip, the selected slot or nothing.
 */
#include "ui/TileStripView.h"

#include "imaging/TileRendering.h"

namespace tilewerk {

TileStripView::TileStripView(QWidget* window, const StyleDocument& document) : document_(document) {
  // The frame comes first, so that the slots lie on top of it.
  frame_ = new ShapeControl(window);
  frame_->setGeometry(0, 0, 68, 68);
  CreateSlots(window, "TileSlot", QRect(2, 2, 64, 64), QPoint(68, 0));
  // The last first tile is 991 - 8 + 1 = 984, which still fills all eight slots.
  CreateScrollBar(window, Qt::Horizontal, QRect(1, 72, 543, 16), MaxTiles - SlotCount + 1);
}

void TileStripView::RedrawSelected() {
  ImageControl* image = SlotImage(slot_);
  DrawSlot(image->Surface(), Selected());
  image->update();
}

bool TileStripView::Touched(const DocumentChange& change, int32_t tile) const {
  // The store's entry counts from 0, the change's palettes from 1.
  return change.Tile(tile) || change.Palette(int32_t{document_.Store().PalIndexOf(tile)} + 1);
}

void TileStripView::DocumentChanged(const DocumentChange& change) {
  bool others = change.everything;
  // Stops at the first other tile found touched, as one suffices to redraw the strip.
  for (int32_t tile = first_; !others && tile < first_ + SlotCount; ++tile)
    others = tile != Selected() && Touched(change, tile);
  if (others || (Touched(change, Selected()) && !selectedAlone_))
    Redraw();
  else if (Touched(change, Selected()))
    RedrawSelected();
}

void TileStripView::DrawSlot(Image& surface, int32_t tile) { RenderTile(document_.Store(), surface, tile); }

void TileStripView::PlaceFrame() { frame_->move((slot_ - 1) * 68, 0); }

}  // namespace tilewerk
