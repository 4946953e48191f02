/*
 * Free functions pass message boxes, progress display and event handling on to the one Host that
 * installedHost points to at the moment of the call. The pointer starts at the built-in fallback
 * and never becomes null, so it is used without a check.
 */
#include "platform/Host.h"

#include <cstdio>
#include <cstdlib>

namespace tilewerk {

namespace {

// Until a front end installs its own host, boxes go to stderr and everything else does nothing.
class FallbackHost : public Host {
 public:
  void ShowMessage(MessageKind, const std::string& caption, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
  Answer Ask(const std::string&, const std::string&, const std::vector<Answer>&, Answer defaultAnswer) override {
    return defaultAnswer;
  }
  std::optional<FileDialogResult> RunFileDialog(const FileDialogSpec&) override { return std::nullopt; }
  void ShowProgress(const std::string&, int) override {}
  void ResetProgress(const std::string&, int) override {}
  void StepProgress() override {}
  void CloseProgress() override {}
  void ProcessMessages() override {}
};

FallbackHost fallbackHost;
Host* installedHost = &fallbackHost;

}  // namespace

// Null brings the fallback back. The host is borrowed, not owned, so it must stay alive until
// another one is installed.
void InstallHost(Host* host) { installedHost = host ? host : &fallbackHost; }

Host& CurrentHost() { return *installedHost; }

void ErrorBox(const std::string& text) { installedHost->ShowMessage(MessageKind::Error, "Fehler", text); }

void InformationBox(const std::string& text) {
  installedHost->ShowMessage(MessageKind::Information, "Information", text);
}

void ShowProgress(const std::string& caption, int maximum) {
  installedHost->ShowProgress(caption, maximum);
  installedHost->ProcessMessages();
}

void ResetProgress(const std::string& caption, int maximum) {
  installedHost->ResetProgress(caption, maximum);
  installedHost->ProcessMessages();
}

void StepProgress() { installedHost->StepProgress(); }

void CloseProgress() { installedHost->CloseProgress(); }

void ProcessMessages() { installedHost->ProcessMessages(); }

// Adds a full stop when the last byte lies above '.', as letters and digits do: "Fehler" becomes
// "Fehler.", while "Fehler!" stays. The unsigned cast makes bytes from 0x80 up count as above it
// too, even where char is signed.
std::string DefaultReportText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
    return message + ".";
  return message;
}

}  // namespace tilewerk
