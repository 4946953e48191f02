// tidy-palettes: the editor's "Paletten aufräumen..." on a style file.

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

int RunTidyPalettes(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  bool dryRun = false;
  for (const std::string& a : args) {
    if (a == "--dry-run") {
      if (dryRun) throw UsageError{"--dry-run mehrfach angegeben"};
      dryRun = true;
    } else if (a.size() > 2 && a.rfind("--", 0) == 0) {
      throw UsageError{"Unbekannte Option: " + a};
    } else {
      positional.push_back(a);
    }
  }
  ExpectArgs(positional, 1, 1);
  const std::string& style = positional[0];
  auto printLine = [](const std::string& line) { PrintOut(line + "\n"); };
  if (dryRun) {
    if (!LoadStyleToRead(style)) return 1;
    const Outcome outcome = TidyPalettes(TidyRun::FindOnly, printLine);
    return CheckOutput() ? ExitStatus(outcome) : 1;
  }
  if (!LoadStyleForCommand(style)) return 1;
  return SaveAfterCommand(style, TidyPalettes(TidyRun::Tell, printLine));
}

const CommandRegistrar registrar({"tidy-palettes", 65, "tidy-palettes STYLE [--dry-run]",
                                  "entfernt doppelte und unbenutzte Paletten, nummeriert den Palettenindex um "
                                  "und speichert (--dry-run: nur anzeigen, nichts speichern)",
                                  RunTidyPalettes});

}  // namespace

}  // namespace tilewerk
