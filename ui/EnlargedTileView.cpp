/*
 * Shows one tile at 128 by 128 pixels with its number above it. Show and ShowAgain scale a picture
 * the caller has drawn, while DocumentChanged renders the remembered tile itself, so a change in
 * the store reaches the view without the caller passing a slot.
 */
#include "ui/EnlargedTileView.h"

#include <QFrame>
#include <QLabel>

#include "imaging/TileRendering.h"

namespace tilewerk {

EnlargedTileView::EnlargedTileView(QWidget* window, const StyleDocument& document) : document_(document) {
  label_ = new QLabel(QStringLiteral("Textur 1"), window);
  label_->move(8, 96);
  label_->adjustSize();
  frame_ = new QFrame(window);
  frame_->setGeometry(8, 112, 136, 136);
  frame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  frame_->setLineWidth(4);
  picture_ = new ImageControl(frame_, 0);
  picture_->setObjectName(QStringLiteral("EnlargedTile"));
  picture_->setGeometry(4, 4, 128, 128);
}

void EnlargedTileView::Show(int32_t tile, const Image& slot) {
  ShowAgain(slot);
  tile_ = tile;
  label_->setText(QStringLiteral("Textur %1").arg(tile));
  label_->adjustSize();
}

void EnlargedTileView::ShowAgain(const Image& slot) {
  picture_->EnsureSurface();
  picture_->Surface().DrawScaled(slot, 0, 0, 128, 128);
  picture_->update();
}

void EnlargedTileView::DocumentChanged(const DocumentChange& change) {
  // Tile 0 means nothing was shown yet, so there is nothing to redraw. The store's palette index
  // counts from 0 and the change's palettes from 1: index 4 is asked for as palette 5.
  if (tile_ == 0 || !(change.Tile(tile_) || change.Palette(int32_t{document_.Store().PalIndexOf(tile_)} + 1))) return;
  Image drawn(64, 64, 24);
  RenderTile(document_.Store(), drawn, tile_);
  ShowAgain(drawn);
}

}  // namespace tilewerk
