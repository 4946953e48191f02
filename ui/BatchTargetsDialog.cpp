#include "ui/BatchTargetsDialog.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <limits>

#include "platform/Errors.h"
#include "store/StyleStore.h"
#include "ui/ProgressWindow.h"
#include "ui/QtHost.h"

namespace tilewerk {

SpinEdit::SpinEdit(QWidget* parent, int minValue, int maxValue)
    : QSpinBox(parent), minValue_(minValue), maxValue_(maxValue) {
  // Qt's own limits would refuse the keystrokes of a number outside them; ours apply on leaving.
  setRange(std::numeric_limits<int>::min() + 1, std::numeric_limits<int>::max());
  setValue(minValue);
  connect(this, &QSpinBox::textChanged, this, &SpinEdit::changed);
}

int SpinEdit::Value() const {
  bool ok = false;
  int value = cleanText().toInt(&ok);
  return ok ? value : 1;
}

void SpinEdit::SetValue(int value) { setValue(std::clamp(value, minValue_, maxValue_)); }

void SpinEdit::CommitValue() {
  int value = Value();
  if (value < minValue_ || value > maxValue_ || text() != QString::number(value)) SetValue(value);
}

void SpinEdit::stepBy(int steps) {
  int64_t next = int64_t{Value()} + steps;
  SetValue(static_cast<int>(std::clamp<int64_t>(next, minValue_, maxValue_)));
}

void SpinEdit::focusOutEvent(QFocusEvent* event) {
  CommitValue();
  QSpinBox::focusOutEvent(event);
}

BatchTargetsDialog::BatchTargetsDialog(QWidget* owner, const std::vector<std::string>& paths, TargetTiles& targets)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      targets_(targets) {
  setObjectName(QStringLiteral("BatchTargetsDialog"));
  setWindowTitle(QStringLiteral("Multiimport - Zielnummern bestimmen"));
  setFont(DesignFont());
  setFixedSize(430, 134);
  setSizeGripEnabled(false);
  if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(width() / 2, height() / 2));

  FileList = new QListWidget(this);
  FileList->setGeometry(0, 0, 305, 134);
  FileList->setUniformItemSizes(true);
  FileList->setSelectionMode(QAbstractItemView::SingleSelection);

  OkButton = new QPushButton(QStringLiteral("OK"), this);
  OkButton->setGeometry(312, 104, 113, 25);
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  // Above "OK" in the column beside the list, where the number field leaves room. Escape and the
  // close box reject the dialog as this button does: the import runs after "OK" alone.
  CancelButton = new QPushButton(QStringLiteral("Abbrechen"), this);
  CancelButton->setGeometry(312, 74, 113, 25);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  TargetField = new SpinEdit(this, 1, MaxTiles);
  TargetField->setGeometry(320, 8, 73, 22);
  TargetField->hide();

  const int count = std::min<int>(static_cast<int>(paths.size()), MaxBatchImages);
  for (int i = 0; i < count; ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(paths[static_cast<size_t>(i)]), FileList);
    item->setSizeHint(QSize(0, 13));
  }

  connect(FileList, &QListWidget::itemSelectionChanged, this, [this] { Guarded([&] { FileListClicked(); }); });
  connect(TargetField, &SpinEdit::changed, this, [this] { Guarded([&] { TargetFieldChanged(); }); });
  // Tab goes the way the eye reads the dialog: the list, the number beside it, then the buttons.
  setTabOrder(FileList, TargetField);
  setTabOrder(TargetField, CancelButton);
  setTabOrder(CancelButton, OkButton);
}

int BatchTargetsDialog::SelectedLine() const {
  const QList<QListWidgetItem*> selected = FileList->selectedItems();
  return selected.isEmpty() ? -1 : FileList->row(selected.front());
}

void BatchTargetsDialog::FileListClicked() {
  int line = SelectedLine();
  if (line < 0) {
    TargetField->hide();
    return;
  }
  TargetField->SetValue(CheckedAt(targets_, int64_t{line} + 1));
  TargetField->show();
}

void BatchTargetsDialog::TargetFieldChanged() {
  int line = SelectedLine();
  if (line < 0) return;
  CheckedAt(targets_, int64_t{line} + 1) = TargetField->Value();
}

void BatchTargetsDialog::done(int result) {
  // However "OK" is reached (a click, Enter), the field is left first, and what it holds counts.
  TargetField->CommitValue();
  QDialog::done(result);
}

}  // namespace tilewerk
