/*
 * Renders tiles into kept pictures and paints the grid from them, with marks for palette use,
 * unsaved changes and selection laid over. Redraw is the step that reads a tile's pixels into its
 * picture; after a change in the store the cell stays as it was until Redraw runs for that tile.
 * Painting, hit testing and scrolling share CellSide, Columns and CellRect, so that a point and
 * the cell drawn there agree at each zoom. User actions leave through the callbacks, and one that
 * is not set is skipped. Tile and palette numbers start at 1, while the palette index entries in
 * the store start at 0.
 */
#include "ui/TileOverview.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "imaging/TileRendering.h"
#include "ui/Drops.h"

namespace tilewerk {

namespace {

// Marks and the frame live in this border around each tile, so that every tile pixel stays in
// sight.
constexpr int kMargin = 4;

// FNV-1a with 64 bits: each byte is mixed in by xor and then multiplied. The hash passed in is the
// state so far, so several blocks can be chained into one fingerprint by handing on the result.
uint64_t Fnv(uint64_t hash, const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

// What a tile is drawn from: its pixels, its palette index entry and that palette's colours.
uint64_t DrawnFrom(const StyleStore& store, int32_t tile) {
  // The entry goes into the hash by itself, so that a tile moved to another palette with the same
  // colours still counts as changed. An entry without a palette adds no colours, as PaletteOf has
  // nothing to give for it.
  const uint16_t entry = store.PalIndexOf(tile);
  uint64_t hash = Fnv(14695981039346656037ull, store.TileOf(tile).data(), sizeof(Tile));
  hash = Fnv(hash, reinterpret_cast<const uint8_t*>(&entry), sizeof entry);
  if (entry < MaxPalettes) hash = Fnv(hash, store.PaletteOf(entry + 1).data(), sizeof(Palette));
  return hash;
}

}  // namespace

// Nothing is drawn here: the pictures are merely allocated, and RedrawAll has to fill them. Both
// fingerprint lists start at 0, so no tile counts as changed before the first drawing.
TileOverview::TileOverview(QWidget* parent, const StyleDocument& document)
    : QAbstractScrollArea(parent),
      pictures_(MaxTiles, Image(64, 64, 24)),
      crossed_(MaxTiles, 0),
      drawnPrint_(MaxTiles, 0),
      savedPrint_(MaxTiles, 0),
      document_(document) {
  setObjectName(QStringLiteral("TileOverview"));
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setMouseTracking(false);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The bar stays visible even when there is nothing to scroll. If it came and went, the
  // viewport's width would change, and with it Columns() and the range computed from it.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TileOverview::Redraw(int32_t tile) {
  const size_t i = static_cast<size_t>(tile - 1);
  ++tileDraws_;
  // The checked access throws for a tile outside 1..MaxTiles, which keeps the unchecked indexing
  // below within the vectors.
  drawnPrint_.at(i) = DrawnFrom(document_.Store(), tile);
  // An entry of 640 or more names no palette there is: the cell says so instead of drawing.
  crossed_[i] = document_.Store().PalIndexOf(tile) >= MaxPalettes;
  // A crossed tile keeps its former picture, which PaintCell does not use while the flag is set.
  // Once the entry names a palette again, this call replaces it.
  if (!crossed_[i]) RenderTile(document_.Store(), pictures_[i], tile);
  viewport()->update(CellRect(tile));
}

void TileOverview::RedrawAll() {
  for (int32_t tile = 1; tile <= MaxTiles; ++tile) Redraw(tile);
  viewport()->update();
}

// Moves the baseline of the change marks and leaves drawnPrint_ alone. A tile whose store content
// differs from what was last drawn therefore carries the mark until Redraw brings its picture up
// to date.
void TileOverview::TakeAsSaved() {
  // From the store, not from the pictures: the file's state may be told before the tiles are.
  for (int32_t tile = 1; tile <= MaxTiles; ++tile)
    savedPrint_[static_cast<size_t>(tile - 1)] = DrawnFrom(document_.Store(), tile);
  viewport()->update();
}

size_t TileOverview::PictureBytes() const {
  size_t bytes = 0;
  // The row size is widened to size_t before the multiplication, so that the product is not
  // computed in int.
  for (const Image& picture : pictures_) bytes += static_cast<size_t>(picture.RowBytes()) * picture.Height();
  return bytes;
}

// Repaints the cell that loses the frame and the one that gains it. A value below 1 selects
// nothing; scrolling to the tile is left to the caller, through ScrollTo.
void TileOverview::SetSelected(int32_t tile) {
  if (tile == selected_) return;
  const int32_t before = selected_;
  selected_ = tile;
  if (before >= 1) viewport()->update(CellRect(before));
  if (tile >= 1) viewport()->update(CellRect(tile));
}

// The count is taken now and does not follow later changes of the palette index, whereas PaintCell
// reads the entries afresh. Call it again after such a change. Palette 0 clears the marks, since
// an entry plus 1 is at least 1.
void TileOverview::SetMarkedPalette(int32_t palette) {
  markedPalette_ = palette;
  markedCount_ = 0;
  for (int32_t tile = 1; tile <= MaxTiles; ++tile)
    if (document_.Store().PalIndexOf(tile) + 1 == palette) ++markedCount_;
  viewport()->update();
}

// At 100 percent a cell is 64 + 2 * 4 = 72 pixels wide, at 25 percent 16 + 8 = 24: the border does
// not shrink with the zoom.
int TileOverview::CellSide() const { return TileSide() + 2 * kMargin; }

// At least one column, even in a viewport narrower than a cell, because the other geometry methods
// divide by this value.
int TileOverview::Columns() const { return std::max(1, viewport()->width() / CellSide()); }

// Gives viewport coordinates, so the result can lie outside the visible part. With 11 columns of
// 72 pixels, tile 14 is at index 13: column 2, row 1, hence x 144 and y 72 less the scroll
// position.
QRect TileOverview::CellRect(int32_t tile) const {
  const int columns = Columns(), side = CellSide();
  const int at = tile - 1;
  return {at % columns * side, at / columns * side - verticalScrollBar()->value(), side, side};
}

int32_t TileOverview::TileAt(const QPoint& point) const {
  const int side = CellSide(), columns = Columns();
  // Without the right-hand check, the strip beside the last column would count as the start of the
  // next row: with 11 columns of 72 pixels, x 795 gives column 11, which is the first tile one row
  // down.
  if (point.x() < 0 || point.x() >= columns * side || point.y() < 0) return 0;
  const int row = (point.y() + verticalScrollBar()->value()) / side;
  const int32_t tile = row * columns + point.x() / side + 1;
  return tile <= MaxTiles ? tile : 0;
}

void TileOverview::UpdateScrollRange() {
  // Rounded up, so that a partly filled last row can be reached: 991 tiles in 11 columns give 1001
  // / 11 = 91 rows.
  const int rows = (MaxTiles + Columns() - 1) / Columns();
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, std::max(0, rows * CellSide() - viewport()->height()));
  bar->setSingleStep(CellSide() / 2);
  bar->setPageStep(std::max(1, viewport()->height()));
}

// Moves by the smallest distance that shows the whole cell, and not at all when it is in sight.
// QRect::bottom() is the last row inside the cell, hence the + 1: a bottom of 631 in a viewport
// 600 high scrolls by 32.
void TileOverview::ScrollTo(int32_t tile) {
  const QRect cell = CellRect(tile);
  QScrollBar* bar = verticalScrollBar();
  if (cell.top() < 0)
    bar->setValue(bar->value() + cell.top());
  else if (cell.bottom() >= viewport()->height())
    bar->setValue(bar->value() + cell.bottom() + 1 - viewport()->height());
}

void TileOverview::SetZoom(int percent) {
  // Percentages not in OverviewZooms are ignored, which keeps zoom_ a member of that list;
  // StepZoom relies on it.
  if (std::find(std::begin(OverviewZooms), std::end(OverviewZooms), percent) == std::end(OverviewZooms)) return;
  // The tile at the top left stays in view.
  const int32_t first = std::max(1, TileAt(QPoint(0, 0)));
  zoom_ = percent;
  // The range must be renewed before the value is set, because the scroll bar clamps to its
  // current range. In a viewport 800 wide, tile 100 at 50 percent falls in row 99 / 20 = 4 of
  // 40-pixel cells, so the value becomes 160.
  UpdateScrollRange();
  verticalScrollBar()->setValue((first - 1) / Columns() * CellSide());
  viewport()->update();
  if (onZoom) onZoom(zoom_);
}

void TileOverview::StepZoom(int direction) {
  const auto* at = std::find(std::begin(OverviewZooms), std::end(OverviewZooms), zoom_);
  const ptrdiff_t next = (at - std::begin(OverviewZooms)) + direction;
  // A step past either end of the list does nothing.
  if (next >= 0 && next < static_cast<ptrdiff_t>(std::size(OverviewZooms))) SetZoom(OverviewZooms[next]);
}

// The width decides the number of columns, so the range has to follow it. The scroll position
// stays a pixel offset, and other tiles may come to the top.
void TileOverview::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

void TileOverview::PaintCell(QPainter& painter, int32_t tile, const QRect& cell) const {
  const QRect inner = cell.adjusted(kMargin, kMargin, -kMargin, -kMargin);
  if (crossed_[tile - 1]) {
    painter.fillRect(inner, QColor(96, 96, 96));
    painter.setPen(QPen(QColor(220, 40, 40), 2));
    painter.drawLine(inner.topLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomLeft());
  } else {
    const Image& picture = pictures_[tile - 1];
    // Wraps the kept picture's memory without copying it. The row size is passed explicitly,
    // because QImage would otherwise assume its own row alignment.
    const QImage view(picture.Row(0), picture.Width(), picture.Height(), picture.RowBytes(), QImage::Format_BGR888);
    painter.drawImage(inner, view);
  }
  // A bar along the bottom edge: the tile uses the selected palette.
  if (markedPalette_ >= 1 && document_.Store().PalIndexOf(tile) + 1 == markedPalette_)
    painter.fillRect(QRect(inner.left(), inner.bottom() + 1, inner.width(), kMargin - 1), QColor(0, 120, 215));
  // A corner at the top right: changed since the file was loaded or saved.
  if (drawnPrint_[tile - 1] != savedPrint_[tile - 1]) {
    const QPoint corner = cell.topRight();
    const QPoint points[] = {corner, corner - QPoint(3 * kMargin, 0), corner + QPoint(0, 3 * kMargin)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 140, 0));
    painter.drawPolygon(points, 3);
  }
  // Drawn last, so that the frame lies over the other marks. The two-pixel pen is centred on the
  // rectangle's edge; the inset of 1 keeps it inside the cell, where a neighbour's repaint cannot
  // cut it off.
  if (tile == selected_) {
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cell.adjusted(1, 1, -1, -1));
  }
}

void TileOverview::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), palette().window());
  const int side = CellSide(), columns = Columns();
  const int scrolled = verticalScrollBar()->value();
  // Limits the work to the rows that the exposed rectangle touches. The scroll offset is added
  // here because rows count from the top of the whole grid, not of the viewport.
  const int firstRow = (event->rect().top() + scrolled) / side;
  const int lastRow = (event->rect().bottom() + scrolled) / side;
  for (int row = firstRow; row <= lastRow; ++row)
    for (int column = 0; column < columns; ++column) {
      const int32_t tile = row * columns + column + 1;
      if (tile > MaxTiles) return;
      const QRect cell = CellRect(tile);
      if (cell.intersects(event->rect())) PaintCell(painter, tile, cell);
    }
}

// Remembers where the press began; a click counts when the button is released over the same tile.
// A press beside the tiles stores 0, which mouseReleaseEvent rejects.
void TileOverview::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressedTile_ = TileAt(event->position().toPoint());
}

void TileOverview::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int32_t tile = TileAt(event->position().toPoint());
  if (tile != 0 && tile == pressedTile_ && onClick) onClick(tile);
  pressedTile_ = 0;
}

void TileOverview::contextMenuEvent(QContextMenuEvent* event) {
  // Forwarded from the viewport, in its coordinates, as the mouse events are.
  const int32_t tile = TileAt(event->pos());
  // An ignored event travels on to the parent widget, which may then offer a menu of its own.
  if (tile == 0 || !onMenu) return event->ignore();
  onMenu(tile, event->globalPos());
  event->accept();
}

void TileOverview::wheelEvent(QWheelEvent* event) {
  // Without Ctrl the base class scrolls. With Ctrl each event is one zoom step, whatever the size
  // of its delta, and a purely horizontal one changes nothing.
  if (!(event->modifiers() & Qt::ControlModifier)) return QAbstractScrollArea::wheelEvent(event);
  if (event->angleDelta().y() != 0) StepZoom(event->angleDelta().y() > 0 ? 1 : -1);
  event->accept();
}

void TileOverview::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    // The equals key counts as plus, since on many keyboards plus is that key with Shift.
    if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) return StepZoom(1);
    if (event->key() == Qt::Key_Minus) return StepZoom(-1);
  }
  QAbstractScrollArea::keyPressEvent(event);
}

bool TileOverview::viewportEvent(QEvent* event) {
  // Tooltip events for the viewport arrive here. Passing the cell's rectangle makes Qt hide the
  // text as soon as the pointer leaves the cell.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int32_t tile = TileAt(help->pos());
    if (tile != 0 && toolTip)
      QToolTip::showText(help->globalPos(), toolTip(tile), viewport(), CellRect(tile));
    else
      QToolTip::hideText();
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void TileOverview::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedPictures(event->mimeData()).empty()) return event->ignore();
  // The action is forced to copy, so that the source of the drag does not take the files as moved.
  // accept() keeps this choice, where acceptProposedAction() would put the proposed action back.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void TileOverview::dragMoveEvent(QDragMoveEvent* event) {
  // Checked at each move, because the pointer can pass from a tile to the empty space beside or
  // after the tiles.
  if (TileAt(event->position().toPoint()) == 0 || DroppedPictures(event->mimeData()).empty()) return event->ignore();
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void TileOverview::dropEvent(QDropEvent* event) {
  const int32_t tile = TileAt(event->position().toPoint());
  std::vector<std::string> paths = DroppedPictures(event->mimeData());
  if (tile == 0 || paths.empty() || !onDrop) return event->ignore();
  event->setDropAction(Qt::CopyAction);
  // The answer to the source is settled before onDrop runs and does not depend on how the import
  // goes.
  event->accept();
  onDrop(tile, paths, event->modifiers().testFlag(Qt::ControlModifier));
}

}  // namespace tilewerk
