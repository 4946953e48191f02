#include "ops/Host.h"

#include <cstdio>
#include <utility>

namespace tilewerk {

namespace {

NullHost fallbackHost(stderr);
Host* installedHost = &fallbackHost;
InformationBoxPrelude installedPrelude;

}  // namespace

void NullHost::ShowMessage(MessageKind, const std::string& caption, const std::string& text) {
  ++messages;
  if (echo_) std::fprintf(echo_, "%s: %s\n", caption.c_str(), text.c_str());
}

void InstallHost(Host* host) { installedHost = host ? host : &fallbackHost; }

Host& CurrentHost() { return *installedHost; }

void ErrorBox(const std::string& text) { installedHost->ShowMessage(MessageKind::Error, "Fehler", text); }

void InformationBox(const std::string& text, const std::vector<std::string>& warnings) {
  const std::string details = installedPrelude ? installedPrelude(warnings) : std::string();
  if (details.empty())
    installedHost->ShowMessage(MessageKind::Information, "Information", text);
  else
    installedHost->ShowMessageWithDetails(MessageKind::Information, "Information", text, details);
}

InformationBoxPreludeScope::InformationBoxPreludeScope(InformationBoxPrelude prelude)
    : previous_(std::exchange(installedPrelude, std::move(prelude))) {}

InformationBoxPreludeScope::~InformationBoxPreludeScope() { installedPrelude = std::move(previous_); }

void ShowProgress(const std::string& caption, int maximum) {
  installedHost->ShowProgress(caption, maximum);
  installedHost->RunPendingEvents();
}

void ResetProgress(const std::string& caption, int maximum) {
  installedHost->ResetProgress(caption, maximum);
  installedHost->RunPendingEvents();
}

void StepProgress() { installedHost->StepProgress(); }

void CloseProgress() { installedHost->CloseProgress(); }

void RunPendingEvents() { installedHost->RunPendingEvents(); }

std::string DefaultReportText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
    return message + ".";
  return message;
}

std::string MessageLines(std::string text) {
  for (char& c : text)
    if (c == '\r') c = '\n';
  return text;
}

}  // namespace tilewerk
