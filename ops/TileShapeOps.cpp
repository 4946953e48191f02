// A tile's shape and place: mirrored, turned, copied onto another tile, swapped with one, and a
// tile copied elsewhere written onto one. Each writes the entries only (and a palette index entry
// where it says so), so the palette shows the same colours in their new places.

#include <algorithm>
#include <utility>

#include "ops/Operations.h"
#include "ops/OpsSupport.h"

namespace tilewerk {

namespace {

constexpr int kSide = 64;

// Pixel (x, y) of a tile, stored column by column.
constexpr size_t At(int x, int y) { return static_cast<size_t>(x * kSide + y); }

Tile Flipped(const Tile& tile, TileFlip flip) {
  Tile made;
  for (int x = 0; x < kSide; ++x)
    for (int y = 0; y < kSide; ++y)
      made[At(x, y)] = flip == TileFlip::Horizontal ? tile[At(kSide - 1 - x, y)] : tile[At(x, kSide - 1 - y)];
  return made;
}

// One quarter clockwise: the top row becomes the right column, so pixel (x, y) goes to
// (63 - y, x), and the new pixel (x, y) comes from (y, 63 - x).
Tile TurnedRight(const Tile& tile) {
  Tile made;
  for (int x = 0; x < kSide; ++x)
    for (int y = 0; y < kSide; ++y) made[At(x, y)] = tile[At(y, kSide - 1 - x)];
  return made;
}

}  // namespace

Outcome FlipTile(StyleDocument& document, int32_t tile, TileFlip flip) {
  const char* label = flip == TileFlip::Horizontal ? "Spiegeln (waagerecht)" : "Spiegeln (senkrecht)";
  return RunOperation(document, label, [&](Outcome&, StyleStore& store) {
    Tile& pixels = store.TileOf(tile);
    pixels = Flipped(pixels, flip);
  });
}

Outcome RotateTile(StyleDocument& document, int32_t tile, int quarterTurns) {
  const int turns = ((quarterTurns % 4) + 4) % 4;
  const char* label = turns == 1 ? "90° nach rechts drehen" : turns == 3 ? "90° nach links drehen" : "180° drehen";
  return RunOperation(document, label, [&](Outcome&, StyleStore& store) {
    Tile& pixels = store.TileOf(tile);
    Tile made = pixels;
    for (int i = 0; i < turns; ++i) made = TurnedRight(made);
    pixels = made;
  });
}

Outcome CopyTile(StyleDocument& document, int32_t from, int32_t to, bool withPalette) {
  return RunOperation(document, "Textur kopieren", [&](Outcome&, StyleStore& store) {
    // Both numbers checked before anything is written.
    const Tile& source = store.TileOf(from);
    Tile& target = store.TileOf(to);
    const uint16_t entry = store.PalIndexOf(from);
    uint16_t& targetEntry = store.PalIndexOf(to);
    target = source;
    if (withPalette) targetEntry = entry;
  });
}

Outcome SwapTiles(StyleDocument& document, int32_t a, int32_t b) {
  return RunOperation(document, "Texturen tauschen", [&](Outcome&, StyleStore& store) {
    Tile& first = store.TileOf(a);
    Tile& second = store.TileOf(b);
    uint16_t& firstEntry = store.PalIndexOf(a);
    uint16_t& secondEntry = store.PalIndexOf(b);
    std::swap(first, second);
    std::swap(firstEntry, secondEntry);
  });
}

Outcome PasteTile(StyleDocument& document, int32_t tile, const Tile& entries, std::optional<int32_t> palette,
                  EmptyPalette empty) {
  if (palette) {
    if (std::optional<Outcome> stop = StopAtEmptyPalette(document, *palette, empty)) return *stop;
  }
  return RunOperation(document, palette ? "Textur mit Palette einfügen" : "Textur einfügen",
                      [&](Outcome&, StyleStore& store) {
                        Tile& target = store.TileOf(tile);
                        uint16_t& index = store.PalIndexOf(tile);
                        // The palette's number checked before the tile changes.
                        const uint16_t entry = palette ? PalIndexEntryOf(*palette) : index;
                        target = entries;
                        index = entry;
                      });
}

}  // namespace tilewerk
