/*
 * Turns an operation's outcome into boxes on a Host and holds the text rules they share. ShowBoxes
 * walks the messages in order, keeping lines and warnings back until an information message takes
 * them in. The progress helpers follow each host call with one pass of the event loop, while the
 * remaining helpers only choose or change strings.
 */
#include "ops/Host.h"

#include <utility>

#include "ops/Texts.h"

namespace tilewerk {

std::string CaptionOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error:
      return "Fehler";
    case MessageKind::Stop:
      return ApplicationTitle;
    case MessageKind::Information:
    case MessageKind::Warning:
    case MessageKind::Line:
      break;
  }
  return "Information";
}

namespace {

// The box of a summary lists what was left undone too; a long list is cut, the box must stay on
// the screen.
std::string WithWarnings(const std::string& summary, const std::vector<std::string>& warnings) {
  constexpr size_t kShown = 10;
  std::string text = summary;
  // This extra break leaves an empty line between the summary and the first warning.
  if (!warnings.empty()) text += "\r";
  for (size_t i = 0; i < warnings.size() && i < kShown; ++i) text += "\r" + warnings[i];
  // With 12 warnings the box names ten and ends in "... und 2 weitere."
  if (warnings.size() > kShown) text += "\r... und " + std::to_string(warnings.size() - kShown) + " weitere.";
  return text;
}

}  // namespace

void ShowBoxes(Host& host, const Outcome& outcome) {
  std::vector<std::string> lines, warnings;
  for (const Message& m : outcome.messages) {
    switch (m.kind) {
      case MessageKind::Line:
        lines.push_back(m.text);
        break;
      case MessageKind::Warning:
        warnings.push_back(m.text);
        break;
      case MessageKind::Information: {
        std::string details = m.details;
        for (const std::string& line : lines) details += (details.empty() ? "" : "\n") + line;
        // The details get every warning, also those that the box text cuts off after the tenth.
        for (const std::string& w : warnings) details += (details.empty() ? "" : "\n") + ("Warnung: " + w);
        const std::string text = WithWarnings(m.text, warnings);
        if (details.empty())
          host.ShowMessage(m.kind, CaptionOf(m.kind), text);
        else
          host.ShowMessageWithDetails(m.kind, CaptionOf(m.kind), text, details);
        // Emptied so that a later information box of the same outcome does not repeat them.
        lines.clear();
        warnings.clear();
        break;
      }
      // Errors and stops are shown at once and leave the collected lines and warnings waiting for
      // a later information message.
      case MessageKind::Error:
      case MessageKind::Stop:
        if (m.details.empty())
          host.ShowMessage(m.kind, CaptionOf(m.kind), m.text);
        else
          host.ShowMessageWithDetails(m.kind, CaptionOf(m.kind), m.text, m.details);
        break;
    }
  }
  for (const std::string& w : warnings)
    host.ShowMessage(MessageKind::Information, CaptionOf(MessageKind::Information), w);
}

void ShowProgress(Host& host, const std::string& caption, int maximum) {
  host.ShowProgress(caption, maximum);
  host.RunPendingEvents();
}

void ResetProgress(Host& host, const std::string& caption, int maximum) {
  host.ResetProgress(caption, maximum);
  host.RunPendingEvents();
}

std::string DefaultReportText(const std::string& message) {
  // Compared as unsigned bytes, so a last byte above 127, as in a UTF-8 umlaut, also counts as
  // after "."; a text ending in "." or "!" stays as it is.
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
