#pragma once
// "Gehe zu Textur" (Ctrl+G): asks for a tile number, so that a tile far along the strip is one
// step away instead of a long scroll.

#include <QDialog>
#include <cstdint>
#include <optional>

class QPushButton;
class QSpinBox;

namespace tilewerk {

class GoToTileDialog : public QDialog {
  Q_OBJECT
 public:
  // Starts with the given tile in its number field, all of it selected to be typed over.
  GoToTileDialog(QWidget* owner, int32_t current);

  QSpinBox* NumberField;
  QPushButton* OkButton;
  QPushButton* CancelButton;
};

// Runs the dialog; the tile 1..991 chosen, nothing when the user cancelled.
std::optional<int32_t> AskTileNumber(QWidget* owner, int32_t current);

}  // namespace tilewerk
