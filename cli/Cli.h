#pragma once
// The command-line tool: its command table, the terminal host and the helpers every command uses.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ops/Host.h"
#include "ops/Outcome.h"
#include "ops/StyleDocument.h"
#include "platform/Console.h"
#include "platform/FileAccess.h"

namespace tilewerk {

// A usage error: exit status 2 with a one-line message and the usage.
struct UsageError {
  std::string message;
};

struct CliCommand {
  std::string name;
  int order;             // place in the help listing
  std::string synopsis;  // "export-tile STYLE TILE OUT"
  std::string summary;   // one German line for the listing
  // The document the tool holds, and the arguments after the command name.
  int (*run)(StyleDocument& document, const std::vector<std::string>& args);
};

// Adds a command to the table; each command file holds one static registrar per command.
struct CommandRegistrar {
  explicit CommandRegistrar(CliCommand command);
};
const std::vector<CliCommand>& Commands();
const CliCommand* FindCommand(const std::string& name);

// Boxes become lines: "Information: TEXT" on stdout, "Fehler: TEXT" on stderr (a carriage
// return in TEXT as a line break); the progress window a bar on stderr when that is a terminal. The
// tool makes one and its document with it.
class TerminalHost : public Host {
 public:
  void ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) override;
  Answer Ask(const std::string& caption, const std::string& text, const std::vector<Answer>& buttons,
             Answer defaultAnswer) override;
  std::optional<FileDialogResult> RunFileDialog(const FileDialogSpec& spec) override;
  void ShowProgress(const std::string& caption, int maximum) override;
  void ResetProgress(const std::string& caption, int maximum) override;
  void StepProgress() override;
  void CloseProgress() override;
  void RunPendingEvents() override;

 private:
  void DrawBar();
  bool barShown_ = false;
  std::string caption_;
  int maximum_ = 0;
  int position_ = 0;
};

// The arguments of a command with its options taken out. Options may stand anywhere after the
// command's name: "--name VALUE" or "--name=VALUE" for one that takes a value, "--name" for a flag,
// each at most once; any other argument beginning with "--" is a usage error.
struct CommandArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  std::optional<std::string> Value(const std::string& name) const;
  bool Flag(const std::string& name) const { return flags.count(name) != 0; }
};
struct ValueOption {
  std::string name;  // "--columns"
  std::string what;  // the value's word in "--columns ohne Wert"
};
CommandArgs SplitOptions(const std::vector<std::string>& args, const std::vector<ValueOption>& valued,
                         const std::vector<std::string>& flags = {});

// Argument checks that end in a usage error.
void ExpectArgs(const std::vector<std::string>& args, size_t minimum, size_t maximum);
int ParseWholeNumber(const std::string& text, int lowest, int highest, const std::string& what);
int ParseTile(const std::string& text);     // 1..991
int ParsePalette(const std::string& text);  // 1..640

// The standard streams the tool was started without (HoldMissingStandardStreams), noted first.
void NoteMissingStreams(const MissingStreams& streams);

// Prints on stdout. A write that fails is remembered and reported by CheckOutput.
void PrintOut(const std::string& text);
// Flushes stdout and tells whether everything printed so far arrived. A failure is reported through
// the host as "Die Ausgabe konnte nicht geschrieben werden: ..."; a reader that went away (a closed pipe)
// ends the process quietly by SIGPIPE, as it ends every other tool of a pipeline.
bool CheckOutput(Host& host);
// Before a style file is written: whether everything printed so far arrived (CheckOutput) and the
// tool has both stdout and stderr. With either closed, what the command says next could not reach
// the user, so it writes nothing; a closed stdout is reported on stderr.
bool StreamsReachTheUser(Host& host);
// False when stderr was closed at the start and something was meant for it.
bool ErrorsArrived();

// Prints an operation's messages in order: "Information: TEXT" and a command's lines on stdout,
// "Fehler: TEXT" and "Warnung: TEXT" on stderr, the boxes through the host.
void PrintMessages(Host& host, const Outcome& outcome);

// For a command that changes STYLE: takes the style file's save lock (saying so in one line on
// stderr when another program holds it, and waiting) and loads STYLE for reading and writing;
// false when the load reported an error box.
bool LoadStyleForCommand(StyleDocument& document, const std::string& path);
// For a command that never changes STYLE: loads it for reading only and takes no lock.
bool LoadStyleToRead(StyleDocument& document, const std::string& path);
// Prints the outcome's messages; the exit status of a command that changes no file: 0 when its
// operation was done.
int ExitStatus(Host& host, const Outcome& outcome);
// The one save rule of the commands that change STYLE: prints the outcome's messages, then saves
// STYLE when the operation changed the store and its changes are to be kept (see Outcome), but
// only when everything the command printed on stdout has arrived: exit status 1 always means that
// no style file was changed. afterSave, when given, runs once the style file is saved (the tile
// sheet's record follows it); its warnings are printed and leave the exit status as it is. The
// exit status of the command.
int SaveAfterCommand(StyleDocument& document, const std::string& path, const Outcome& outcome,
                     const std::function<Outcome()>& afterSave = {});

}  // namespace tilewerk
