#pragma once
// All 991 tiles in a grid that fills the width of its window, each drawn in its palette. The tile
// pictures are kept, so that a change of one tile draws one tile again and scrolling draws none.

#include <QAbstractScrollArea>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ops/StyleDocument.h"
#include "platform/Image.h"

namespace tilewerk {

// The zoom steps of the overview, in percent of a tile's own size.
inline constexpr int OverviewZooms[] = {25, 50, 100, 200};

class TileOverview : public QAbstractScrollArea {
  Q_OBJECT
 public:
  TileOverview(QWidget* parent, const StyleDocument& document);

  // Draws every tile again, and the one given (1..991); a tile whose palette index entry names no
  // palette that can be drawn becomes a crossed cell.
  void RedrawAll();
  void Redraw(int32_t tile);
  // The tiles as the store holds them now are what the file holds: from now on, the tiles drawn
  // from other pixels or colours carry a mark.
  void TakeAsSaved();

  void SetSelected(int32_t tile);
  int32_t Selected() const { return selected_; }
  // The tiles whose palette index entry names palette (1..640) get a mark on their cell's edge.
  void SetMarkedPalette(int32_t palette);
  int32_t MarkedCount() const { return markedCount_; }
  void SetZoom(int percent);
  int Zoom() const { return zoom_; }
  void ScrollTo(int32_t tile);
  // One zoom step in (1) or out (-1), as Ctrl+plus and Ctrl+minus and Ctrl with the wheel.
  void StepZoom(int direction);

  // The tile under a point of the viewport, 0 where there is none.
  int32_t TileAt(const QPoint& viewportPoint) const;
  QRect CellRect(int32_t tile) const;
  bool Crossed(int32_t tile) const { return crossed_.at(tile - 1) != 0; }
  bool ChangedSinceSaved(int32_t tile) const { return drawnPrint_.at(tile - 1) != savedPrint_.at(tile - 1); }
  const Image& Picture(int32_t tile) const { return pictures_.at(tile - 1); }
  // The bytes of the tile pictures held.
  size_t PictureBytes() const;
  // How many tiles were drawn since the overview was made: a change must not draw all of them.
  int64_t TileDraws() const { return tileDraws_; }

  std::function<void(int32_t tile)> onClick;
  // The context menu asked for over a tile, at a point of the screen.
  std::function<void(int32_t tile, const QPoint& globalPos)> onMenu;
  std::function<void(int32_t tile, const std::vector<std::string>& paths, bool ctrl)> onDrop;
  std::function<void(int percent)> onZoom;
  std::function<QString(int32_t tile)> toolTip;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  int TileSide() const { return 64 * zoom_ / 100; }
  int CellSide() const;
  int Columns() const;
  void UpdateScrollRange();
  void PaintCell(QPainter& painter, int32_t tile, const QRect& cell) const;

  std::vector<Image> pictures_;
  std::vector<uint8_t> crossed_;
  // A fingerprint of what each tile was drawn from, now and at the last load or save.
  std::vector<uint64_t> drawnPrint_;
  std::vector<uint64_t> savedPrint_;
  int32_t selected_ = 0;
  int32_t markedPalette_ = 0;
  int32_t markedCount_ = 0;
  int zoom_ = 100;
  int32_t pressedTile_ = 0;
  int64_t tileDraws_ = 0;
  const StyleDocument& document_;
};

}  // namespace tilewerk
