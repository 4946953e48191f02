// export-tile, export-palette, export-all: pictures and palette files out of a style file; the
// style file itself is never written.

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

int ExportTileCommand(StyleDocument& document, const std::vector<std::string>& args) {
  ExpectArgs(args, 3, 3);
  int tile = ParseTile(args[1]);
  if (!LoadStyleToRead(document, args[0])) return 1;
  return ExitStatus(document.Host(), ExportTile(document, tile, args[2]));
}

int ExportPaletteCommand(StyleDocument& document, const std::vector<std::string>& args) {
  ExpectArgs(args, 3, 3);
  int palette = ParsePalette(args[1]);
  if (!LoadStyleToRead(document, args[0])) return 1;
  return ExitStatus(document.Host(), ExportPalette(document, args[2], palette));
}

int ExportAllCommand(StyleDocument& document, const std::vector<std::string>& args) {
  ExpectArgs(args, 2, 2);
  if (!LoadStyleToRead(document, args[0])) return 1;
  return ExitStatus(document.Host(), ExportAll(document, args[1]));
}

const CommandRegistrar exportTile({"export-tile", 30, "export-tile STYLE TILE OUT",
                                   "Textur als 24-Bit-BMP oder -PNG (.png) exportieren (64 x 64)", ExportTileCommand});
const CommandRegistrar exportPalette({"export-palette", 40, "export-palette STYLE PALETTE OUT",
                                      "Palette als JASC-Palette (.pal) oder 16x16-Bild (.bmp, .png) exportieren",
                                      ExportPaletteCommand});
const CommandRegistrar exportAll({"export-all", 50, "export-all STYLE DIR",
                                  "Alle Texturen und benutzten Paletten in einen Ordner exportieren",
                                  ExportAllCommand});

}  // namespace

}  // namespace tilewerk
