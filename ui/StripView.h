#pragma once
// What the tile strip and the palette strip share: a row of image slots over a range of numbers
// that a scroll bar moves, one of them selected and framed, drawn whole or not at all.

#include <QScrollBar>
#include <QSignalBlocker>
#include <array>
#include <cstdint>

#include "ops/StyleDocument.h"
#include "platform/Errors.h"
#include "ui/Controls.h"

namespace tilewerk {

template <int N>
class StripView : public DocumentObserver {
 public:
  static constexpr int SlotCount = N;

  int32_t First() const { return first_; }
  int Slot() const { return slot_; }
  int32_t Selected() const { return first_ + slot_ - 1; }
  // The first number of the range last drawn whole, 0 before the first drawing.
  int32_t DrawnFirst() const { return drawnFirst_; }
  // How often the whole strip was drawn: the strips are the costly part of every refresh.
  int Draws() const { return draws_; }

  const std::array<ImageControl*, N>& Slots() const { return slots_; }
  // Slot 1..SlotCount.
  ImageControl* SlotImage(int slot) const { return CheckedAt(slots_, int64_t{slot} - 1); }
  ShapeControl* SelectionFrame() const { return frame_; }
  QScrollBar* ScrollBar() const { return bar_; }
  bool Shows(int32_t n) const { return n >= first_ && n < first_ + SlotCount; }

  // Back to the start of the range with its first number selected, nothing drawn.
  void Reset() {
    first_ = 1;
    slot_ = 1;
    drawnFirst_ = 0;
  }
  // The user chose slot 1..SlotCount.
  void ChooseSlot(int slot) {
    slot_ = slot;
    PlaceFrame();
  }
  // The scroll bar moved: the strip starts where it stands now, the selection keeps its slot.
  void FollowScrollBar() { first_ = bar_->value(); }
  // Sets the scroll bar without its signals; true when the strip has to move.
  bool MoveScrollBarQuietly(int first) {
    const int before = bar_->value();
    const QSignalBlocker quiet(bar_);
    bar_->setValue(first);
    return bar_->value() != before;
  }

  // Draws the slots when they show another range than they were drawn with.
  void Refresh() {
    if (!whole_ || drawnFirst_ != first_) {
      ++draws_;
      // A failure part-way leaves slots of two ranges: the next refresh draws again, wherever the
      // strip stands then, its old place included.
      whole_ = false;
      for (int k = 1; k <= SlotCount; ++k) {
        DrawSlot(SlotImage(k)->Surface(), first_ + k - 1);
        SlotImage(k)->update();
      }
      drawnFirst_ = first_;
      whole_ = true;
    }
    Refreshed();
  }
  // What the slots show is out of date: the next Refresh draws them, wherever the strip stands then.
  void MarkOutOfDate() { drawnFirst_ = 0; }
  // Draws every slot again, whatever it showed before.
  void Redraw() {
    MarkOutOfDate();
    Refresh();
  }

 protected:
  StripView() = default;
  ~StripView() = default;

  // The slots, named name1, name2, ..., the first at place and each next one step further.
  void CreateSlots(QWidget* window, const char* name, const QRect& place, const QPoint& step) {
    for (int k = 1; k <= SlotCount; ++k) {
      auto* image = new ImageControl(window, k);
      image->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(k));
      image->setGeometry(place.translated(step * (k - 1)));
      slots_[k - 1] = image;
    }
  }
  // The scroll bar over 1..last, every range and step set, since Qt's page step is 10: a page is one
  // slot short of the strip, so that one stays on view. The wheel over a slot moves it too.
  void CreateScrollBar(QWidget* window, Qt::Orientation orientation, const QRect& place, int last) {
    bar_ = new tilewerk::ScrollBar(orientation, window);
    bar_->setGeometry(place);
    bar_->setRange(1, last);
    bar_->setValue(1);
    bar_->setSingleStep(1);
    bar_->setPageStep(SlotCount - 1);
    bar_->setFocusPolicy(Qt::StrongFocus);
    for (ImageControl* image : slots_) image->SetWheelTarget(bar_);
  }

  virtual void DrawSlot(Image& surface, int32_t n) = 0;
  virtual void PlaceFrame() = 0;
  // After every refresh, drawn or not.
  virtual void Refreshed() {}

  std::array<ImageControl*, N> slots_{};
  ShapeControl* frame_ = nullptr;
  QScrollBar* bar_ = nullptr;
  int32_t first_ = 1;
  int slot_ = 1;

 private:
  int32_t drawnFirst_ = 0;
  // The slots show the range from drawnFirst_ whole, and nothing of another.
  bool whole_ = false;
  int draws_ = 0;
};

}  // namespace tilewerk
