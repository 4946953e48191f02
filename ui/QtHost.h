#pragma once
// The desktop side of the Host seam: Qt message boxes, file dialogs and the progress window, the
// application object with its default error report, and the guard every event handler runs in.

#include <QApplication>
#include <QTranslator>
#include <exception>
#include <map>
#include <string>
#include <utility>

#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/Texts.h"
#include "ui/ProgressWindow.h"

class QFileDialog;

namespace tilewerk {

// Splits a filter text "Caption|pattern|Caption|pattern" into its entries.
std::vector<FilterEntry> FilterFromText(const std::string& text);

// The name filter Qt shows for one entry; "*.*" becomes "*", since on Linux a file needs no dot.
QString NameFilterOf(const FilterEntry& entry);

class QtHost : public Host {
 public:
  // Loads Qt's German translations while it lives.
  QtHost();
  ~QtHost() override;
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

  void ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) override;
  void ShowMessageWithDetails(MessageKind kind, const std::string& caption, const std::string& text,
                              const std::string& details) override;
  Answer Ask(const std::string& caption, const std::string& text, const std::vector<Answer>& buttons,
             Answer defaultAnswer) override;
  std::optional<FileDialogResult> RunFileDialog(const FileDialogSpec& spec) override;
  void ShowProgress(const std::string& caption, int maximum) override;
  void ResetProgress(const std::string& caption, int maximum) override;
  void StepProgress() override;
  void CloseProgress() override;
  bool ProgressShown() const override { return progress_.Current() != nullptr; }
  void RunPendingEvents() override;

  // The window this host serves: boxes and dialogs stand over it once it is on screen, and it owns
  // the progress window and takes no input while that is shown. Set by the window itself; nullptr
  // when it goes, which closes a progress window still shown.
  void SetWindow(QWidget* window) { progress_.SetOwner(window); }
  QWidget* Window() const { return progress_.Owner(); }
  // The progress window shown now; empty when none is.
  ProgressWindow* CurrentProgress() const { return progress_.Current(); }

  // Sets a dialog up as its FileDialogSpec describes it, starting from the path and filter index the dialog
  // of that name kept from its last use. Separate from running it, so that tests can look at it.
  void PrepareFileDialog(QFileDialog& dialog, const FileDialogSpec& spec) const;
  // What a dialog that was accepted hands back, remembered for the next use of the same name.
  FileDialogResult TakeFileDialogResult(const QFileDialog& dialog, const FileDialogSpec& spec);

  bool GermanLoaded() const { return germanLoaded_; }

 private:
  struct RememberedChoice {
    std::string path;
    int filterIndex = 1;
  };
  // Boxes and dialogs stand over the host's window once it is on screen; before that they stand alone.
  QWidget* DialogParent() const;

  QTranslator german_;
  bool germanLoaded_ = false;
  std::map<std::string, RememberedChoice> remembered_;
  ProgressDisplay progress_;
};

// The application object. A failure that still leaves an event handler ends up here and is shown as
// the default error report, through the host the program made its windows with; the program goes on.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // The reports go to the host of the program's windows while one of these lives, then back to
  // the one before. The application object must be made first.
  class ReportsTo {
   public:
    explicit ReportsTo(Host& host);
    ~ReportsTo();
    ReportsTo(const ReportsTo&) = delete;
    ReportsTo& operator=(const ReportsTo&) = delete;

   private:
    Host* before_;
  };

  // Shows the default error report through that host. Without one, or before the application
  // object is made, it is written to stderr, so that no failure goes unseen.
  static void Report(const std::exception& failure);

  // The application object of the process, if one is made.
  static Application* Instance();

  // The family of the embedded face the windows are laid out in; empty where it could not be
  // registered, so that a broken build shows in the layout test rather than as cut captions.
  const QString& DesignFamily() const { return designFamily_; }

 private:
  friend void RunGuarded(void (*call)(void*), void* context);
  friend void RethrowParkedFailure();

  void RegisterDesignFont();

  Host* reportHost_ = nullptr;
  QString designFamily_;
  // How deep the guards of event handlers are nested now, and the failure an inner one parked.
  int guardDepth_ = 0;
  std::exception_ptr parked_;
};

// Runs one event handler. Qt's own frames are no place for an exception to pass through, so every
// handler we connect runs inside this guard. The outermost guard reports a failure; a handler that
// runs inside another one (in the event loop of a dialog the outer handler opened) parks its
// failure, and the outer guard reports it when its handler is done. The program's own moves of the
// scroll bars call their handlers directly (MainWindow::ScrollTilesTo), with the bars' signals
// blocked, so that a failure there ends the outer handler as any other. Code that lets an inner
// handler run on purpose can raise its parked failure again with RethrowParkedFailure.
void RunGuarded(void (*call)(void*), void* context);
void RethrowParkedFailure();

template <class Handler>
void Guarded(Handler&& handler) {
  RunGuarded([](void* h) { (*static_cast<std::remove_reference_t<Handler>*>(h))(); }, &handler);
}

}  // namespace tilewerk
