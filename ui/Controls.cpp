#include "ui/Controls.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <QWheelEvent>

namespace tilewerk {

ImageControl::ImageControl(QWidget* parent, int slot) : QWidget(parent), slot_(slot) {}

void ImageControl::EnsureSurface() {
  if (HasSurface()) return;
  surface_ = Image(width(), height(), 24);
  surface_.Fill(Rgb{0, 0, 0});
}

void ImageControl::paintEvent(QPaintEvent*) {
  if (!HasSurface()) return;
  // The surface's rows lie one after the other in blue, green, red order: Qt reads them in place.
  const QImage view(surface_.Row(0), surface_.Width(), surface_.Height(), surface_.RowBytes(), QImage::Format_BGR888);
  QPainter painter(this);
  painter.drawImage(0, 0, view);
}

void ImageControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
}

// A click is a press and a release of the left button over the control, as on the system's controls;
// the release that ends a double click is no second click.
void ImageControl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  if (rect().contains(event->position().toPoint())) emit clicked(slot_);
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = false;
  emit doubleClicked(slot_);
}

void ImageControl::wheelEvent(QWheelEvent* event) {
  if (!wheelTarget_) return QWidget::wheelEvent(event);
  // The same turn of the wheel, handed to the scroll bar as if it had happened over it.
  const QPointF at = QPointF(wheelTarget_->rect().center());
  QWheelEvent turn(at, wheelTarget_->mapToGlobal(at), event->pixelDelta(), event->angleDelta(), event->buttons(),
                   event->modifiers(), event->phase(), event->inverted(), event->source());
  QApplication::sendEvent(wheelTarget_, &turn);
  event->setAccepted(turn.isAccepted());
}

bool ImageControl::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && toolTipSource_) {
    const QString text = toolTipSource_();
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, this);
    return true;
  }
  return QWidget::event(event);
}

ShapeControl::ShapeControl(QWidget* parent) : QWidget(parent) {}

void ShapeControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Highlight));
}

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

void ScrollBar::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      triggerAction(SliderSingleStepSub);
      break;
    case Qt::Key_Right:
      triggerAction(SliderSingleStepAdd);
      break;
    default:
      QScrollBar::keyPressEvent(event);
  }
}

void ScrollBar::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  if (!hasFocus()) return;
  QStyleOptionSlider slider;
  initStyleOption(&slider);
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  focus.rect =
      style()->subControlRect(QStyle::CC_ScrollBar, &slider, QStyle::SC_ScrollBarSlider, this).adjusted(1, 1, -1, -1);
  focus.backgroundColor = palette().color(QPalette::Button);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

}  // namespace tilewerk
