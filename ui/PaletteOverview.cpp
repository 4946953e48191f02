/*
 * Lists the palettes with their colours, users and duplicates, one fixed-height row each. Refresh
 * fills three vectors of equal length, and that length is the row count that painting, hit testing
 * and the scroll range go by. Palettes are numbered from 1 in the interface and from 0 in the
 * vectors. Colours are read from the store at each painting, but counts and marks stay as the last
 * Refresh left them, so it has to run again after a change of the palettes or the index.
 */
#include "ui/PaletteOverview.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "imaging/PaletteTidy.h"

namespace tilewerk {

namespace {

constexpr int kRowHeight = 24;
constexpr int kStripLeft = 6;
// One pixel per palette entry, then a gap: the text starts at 6 + 256 + 10 = 272.
constexpr int kTextLeft = kStripLeft + 256 + 10;

QString Count(int32_t n, const char* one, const char* many) {
  return n == 1 ? QStringLiteral("1 ") + QString::fromUtf8(one)
                : QStringLiteral("%1 ").arg(n) + QString::fromUtf8(many);
}

}  // namespace

PaletteOverview::PaletteOverview(QWidget* parent, const StyleDocument& document)
    : QAbstractScrollArea(parent), document_(document) {
  setObjectName(QStringLiteral("PaletteOverview"));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void PaletteOverview::Refresh() {
  // A count outside 0..MaxPalettes is cut to that range before it sizes the vectors.
  const int32_t count = std::clamp(document_.Store().PaletteCount, 0, MaxPalettes);
  const std::vector<int32_t> users = PaletteUsers(document_.Store().PalIndex);
  tileUsers_.assign(static_cast<size_t>(count), 0);
  // An index entry at or beyond count has no row and is skipped; counting it would write past the
  // vector.
  for (int32_t tile = 1; tile <= MaxTiles; ++tile)
    if (document_.Store().PalIndexOf(tile) < count) ++tileUsers_[document_.Store().PalIndexOf(tile)];
  otherUsers_.resize(tileUsers_.size());
  // PaletteUsers counts the entries of the whole index: with 20 users, 15 of them tiles, 5 are
  // others.
  for (int32_t p = 0; p < count; ++p) otherUsers_[p] = users[p] - tileUsers_[p];
  const PaletteTidyPlan plan = PlanPaletteTidy(*document_.Store().Palettes, document_.Store().PalIndex, count);
  duplicateOf_.assign(tileUsers_.size(), 0);
  // The plan counts from 0: its 2 becomes palette 3, and -1 becomes 0, which the rows read as no
  // duplicate.
  for (int32_t p = 0; p < count; ++p) duplicateOf_[p] = plan.duplicateOf[p] + 1;
  UpdateScrollRange();
  viewport()->update();
}

QString PaletteOverview::RowText(int32_t palette) const {
  const size_t p = static_cast<size_t>(palette - 1);
  // at() throws for a palette outside 1..Rows(), including 0, which wraps to a huge index. The
  // unchecked access further down relies on this.
  const int32_t tiles = tileUsers_.at(p), others = otherUsers_.at(p);
  QString text = QStringLiteral("Palette %1 – benutzt von ").arg(palette) +
                 Count(tiles + others, "Eintrag", "Einträgen") + QStringLiteral(": ") +
                 Count(tiles, "Textur", "Texturen") + QStringLiteral(", %1 andere").arg(others);
  // Duplicate goes before unused: a palette that is both is only called a duplicate, and
  // paintEvent picks its colour in the same order.
  if (duplicateOf_[p] != 0) return text + QStringLiteral(" – doppelt, gleich Palette %1").arg(duplicateOf_[p]);
  if (tiles + others == 0) return text + QStringLiteral(" – unbenutzt");
  return text;
}

QRect PaletteOverview::RowRect(int32_t palette) const {
  // In viewport coordinates: scrolled by 30, palette 3 starts at 48 - 30 = 18.
  return {0, (palette - 1) * kRowHeight - verticalScrollBar()->value(), viewport()->width(), kRowHeight};
}

int32_t PaletteOverview::PaletteAt(const QPoint& point) const {
  // Division rounds toward zero, so without this test a point just above an unscrolled list would
  // hit palette 1.
  if (point.y() < 0) return 0;
  const int32_t palette = (point.y() + verticalScrollBar()->value()) / kRowHeight + 1;
  return palette <= Rows() ? palette : 0;
}

void PaletteOverview::SetSelected(int32_t palette) {
  if (palette == selected_) return;
  selected_ = palette;
  viewport()->update();
}

void PaletteOverview::UpdateScrollRange() {
  QScrollBar* bar = verticalScrollBar();
  // Ten rows in a viewport 100 high give 240 - 100 = 140; a list that fits gives 0 and cannot
  // scroll.
  bar->setRange(0, std::max(0, Rows() * kRowHeight - viewport()->height()));
  bar->setSingleStep(kRowHeight);
  bar->setPageStep(std::max(1, viewport()->height()));
}

void PaletteOverview::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

void PaletteOverview::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QPalette& look = QWidget::palette();
  painter.fillRect(event->rect(), look.base());
  const int scrolled = verticalScrollBar()->value();
  // Only rows meeting the exposed area are drawn. Scrolled by 30, an area from 0 to 99 covers
  // palettes 2 to 6.
  const int32_t first = (event->rect().top() + scrolled) / kRowHeight + 1;
  const int32_t last = std::min<int32_t>(Rows(), (event->rect().bottom() + scrolled) / kRowHeight + 1);
  QImage colours(256, 1, QImage::Format_RGB32);
  for (int32_t palette = first; palette <= last; ++palette) {
    const QRect row = RowRect(palette);
    const Palette& bytes = document_.Store().PaletteOf(palette);
    // Stored blue, green, red, reserved.
    for (int e = 0; e < 256; ++e) colours.setPixel(e, 0, qRgb(bytes[4 * e + 2], bytes[4 * e + 1], bytes[4 * e]));
    // The image is one pixel high and is stretched to the strip's 16, leaving 4 free above and
    // below.
    painter.drawImage(QRect(kStripLeft, row.top() + 4, 256, kRowHeight - 8), colours);
    const size_t p = static_cast<size_t>(palette - 1);
    const bool unused = tileUsers_[p] + otherUsers_[p] == 0;
    painter.setPen(duplicateOf_[p] != 0 ? QColor(170, 0, 0) : unused ? QColor(128, 128, 128) : look.text().color());
    painter.drawText(QRect(kTextLeft, row.top(), row.width() - kTextLeft, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     RowText(palette));
    if (palette == selected_) {
      // The thick pen does not reach the next row's text, since each row sets its own pen first.
      painter.setPen(QPen(Qt::black, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(QRect(kStripLeft - 3, row.top() + 1, 256 + 6, kRowHeight - 2));
    }
  }
}

void PaletteOverview::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = PaletteAt(event->position().toPoint());
}

void PaletteOverview::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int32_t palette = PaletteAt(event->position().toPoint());
  // A click counts only if press and release hit the same row, so sliding off cancels it. Both are
  // 0 when they miss the rows, hence the separate test for 0.
  if (palette != 0 && palette == pressed_ && onClick) onClick(palette);
  pressed_ = 0;
}

}  // namespace tilewerk
