/*
 * Calls are appended to public lists that a test reads afterwards, while questions and file
 * dialogs take their replies from the front of queues filled beforehand. An empty question queue
 * falls back to the default answer, but an empty dialog queue fails the running test. Progress
 * calls check that a window is shown at the right times and end in Record, which stores the line
 * before it tells the test's callback.
 */
#include "support/RecordingHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tilewerk {

void RecordingHost::ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) {
  ShowMessageWithDetails(kind, caption, text, std::string());
}

void RecordingHost::ShowMessageWithDetails(MessageKind kind, const std::string& caption, const std::string& text,
                                           const std::string& details) {
  messages.push_back({kind, caption, text, details});
  // The callback gets a reference into messages, so it must not use it after showing another box,
  // which may move the elements.
  if (onMessage) onMessage(messages.back());
}

Answer RecordingHost::Ask(const std::string&, const std::string& text, const std::vector<Answer>& buttons,
                          Answer defaultAnswer) {
  questions.push_back(text);
  if (questionAnswers.empty()) return defaultAnswer;
  Answer a = questionAnswers.front();
  questionAnswers.pop_front();
  // A user can only click a button the box shows.
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), a), buttons.end()) << "answered with a button not offered";
  return a;
}

std::optional<FileDialogResult> RecordingHost::RunFileDialog(const FileDialogSpec& spec) {
  dialogs.push_back(spec);
  if (dialogAnswers.empty()) {
    ADD_FAILURE() << "unexpected file dialog " << spec.name;
    return std::nullopt;
  }
  auto a = dialogAnswers.front();
  dialogAnswers.pop_front();
  return a;
}

void RecordingHost::ShowProgress(const std::string& caption, int maximum) {
  EXPECT_FALSE(progressShown) << "progress window shown twice";
  progressShown = true;
  Record("Show " + caption + " " + std::to_string(maximum));
}

void RecordingHost::ResetProgress(const std::string& caption, int maximum) {
  EXPECT_TRUE(progressShown) << "reset without a progress window";
  Record("Reset " + caption + " " + std::to_string(maximum));
}

void RecordingHost::StepProgress() {
  EXPECT_TRUE(progressShown) << "step without a progress window";
  ++steps;
  Record("Step");
}

// Nothing is expected here: a close without a window is recorded like any other.
void RecordingHost::CloseProgress() {
  progressShown = false;
  Record("Close");
}

void RecordingHost::RunPendingEvents() { Record("Process"); }

// Assigning a new host also drops both callbacks and sets steps and progressShown back.
void RecordingHost::Clear() { *this = RecordingHost(); }

void RecordingHost::Record(const std::string& line) {
  progress.push_back(line);
  if (onProgress) onProgress(line);
}

std::vector<std::string> RecordingHost::Texts(MessageKind kind) const {
  std::vector<std::string> out;
  for (const auto& m : messages)
    if (m.kind == kind) out.push_back(m.text);
  return out;
}

}  // namespace tilewerk
