#pragma once
// The strip of ten palettes on the window's right, its highlight frame, its scroll bar and the
// label of the selected palette. It owns which palettes it shows and which one is selected. The
// selection's slot lies beyond 1..10 only for a palette that a damaged palette index names, which
// has no row.

#include <cstdint>

#include "ui/StripView.h"

class QLabel;
class QWidget;

namespace tilewerk {

class PaletteStripView final : public StripView<10> {
 public:
  // Shows the document, which outlives the view.
  PaletteStripView(QWidget* window, const StyleDocument& document);

  QLabel* Label() const { return label_; }

  // Back to the first palettes, with the scroll bar's whole range.
  void Reset();
  // Selects palette as the strip follows a tile: the strip moves only when the palette is not on
  // it, and then puts it sixth. The scroll bar is left to the caller.
  void Follow(int32_t palette);

  // A change that touched a palette on the strip draws the strip again.
  void DocumentChanged(const DocumentChange& change) override;

 private:
  void DrawSlot(Image& surface, int32_t palette) override;
  void PlaceFrame() override;
  // The label names the selected palette after every refresh.
  void Refreshed() override;

  QLabel* label_ = nullptr;
  const StyleDocument& document_;
};

}  // namespace tilewerk
