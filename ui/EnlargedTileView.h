#pragma once
// The selected tile at twice its size in a sunken frame, and the label that names it.

#include <cstdint>

#include "ops/StyleDocument.h"
#include "platform/Image.h"
#include "ui/Controls.h"

class QFrame;
class QLabel;
class QWidget;

namespace tilewerk {

class EnlargedTileView final : public DocumentObserver {
 public:
  // Shows the document, which outlives the view.
  EnlargedTileView(QWidget* window, const StyleDocument& document);

  ImageControl* Picture() const { return picture_; }
  QFrame* Frame() const { return frame_; }
  QLabel* Label() const { return label_; }
  // The tile the view shows, 0 before it showed one.
  int32_t Tile() const { return tile_; }

  // Shows tile as its slot on the strip shows it, enlarged, and names it.
  void Show(int32_t tile, const Image& slot);
  // The same tile drawn anew on its slot.
  void ShowAgain(const Image& slot);

  // A change that touched the tile shown, or its palette, draws it again.
  void DocumentChanged(const DocumentChange& change) override;

 private:
  QFrame* frame_ = nullptr;
  ImageControl* picture_ = nullptr;
  QLabel* label_ = nullptr;
  int32_t tile_ = 0;
  const StyleDocument& document_;
};

}  // namespace tilewerk
