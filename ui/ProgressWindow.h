#pragma once
// The progress window: a small borderless window with a bold caption and a progress bar, shown while
// a long operation holds the user-interface thread.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

class QFrame;
class QLabel;
class QProgressBar;

namespace tilewerk {

class ProgressWindow : public QWidget {
  Q_OBJECT
 public:
  // A window of its own, owned by owner (the main window) when there is one.
  explicit ProgressWindow(QWidget* owner = nullptr);
  ~ProgressWindow() override;

  QFrame* CaptionPanel;
  QLabel* CaptionLabel;
  QProgressBar* ProgressBar;
};

class InputBlocker;

// The progress window of one host, shown by its four operations: at most one at a time, owned by
// the host's window, whose input is ignored while it is shown. Another window, with a host of its
// own, has a progress window of its own and goes on taking input. Showing and resetting do not
// process pending messages here: the core's ShowProgress and ResetProgress do that through the host.
class ProgressDisplay {
 public:
  ProgressDisplay();
  ~ProgressDisplay();
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // The window that owns the progress window; a window shown for the one before is closed first.
  void SetOwner(QWidget* owner);
  QWidget* Owner() const;
  // The progress window shown now; empty when none is.
  ProgressWindow* Current() const { return current_.get(); }

  void Show(const std::string& caption, int maximum);
  void Reset(const std::string& caption, int maximum);
  void Step();
  void Close();

 private:
  QPointer<QWidget> owner_;
  std::unique_ptr<ProgressWindow> current_;
  std::unique_ptr<InputBlocker> blocker_;
};

// The face every window of the editor is laid out in: the Liberation Sans that the program carries
// (Arial's widths) at 11 pixels, which the application object adds to its font database when it is
// made (its family is empty before). Message boxes and file dialogs keep the desktop's font.
QString DesignFontFamily();
QFont DesignFont();

}  // namespace tilewerk
