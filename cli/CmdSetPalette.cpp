// set-palette: the editor's "<< Palette ändern <<" on a style file.

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

int RunSetPalette(StyleDocument& document, const std::vector<std::string>& args) {
  const CommandArgs parsed = SplitOptions(args, {}, {"--force"});
  ExpectArgs(parsed.positional, 3, 3);
  int tile = ParseTile(parsed.positional[1]);
  int palette = ParsePalette(parsed.positional[2]);
  // A script is never asked: an empty palette, which would make the tile black, only when told to.
  const EmptyPalette empty = parsed.Flag("--force") ? EmptyPalette::Take : EmptyPalette::Refuse;
  if (!LoadStyleForCommand(document, parsed.positional[0])) return 1;
  return SaveAfterCommand(document, parsed.positional[0], GivePalette(document, tile, palette, empty));
}

const CommandRegistrar registrar(
    {"set-palette", 60, "set-palette STYLE TILE PALETTE [--force]",
     "gibt der Textur TILE die Palette PALETTE und speichert; eine leere Palette erst mit --force", RunSetPalette});

}  // namespace

}  // namespace tilewerk
