// A palette's entries changed in place, and a tile given a palette of its own so that such a change
// reaches it alone. A palette is shared by every tile and picture whose index entry names it, so
// the usage text says whom a change reaches before the user makes it.

#include "ops/Operations.h"
#include "ops/OpsSupport.h"
#include "ops/Texts.h"
#include "platform/Errors.h"

namespace tilewerk {

namespace {

constexpr int kEntries = 256;

// The three colour bytes of entry 0..255 (blue, green, red); the fourth, reserved byte follows them.
uint8_t* EntryBytes(Palette& palette, int entry) {
  CheckRange(entry, 0, kEntries - 1);
  return palette.data() + static_cast<size_t>(entry) * 4;
}

void WriteColour(Palette& palette, int entry, Rgb colour) {
  uint8_t* bytes = EntryBytes(palette, entry);
  bytes[0] = colour.blue;
  bytes[1] = colour.green;
  bytes[2] = colour.red;
}

Rgb ReadColour(Palette& palette, int entry) {
  const uint8_t* bytes = EntryBytes(palette, entry);
  return {bytes[0], bytes[1], bytes[2]};
}

std::string Counted(int n, const char* none, const char* one, const char* many) {
  if (n == 0) return none;
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

Outcome SetColour(StyleDocument& document, int32_t palette, int entry, Rgb colour) {
  return RunOperation(document, "Farbe ändern",
                      [&](Outcome&, StyleStore& store) { WriteColour(store.PaletteOf(palette), entry, colour); });
}

Outcome CopyColour(StyleDocument& document, int32_t palette, int from, int to) {
  return RunOperation(document, "Farbe kopieren", [&](Outcome&, StyleStore& store) {
    Palette& colours = store.PaletteOf(palette);
    // Both entries checked before either is written.
    const Rgb colour = ReadColour(colours, from);
    EntryBytes(colours, to);
    WriteColour(colours, to, colour);
  });
}

Outcome GiveTileOwnPalette(StyleDocument& document, int32_t tile) {
  if (Outcome room = CheckPaletteRoom(document); !room.Done()) return room;
  return RunOperation(document, "Eigene Palette für diese Textur", [&](Outcome&, StyleStore& store) {
    // The index has entries below and above the tiles' (the file's other pictures).
    CheckRange(tile, 1, MaxTiles);
    uint16_t& index = store.PalIndexOf(tile);
    // A damaged index may name a palette beyond the 640: the range error, before anything changes.
    const Palette colours = store.PaletteOf(int64_t{index} + 1);
    const int32_t own = store.PaletteCount + 1;
    store.PaletteOf(own) = colours;
    // Counted even where the copy holds nothing but zero bytes: the tile uses it from now on.
    store.PaletteCount = own;
    index = static_cast<uint16_t>(own - 1);
  });
}

PaletteReach ReachOfPalette(const StyleStore& store, int32_t palette) {
  CheckRange(palette, 1, MaxPalettes);
  const auto entry = static_cast<uint16_t>(palette - 1);
  PaletteReach users;
  for (int n = 0; n < PalIndexEntries; ++n) {
    if (store.PalIndex[static_cast<size_t>(n)] != entry) continue;
    if (n >= 1 && n <= MaxTiles)
      ++users.tiles;
    else
      ++users.otherEntries;
  }
  return users;
}

std::string PaletteUsageText(int32_t palette, const PaletteReach& users) {
  return "Palette " + std::to_string(palette) + " wird von " +
         Counted(users.tiles, "keiner Textur", "Textur", "Texturen") + " und " +
         Counted(users.otherEntries, "keinem weiteren Eintrag", "weiteren Eintrag", "weiteren Einträgen") + " benutzt.";
}

}  // namespace tilewerk
