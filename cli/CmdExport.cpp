// export-tile, export-palette, export-all: pictures and palette files out of a style file; the
// style file itself is never written.

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

// --indexed: the tile's entries with its palette as the colour table, for a paint program that
// works with entries.
TilePicture PictureKind(const CommandArgs& parsed) {
  return parsed.Flag("--indexed") ? TilePicture::Entries : TilePicture::Colours;
}

// Arguments are split, counted and parsed before the style file is loaded, so a mistyped command
// ends without touching the file. The other commands here keep the same order.
int ExportTileCommand(StyleDocument& document, const std::vector<std::string>& all) {
  // The flag is taken out of the words before they are counted, so --indexed does not count as a
  // fourth argument.
  const CommandArgs parsed = SplitOptions(all, {}, {"--indexed"});
  const std::vector<std::string>& args = parsed.positional;
  ExpectArgs(args, 3, 3);
  int tile = ParseTile(args[1]);
  // Loading to read is enough, since nothing is saved afterwards. On failure the command ends with
  // status 1 before any picture is written.
  if (!LoadStyleToRead(document, args[0])) return 1;
  return ExitStatus(document.Host(), ExportTile(document, tile, args[2], PictureKind(parsed)));
}

// There is no option to split off, so the words are counted as they come. The count has to hold
// before args[1] is read.
int ExportPaletteCommand(StyleDocument& document, const std::vector<std::string>& args) {
  ExpectArgs(args, 3, 3);
  int palette = ParsePalette(args[1]);
  if (!LoadStyleToRead(document, args[0])) return 1;
  // ExportPalette takes the path before the number, the other way round from ExportTile.
  return ExitStatus(document.Host(), ExportPalette(document, args[2], palette));
}

int ExportAllCommand(StyleDocument& document, const std::vector<std::string>& all) {
  const CommandArgs parsed = SplitOptions(all, {}, {"--indexed"});
  const std::vector<std::string>& args = parsed.positional;
  ExpectArgs(args, 2, 2);
  if (!LoadStyleToRead(document, args[0])) return 1;
  return ExitStatus(document.Host(), ExportAll(document, args[1], PictureKind(parsed)));
}

// Nothing refers to this object again: its constructor enters the command at program start, with
// the function to run as the last field.
const CommandRegistrar exportTile({"export-tile", 30, "export-tile STYLE TILE OUT [--indexed]",
                                   "Textur als 24-Bit-BMP oder -PNG (.png) exportieren (64 x 64), mit --indexed als "
                                   "8-Bit-Bild mit Palette der Textur",
                                   ExportTileCommand});
const CommandRegistrar exportPalette({"export-palette", 40, "export-palette STYLE PALETTE OUT",
                                      "Palette als JASC-Palette (.pal) oder 16x16-Bild (.bmp, .png) exportieren",
                                      ExportPaletteCommand});
const CommandRegistrar exportAll({"export-all", 50, "export-all STYLE DIR [--indexed]",
                                  "Alle Texturen und benutzten Paletten in einen Ordner exportieren, mit --indexed "
                                  "die Texturen als 8-Bit-Bilder mit Palette der Textur",
                                  ExportAllCommand});

}  // namespace

}  // namespace tilewerk
