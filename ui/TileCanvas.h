#pragma once
// One tile drawn large for painting: each tile pixel a square of zoom x zoom screen pixels, entry 0
// as a checkerboard where it is shown as transparent, a pixel grid on request. It reads the
// document to draw and hands the mouse on in tile pixels; it writes nothing.

#include <QWidget>
#include <cstdint>
#include <functional>

#include "imaging/PixelShapes.h"
#include "ops/StyleDocument.h"

namespace tilewerk {

class TileCanvas : public QWidget {
  Q_OBJECT
 public:
  TileCanvas(QWidget* parent, const StyleDocument& document);

  void SetTile(int32_t tile);
  int32_t TileNumber() const { return tile_; }
  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }
  void SetGrid(bool on);
  bool Grid() const { return grid_; }
  void SetTransparentZero(bool on);
  bool TransparentZero() const { return transparentZero_; }

  // The tile pixel under a point of the canvas (outside the tile too), and the middle of a pixel.
  Pixel PixelAt(QPointF at) const;
  QPoint CentreOf(Pixel p) const { return {p.x * zoom_ + zoom_ / 2, p.y * zoom_ + zoom_ / 2}; }

  // The tile as the canvas draws it, at 1 x 1 per pixel, for the tests to compare.
  QImage TileImage() const;

  std::function<void(Pixel at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)> onPress;
  std::function<void(Pixel at, Qt::KeyboardModifiers modifiers)> onMove;
  std::function<void(Pixel at, Qt::MouseButton button)> onRelease;
  std::function<void()> onLeave;
  // Ctrl+wheel: steps up (positive) or down.
  std::function<void(int steps)> onZoomWheel;

  QSize sizeHint() const override { return {TileSide * zoom_, TileSide * zoom_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  const StyleDocument& document_;
  int32_t tile_ = 0;
  int zoom_ = 8;
  bool grid_ = false;
  bool transparentZero_ = true;
  int wheelRest_ = 0;
};

}  // namespace tilewerk
