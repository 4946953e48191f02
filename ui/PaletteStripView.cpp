#include "ui/PaletteStripView.h"

#include <QLabel>
#include <algorithm>

#include "imaging/TileRendering.h"

namespace tilewerk {

namespace {

// The last palette that can stand first on the strip.
constexpr int32_t LastFirst = MaxPalettes - PaletteStripView::SlotCount + 1;

}  // namespace

PaletteStripView::PaletteStripView(QWidget* window, const StyleDocument& document) : document_(document) {
  frame_ = new ShapeControl(window);
  frame_->setGeometry(282, 112, 260, 24);
  CreateSlots(window, "PaletteSlot", QRect(284, 114, 256, 20), QPoint(0, 24));
  label_ = new QLabel(QStringLiteral("Palette 1"), window);
  label_->move(280, 96);
  label_->adjustSize();
  // Reset gives the bar its whole range.
  CreateScrollBar(window, Qt::Vertical, QRect(262, 112, 16, 241), 100);
}

void PaletteStripView::Reset() {
  bar_->setMaximum(LastFirst);
  StripView::Reset();
}

void PaletteStripView::Follow(int32_t palette) {
  if (!Shows(palette)) first_ = std::clamp(palette - 5, 1, LastFirst);
  slot_ = palette - first_ + 1;
  PlaceFrame();
}

void PaletteStripView::DocumentChanged(const DocumentChange& change) {
  bool touched = change.everything;
  for (int32_t palette = first_; !touched && palette < first_ + SlotCount; ++palette) touched = change.Palette(palette);
  if (touched) Redraw();
}

void PaletteStripView::DrawSlot(Image& surface, int32_t palette) { RenderPalette(document_.Store(), surface, palette); }

void PaletteStripView::PlaceFrame() {
  // A palette beyond the last one would have its frame outside the strip: none is shown for it.
  const bool onStrip = slot_ >= 1 && slot_ <= SlotCount;
  frame_->setVisible(onStrip);
  if (onStrip) frame_->move(282, (slot_ - 1) * 24 + 112);
}

void PaletteStripView::Refreshed() {
  label_->setText(QStringLiteral("Palette %1").arg(Selected()));
  label_->adjustSize();
}

}  // namespace tilewerk
