// set-palette: the editor's "<< Palette ändern <<" on a style file.

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

int RunSetPalette(StyleDocument& document, const std::vector<std::string>& args) {
  ExpectArgs(args, 3, 3);
  int tile = ParseTile(args[1]);
  int palette = ParsePalette(args[2]);
  if (!LoadStyleForCommand(document, args[0])) return 1;
  return SaveAfterCommand(document, args[0], GivePalette(document, tile, palette));
}

const CommandRegistrar registrar({"set-palette", 60, "set-palette STYLE TILE PALETTE",
                                  "gibt der Textur TILE die Palette PALETTE und speichert", RunSetPalette});

}  // namespace

}  // namespace tilewerk
