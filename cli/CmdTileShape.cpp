// flip-tile, rotate-tile, copy-tile, swap-tiles: the tile commands of the editor's tile menu on a
// style file.

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

// For commands that take two tiles: the name passed on tells which of the two numbers is meant.
// Tiles count from 1, so 0 is refused and MaxTiles is the last one allowed.
int ParseTileNamed(const std::string& text, const char* what) { return ParseWholeNumber(text, 1, MaxTiles, what); }

TileFlip ParseFlip(const std::string& text) {
  if (text == "horizontal") return TileFlip::Horizontal;
  if (text == "vertical") return TileFlip::Vertical;
  throw UsageError{"die Richtung muss horizontal oder vertical sein: " + text};
}

// Turns degrees into the clockwise quarter turns RotateTile works with: 90 gives 1, 270 gives 3.
// The text is compared, not its value, so 0, 360, -90 and "090" are all refused.
int ParseQuarterTurns(const std::string& text) {
  if (text == "90") return 1;
  if (text == "180") return 2;
  if (text == "270") return 3;
  throw UsageError{"die Drehung muss 90, 180 oder 270 sein: " + text};
}

// The three arguments of a command that takes no option.
std::vector<std::string> Positional(const std::vector<std::string>& args) {
  // Options are split off before the count, so the three words counted are all positional. The
  // callers rely on this and read a[0] to a[2] without checking the size again.
  std::vector<std::string> positional = SplitOptions(args, {}).positional;
  ExpectArgs(positional, 3, 3);
  return positional;
}

int RunFlipTile(StyleDocument& document, const std::vector<std::string>& args) {
  const std::vector<std::string> a = Positional(args);
  const int tile = ParseTile(a[1]);
  const TileFlip flip = ParseFlip(a[2]);
  if (!LoadStyleForCommand(document, a[0])) return 1;
  // FlipTile is finished before SaveAfterCommand starts, since its outcome is the argument that
  // the save depends on. The rotate, copy and swap commands end in the same way.
  return SaveAfterCommand(document, a[0], FlipTile(document, tile, flip));
}

int RunRotateTile(StyleDocument& document, const std::vector<std::string>& args) {
  const std::vector<std::string> a = Positional(args);
  const int tile = ParseTile(a[1]);
  const int turns = ParseQuarterTurns(a[2]);
  if (!LoadStyleForCommand(document, a[0])) return 1;
  return SaveAfterCommand(document, a[0], RotateTile(document, tile, turns));
}

int RunCopyTile(StyleDocument& document, const std::vector<std::string>& args) {
  // Positional accepts no flag, so this command splits and counts its words itself to let
  // --with-palette through.
  const CommandArgs parsed = SplitOptions(args, {}, {"--with-palette"});
  ExpectArgs(parsed.positional, 3, 3);
  const int from = ParseTileNamed(parsed.positional[1], "FROM");
  const int to = ParseTileNamed(parsed.positional[2], "TO");
  if (!LoadStyleForCommand(document, parsed.positional[0])) return 1;
  // Without the flag the last argument is false, and TO gets the pixels but keeps its own palette.
  // FROM and TO are not compared here, so naming one tile twice is left to CopyTile.
  return SaveAfterCommand(document, parsed.positional[0], CopyTile(document, from, to, parsed.Flag("--with-palette")));
}

int RunSwapTiles(StyleDocument& document, const std::vector<std::string>& args) {
  const std::vector<std::string> a = Positional(args);
  const int first = ParseTileNamed(a[1], "A");
  const int second = ParseTileNamed(a[2], "B");
  if (!LoadStyleForCommand(document, a[0])) return 1;
  // Unlike a copy, a swap has no palette flag: both tiles take their palettes along. The order of
  // A and B therefore makes no difference to the result.
  return SaveAfterCommand(document, a[0], SwapTiles(document, first, second));
}

const CommandRegistrar flipTile({"flip-tile", 66, "flip-tile STYLE TILE horizontal|vertical",
                                 "spiegelt die Textur TILE (horizontal: links und rechts tauschen) und speichert",
                                 RunFlipTile});
const CommandRegistrar rotateTile({"rotate-tile", 67, "rotate-tile STYLE TILE 90|180|270",
                                   "dreht die Textur TILE um so viele Grad im Uhrzeigersinn und speichert",
                                   RunRotateTile});
const CommandRegistrar copyTile({"copy-tile", 68, "copy-tile STYLE FROM TO [--with-palette]",
                                 "gibt der Textur TO die Pixel von FROM (mit --with-palette auch ihre Palette) und "
                                 "speichert",
                                 RunCopyTile});
const CommandRegistrar swapTiles({"swap-tiles", 69, "swap-tiles STYLE A B",
                                  "tauscht die Texturen A und B samt ihren Paletten und speichert", RunSwapTiles});

}  // namespace

}  // namespace tilewerk
