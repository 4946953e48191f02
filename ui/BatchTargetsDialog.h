#pragma once
// The target dialog of the batch import: one line per chosen image, and a number field for the
// tile the selected image goes into.

#include <QDialog>
#include <QSpinBox>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ops/Operations.h"

class QListWidget;
class QPushButton;

namespace tilewerk {

// A number field whose limits hold only when the user leaves it: any whole number can be typed,
// and leaving the field (or the dialog) brings it into minimum..maximum and writes it back.
class SpinEdit : public QSpinBox {
  Q_OBJECT
 public:
  SpinEdit(QWidget* parent, int minValue, int maxValue);

  // The whole number in the field, not limited; 1 when the field holds no whole number.
  int Value() const;
  // Limited to minimum..maximum and written into the field.
  void SetValue(int value);
  // What leaving the field does: a number outside the limits is limited and written back.
  void CommitValue();

  void stepBy(int steps) override;
  // The field itself, for typing into it.
  using QSpinBox::lineEdit;

 signals:
  // Every change of the field's text.
  void changed();

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int minValue_;
  int maxValue_;
};

class BatchTargetsDialog : public QDialog {
  Q_OBJECT
 public:
  // The dialog writes the user's numbers straight into targets, which the caller owns.
  BatchTargetsDialog(QWidget* owner, const std::vector<std::string>& paths, TargetTiles& targets);

  void FileListClicked();
  void TargetFieldChanged();

  QListWidget* FileList;
  QPushButton* OkButton;
  QPushButton* CancelButton;
  SpinEdit* TargetField;

 public slots:
  void done(int result) override;

 private:
  // The selected line counted from 0, or -1.
  int SelectedLine() const;

  TargetTiles& targets_;
};

}  // namespace tilewerk
