// import-palette and import-tile: a palette or a tile into a style file, which is saved only when
// the import was done.

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

int ImportPaletteCommand(StyleDocument& document, const std::vector<std::string>& args) {
  ExpectArgs(args, 3, 3);
  int palette = ParsePalette(args[1]);
  if (!LoadStyleForCommand(document, args[0])) return 1;
  // ImportPalette runs first, being an argument of this call, and works on the loaded document.
  // Its outcome then decides in SaveAfterCommand whether the style file is written.
  return SaveAfterCommand(document, args[0], ImportPalette(document, args[2], palette));
}

// The word has to match exactly and in lower case: "Best" or an empty text ends in the usage
// error.
TileImportMode ParseMode(const std::string& text) {
  if (text == "new") return TileImportMode::New;
  if (text == "existing") return TileImportMode::Existing;
  if (text == "best") return TileImportMode::Best;
  if (text == "remap") return TileImportMode::Remap;
  throw UsageError{"MODE muss new, existing, best oder remap sein: " + text};
}

int ImportTileCommand(StyleDocument& document, const std::vector<std::string>& all) {
  const CommandArgs parsed = SplitOptions(all, {}, {"--force"});
  const std::vector<std::string>& args = parsed.positional;
  // Four or five words pass at this point, because the right number depends on MODE, which is not
  // parsed yet.
  ExpectArgs(args, 4, 5);
  int tile = ParseTile(args[1]);
  TileImportMode mode = ParseMode(args[3]);
  // Existing and Remap work with a palette named by the user, New and Best take none. So "remap
  // 12" passes, "remap" alone lacks its palette, and "best 12" has one word too many.
  bool needsPalette = mode == TileImportMode::Existing || mode == TileImportMode::Remap;
  if (needsPalette && args.size() < 5) throw UsageError{"MODE " + args[3] + " braucht eine PALETTE"};
  if (!needsPalette && args.size() > 4) throw UsageError{"zu viele Argumente"};
  // args[4] may be read only because the check above has made sure of a fifth word. For New and
  // Best, 0 fills the parameter.
  int palette = needsPalette ? ParsePalette(args[4]) : 0;
  // Remapped onto an empty palette, every pixel would be black: a script says so with --force.
  const EmptyPalette empty = parsed.Flag("--force") ? EmptyPalette::Take : EmptyPalette::Refuse;
  // The load comes after every usage check, so a wrong MODE or a missing palette never gets as far
  // as opening the style file.
  if (!LoadStyleForCommand(document, args[0])) return 1;
  return SaveAfterCommand(document, args[0], ImportTile(document, args[2], tile, mode, palette, empty));
}

const CommandRegistrar importPalette({"import-palette", 70, "import-palette STYLE PALETTE IN",
                                      "Palette aus JASC-Palette (.pal) oder Bild (.bmp, .png) importieren",
                                      ImportPaletteCommand});
const CommandRegistrar importTile(
    {"import-tile", 80, "import-tile STYLE TILE IN MODE [PALETTE] [--force]",
     "BMP- oder PNG-Bild als Textur importieren (MODE: new, existing, best, remap), remap auf eine "
     "leere Palette erst mit --force",
     ImportTileCommand});

}  // namespace

}  // namespace tilewerk
