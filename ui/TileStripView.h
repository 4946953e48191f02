#pragma once
// The strip of eight tiles under the window's top edge, its highlight frame and its scroll bar. It
// owns which tiles it shows and which one is selected, and knows what it has drawn.

#include <cstdint>

#include "ui/StripView.h"

class QWidget;

namespace tilewerk {

class TileStripView final : public StripView<8> {
 public:
  // The controls are made on the window, at their places in it.
  // Shows the document, which outlives the view.
  TileStripView(QWidget* window, const StyleDocument& document);

  // Draws the selected tile's slot again and nothing else.
  void RedrawSelected();

  // A change that touched a tile on the strip, or the palette of one, draws the strip again.
  void DocumentChanged(const DocumentChange& change) override;

  // While it lives, a change that touched the selected tile and nothing else on the strip draws
  // that slot alone: the command that runs inside it knows that no other slot can differ.
  class SelectedTileAlone {
   public:
    explicit SelectedTileAlone(TileStripView& view) : view_(view) { view_.selectedAlone_ = true; }
    ~SelectedTileAlone() { view_.selectedAlone_ = false; }
    SelectedTileAlone(const SelectedTileAlone&) = delete;
    SelectedTileAlone& operator=(const SelectedTileAlone&) = delete;

   private:
    TileStripView& view_;
  };

 private:
  bool Touched(const DocumentChange& change, int32_t tile) const;

  void DrawSlot(Image& surface, int32_t tile) override;
  void PlaceFrame() override;
  const StyleDocument& document_;
  bool selectedAlone_ = false;
};

}  // namespace tilewerk
