#include "ui/WindowPlace.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace tilewerk {

void PlaceInsideScreen(QWidget& window, bool placed, bool shownBefore) {
  const QWidget* owner = window.parentWidget();
  const QScreen* screen = owner ? owner->screen() : window.screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The desktop's frame is known only once a window has been shown: until then the owner's tells it.
  const QWidget* measured = shownBefore ? &window : owner && owner->isVisible() ? owner : nullptr;
  QMargins frame;
  if (measured) {
    const QRect outer = measured->frameGeometry(), inner = measured->geometry();
    frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
  }
  const QSize inner = window.size().boundedTo(area.size().shrunkBy(frame)).expandedTo(window.minimumSizeHint());
  const QSize outer = inner.grownBy(frame);
  QPoint place = window.pos();
  if (!placed && owner) place = QPoint(owner->frameGeometry().right() + 1, owner->frameGeometry().top());
  // Left and top win where the window is larger than the area: its caption stays reachable.
  place.setX(std::max(area.left(), std::min(place.x(), area.left() + area.width() - outer.width())));
  place.setY(std::max(area.top(), std::min(place.y(), area.top() + area.height() - outer.height())));
  window.resize(inner);
  window.move(place);
}

}  // namespace tilewerk
