/*
 * Paints a palette's 256 entries as a grid and turns mouse positions back into entry numbers for
 * tooltips and clicks. Drawing and hit-testing rest on the same cell geometry, so they must change
 * together. A click only reports through onPick; the marks stay put until SetMarks is called.
 */
#include "ui/SwatchView.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace tilewerk {

SwatchView::SwatchView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SwatchView"));
  setFixedSize(sizeHint());
}

void SwatchView::SetPalette(const Palette* palette) {
  palette_ = palette;
  // Repaints even for the same pointer, so a palette edited in place shows once it is set again.
  update();
}

void SwatchView::SetMarks(uint8_t primary, uint8_t secondary) {
  if (primary == primary_ && secondary == secondary_) return;
  primary_ = primary;
  secondary_ = secondary;
  update();
}

std::optional<uint8_t> SwatchView::EntryAt(QPoint at) const {
  // Division truncates towards zero, so without the negative tests x = -5 would land in column 0.
  if (at.x() < 0 || at.y() < 0 || at.x() >= 16 * Cell || at.y() >= 16 * Cell) return std::nullopt;
  // Point (35, 20) is row 1, column 2: 1 * 16 + 2 = 18.
  return static_cast<uint8_t>(at.y() / Cell * 16 + at.x() / Cell);
}

QPoint SwatchView::CentreOf(uint8_t entry) const {
  return {entry % 16 * Cell + Cell / 2, entry / 16 * Cell + Cell / 2};
}

bool SwatchView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const std::optional<uint8_t> entry = EntryAt(help->pos()))
      QToolTip::showText(help->globalPos(), QStringLiteral("Farbe %1").arg(*entry), this);
    else
      QToolTip::hideText();
    // Handled off the swatches too, so QWidget's own tooltip handling never runs.
    return true;
  }
  return QWidget::event(event);
}

void SwatchView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (!palette_) return;
  for (int entry = 0; entry < 256; ++entry) {
    const uint8_t* bgr = palette_->data() + 4 * entry;
    const QPoint corner = CentreOf(static_cast<uint8_t>(entry)) - QPoint(Cell / 2, Cell / 2);
    painter.fillRect(QRect(corner, QSize(Cell, Cell)), QColor(bgr[2], bgr[1], bgr[0]));
  }
  // The secondary first: where both are one entry, the primary's frame shows inside it.
  const auto mark = [&](uint8_t entry, const QColor& outer, const QColor& inner) {
    const QRect cell(CentreOf(entry) - QPoint(Cell / 2, Cell / 2), QSize(Cell, Cell));
    painter.setPen(outer);
    // The one-pixel pen reaches one pixel past the cell's right and bottom, hence the + 1 in
    // sizeHint.
    painter.drawRect(cell.adjusted(0, 0, 0, 0));
    painter.setPen(inner);
    painter.drawRect(cell.adjusted(1, 1, -1, -1));
  };
  mark(secondary_, Qt::white, Qt::black);
  mark(primary_, Qt::black, Qt::white);
}

void SwatchView::mousePressEvent(QMouseEvent* event) {
  const std::optional<uint8_t> entry = EntryAt(event->position().toPoint());
  // Calling an empty std::function would throw.
  if (!entry || !onPick) return;
  if (event->button() == Qt::LeftButton) onPick(*entry, false);
  if (event->button() == Qt::RightButton) onPick(*entry, true);
}

}  // namespace tilewerk
