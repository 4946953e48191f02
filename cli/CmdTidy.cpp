// tidy-palettes: the editor's "Paletten aufräumen..." on a style file.

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

int RunTidyPalettes(StyleDocument& document, const std::vector<std::string>& args) {
  const CommandArgs parsed = SplitOptions(args, {}, {"--dry-run"});
  ExpectArgs(parsed.positional, 1, 1);
  const std::string& style = parsed.positional[0];
  // The dry run leaves through its own branch, with the reading load and ExitStatus in place of
  // SaveAfterCommand, so the style file is not written.
  if (parsed.Flag("--dry-run")) {
    if (!LoadStyleToRead(document, style)) return 1;
    return ExitStatus(document.Host(), TidyPalettes(document, TidyRun::FindOnly));
  }
  if (!LoadStyleForCommand(document, style)) return 1;
  // The palettes are tidied in the loaded document before SaveAfterCommand is entered, which gets
  // the outcome and the same path the style was loaded from.
  return SaveAfterCommand(document, style, TidyPalettes(document, TidyRun::Tell));
}

const CommandRegistrar registrar({"tidy-palettes", 65, "tidy-palettes STYLE [--dry-run]",
                                  "entfernt doppelte und unbenutzte Paletten, nummeriert den Palettenindex um "
                                  "und speichert (--dry-run: nur anzeigen, nichts speichern)",
                                  RunTidyPalettes});

}  // namespace

}  // namespace tilewerk
