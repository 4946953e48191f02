// export-sheet and import-sheet: every tile in one picture for a paint program, and the edited
// picture back into the style file.

#include <optional>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

int ExportSheetCommand(StyleDocument& document, const std::vector<std::string>& args) {
  const CommandArgs parsed = SplitOptions(args, {{"--columns", "Wert"}});
  ExpectArgs(parsed.positional, 2, 2);
  const std::optional<std::string> given = parsed.Value("--columns");
  const int columns = given ? ParseWholeNumber(*given, 1, MaxTiles, "--columns") : DefaultSheetColumns;
  if (!LoadStyleToRead(document, parsed.positional[0])) return 1;
  return ExitStatus(document.Host(), ExportSheet(document, parsed.positional[1], columns));
}

SheetMode ParseSheetMode(const std::string& text) {
  if (text == "best") return SheetMode::Best;
  if (text == "mixed") return SheetMode::Mixed;
  throw UsageError{"--mode muss best oder mixed sein: " + text};
}

int ImportSheetCommand(StyleDocument& document, const std::vector<std::string>& args) {
  const CommandArgs parsed =
      SplitOptions(args, {{"--mode", "Wert"}, {"--record", "Datei"}}, {"--dry-run", "--without-record"});
  ExpectArgs(parsed.positional, 2, 2);
  const std::optional<std::string> given = parsed.Value("--mode");
  const SheetMode mode = given ? ParseSheetMode(*given) : SheetMode::Best;
  SheetRecordChoice record;
  // A script is never asked: without a fitting record it takes the sheet only when told to.
  record.withoutRecord = parsed.Flag("--without-record") ? WithoutRecord::Compare : WithoutRecord::Refuse;
  if (const std::optional<std::string> named = parsed.Value("--record")) {
    if (named->empty()) throw UsageError{"--record ohne Datei"};
    // The one asks for the record's comparison, the other does without it.
    if (parsed.Flag("--without-record")) throw UsageError{"--record und --without-record schließen einander aus"};
    record.named = *named;
  }
  const std::string& style = parsed.positional[0];
  // A dry run only reads, as every reading command: a file one may only read will do, and no lock.
  if (parsed.Flag("--dry-run")) {
    if (!LoadStyleToRead(document, style)) return 1;
    return ExitStatus(document.Host(), ImportSheet(document, parsed.positional[1], mode, record));
  }
  if (!LoadStyleForCommand(document, style)) return 1;
  // The record follows the style file with the save: only then do the taken cells count as exported.
  return SaveAfterCommand(document, style, ImportSheet(document, parsed.positional[1], mode, record));
}

const CommandRegistrar exportSheet({"export-sheet", 55, "export-sheet STYLE OUT [--columns C]",
                                    "Alle Texturen als ein Bild (Texturbogen, .png oder .bmp) exportieren",
                                    ExportSheetCommand});
const CommandRegistrar importSheet(
    {"import-sheet", 85, "import-sheet STYLE IN [--mode best|mixed] [--dry-run] [--without-record] [--record FILE]",
     "Bearbeiteten Texturbogen importieren, nur seit dem Export geänderte Texturen werden "
     "übernommen (--dry-run: nur anzeigen, nichts speichern; mit --record die Exportdaten eines "
     "unter anderem Namen gespeicherten Bildes; ohne passende Exportdaten übernimmt erst "
     "--without-record jede abweichende Textur)",
     ImportSheetCommand});

}  // namespace

}  // namespace tilewerk
