#pragma once
// The two kinds of control the windows need beyond Qt's own: an image that owns a drawing surface,
// and a filled rectangle in the highlight colour.

#include <QScrollBar>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/Image.h"

namespace tilewerk {

// Shows its own 24-bit surface unscaled at its top-left corner. The surface is what was last drawn
// into it; the control never draws anything by itself.
class ImageControl : public QWidget {
  Q_OBJECT
 public:
  ImageControl(QWidget* parent, int slot);

  int Slot() const { return slot_; }
  Image& Surface() { return surface_; }
  const Image& Surface() const { return surface_; }
  bool HasSurface() const { return surface_.Width() > 0; }
  // Gives the control a black surface of its own size unless it has one.
  void EnsureSurface();

  // The wheel over the control moves this scroll bar, as the wheel over the scroll bar itself does.
  void SetWheelTarget(QScrollBar* scrollBar) { wheelTarget_ = scrollBar; }
  // The tooltip is asked for when it is about to show: what the control shows changes under it.
  void SetToolTipSource(std::function<QString()> source) { toolTipSource_ = std::move(source); }
  QString ToolTipText() const { return toolTipSource_ ? toolTipSource_() : QString(); }

 signals:
  void clicked(int slot);
  void doubleClicked(int slot);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int slot_;
  Image surface_;
  bool pressed_ = false;
  QScrollBar* wheelTarget_ = nullptr;
  std::function<QString()> toolTipSource_;
};

// A rectangle filled, border included, in the system highlight colour.
class ShapeControl : public QWidget {
  Q_OBJECT
 public:
  explicit ShapeControl(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A scroll bar whose arrow keys move it the way the arrows point: Qt's horizontal scroll bar takes
// the left arrow for a step forward. With the keyboard focus it frames its thumb, which Qt's own
// style leaves plain, so that the Tab key's way through the window can be followed.
class ScrollBar : public QScrollBar {
  Q_OBJECT
 public:
  ScrollBar(Qt::Orientation orientation, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tilewerk
