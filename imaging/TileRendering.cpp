/*
 * Converts between three layouts: tiles as 64 x 64 entry numbers stored by column, palettes as 256
 * entries of four bytes, and images stored by row with blue, green and red bytes. Drawing builds a
 * separate 24-bit picture and copies it to the target last. Transfers into a palette write three
 * bytes of each entry and leave the fourth alone. Size checks run before the first conversion or
 * write.
 */
#include "imaging/TileRendering.h"

#include <algorithm>
#include <new>
#include <string>

namespace tilewerk {

namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kFuchsia{255, 0, 255};
constexpr int kTileSide = 64;
constexpr int kSwatchSide = 16;

// The caller chooses what counts as a row's bytes: the bytes it has now, or its width when one
// byte per pixel is still to come.
void CheckTileRows(int rows, int rowBytes) {
  if (rows < kTileSide) throw RowIndexError();
  if (rowBytes < kTileSide)
    throw Failure("Das Bild ist zu schmal für eine Textur: eine Bildzeile enthält nur " + std::to_string(rowBytes) +
                  " Bytes, nötig sind 64 (64 Pixel mit 8 Bit je Pixel)");
}

// The callers pass exactly 16x16; a smaller image would have the swatch written past its rows.
void CheckSwatchSize(const Image& image) {
  if (image.Width() < kSwatchSide || image.Height() < kSwatchSide)
    throw Failure("Das Bild ist zu klein für eine Palettenübersicht: nötig sind 16 × 16 Pixel, es hat " +
                  std::to_string(image.Width()) + " × " + std::to_string(image.Height()));
}

}  // namespace

void RenderTile(const StyleStore& store, Image& target, int32_t n) {
  if (n < 1 || n > MaxTiles) {
    target.Fill(kBlack);
    return;
  }
  const Tile& tile = store.TileOf(n);
  // This number is 0-based while PaletteOf counts from 1, hence the + 1 below.
  int palette = store.PalIndexOf(n);
  // The whole picture is built before anything reaches the target, so a bad palette index
  // leaves the target as it was.
  const Palette& colours = store.PaletteOf(int64_t{palette} + 1);
  Image work(kTileSide, kTileSide, 24);
  for (int y = 0; y < kTileSide; ++y) {
    uint8_t* row = work.Row(y);
    for (int x = 0; x < kTileSide; ++x) {
      // The tile runs by column and the picture by row: pixel (2, 5) takes its entry from byte 2 *
      // 64 + 5 = 133.
      const uint8_t* entry = &colours[4 * tile[x * kTileSide + y]];
      row[3 * x] = entry[0];
      row[3 * x + 1] = entry[1];
      row[3 * x + 2] = entry[2];
    }
  }
  target.Draw(work, 0, 0);
}

void RenderPalette(const StyleStore& store, Image& target, int32_t n) {
  if (n < 1 || n > MaxPalettes) {
    target.Fill(kFuchsia);
    return;
  }
  const Palette& colours = store.PaletteOf(n);
  Image work(256, 20, 24);
  uint8_t* first = work.Row(0);
  for (int c = 0; c < 256; ++c) {
    first[3 * c] = colours[4 * c];
    first[3 * c + 1] = colours[4 * c + 1];
    first[3 * c + 2] = colours[4 * c + 2];
  }
  // All 20 rows are alike, so the first is drawn once and copied.
  for (int y = 1; y < 20; ++y) std::copy(first, first + work.RowBytes(), work.Row(y));
  target.Draw(work, 0, 0);
}

void CheckTileSource(const Image& image) { CheckTileRows(image.Height(), image.RowBytes()); }

// Width stands in for the row's bytes because a 24-bit image 30 pixels wide has at least 90 bytes
// per row now, but would give only 30 pixels once converted.
void CheckTileSourceAfterPaletteRead(const Image& image) { CheckTileRows(image.Height(), image.Width()); }

void CopyTileIndices(const Image& image, Tile& tile) {
  // Refused before the first byte is written, so a tile is never left half replaced.
  CheckTileSource(image);
  for (int y = 0; y < kTileSide; ++y) {
    const uint8_t* row = image.Row(y);
    for (int x = 0; x < kTileSide; ++x) tile[x * kTileSide + y] = row[x];
  }
}

void TakeColourTable(Image& image, Palette& palette) {
  image.ConvertTo8();
  // Fetched after the conversion, so that the table belongs to the 8-bit pixels.
  const auto& table = image.ColourTable();
  for (size_t i = 0; i < 256; ++i) {
    // A table shorter than 256 colours leaves the entries beyond it black rather than whatever
    // the palette held before.
    Rgb colour = i < table.size() ? table[i] : kBlack;
    palette[4 * i] = colour.blue;
    palette[4 * i + 1] = colour.green;
    palette[4 * i + 2] = colour.red;
  }
}

void TakeColours(const Palette& from, Palette& to) {
  // b stops at 3, which passes over the fourth byte of each entry.
  for (size_t e = 0; e < 256; ++e)
    for (size_t b = 0; b < 3; ++b) to[4 * e + b] = from[4 * e + b];
}

void PaletteToSwatch(Image& image, const Palette& palette) {
  CheckSwatchSize(image);
  image.ConvertTo24();
  for (int r = 0; r < kSwatchSide; ++r) {
    uint8_t* row = image.Row(r);
    for (int c = 0; c < kSwatchSide; ++c) {
      // Entries run along the rows: row 2, column 3 is entry 35, at palette bytes 140 to 142.
      int e = r * kSwatchSide + c;
      row[3 * c] = palette[4 * e];
      row[3 * c + 1] = palette[4 * e + 1];
      row[3 * c + 2] = palette[4 * e + 2];
    }
  }
}

void SwatchToPalette(Image& image, Palette& palette) {
  CheckSwatchSize(image);
  // The loop reads three bytes per pixel, so the image must be 24-bit before any row is fetched.
  image.ConvertTo24();
  for (int r = 0; r < kSwatchSide; ++r) {
    const uint8_t* row = image.Row(r);
    for (int c = 0; c < kSwatchSide; ++c) {
      int e = r * kSwatchSide + c;
      palette[4 * e] = row[3 * c];
      palette[4 * e + 1] = row[3 * c + 1];
      palette[4 * e + 2] = row[3 * c + 2];
    }
  }
}

// Asks for exactly 16 x 16, whereas CheckSwatchSize also lets larger images through.
bool IsSwatch(const Image& image) { return image.Width() == kSwatchSide && image.Height() == kSwatchSide; }

}  // namespace tilewerk
