#pragma once
// The one seam between the operations and the desktop: message boxes, file dialogs, the progress window
// and the event loop. Each front end makes its own and hands it to its document, and the operations on
// that document go through it: the editor's is a Qt host, the command-line tool's a terminal host,
// the tests' a recording host. Nothing below ops/ knows it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ops/Outcome.h"

namespace tilewerk {

// ChooseRecord is the sheet import's button "Exportdaten wählen..." beside "Ja" and "Nein".
enum class Answer { Ok, Yes, No, Cancel, ChooseRecord };

struct FilterEntry {
  std::string caption;  // "Bitmaps"
  std::string pattern;  // "*.bmp"
};

struct FileDialogSpec {
  std::string name;  // which dialog ("TileOpen", "PaletteSave", ...): each keeps its own last path
  bool save = false;
  std::string title;
  std::vector<FilterEntry> filter;
  std::string defaultExt;  // without the dot; empty for none
  bool pathMustExist = true;
  bool fileMustExist = false;
  bool overwritePrompt = false;
  bool multiSelect = false;
  bool picturePreview = false;  // shows the chosen BMP beside the file list
  // A save dialog's proposal for the file name, in the folder of the dialog's last use; empty for
  // the name of the last use itself.
  std::string proposedName = "";
  // The filter shown first, counted from 1; 0 for the one of the dialog's last use.
  int filterIndex = 0;
};

struct FileDialogResult {
  std::vector<std::string> paths;  // one path unless the dialog allowed several
  int filterIndex = 1;             // counted from 1
};

class Host {
 public:
  virtual ~Host() = default;

  // A modal box with one button "OK".
  virtual void ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) = 0;
  // The same box with lines the user may unfold below its text. A host without such a box shows
  // the text alone.
  virtual void ShowMessageWithDetails(MessageKind kind, const std::string& caption, const std::string& text,
                                      const std::string& details) {
    (void)details;
    ShowMessage(kind, caption, text);
  }
  // A modal question; buttons lists the answers offered, defaultAnswer is preselected.
  virtual Answer Ask(const std::string& caption, const std::string& text, const std::vector<Answer>& buttons,
                     Answer defaultAnswer) = 0;
  // Runs a file dialog; no value when the user cancelled.
  virtual std::optional<FileDialogResult> RunFileDialog(const FileDialogSpec& spec) = 0;

  virtual void ShowProgress(const std::string& caption, int maximum) = 0;
  virtual void ResetProgress(const std::string& caption, int maximum) = 0;
  virtual void StepProgress() = 0;
  virtual void CloseProgress() = 0;
  // Whether this host's progress window is shown now: its front end starts no second command then.
  virtual bool ProgressShown() const { return false; }
  // Lets the event loop process all pending messages once.
  virtual void RunPendingEvents() = 0;
};

// A host that shows nothing and answers every question with its default: for benchmarks and fuzz
// targets, where boxes and progress must cost nothing.
class NullHost : public Host {
 public:
  void ShowMessage(MessageKind, const std::string&, const std::string&) override { ++messages; }
  Answer Ask(const std::string&, const std::string&, const std::vector<Answer>&, Answer defaultAnswer) override {
    return defaultAnswer;
  }
  std::optional<FileDialogResult> RunFileDialog(const FileDialogSpec&) override { return std::nullopt; }
  void ShowProgress(const std::string&, int) override {}
  void ResetProgress(const std::string&, int) override {}
  void StepProgress() override {}
  void CloseProgress() override {}
  void RunPendingEvents() override {}

  int messages = 0;  // boxes shown so far
};

// The caption of the box that shows a message of this kind: "Fehler", "Information", or the
// application's title for the default error report.
std::string CaptionOf(MessageKind kind);

// Shows an outcome's messages as boxes, in order, as the editor shows them. A command's lines and
// warnings come before its information box and go into it: the box names the warnings below its
// text (the first ten) and unfolds the lines and then the warnings ("Warnung: TEXT") as the
// command-line tool prints them. A warning with no information box after it is one of its own.
void ShowBoxes(Host& host, const Outcome& outcome);

// The host's progress window shown or reset, and then pending messages processed once, so that the
// window is painted before the work goes on. Steps need no such pass.
void ShowProgress(Host& host, const std::string& caption, int maximum);
void ResetProgress(Host& host, const std::string& caption, int maximum);

// Shows the host's progress window and closes it when a scope is left, also by a failure, so that the
// window never outlives the operation that showed it.
class ProgressGuard {
 public:
  ProgressGuard(Host& host, const std::string& caption, int maximum) : host_(host) {
    ShowProgress(host, caption, maximum);
  }
  ~ProgressGuard() { Close(); }
  ProgressGuard(const ProgressGuard&) = delete;
  ProgressGuard& operator=(const ProgressGuard&) = delete;
  void Close() {
    if (open_) {
      open_ = false;
      host_.CloseProgress();
    }
  }

 private:
  Host& host_;
  bool open_ = true;
};

// The text of the application's default error report: the message, with a full stop added when
// its last character comes after "." in the character set.
std::string DefaultReportText(const std::string& message);

// The messages break their lines with a lone carriage return, as the system's boxes expect; a host
// that shows them as lines of text (a terminal, a Qt box) turns each into a line feed.
std::string MessageLines(std::string text);

}  // namespace tilewerk
