#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "ops/Operations.h"
#include "platform/Console.h"
#include "platform/SaveLock.h"

namespace tilewerk {

namespace {

// The usage as one text: printed on stdout it goes through PrintOut, which keeps the reason of a
// write that fails, also one in the middle of the text once it outgrows the stream's buffer.
std::string Usage() {
  std::string text =
      "Aufruf: tilewerk-cli BEFEHL ARGUMENTE...\n"
      "  oder: tilewerk-cli --help | help [BEFEHL]\n"
      "  oder: tilewerk-cli --version\n\nBefehle:\n";
  for (const auto& c : Commands()) {
    std::string synopsis = c.synopsis;
    if (synopsis.size() < 58) synopsis.resize(58, ' ');
    text += "  " + synopsis + " " + c.summary + "\n";
  }
  text +=
      "\nAusgaben: \"Information: TEXT\" auf stdout; \"Fehler: TEXT\" und \"Warnung: TEXT\" (ein Teil des\n"
      "Befehls wurde bewusst nicht getan, der Rest ist getan und gespeichert) auf stderr.\n"
      "Exit-Status 0: erledigt, auch mit Warnungen. 1: ein Fehler oder eine Grenze wurde gemeldet,\n"
      "und keine Texturdatei wurde geändert. 2: ein Aufruffehler.\n"
      "Ein ändernder Befehl speichert nur, wenn alles, was er auf stdout ausgab, angekommen ist, und\n"
      "nie, wenn stdout oder stderr geschlossen ist.\n";
  text += SaveLockHelp;
  return text;
}

void PrintUsage(std::FILE* out) {
  if (out == stdout)
    PrintOut(Usage());
  else
    std::fputs(Usage().c_str(), out);
}

int Help(const std::vector<std::string>& args) {
  if (args.empty()) {
    PrintUsage(stdout);
    return 0;
  }
  const CliCommand* c = FindCommand(args[0]);
  if (!c) throw UsageError{"Unbekannter Befehl: " + args[0]};
  if (args.size() > 1) throw UsageError{"zu viele Argumente: " + args[1]};
  std::printf("Aufruf: tilewerk-cli %s\n%s\n", c->synopsis.c_str(), c->summary.c_str());
  return 0;
}

}  // namespace

}  // namespace tilewerk

using namespace tilewerk;

int main(int argc, char** argv) {
  // Before anything is opened: a file must never become stdout or stderr.
  const MissingStreams missing = HoldMissingStandardStreams();
  if (!missing.held) return 1;
  NoteMissingStreams(missing);
  std::setlocale(LC_ALL, "");
  PrepareConsole();
  TerminalHost host;
  std::vector<std::string> args = ProgramArguments(argc, argv);
  if (args.empty()) {
    std::fprintf(stderr, "tilewerk-cli: kein Befehl angegeben\n");
    PrintUsage(stderr);
    return 2;
  }
  std::string name = args[0];
  args.erase(args.begin());
  try {
    int status;
    if (name == "--help" || name == "-h" || name == "help") {
      status = Help(args);
    } else if (name == "--version") {
      ExpectArgs(args, 0, 0);
      std::printf("tilewerk-cli %s\n", TILEWERK_VERSION);
      status = 0;
    } else {
      const CliCommand* command = FindCommand(name);
      if (!command) throw UsageError{"Unbekannter Befehl: " + name};
      StyleDocument document(host);
      status = command->run(document, args);
    }
    return CheckOutput(host) && ErrorsArrived() ? status : 1;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "tilewerk-cli: %s\n", e.message.c_str());
    PrintUsage(stderr);
    return 2;
  } catch (const std::exception& failure) {
    // What no operation reported (the other commands' own work): the editor's default error report.
    ReportFailure(host, failure);
    return 1;
  }
}
