/*
 * Checks the drawing of tiles and palettes into images, and the way back from images into tile
 * bytes and palette bytes. The fixture rebuilds one store shared by the tests before each of them,
 * with palettes whose bytes come from EntryByte, so expected colours can be read back from the
 * store with EntryColour. Tiles are addressed as x * 64 + y, palettes as four bytes per entry. The
 * refusal tests fill their target with a marker value first, so that a partial write before the
 * exception would show.
 */
#include <gtest/gtest.h>

#include "imaging/TileRendering.h"
#include "ops/FileOperations.h"
#include "support/RecordingHost.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

// Entry e of the test palettes: a colour that differs per entry and palette, reserved byte 99.
uint8_t EntryByte(int palette0, int e, int b) {
  // Palette 2, entry 5 gives 5, 250, 7 (5 ^ 2) and 99. The third byte is cut to eight bits, so
  // palettes whose numbers lie 256 apart hold the same colours.
  switch (b) {
    case 0:
      return static_cast<uint8_t>(e);
    case 1:
      return static_cast<uint8_t>(255 - e);
    case 2:
      return static_cast<uint8_t>(e ^ palette0);
    default:
      return 99;
  }
}

// Takes bytes 4e to 4e + 2, so entry 5 is read from bytes 20 to 22. The fourth byte is left out,
// and comparisons through this helper say nothing about it.
Rgb EntryColour(const Palette& palette, int e) { return {palette[4 * e], palette[4 * e + 1], palette[4 * e + 2]}; }

class TileRenderingTest : public ::testing::Test {
 protected:
  // The store outlives a single test, so it is reset and its tables are created anew before they
  // are filled. The tables must exist before the loops write through them.
  void SetUp() override {
    store.Reset();
    store.CreateTables();
    for (int p = 0; p < MaxPalettes; ++p)
      for (int i = 0; i < 1024; ++i) (*store.Palettes)[p][i] = EntryByte(p, i / 4, i % 4);
    for (auto& tile : *store.Tiles) tile.fill(0);
    // Far fewer than the palettes filled above. Tests that draw with higher palettes show that
    // rendering goes by the table and not by this count.
    store.PaletteCount = 3;
  }
  void TearDown() override { store.Reset(); }

  // Every pixel of image is c (within its top-left w x h).
  static void ExpectFilled(const Image& image, Rgb c, int w, int h) {
    // A failing ASSERT returns from this helper and not from the calling test, which then goes on
    // with its next statement.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(image.PixelColour(x, y), c) << x << "," << y;
  }

  RecordingHost host;
};

constexpr Rgb kGrey{77, 77, 77};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kFuchsia{255, 0, 255};

TEST_F(TileRenderingTest, RenderTileFillsBlackForNumbersOutsideTheTiles) {
  // 0 and 992 lie directly beside the valid range of 1 to 991. With INT32_MIN, a check that first
  // subtracts one would overflow.
  for (int n : {0, -1, 992, INT32_MIN, INT32_MAX}) {
    // Larger than a tile on both sides: the whole target has to turn black here, whereas a valid
    // tile touches no more than the top-left 64x64.
    Image target(70, 66, 24);
    target.Fill(kGrey);
    RenderTile(store, target, n);
    ExpectFilled(target, kBlack, 70, 66);
  }
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(TileRenderingTest, RenderTileReadsTheTileColumnByColumnInItsPalette) {
  for (int n : {1, 17, 991}) {
    Tile& tile = store.TileOf(n);
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 64; ++y) tile[x * 64 + y] = static_cast<uint8_t>(x * 7 + y * 3 + n);
    // The stored index counts from 0 and PaletteOf from 1, so index 2 means the palette read below
    // as PaletteOf(3). The column and row weights 7 and 3 in the pattern differ, so a tile read
    // row by row would give other colours.
    store.PalIndexOf(n) = 2;
    Image target(64, 64, 24);
    RenderTile(store, target, n);
    const Palette& palette = store.PaletteOf(3);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(target.PixelColour(x, y), EntryColour(palette, (x * 7 + y * 3 + n) & 255))
            << "tile " << n << " at " << x << "," << y;
  }
}

TEST_F(TileRenderingTest, RenderTileShowsItsFirst64BytesAsTheLeftColumn) {
  Tile& tile = store.TileOf(5);
  // With x * 64 + y, bytes 0 to 63 are x = 0 and y = 0 to 63. Read row by row, they would colour
  // the top row instead. The remaining bytes are still 0 from SetUp.
  std::fill(tile.begin(), tile.begin() + 64, uint8_t{1});
  store.PalIndexOf(5) = 0;
  Image target(64, 64, 24);
  RenderTile(store, target, 5);
  const Palette& palette = store.PaletteOf(1);
  for (int y = 0; y < 64; ++y) {
    EXPECT_EQ(target.PixelColour(0, y), EntryColour(palette, 1));
    for (int x = 1; x < 64; ++x) ASSERT_EQ(target.PixelColour(x, y), EntryColour(palette, 0));
  }
}

TEST_F(TileRenderingTest, RenderTileIgnoresTheReservedByte) {
  store.TileOf(9).fill(5);
  store.PalIndexOf(9) = 4;
  Palette& palette = store.PaletteOf(5);
  // Entry 5 starts at byte 4 * 5 = 20, and byte 23 is its reserved one. It is 99 for the first
  // drawing and 0 for the second, and both must give the same colour.
  palette[20] = 10, palette[21] = 20, palette[22] = 30, palette[23] = 99;
  Image target(64, 64, 24);
  RenderTile(store, target, 9);
  ExpectFilled(target, Rgb{10, 20, 30}, 64, 64);
  palette[23] = 0;
  Image again(64, 64, 24);
  RenderTile(store, again, 9);
  ExpectFilled(again, Rgb{10, 20, 30}, 64, 64);
}

TEST_F(TileRenderingTest, RenderTileDrawsPaletteIndex639BeyondThePaletteCount) {
  store.TileOf(2).fill(200);
  // The highest index that can be drawn: it selects palette 640, the last in the table, although
  // PaletteCount is 3.
  store.PalIndexOf(2) = 639;
  Image target(64, 64, 24);
  RenderTile(store, target, 2);
  ExpectFilled(target, EntryColour(store.PaletteOf(640), 200), 64, 64);
}

TEST_F(TileRenderingTest, RenderTileRefusesPaletteIndex640AndLeavesTheTargetAsItWas) {
  // 640 is the first index past the table and 65535 the largest a 16-bit index can hold.
  for (uint16_t entry : {uint16_t{640}, uint16_t{65535}}) {
    store.PalIndexOf(3) = entry;
    Image target(64, 64, 24);
    target.Fill(kGrey);
    try {
      RenderTile(store, target, 3);
      FAIL() << entry;
    } catch (const RangeError& e) {
      EXPECT_STREQ(e.what(), "Fehler bei Bereichsprüfung");
    }
    ExpectFilled(target, kGrey, 64, 64);
  }
}

TEST_F(TileRenderingTest, RenderTileDrawsOntoTheTopLeftOfTargetsOfAnySize) {
  store.TileOf(4).fill(8);
  store.PalIndexOf(4) = 1;
  // Index 1 selects palette 2, whose entry 8 is {8, 247, 9}, the last value being 8 ^ 1.
  Rgb colour = EntryColour(store.PaletteOf(2), 8);

  Image large(80, 70, 24);
  large.Fill(kGrey);
  RenderTile(store, large, 4);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(large.PixelColour(x, y), x < 64 && y < 64 ? colour : kGrey);

  // Smaller than a tile on both sides, so drawing has to clip at the right and bottom edges.
  Image small(10, 5, 24);
  RenderTile(store, small, 4);
  ExpectFilled(small, colour, 10, 5);
}

TEST_F(TileRenderingTest, RenderPaletteFillsFuchsiaOutsideThePalettes) {
  for (int n : {0, -1, 641, INT32_MIN}) {
    Image target(256, 20, 24);
    RenderPalette(store, target, n);
    ExpectFilled(target, kFuchsia, 256, 20);
  }
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(TileRenderingTest, RenderPaletteShowsEntryCInColumnCOfEveryRow) {
  for (int n : {1, 640}) {
    Image target(256, 20, 24);
    RenderPalette(store, target, n);
    for (int y = 0; y < 20; ++y)
      for (int c = 0; c < 256; ++c) ASSERT_EQ(target.PixelColour(c, y), EntryColour(store.PaletteOf(n), c));
  }
  // A target taller than the strip keeps its rows below it.
  Image tall(256, 25, 24);
  // The strip is 20 rows high. Row 19 is its last and takes the palette's colour, row 20 must keep
  // the grey.
  tall.Fill(kGrey);
  RenderPalette(store, tall, 7);
  EXPECT_EQ(tall.PixelColour(3, 19), EntryColour(store.PaletteOf(7), 3));
  EXPECT_EQ(tall.PixelColour(3, 20), kGrey);
}

// An 8-bit image whose pixel (x, y) is index f(x, y).
Image IndexedImage(int width, int height, uint8_t (*f)(int, int)) {
  // f is a plain function pointer, so the lambdas passed in cannot capture anything. Index i gets
  // the colour {i, 0, 255 - i}, which is different for each index.
  Image image(width, height, 8);
  std::vector<Rgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = {static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i)};
  image.SetColourTable(table);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.Row(y)[x] = f(x, y);
  return image;
}

TEST_F(TileRenderingTest, CopyTileIndicesTakesTheTopLeft64x64ColumnByColumn) {
  Image image = IndexedImage(100, 80, [](int x, int y) { return static_cast<uint8_t>(x * 2 + y * 5); });
  // These two pixels would otherwise hold 6 and 15. With 7 at column 3 of row 0 and 1 at column 0
  // of row 3, a copy that swaps rows and columns would exchange tile bytes 192 and 3.
  image.Row(0)[3] = 7;
  image.Row(3)[0] = 1;
  Tile tile{};
  CopyTileIndices(image, tile);
  EXPECT_EQ(tile[192], 7);  // column 3, row 0
  EXPECT_EQ(tile[3], 1);    // column 0, row 3
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) ASSERT_EQ(tile[x * 64 + y], image.Row(y)[x]) << x << "," << y;
  EXPECT_EQ(image.BitsPerPixel(), 8);
}

TEST_F(TileRenderingTest, CopyTileIndicesTakesTheRawBytesOfA24BitImage) {
  // No colour conversion takes place: tile byte x * 64 + y is byte x of row y. The 64 bytes taken
  // from a row are therefore its first 21 pixels and one byte of the next.
  Image image(64, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int i = 0; i < image.RowBytes(); ++i) image.Row(y)[i] = static_cast<uint8_t>(i + 3 * y);
  Tile tile{};
  CopyTileIndices(image, tile);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) ASSERT_EQ(tile[x * 64 + y], static_cast<uint8_t>(x + 3 * y));
  EXPECT_EQ(image.BitsPerPixel(), 24);
  // 22 pixels of three bytes already hold 64 bytes a row.
  Image narrow(22, 64, 24);
  EXPECT_NO_THROW(CopyTileIndices(narrow, tile));
}

TEST_F(TileRenderingTest, CopyTileIndicesRefusesTooSmallImagesBeforeWritingAnything) {
  // The width is judged in bytes used by the pixels: 64 pixels at 4 bits make 32, at 1 bit 8, and
  // 21 pixels of three bytes make 63. Too few rows give the row index message instead.
  struct Case {
    int width, height, bpp;
    const char* message;
  } cases[] = {
      {64, 63, 8, "Bereichsüberschreitung bei Zeilenindex"},
      {200, 1, 24, "Bereichsüberschreitung bei Zeilenindex"},
      {63, 64, 8,
       "Das Bild ist zu schmal für eine Textur: eine Bildzeile enthält nur 63 Bytes, nötig sind 64 "
       "(64 Pixel mit 8 Bit je Pixel)"},
      {64, 64, 4,
       "Das Bild ist zu schmal für eine Textur: eine Bildzeile enthält nur 32 Bytes, nötig sind 64 "
       "(64 Pixel mit 8 Bit je Pixel)"},
      {64, 64, 1,
       "Das Bild ist zu schmal für eine Textur: eine Bildzeile enthält nur 8 Bytes, nötig sind 64 "
       "(64 Pixel mit 8 Bit je Pixel)"},
      {21, 64, 24,
       "Das Bild ist zu schmal für eine Textur: eine Bildzeile enthält nur 63 Bytes, nötig sind 64 "
       "(64 Pixel mit 8 Bit je Pixel)"},
  };
  for (const auto& c : cases) {
    Image image(c.width, c.height, c.bpp);
    Tile tile;
    tile.fill(42);
    try {
      CopyTileIndices(image, tile);
      ADD_FAILURE() << c.width << "x" << c.height << "x" << c.bpp;
    } catch (const Failure& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(std::all_of(tile.begin(), tile.end(), [](uint8_t b) { return b == 42; }));
  }
}

TEST_F(TileRenderingTest, TheNewPaletteCheckJudgesTheImageAtOneBytePerPixel) {
  // What ReadBitmapPalette leaves of the image decides, not its rows as loaded.
  EXPECT_NO_THROW(CheckTileSourceAfterPaletteRead(Image(64, 64, 1)));
  // Wider than needed and at 32 bits: after the palette is read, 100 pixels would be 100 bytes a
  // row, which is enough.
  EXPECT_NO_THROW(CheckTileSourceAfterPaletteRead(Image(100, 64, 32)));
  // This row has 66 bytes as loaded but only 22 at one byte per pixel, so the two checks disagree
  // about the same image. The reverse holds for 64 pixels at 1 bit.
  EXPECT_THROW(CheckTileSourceAfterPaletteRead(Image(22, 64, 24)), Failure);
  EXPECT_THROW(CheckTileSourceAfterPaletteRead(Image(64, 63, 24)), RowIndexError);
  // CheckTileSource looks at the rows as they are.
  EXPECT_NO_THROW(CheckTileSource(Image(22, 64, 24)));
  EXPECT_THROW(CheckTileSource(Image(64, 64, 1)), Failure);
}

TEST_F(TileRenderingTest, ReadBitmapPaletteTakesAn8BitTableInItsOwnOrder) {
  Image image = IndexedImage(64, 64, [](int x, int y) { return static_cast<uint8_t>(x ^ y); });
  Palette palette;
  // The marker 7 must survive in the fourth byte of each entry, as only the three colour bytes are
  // to be replaced.
  palette.fill(7);
  host.Show(ReadBitmapPalette(image, palette));
  EXPECT_TRUE(host.messages.empty());
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(EntryColour(palette, i), (Rgb{static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i)}));
    ASSERT_EQ(palette[4 * i + 3], 7);
  }
  ASSERT_EQ(image.BitsPerPixel(), 8);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(image.Row(y)[x], x ^ y);
}

TEST_F(TileRenderingTest, ReadBitmapPaletteBlacksOutEntriesBeyondAShortTable) {
  Image image(64, 64, 8);
  // Three entries given; entries 3 to 255 must become black and not keep the 200 from the fill,
  // while the reserved bytes do keep it.
  image.SetColourTable({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  Palette palette;
  palette.fill(200);
  host.Show(ReadBitmapPalette(image, palette));
  EXPECT_EQ(EntryColour(palette, 0), (Rgb{1, 2, 3}));
  EXPECT_EQ(EntryColour(palette, 2), (Rgb{7, 8, 9}));
  for (int i = 3; i < 256; ++i) ASSERT_EQ(EntryColour(palette, i), kBlack) << i;
  for (int i = 0; i < 256; ++i) ASSERT_EQ(palette[4 * i + 3], 200);
}

TEST_F(TileRenderingTest, ReadBitmapPaletteGivesA24BitImageTheHalftonePalette) {
  // A 24-bit image has no colour table to take. The call turns the image itself into an 8-bit one,
  // so its pixels are checked as well as the palette.
  Image image(64, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      image.SetPixelColour(x, y,
                           {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), static_cast<uint8_t>(x + y)});
  Palette palette;
  palette.fill(0);
  host.Show(ReadBitmapPalette(image, palette));
  ASSERT_EQ(image.BitsPerPixel(), 8);
  const auto& halftone = HalftonePalette();
  ASSERT_EQ(halftone.size(), 256u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(EntryColour(palette, i), halftone[i]);
  // The palette taken is the one the pixels now index.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(image.PixelColour(x, y), EntryColour(palette, image.Row(y)[x]));
}

TEST_F(TileRenderingTest, PaletteToSwatchPutsEntryR16PlusCAtColumnCRowR) {
  Image image(20, 18, 8);
  // With grey under each index, any pixel outside the 16x16 block has to stay grey when the image
  // is turned into 24 bits.
  image.SetColourTable(std::vector<Rgb>(256, kGrey));
  const Palette& palette = store.PaletteOf(6);
  PaletteToSwatch(image, palette);
  ASSERT_EQ(image.BitsPerPixel(), 24);
  for (int r = 0; r < 18; ++r)
    for (int c = 0; c < 20; ++c)
      ASSERT_EQ(image.PixelColour(c, r), r < 16 && c < 16 ? EntryColour(palette, r * 16 + c) : kGrey) << c << "," << r;
  EXPECT_EQ(image.PixelColour(15, 0), EntryColour(palette, 15));
  EXPECT_EQ(image.PixelColour(0, 15), EntryColour(palette, 240));
}

TEST_F(TileRenderingTest, SwatchRoundTripKeepsColoursAndTheTargetsReservedBytes) {
  Image image(16, 16, 24);
  PaletteToSwatch(image, store.PaletteOf(11));
  Palette back;
  // The reserved byte changes with the entry (entry 8 gets 150 + 8 % 7 = 151), so a value moved to
  // a neighbouring entry would be noticed.
  for (int i = 0; i < 1024; ++i) back[i] = static_cast<uint8_t>(i % 4 == 3 ? 150 + i / 4 % 7 : 0);
  SwatchToPalette(image, back);
  for (int e = 0; e < 256; ++e) {
    ASSERT_EQ(EntryColour(back, e), EntryColour(store.PaletteOf(11), e));
    ASSERT_EQ(back[4 * e + 3], 150 + e % 7);
  }
}

TEST_F(TileRenderingTest, SwatchToPaletteReadsAnIndexedSwatchByItsPixelColours) {
  // Pixel indices run backwards through a table of their own, so index order and colour order differ.
  Image image(16, 16, 8);
  // Pixel (0, 0) holds index 255, so entry 0 must become table[255]. Copying the table in its own
  // order would give table[0] instead.
  std::vector<Rgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i / 2), 9};
  image.SetColourTable(table);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) image.Row(r)[c] = static_cast<uint8_t>(255 - (r * 16 + c));
  Palette palette{};
  SwatchToPalette(image, palette);
  EXPECT_EQ(image.BitsPerPixel(), 24);
  for (int e = 0; e < 256; ++e) ASSERT_EQ(EntryColour(palette, e), table[255 - e]) << e;
}

TEST_F(TileRenderingTest, SwatchOperationsRefuseImagesSmallerThan16x16) {
  // One pixel short in one direction at a time, so that both dimensions have to be checked.
  for (auto [w, h] : {std::pair{15, 16}, std::pair{16, 15}}) {
    Image image(w, h, 24);
    Palette palette;
    palette.fill(33);
    EXPECT_THROW(SwatchToPalette(image, palette), Failure);
    EXPECT_TRUE(std::all_of(palette.begin(), palette.end(), [](uint8_t b) { return b == 33; }));
    EXPECT_THROW(PaletteToSwatch(image, palette), Failure);
  }
}

}  // namespace

}  // namespace tilewerk
