#pragma once
// The progress window: a small borderless window with a bold caption and a progress bar, shown while
// a long operation holds the user-interface thread.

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

// The window that owns the progress window and whose input is ignored while it is shown.
void SetProgressOwner(QWidget* owner);
QWidget* ProgressOwner();

// The current progress window; empty when none is shown.
ProgressWindow* CurrentProgress();

// The four operations of the progress window, as the Qt host runs them. Showing and resetting do not
// process pending messages here: the core's ShowProgress and ResetProgress do that through the host.
void ShowProgressWindow(const std::string& caption, int maximum);
void ResetProgressWindow(const std::string& caption, int maximum);
void StepProgressWindow();
void CloseProgressWindow();

// The face every window of the editor is laid out in: the Liberation Sans that the program carries
// (Arial's widths) at 11 pixels. RegisterDesignFont adds the embedded faces to the application's
// font database; the application object calls it once. Message boxes and file dialogs keep the
// desktop's font.
void RegisterDesignFont();
QString DesignFontFamily();
QFont DesignFont();

}  // namespace tilewerk
