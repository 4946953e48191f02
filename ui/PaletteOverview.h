#pragma once
// The palettes in use, one row each: the palette's colours, how many palette index entries name
// it (the tiles' apart from the style file's other pictures), and whether it repeats an earlier
// palette or is named by none, the two kinds the palette clean-up removes.

#include <QAbstractScrollArea>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "ops/StyleDocument.h"

namespace tilewerk {

class PaletteOverview : public QAbstractScrollArea {
  Q_OBJECT
 public:
  PaletteOverview(QWidget* parent, const StyleDocument& document);

  // Counts and compares the palettes again, as the store holds them now.
  void Refresh();
  void SetSelected(int32_t palette);
  // "Palette 58 – benutzt von 14 Einträgen: 12 Texturen, 2 andere", with its mark.
  QString RowText(int32_t palette) const;
  int32_t Rows() const { return static_cast<int32_t>(tileUsers_.size()); }
  int32_t PaletteAt(const QPoint& viewportPoint) const;
  QRect RowRect(int32_t palette) const;

  std::function<void(int32_t palette)> onClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void UpdateScrollRange();

  std::vector<int32_t> tileUsers_;    // per palette 1..PaletteCount, from index 0
  std::vector<int32_t> otherUsers_;   // the entries beyond the tiles
  std::vector<int32_t> duplicateOf_;  // 1-based earlier palette, or 0
  int32_t selected_ = 0;
  int32_t pressed_ = 0;
  const StyleDocument& document_;
};

}  // namespace tilewerk
