#pragma once
// What every fuzz target shares: a host that keeps quiet, and a scratch folder per process.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/Host.h"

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

inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("tilewerk-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return folder;
}

inline std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = ScratchFolder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}
