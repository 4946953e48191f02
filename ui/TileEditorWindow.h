#pragma once
// "Textur bearbeiten": one tile painted in place, in its own palette, beside the main window. It
// shows the main window's selected tile, draws every change the document tells, and paints
// through strokes of ops/, each one step of the history.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ops/Painting.h"
#include "ops/StyleDocument.h"
#include "ui/PaintToolState.h"

class QCheckBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace tilewerk {

class SwatchView;
class TileCanvas;

inline constexpr const char* TileEditorCaption = "Textur bearbeiten";

// What the tile editor asks of the window it belongs to: its keys run the main window's commands.
struct TileEditorLinks {
  std::function<void()> undo;
  std::function<void()> redo;
  std::function<void()> save;
};

class TileEditorWindow : public QWidget, public DocumentObserver {
  Q_OBJECT
 public:
  // The zooms the keys 1 to 6 choose, and Ctrl+plus and Ctrl+minus step through.
  static constexpr int Zooms[] = {1, 2, 4, 8, 16, 32};

  // The window registers itself with the document, which outlives it.
  TileEditorWindow(QWidget* owner, StyleDocument& document, TileEditorLinks links);
  ~TileEditorWindow() override;

  void DocumentChanged(const DocumentChange& change) override;
  // The main window's selection: the tile shown. A stroke still open is finished first.
  void ShowTile(int32_t tile);
  // Shows the window inside the screen and brings it up.
  void Open();

  void SetZoom(int zoom);
  void StepZoom(int steps);
  void SetTool(PaintTool tool);
  const PaintToolState& Tools() const { return tools_; }
  bool Painting() const { return stroke_ != nullptr; }

  TileCanvas* Canvas() const { return canvas_; }
  SwatchView* Swatches() const { return swatches_; }
  QScrollArea* CanvasArea() const { return area_; }
  QLabel* PointerLine() const { return pointerLine_; }
  QCheckBox* TransparentCheck() const { return transparent_; }
  QCheckBox* WholeTileCheck() const { return wholeTile_; }
  QCheckBox* GridCheck() const { return grid_; }
  QToolButton* ToolButton(PaintTool tool) const;

 protected:
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();
  void ConnectKeys();
  void Press(Pixel at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void Move(Pixel at, Qt::KeyboardModifiers modifiers);
  void Release();
  // Escape: the stroke under the pen taken back whole.
  void CancelStroke();
  void FinishStroke();
  void ShowPointer(Pixel at);
  void UpdateTitle();
  void UpdateMarks();
  void Remember() const;

  StyleDocument& document_;
  TileEditorLinks links_;
  PaintToolState tools_;
  std::unique_ptr<PaintStroke> stroke_;
  Qt::MouseButton strokeButton_ = Qt::NoButton;
  bool chosenEntries_ = false;
  bool placed_ = false;
  bool shownBefore_ = false;
  bool remembering_ = false;
  int32_t tile_ = 0;
  int32_t palette_ = 0;
  std::optional<Pixel> pointer_;

  TileCanvas* canvas_ = nullptr;
  QScrollArea* area_ = nullptr;
  SwatchView* swatches_ = nullptr;
  QLabel* pointerLine_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  QCheckBox* transparent_ = nullptr;
  QCheckBox* wholeTile_ = nullptr;
  QCheckBox* grid_ = nullptr;
  QToolButton* toolButtons_[7] = {};
};

}  // namespace tilewerk
