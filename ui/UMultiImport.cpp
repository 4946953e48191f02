/*
 * Lets the user give each listed file a target number, held in targets_. Selecting a row loads its
 * number into the spin box; an edit there emits changed, which writes the text's number straight
 * back to the selected row's entry. Typing may pass through numbers outside the limits, so
 * CommitValue brings the field into range when focus leaves it and when the dialog ends.
 */
#include "ui/UMultiImport.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <limits>

#include "platform/Errors.h"
#include "store/UGlob.h"
#include "ui/QtHost.h"
#include "ui/UProgress.h"

namespace tilewerk {

TSpinEdit::TSpinEdit(QWidget* parent, int minValue, int maxValue)
    : QSpinBox(parent), minValue_(minValue), maxValue_(maxValue) {
  // Qt's own limits would refuse the keystrokes of a number outside them; ours apply on leaving.
  setRange(std::numeric_limits<int>::min() + 1, std::numeric_limits<int>::max());
  // Set before the connect below, so the starting value emits no changed.
  setValue(minValue);
  connect(this, &QSpinBox::textChanged, this, &TSpinEdit::changed);
}

// Reads the text as it stands, so a half-typed number counts at once. Empty or unparsable text
// gives 1, whatever minValue_ is.
int TSpinEdit::Value() const {
  bool ok = false;
  int value = cleanText().toInt(&ok);
  return ok ? value : 1;
}

void TSpinEdit::SetValue(int value) { setValue(std::clamp(value, minValue_, maxValue_)); }

// The text comparison catches input whose number is in range but whose spelling is not plain: an
// empty field reads as 1 and is rewritten as "1", "007" becomes "7".
void TSpinEdit::CommitValue() {
  int value = Value();
  if (value < minValue_ || value > maxValue_ || text() != QString::number(value)) SetValue(value);
}

void TSpinEdit::stepBy(int steps) {
  // Added in 64 bits so that a step from a huge typed number cannot overflow before the clamp.
  // With limits 1 to 10, a typed 50 stepped down gives 49, then 10.
  int64_t next = int64_t{Value()} + steps;
  SetValue(static_cast<int>(std::clamp<int64_t>(next, minValue_, maxValue_)));
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
  CommitValue();
  QSpinBox::focusOutEvent(event);
}

TFMultiImport::TFMultiImport(QWidget* owner, const std::vector<std::string>& paths, TTargets& targets)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      targets_(targets) {
  setObjectName(QStringLiteral("FMultiImport"));
  setWindowTitle(QStringLiteral("Multiimport - Zielnummern bestimmen"));
  setFont(DesignFont());
  setFixedSize(430, 134);
  setSizeGripEnabled(false);
  if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(width() / 2, height() / 2));

  LbFiles = new QListWidget(this);
  LbFiles->setGeometry(0, 0, 305, 134);
  LbFiles->setUniformItemSizes(true);
  LbFiles->setSelectionMode(QAbstractItemView::SingleSelection);

  BtOK = new QPushButton(QStringLiteral("OK"), this);
  BtOK->setGeometry(312, 104, 113, 25);
  BtOK->setDefault(true);
  connect(BtOK, &QPushButton::clicked, this, &QDialog::accept);

  SETexture = new TSpinEdit(this, 1, MaxTiles);
  SETexture->setGeometry(320, 8, 73, 22);
  SETexture->hide();

  // Paths beyond MaxBatchImages get no row. Rows keep the order of paths, which ties row 0 to
  // target index 1.
  const int count = std::min<int>(static_cast<int>(paths.size()), MaxBatchImages);
  for (int i = 0; i < count; ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(paths[static_cast<size_t>(i)]), LbFiles);
    item->setSizeHint(QSize(0, 13));
  }

  connect(LbFiles, &QListWidget::itemSelectionChanged, this, [this] { Guarded([&] { LbFilesClick(); }); });
  connect(SETexture, &TSpinEdit::changed, this, [this] { Guarded([&] { SETextureChange(); }); });
}

int TFMultiImport::SelectedLine() const {
  const QList<QListWidgetItem*> selected = LbFiles->selectedItems();
  return selected.isEmpty() ? -1 : LbFiles->row(selected.front());
}

void TFMultiImport::LbFilesClick() {
  int line = SelectedLine();
  if (line < 0) {
    SETexture->hide();
    return;
  }
  // If this alters the text, SETextureChange runs at once; the new row is already selected, so the
  // write lands on its own entry.
  SETexture->SetValue(CheckedAt(targets_, int64_t{line} + 1));
  SETexture->show();
}

void TFMultiImport::SETextureChange() {
  int line = SelectedLine();
  if (line < 0) return;
  CheckedAt(targets_, int64_t{line} + 1) = SETexture->Value();
}

void TFMultiImport::keyPressEvent(QKeyEvent* event) {
  // The dialog has no way to cancel: the import runs however it ends. Escape would read as "cancel"
  // to a user and then import anyway, so it does nothing here.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFMultiImport::done(int result) {
  // However the dialog ends (OK, Enter, the close box), the field is left, and what it holds counts.
  SETexture->CommitValue();
  QDialog::done(result);
}

}  // namespace tilewerk
