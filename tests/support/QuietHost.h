#pragma once
// A host that shows nothing and answers every question with its default: for benchmarks and fuzz
// targets, where boxes and progress calls must cost nothing.

#include "platform/Host.h"

namespace tilewerk {

class QuietHost : public Host {
 public:
  void ShowMessage(MessageKind, const std::string&, const std::string&) override { ++messages; }
  Answer Ask(const std::string&, const std::string&, const std::vector<Answer>&, Answer answer) override {
    return answer;
  }
  std::optional<FileDialogResult> RunFileDialog(const FileDialogSpec&) override { return std::nullopt; }
  void ShowProgress(const std::string&, int) override {}
  void ResetProgress(const std::string&, int) override {}
  void StepProgress() override {}
  void CloseProgress() override {}
  void ProcessMessages() override {}

  int messages = 0;
};

}  // namespace tilewerk
