/*
 * Draws one tile or one palette into the caller's picture. A number out of range fills the target
 * with one colour; otherwise the pixels are built in a local image and handed over by a single
 * Draw at the top-left corner.
 */
#include "imaging/UProc.h"

namespace {

constexpr TRgb kBlack{0, 0, 0};
constexpr TRgb kFuchsia{255, 0, 255};

}  // namespace

void RenderTile(TImage& target, int32_t n) {
  if (n < 1 || n > MaxTiles) {
    target.Fill(kBlack);
    return;
  }
  const TTile& tile = TileOf(n);
  int palette = PalIndexOf(n);
  // The whole picture is built before anything reaches the target, so a bad palette index
  // leaves the target as it was.
  const TPalette& colours = PaletteOf(int64_t{palette} + 1);
  TImage work(64, 64, 24);
  for (int y = 0; y < 64; ++y) {
    uint8_t* row = work.Row(y);
    for (int x = 0; x < 64; ++x) {
      // Tile bytes run down the columns, so pixel x = 2, y = 5 is byte 2 * 64 + 5 = 133; its value
      // times 4 is where its palette entry starts.
      const uint8_t* entry = &colours[4 * tile[x * 64 + y]];
      row[3 * x] = entry[0];
      row[3 * x + 1] = entry[1];
      row[3 * x + 2] = entry[2];
    }
  }
  target.Draw(work, 0, 0);
}

void RenderPalette(TImage& target, int32_t n) {
  if (n < 1 || n > MaxPalettes) {
    target.Fill(kFuchsia);
    return;
  }
  const TPalette& colours = PaletteOf(n);
  TImage work(256, 20, 24);
  uint8_t* first = work.Row(0);
  for (int c = 0; c < 256; ++c) {
    first[3 * c] = colours[4 * c];
    first[3 * c + 1] = colours[4 * c + 1];
    first[3 * c + 2] = colours[4 * c + 2];
  }
  for (int y = 1; y < 20; ++y) std::copy(first, first + work.RowBytes(), work.Row(y));
  target.Draw(work, 0, 0);
}
