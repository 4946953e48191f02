#include "ui/GoToTileDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "store/StyleStore.h"
#include "ui/ProgressWindow.h"

namespace tilewerk {

GoToTileDialog::GoToTileDialog(QWidget* owner, int32_t current)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("GoToTileDialog"));
  setWindowTitle(QStringLiteral("Gehe zu Textur"));
  setFont(DesignFont());

  auto* label = new QLabel(QStringLiteral("Textur:"), this);
  NumberField = new QSpinBox(this);
  NumberField->setRange(1, MaxTiles);
  NumberField->setValue(current);
  NumberField->selectAll();
  label->setBuddy(NumberField);

  // Captions of our own: the dialog speaks German also where Qt's translations are missing.
  auto* buttons = new QDialogButtonBox(this);
  OkButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  CancelButton = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  OkButton->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* field = new QHBoxLayout;
  field->addWidget(label);
  field->addWidget(NumberField, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(field);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  NumberField->setFocus();
}

std::optional<int32_t> AskTileNumber(QWidget* owner, int32_t current) {
  GoToTileDialog dialog(owner, current);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // A number typed but not yet confirmed counts as the field shows it.
  dialog.NumberField->interpretText();
  return dialog.NumberField->value();
}

}  // namespace tilewerk
