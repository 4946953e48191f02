/*
 * Asks modally for a tile number and hands it back only when it lies in range. The number box lets
 * digits out of range stand and reports each edit through Typed; the dialog answers with a hint
 * and by switching OK on or off. AskTile runs the dialog and reads the fields after it closes, and
 * AskTileNumber is the same question without a check box.
 */
#include "ui/GoToTileDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "store/StyleStore.h"
#include "ui/ProgressWindow.h"

namespace tilewerk {

TileNumberBox::TileNumberBox(QWidget* owner) : QSpinBox(owner) {
  connect(lineEdit(), &QLineEdit::textChanged, this, &TileNumberBox::Typed);
}

// Up to nine digits that the spin box would refuse become Intermediate, so the keystroke stays but
// the input is still not acceptable. With 991 as the upper limit, 992 is kept this way, while 99a
// stays Invalid and the letter is dropped.
QValidator::State TileNumberBox::validate(QString& text, int& pos) const {
  QValidator::State state = QSpinBox::validate(text, pos);
  bool digits = !text.isEmpty() && text.size() <= 9;
  for (QChar c : text) digits = digits && c.isDigit();
  return state == QValidator::Invalid && digits ? QValidator::Intermediate : state;
}

void TileNumberBox::keyPressEvent(QKeyEvent* event) {
  // The spin box would put its last number in range back; the dialog's hint says why nothing
  // happens instead.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !hasAcceptableInput()) {
    // Accepting the event ends it here, so it doesn't travel on to the dialog.
    event->accept();
    return;
  }
  QSpinBox::keyPressEvent(event);
}

GoToTileDialog::GoToTileDialog(QWidget* owner, int32_t current, const TileDialogTexts& texts)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("GoToTileDialog"));
  setWindowTitle(texts.title);
  setFont(DesignFont());

  auto* label = new QLabel(texts.label, this);
  auto* numberBox = new TileNumberBox(this);
  NumberField = numberBox;
  NumberField->setRange(1, MaxTiles);
  NumberField->setValue(current);
  NumberField->selectAll();
  label->setBuddy(NumberField);
  OptionCheck = texts.option.isEmpty() ? nullptr : new QCheckBox(texts.option, this);
  RangeHint = new QLabel(this);
  RangeHint->hide();

  // Captions of our own: the dialog speaks German also where Qt's translations are missing.
  auto* buttons = new QDialogButtonBox(this);
  OkButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  CancelButton = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  OkButton->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Connected after the starting value is set and the hint and OK button exist, since ShowRange
  // uses both.
  connect(numberBox, &TileNumberBox::Typed, this, &GoToTileDialog::ShowRange);

  auto* field = new QHBoxLayout;
  field->addWidget(label);
  field->addWidget(NumberField, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(field);
  if (OptionCheck) layout->addWidget(OptionCheck);
  layout->addWidget(RangeHint);
  layout->addWidget(buttons);
  // The dialog keeps to its size hint, so it grows when the range hint appears and shrinks when it
  // goes.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  NumberField->setFocus();
}

void GoToTileDialog::ShowRange() {
  const bool inRange = NumberField->hasAcceptableInput();
  RangeHint->setText(
      QStringLiteral("Keine Textur: %1 liegt nicht zwischen 1 und %2.").arg(NumberField->cleanText()).arg(MaxTiles));
  // An empty field disables OK but shows no hint, as there is no number to name yet.
  RangeHint->setVisible(!inRange && !NumberField->cleanText().isEmpty());
  OkButton->setEnabled(inRange);
}

void GoToTileDialog::accept() {
  // Guards every way of accepting, not just the OK button that ShowRange disables.
  if (!NumberField->hasAcceptableInput()) return;
  QDialog::accept();
}

std::optional<int32_t> AskTileNumber(QWidget* owner, int32_t current) {
  if (std::optional<TileChoice> chosen = AskTile(owner, current, {})) return chosen->tile;
  return std::nullopt;
}

std::optional<TileChoice> AskTile(QWidget* owner, int32_t current, const TileDialogTexts& texts) {
  GoToTileDialog dialog(owner, current, texts);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // A number typed but not yet confirmed counts as the field shows it.
  dialog.NumberField->interpretText();
  // Without an option's text there is no check box, and the option comes back false.
  return TileChoice{dialog.NumberField->value(), dialog.OptionCheck && dialog.OptionCheck->isChecked()};
}

}  // namespace tilewerk
