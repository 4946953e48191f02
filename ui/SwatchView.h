#pragma once
// A palette as 16 x 16 swatches, entry 0 at the top left, row by row: the primary entry marked
// with a light frame, the secondary with a dark one, the entry's number on hover. A click picks
// the primary entry, a right click the secondary.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "store/StyleStore.h"

namespace tilewerk {

class SwatchView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int Cell = 16;

  explicit SwatchView(QWidget* parent);

  // The palette shown, or none; it must stay while it is shown.
  void SetPalette(const Palette* palette);
  void SetMarks(uint8_t primary, uint8_t secondary);
  // The entry at a point of the view, none between and beyond the swatches.
  std::optional<uint8_t> EntryAt(QPoint at) const;
  // The middle of entry's swatch, for the tests to click.
  QPoint CentreOf(uint8_t entry) const;

  std::function<void(uint8_t entry, bool secondary)> onPick;

  QSize sizeHint() const override { return {16 * Cell + 1, 16 * Cell + 1}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const Palette* palette_ = nullptr;
  uint8_t primary_ = 0;
  uint8_t secondary_ = 0;
};

}  // namespace tilewerk
