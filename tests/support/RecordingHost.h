#pragma once
// A host for tests: records every box and progress call, and answers questions and file dialogs
// from a script ("the user cancelled" is an empty answer). A test hands it to the document it makes,
// or to the operation that takes a host.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ops/Host.h"

namespace tilewerk {

struct RecordedMessage {
  MessageKind kind;
  std::string caption;
  std::string text;
  std::string details;  // the lines below the text, empty for a box without them
};

class RecordingHost : public Host {
 public:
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
  bool ProgressShown() const override { return progressShown; }
  void RunPendingEvents() override;

  // Script: the next file dialog returns these paths (no value: cancelled).
  void AnswerDialog(std::optional<FileDialogResult> result) { dialogAnswers.push_back(std::move(result)); }
  void AnswerDialog(const std::string& path, int filterIndex = 1) {
    dialogAnswers.push_back(FileDialogResult{{path}, filterIndex});
  }
  void AnswerQuestion(Answer answer) { questionAnswers.push_back(answer); }
  // Forgets what it recorded and what it was to answer, as a new host would: for a host that serves
  // every test of a file, as the host of that file's document does.
  void Clear();

  // Shows an operation's messages as the editor shows them, as boxes recorded here; the outcome
  // passes on, for the test to look at.
  const Outcome& Show(const Outcome& outcome) {
    ShowBoxes(*this, outcome);
    return outcome;
  }

  // Texts of the boxes of one kind, in order.
  std::vector<std::string> Texts(MessageKind kind) const;
  std::vector<std::string> Errors() const { return Texts(MessageKind::Error); }
  std::vector<std::string> Informations() const { return Texts(MessageKind::Information); }

  std::vector<RecordedMessage> messages;
  // Runs as each box is shown, while it would wait for its "OK": what the window shows then.
  std::function<void(const RecordedMessage&)> onMessage;
  std::vector<std::string> questions;
  std::vector<FileDialogSpec> dialogs;
  // Progress calls as lines: "Show Lade Texturdatei... 3", "Step", "Reset ... 64", "Close", and
  // "Process" for every pass of the event loop.
  std::vector<std::string> progress;
  // Called with each progress line as it is recorded, so that a test can act at that very moment
  // (let go of a lock the operation waits for, say).
  std::function<void(const std::string& line)> onProgress;
  bool progressShown = false;
  int steps = 0;

  std::deque<std::optional<FileDialogResult>> dialogAnswers;
  std::deque<Answer> questionAnswers;

 private:
  void Record(const std::string& line);
};

}  // namespace tilewerk
