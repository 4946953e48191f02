#pragma once
// "Gehe zu Textur" (Ctrl+G): asks for a tile number, so that a tile far along the strip is one
// step away instead of a long scroll. The commands that need a second tile (copy to, swap) ask
// with the same dialog under their own words.

#include <QDialog>
#include <QSpinBox>
#include <QString>
#include <cstdint>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tilewerk {

// A tile number field that keeps a number out of range as typed, instead of dropping the digit
// that put it out of range (992 would become 99), so that the dialog can say what is wrong.
class TileNumberBox : public QSpinBox {
  Q_OBJECT
 public:
  explicit TileNumberBox(QWidget* owner);

 signals:
  // Every change of the field's text, also to a number out of range (textChanged tells only
  // numbers in range).
  void Typed();

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The dialog's words: its caption, the label of the number field, and a check box's text below it
// (empty for none).
struct TileDialogTexts {
  QString title = QStringLiteral("Gehe zu Textur");
  QString label = QStringLiteral("Textur:");
  QString option;
};

class GoToTileDialog : public QDialog {
  Q_OBJECT
 public:
  // Starts with the given tile in its number field, all of it selected to be typed over.
  GoToTileDialog(QWidget* owner, int32_t current, const TileDialogTexts& texts = {});

  QSpinBox* NumberField;
  QCheckBox* OptionCheck;  // nullptr without an option's text
  QLabel* RangeHint;       // shown while the field holds a number out of range
  QPushButton* OkButton;
  QPushButton* CancelButton;

  // Only a number in range closes the dialog.
  void accept() override;

 private:
  void ShowRange();
};

// Runs the dialog; the tile 1..991 chosen, nothing when the user cancelled.
std::optional<int32_t> AskTileNumber(QWidget* owner, int32_t current);

// The tile chosen in the dialog with the given words, and whether its check box was ticked.
struct TileChoice {
  int32_t tile;
  bool option;
};
std::optional<TileChoice> AskTile(QWidget* owner, int32_t current, const TileDialogTexts& texts);

}  // namespace tilewerk
