/*
 * Sorts the commands into one table, turns their arguments into values or usage errors, and
 * carries what operations report to stdout and stderr. A command that changes a style loads it
 * through LoadStyleForCommand, runs its operation and hands the Outcome to SaveAfterCommand, which
 * prints, checks the streams and only then saves. Output failures gather in one process-wide
 * variable that PrintOut and CheckOutput fill. NoteMissingStreams has to run before the first
 * check, or a stream closed at the start goes unnoticed.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "cli/Cli.h"
#include "ops/Operations.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/NumberText.h"
#include "platform/SaveLock.h"

namespace tilewerk {

namespace {

// An errno value, 0 for none. It is never cleared, so after one failure each later CheckOutput
// fails too.
int outputError = 0;     // the first failed write on stdout
MissingStreams missing;  // the standard streams the tool was started without

// Built on first use, because registrars are static objects in other source files and may run
// before this file's own statics are set up.
std::vector<CliCommand>& Table() {
  static std::vector<CliCommand> table;
  return table;
}

}  // namespace

// Inserts before the first command of higher order, so the listing doesn't depend on which file's
// registrars run first: with 10 and 30 present, 20 lands between them. Equal orders stay in order
// of registration.
CommandRegistrar::CommandRegistrar(CliCommand command) {
  auto& table = Table();
  auto at = std::find_if(table.begin(), table.end(), [&](const CliCommand& c) { return c.order > command.order; });
  table.insert(at, std::move(command));
}

const std::vector<CliCommand>& Commands() { return Table(); }

// The pointer leads into the table's vector, so a command registered later may invalidate it.
const CliCommand* FindCommand(const std::string& name) {
  for (const auto& c : Table())
    if (c.name == name) return &c;
  return nullptr;
}

void TerminalHost::ShowMessage(MessageKind kind, const std::string&, const std::string& text) {
  // Leaves the bar standing and starts the message on a line of its own; CloseProgress then has
  // nothing to wipe unless the bar is drawn again.
  if (barShown_) std::fputc('\n', stderr), barShown_ = false;
  if (kind == MessageKind::Information) {
    PrintOut("Information: " + MessageLines(text) + "\n");
    // At once, so that it keeps its place among the lines on stderr.
    CheckOutput(*this);
  } else {
    std::fprintf(stderr, "Fehler: %s\n", MessageLines(text).c_str());
  }
}

// Never waits for input: the caller's default stands in for the user's answer.
Answer TerminalHost::Ask(const std::string&, const std::string&, const std::vector<Answer>&, Answer defaultAnswer) {
  return defaultAnswer;
}

std::optional<FileDialogResult> TerminalHost::RunFileDialog(const FileDialogSpec&) { return std::nullopt; }

void TerminalHost::ShowProgress(const std::string& caption, int maximum) {
  caption_ = caption;
  maximum_ = maximum;
  position_ = 0;
  DrawBar();
}

void TerminalHost::ResetProgress(const std::string& caption, int maximum) { ShowProgress(caption, maximum); }

void TerminalHost::StepProgress() {
  ++position_;
  DrawBar();
}

// Wipes the line only if DrawBar drew one, which keeps the escape sequence out of a redirected
// stderr.
void TerminalHost::CloseProgress() {
  if (barShown_) std::fputs("\r\033[K", stderr);
  barShown_ = false;
}

void TerminalHost::RunPendingEvents() {}

void TerminalHost::DrawBar() {
  if (!StandardErrorIsTerminal()) return;
  constexpr int width = 30;
  // Step 5 of 12 gives 5 * 30 / 12 = 12 marks and 18 blanks. A maximum of 0 draws an empty bar
  // instead of dividing by it, and the clamp keeps width - filled from going negative when there
  // are more steps than announced.
  int filled = maximum_ > 0 ? std::clamp(position_ * width / maximum_, 0, width) : 0;
  std::fprintf(stderr, "\r%-28s [%s%s]", caption_.c_str(), std::string(filled, '#').c_str(),
               std::string(width - filled, ' ').c_str());
  barShown_ = true;
}

void NoteMissingStreams(const MissingStreams& streams) { missing = streams; }

void PrintOut(const std::string& text) {
  // A failure that left no errno is noted as EIO, since 0 would read as success.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && outputError == 0)
    outputError = errno != 0 ? errno : EIO;
}

bool CheckOutput(Host& host) {
  // stdout is buffered, so a write that PrintOut saw succeed may fail only here.
  if (std::fflush(stdout) != 0 && outputError == 0) outputError = errno != 0 ? errno : EIO;
  if (outputError == 0 && std::ferror(stdout)) outputError = EIO;
  if (outputError == 0) return true;
  if (IsClosedOutputError(outputError)) EndOnClosedOutput();
  static bool reported = false;
  if (!reported) {
    // Set before the call, because a host's ShowMessage may itself come back to CheckOutput.
    reported = true;
    host.ShowMessage(MessageKind::Stop, "Tilewerk",
                     "Die Ausgabe konnte nicht geschrieben werden: " +
                         (missing.output ? std::string("stdout ist geschlossen") : FileErrorText(outputError)));
  }
  return false;
}

bool StreamsReachTheUser(Host& host) {
  // Nothing may have been printed yet, so no write has failed; noting the closed stream as an
  // error makes CheckOutput report it.
  if (missing.output && outputError == 0) outputError = EBADF;
  // Without stderr not even this refusal can be told; the exit status says it.
  return CheckOutput(host) && !missing.error;
}

bool ErrorsArrived() { return !(missing.error && std::ferror(stderr)); }

std::optional<std::string> CommandArgs::Value(const std::string& name) const {
  auto at = values.find(name);
  if (at == values.end()) return std::nullopt;
  return at->second;
}

CommandArgs SplitOptions(const std::vector<std::string>& args, const std::vector<ValueOption>& valued,
                         const std::vector<std::string>& flags) {
  CommandArgs out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
      if (!out.flags.insert(a).second) throw UsageError{a + " mehrfach angegeben"};
      continue;
    }
    // The "=" belongs to the comparison, so "--columnsX" doesn't pass for "--columns".
    auto option = std::find_if(valued.begin(), valued.end(),
                               [&](const ValueOption& o) { return a == o.name || a.rfind(o.name + "=", 0) == 0; });
    if (option != valued.end()) {
      const std::string& name = option->name;
      if (out.values.count(name)) throw UsageError{name + " mehrfach angegeben"};
      if (a == name && i + 1 == args.size()) throw UsageError{name + " ohne " + option->what};
      // The separate form takes the next argument whatever it looks like, even one beginning with
      // "--". For "--columns=8" the value starts after 9 + 1 characters; "--columns=" yields an
      // empty value, not an error.
      out.values[name] = a == name ? args[++i] : a.substr(name.size() + 1);
    } else if (a.size() > 2 && a.rfind("--", 0) == 0) {
      // A bare "--" is too short to land here and counts as positional, as does "-x".
      throw UsageError{"Unbekannte Option: " + a};
    } else {
      out.positional.push_back(a);
    }
  }
  return out;
}

void ExpectArgs(const std::vector<std::string>& args, size_t minimum, size_t maximum) {
  if (args.size() < minimum) throw UsageError{"zu wenige Argumente"};
  if (args.size() > maximum) throw UsageError{"zu viele Argumente"};
}

// Text that is no number and a number outside the inclusive bounds end in the same message: a
// ConversionError just leaves the value empty.
int ParseWholeNumber(const std::string& text, int lowest, int highest, const std::string& what) {
  // The program's one reader of decimal numbers, without the blanks it lets lead a JASC value.
  std::optional<int32_t> value;
  if (!text.empty() && text[0] != ' ') {
    try {
      value = ParseDecimal(text);
    } catch (const ConversionError&) {
    }
  }
  if (!value || *value < lowest || *value > highest)
    throw UsageError{what + " muss eine ganze Zahl von " + std::to_string(lowest) + " bis " + std::to_string(highest) +
                     " sein: " + text};
  return *value;
}

int ParseTile(const std::string& text) { return ParseWholeNumber(text, 1, MaxTiles, "TILE"); }

int ParsePalette(const std::string& text) { return ParseWholeNumber(text, 1, MaxPalettes, "PALETTE"); }

bool LoadStyleForCommand(StyleDocument& document, const std::string& path) {
  // Held from before the load to the end of the process, so that the save writes what this very
  // load read: two scripted commands on one file take turns and both changes land.
  static std::optional<SaveLock> commandLock;
  commandLock = SaveLock::Take(path, SaveLock::Forever, [] {
    std::fputs("Warte auf ein anderes Programm, das gerade in diesem Ordner speichert...\n", stderr);
  });
  // ExitStatus also prints the load's messages, so on false the caller has nothing left to report.
  return ExitStatus(document.Host(), LoadStyle(document, path)) == 0;
}

bool LoadStyleToRead(StyleDocument& document, const std::string& path) {
  return ExitStatus(document.Host(), LoadStyleForReading(document, path)) == 0;
}

void PrintMessages(Host& host, const Outcome& outcome) {
  for (const Message& m : outcome.messages) {
    switch (m.kind) {
      case MessageKind::Line:
        PrintOut(m.text + "\n");
        // At once, so that the lines keep their order with those on stderr.
        CheckOutput(host);
        break;
      case MessageKind::Warning:
        std::fprintf(stderr, "Warnung: %s\n", m.text.c_str());
        break;
      case MessageKind::Information:
      case MessageKind::Error:
      case MessageKind::Stop:
        host.ShowMessage(m.kind, CaptionOf(m.kind), m.text);
        break;
    }
  }
}

int ExitStatus(Host& host, const Outcome& outcome) {
  PrintMessages(host, outcome);
  return outcome.Done() ? 0 : 1;
}

int SaveAfterCommand(StyleDocument& document, const std::string& path, const Outcome& outcome,
                     const std::function<Outcome()>& afterSave) {
  Host& host = document.Host();
  // With no changes to keep, the file stays untouched and the status depends on the operation
  // alone.
  if (!outcome.KeepsChanges()) return ExitStatus(host, outcome);
  PrintMessages(host, outcome);
  // What the command printed must have arrived before its change is written, and whatever it would
  // still say must have somewhere to go.
  if (!StreamsReachTheUser(host)) return 1;
  // A failed save returns before afterSave, so no record is written for a style that didn't reach
  // the disk.
  if (ExitStatus(host, SaveStyle(document, path)) != 0) return 1;
  if (afterSave) PrintMessages(host, afterSave());
  // Not through ExitStatus, which would print the outcome's messages a second time.
  return outcome.Done() ? 0 : 1;
}

}  // namespace tilewerk
