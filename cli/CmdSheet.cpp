// export-sheet and import-sheet: every tile in one picture for a paint program, and the edited
// picture back into the style file.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

// The positional arguments, the value of the one option the command knows ("--name VALUE" or
// "--name=VALUE") and which of its flags were given, anywhere after the command.
struct SheetArgs {
  std::vector<std::string> positional;
  std::optional<std::string> option;
  std::vector<std::string> flags;
  bool Has(const std::string& flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
};

SheetArgs SplitOption(const std::vector<std::string>& args, const std::string& name,
                      const std::vector<std::string>& flags = {}) {
  SheetArgs out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
      if (out.Has(a)) throw UsageError{a + " mehrfach angegeben"};
      out.flags.push_back(a);
    } else if (a == name || a.rfind(name + "=", 0) == 0) {
      if (out.option) throw UsageError{name + " mehrfach angegeben"};
      if (a == name) {
        if (i + 1 == args.size()) throw UsageError{name + " ohne Wert"};
        out.option = args[++i];
      } else {
        out.option = a.substr(name.size() + 1);
      }
    } else if (a.size() > 2 && a.rfind("--", 0) == 0) {
      throw UsageError{"Unbekannte Option: " + a};
    } else {
      out.positional.push_back(a);
    }
  }
  return out;
}

int ExportSheetCommand(const std::vector<std::string>& args) {
  const SheetArgs parsed = SplitOption(args, "--columns");
  ExpectArgs(parsed.positional, 2, 2);
  const int columns = parsed.option ? ParseWholeNumber(*parsed.option, 1, MaxTiles, "--columns") : DefaultSheetColumns;
  if (!LoadStyleToRead(parsed.positional[0])) return 1;
  return ExitStatus(ExportSheet(parsed.positional[1], columns));
}

SheetMode ParseSheetMode(const std::string& text) {
  if (text == "best") return SheetMode::Best;
  if (text == "mixed") return SheetMode::Mixed;
  throw UsageError{"--mode muss best oder mixed sein: " + text};
}

void PrintLine(const std::string& line) {
  PrintOut(line + "\n");
  // At once, so that the lines keep their order with those on stderr.
  CheckOutput();
}

int ImportSheetCommand(const std::vector<std::string>& args) {
  const SheetArgs parsed = SplitOption(args, "--mode", {"--dry-run", "--without-record"});
  ExpectArgs(parsed.positional, 2, 2);
  const SheetMode mode = parsed.option ? ParseSheetMode(*parsed.option) : SheetMode::Best;
  const bool dryRun = parsed.Has("--dry-run");
  // A script is never asked: without a fitting record it takes the sheet only when told to.
  const WithoutRecord withoutRecord = parsed.Has("--without-record") ? WithoutRecord::Compare : WithoutRecord::Refuse;
  const std::string& style = parsed.positional[0];
  if (!LoadStyleForCommand(style)) return 1;
  SheetRecordUpdate recordUpdate;
  // Warnings are printed as they arise, so the one about a missing record comes before the tiles.
  const Outcome outcome = ImportSheet(
      parsed.positional[1], mode, withoutRecord, PrintLine,
      [](const std::string& warning) { std::fprintf(stderr, "Warnung: %s\n", warning.c_str()); },
      dryRun ? nullptr : &recordUpdate);
  if (!outcome.Done()) return 1;
  if (dryRun || !outcome.changed) return CheckOutput() ? 0 : 1;
  // What the command printed must have arrived before its change is written.
  if (!CheckOutput() || !SaveStyle(style).Done()) return 1;
  // The record follows the style file: only now do the taken cells count as exported.
  const Outcome recordOutcome = UpdateSheetRecord(recordUpdate);
  PrintWarnings(recordOutcome);
  return 0;
}

const CommandRegistrar exportSheet({"export-sheet", 55, "export-sheet STYLE OUT [--columns C]",
                                    "Alle Texturen als ein Bild (Texturbogen, .png oder .bmp) exportieren",
                                    ExportSheetCommand});
const CommandRegistrar importSheet(
    {"import-sheet", 85, "import-sheet STYLE IN [--mode best|mixed] [--dry-run] [--without-record]",
     "Bearbeiteten Texturbogen importieren, nur seit dem Export geänderte Texturen werden "
     "übernommen (--dry-run: nur anzeigen, nichts speichern; ohne passende Exportdaten übernimmt "
     "erst --without-record jede abweichende Textur)",
     ImportSheetCommand});

}  // namespace

}  // namespace tilewerk
