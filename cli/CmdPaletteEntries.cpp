// set-colour and own-palette: a palette's entry changed in place, and a tile given a palette of its
// own, on a style file.

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

int RunSetColour(StyleDocument& document, const std::vector<std::string>& args) {
  const std::vector<std::string> a = SplitOptions(args, {}).positional;
  ExpectArgs(a, 6, 6);
  const int palette = ParsePalette(a[1]);
  // Entries count from 0: 255 is the last one, and 256 is refused.
  const int entry = ParseWholeNumber(a[2], 0, 255, "ENTRY");
  // The range is checked on the whole number before the cast, so no value is cut short: 256 is
  // refused, where the cast alone would turn it into 0. The second parameter carries the
  // argument's name.
  const auto channel = [](const std::string& text, const char* what) {
    return static_cast<uint8_t>(ParseWholeNumber(text, 0, 255, what));
  };
  const uint8_t red = channel(a[3], "R");
  const uint8_t green = channel(a[4], "G");
  const uint8_t blue = channel(a[5], "B");
  if (!LoadStyleForCommand(document, a[0])) return 1;
  // Rgb is filled blue first, while the command line gives red first: the arguments 255 128 0
  // become Rgb{0, 128, 255}. In argument order, red and blue would change places.
  return SaveAfterCommand(document, a[0], SetColour(document, palette, entry, Rgb{blue, green, red}));
}

int RunOwnPalette(StyleDocument& document, const std::vector<std::string>& args) {
  const std::vector<std::string> a = SplitOptions(args, {}).positional;
  ExpectArgs(a, 2, 2);
  const int tile = ParseTile(a[1]);
  if (!LoadStyleForCommand(document, a[0])) return 1;
  // No palette number is asked for: GiveTileOwnPalette picks the free palette itself, and its
  // outcome goes to SaveAfterCommand like that of SetColour.
  return SaveAfterCommand(document, a[0], GiveTileOwnPalette(document, tile));
}

const CommandRegistrar setColour({"set-colour", 61, "set-colour STYLE PALETTE ENTRY R G B",
                                  "gibt dem Eintrag ENTRY (0..255) der Palette die Farbe R G B und speichert",
                                  RunSetColour});
const CommandRegistrar ownPalette({"own-palette", 62, "own-palette STYLE TILE",
                                   "kopiert die Palette der Textur TILE in die erste freie Palette, die nur diese "
                                   "Textur benutzt, und speichert",
                                   RunOwnPalette});

}  // namespace

}  // namespace tilewerk
