/*
 * Draws the tile from the document's store afresh at each paint, so a repaint is enough to show a
 * change. TileImage turns entries into colours at one pixel each, and paintEvent stretches that
 * image by the zoom and lays the grid over it. Mouse events go the other way: PixelAt converts the
 * position and the matching callback, if set, receives it.
 */
#include "ui/TileCanvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>
#include <cmath>

namespace tilewerk {

namespace {

// Squares of 8 screen pixels whatever the zoom, as paint programs draw transparency.
const QBrush& Checkerboard() {
  // Built at the first call, not at program start, because a QPixmap needs the running
  // application.
  static const QBrush brush = [] {
    QPixmap squares(16, 16);
    QPainter painter(&squares);
    painter.fillRect(0, 0, 16, 16, QColor(204, 204, 204));
    painter.fillRect(0, 0, 8, 8, QColor(255, 255, 255));
    painter.fillRect(8, 8, 8, 8, QColor(255, 255, 255));
    return QBrush(squares);
  }();
  return brush;
}

}  // namespace

TileCanvas::TileCanvas(QWidget* parent, const StyleDocument& document) : QWidget(parent), document_(document) {
  setObjectName(QStringLiteral("TileCanvas"));
  setMouseTracking(true);
  // Qt no longer clears the background, so paintEvent has to fill the whole exposed area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(sizeHint());
}

void TileCanvas::SetTile(int32_t tile) {
  tile_ = tile;
  update();
}

void TileCanvas::SetZoom(int zoom) {
  zoom_ = zoom;
  resize(sizeHint());
  updateGeometry();
  update();
}

void TileCanvas::SetGrid(bool on) {
  grid_ = on;
  update();
}

void TileCanvas::SetTransparentZero(bool on) {
  transparentZero_ = on;
  update();
}

Pixel TileCanvas::PixelAt(QPointF at) const {
  // Floor, not a plain cast, keeps points left of or above the tile outside it: at zoom 8, x = -3
  // gives -0.375 and so pixel -1, where a cast would give 0. The zoom must not be 0.
  return {static_cast<int>(std::floor(at.x() / zoom_)), static_cast<int>(std::floor(at.y() / zoom_))};
}

QImage TileCanvas::TileImage() const {
  QImage image(TileSide, TileSide, QImage::Format_ARGB32);
  const StyleStore& store = document_.Store();
  if (tile_ < 1 || !store.HasTables()) {
    image.fill(Qt::black);
    return image;
  }
  const Tile& pixels = store.TileOf(tile_);
  const Palette& palette = store.PaletteOf(int32_t{store.PalIndexOf(tile_)} + 1);
  for (int y = 0; y < TileSide; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < TileSide; ++x) {
      // Entries lie column by column, so x picks the block of TileSide entries and y the place
      // within it.
      const uint8_t entry = pixels[x * TileSide + y];
      const uint8_t* bgr = palette.data() + 4 * entry;
      row[x] = entry == 0 && transparentZero_ ? qRgba(0, 0, 0, 0) : qRgb(bgr[2], bgr[1], bgr[0]);
    }
  }
  return image;
}

void TileCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect tileArea(0, 0, TileSide * zoom_, TileSide * zoom_);
  painter.fillRect(event->rect(), palette().window());
  if (transparentZero_) painter.fillRect(tileArea & event->rect(), Checkerboard());
  // Stretched without smoothing: each tile pixel stays one square.
  painter.drawImage(tileArea, TileImage());
  // Below zoom 4 the lines would hide too much: at zoom 2 they would take every second screen
  // column and row.
  if (grid_ && zoom_ >= 4) {
    painter.setPen(QColor(128, 128, 128, 160));
    for (int i = 1; i < TileSide; ++i) {
      painter.drawLine(i * zoom_, 0, i * zoom_, tileArea.height() - 1);
      painter.drawLine(0, i * zoom_, tileArea.width() - 1, i * zoom_);
    }
  }
}

void TileCanvas::mousePressEvent(QMouseEvent* event) {
  if (onPress) onPress(PixelAt(event->position()), event->button(), event->modifiers());
}

void TileCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (onMove) onMove(PixelAt(event->position()), event->modifiers());
}

void TileCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (onRelease) onRelease(PixelAt(event->position()), event->button());
}

void TileCanvas::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (onLeave) onLeave();
}

void TileCanvas::wheelEvent(QWheelEvent* event) {
  // The wheel alone scrolls: the scroll area around the canvas takes it.
  if (!(event->modifiers() & Qt::ControlModifier) || !onZoomWheel) {
    event->ignore();
    return;
  }
  wheelRest_ += event->angleDelta().y();
  // One wheel notch is 120 units, and fine wheels send less. The remainder is carried over: three
  // events of 50 make 150, which is one step with 30 left. Division rounds toward zero, so turning
  // down works alike.
  const int steps = wheelRest_ / 120;
  wheelRest_ -= steps * 120;
  if (steps != 0) onZoomWheel(steps);
  event->accept();
}

}  // namespace tilewerk
