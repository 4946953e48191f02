/*
 * Checks the conversions between 64x64 tiles of palette indices, 256-entry palettes and bitmap
 * images, in both directions. The fixture rebuilds a shared store before each test and fills it
 * with predictable palettes, so expected pixels can be computed from an entry number instead of
 * being stored as reference images. Tests of drawing set up a tile and its palette index in the
 * store, render into an image and compare pixels. Tests of reading start from a built image and
 * compare the bytes that arrive in a tile or palette. Buffers are often prefilled with a marker
 * value, so bytes that must stay untouched can be told apart from written ones.
 */
#include <gtest/gtest.h>

#include "imaging/UProc.h"
#include "support/RecordingHost.h"

namespace tilewerk {

namespace {

// Entry e of the test palettes: a colour that differs per entry and palette, reserved byte 99.
uint8_t EntryByte(int palette0, int e, int b) {
  // Only the third byte depends on the palette. With palette0 = 2, entry 5 becomes 5, 250, 7, 99.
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

// An entry takes four bytes, so entry 5 starts at byte 20. The fourth byte is left out, which is
// why tests that care about it look at palette[4 * e + 3] themselves.
TRgb EntryColour(const TPalette& palette, int e) { return {palette[4 * e], palette[4 * e + 1], palette[4 * e + 2]}; }

class UProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store outlives a single test, so it is emptied before new tables are created. The loops
    // below dereference those tables and must come after CreateStoreTables.
    ResetStore();
    CreateStoreTables();
    for (int p = 0; p < MaxPalettes; ++p)
      for (int i = 0; i < 1024; ++i) (*Store.Palettes)[p][i] = EntryByte(p, i / 4, i % 4);
    for (auto& tile : *Store.Tiles) tile.fill(0);
    // Deliberately lower than the number of palettes filled above, so a test can use a filled
    // palette that lies beyond the count.
    Store.PaletteCount = 3;
  }
  void TearDown() override { ResetStore(); }

  // Every pixel of image is c (within its top-left w x h).
  static void ExpectFilled(const TImage& image, TRgb c, int w, int h) {
    // A failing ASSERT_EQ returns from this helper only; the calling test carries on with its next
    // statement.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(image.PixelColour(x, y), c) << x << "," << y;
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so it is there for
  // the whole test. Tests read its messages to show that an operation reported nothing.
  RecordingHost host;
};

constexpr TRgb kGrey{77, 77, 77};
constexpr TRgb kBlack{0, 0, 0};
constexpr TRgb kFuchsia{255, 0, 255};

TEST_F(UProcTest, RenderTileFillsBlackForNumbersOutsideTheTiles) {
  // 992 is the first number past the last tile, 991, and the two INT32 limits would expose
  // overflow in an index calculation.
  for (int n : {0, -1, 992, INT32_MIN, INT32_MAX}) {
    // Larger than a tile in both directions, so the check proves that black covers the whole
    // target and not just the 64x64 corner.
    TImage target(70, 66, 24);
    target.Fill(kGrey);
    RenderTile(target, n);
    ExpectFilled(target, kBlack, 70, 66);
  }
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(UProcTest, RenderTileReadsTheTileColumnByColumnInItsPalette) {
  for (int n : {1, 17, 991}) {
    TTile& tile = TileOf(n);
    // Pixel (x, y) lives at x * 64 + y. For n = 1, pixel (1, 2) is byte 66 and holds 7 + 6 + 1 =
    // 14. The unequal factors 7 and 3 make swapped axes show up as wrong colours.
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 64; ++y) tile[x * 64 + y] = static_cast<uint8_t>(x * 7 + y * 3 + n);
    // The stored index counts from 0 while PaletteOf counts from 1, so index 2 means PaletteOf(3).
    PalIndexOf(n) = 2;
    TImage target(64, 64, 24);
    RenderTile(target, n);
    const TPalette& palette = PaletteOf(3);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(target.PixelColour(x, y), EntryColour(palette, (x * 7 + y * 3 + n) & 255))
            << "tile " << n << " at " << x << "," << y;
  }
}

TEST_F(UProcTest, RenderTileShowsItsFirst64BytesAsTheLeftColumn) {
  TTile& tile = TileOf(5);
  // The remaining bytes are still 0 from SetUp. A row-by-row reading would colour the top row
  // instead of the left column.
  std::fill(tile.begin(), tile.begin() + 64, uint8_t{1});
  PalIndexOf(5) = 0;
  TImage target(64, 64, 24);
  RenderTile(target, 5);
  const TPalette& palette = PaletteOf(1);
  for (int y = 0; y < 64; ++y) {
    EXPECT_EQ(target.PixelColour(0, y), EntryColour(palette, 1));
    for (int x = 1; x < 64; ++x) ASSERT_EQ(target.PixelColour(x, y), EntryColour(palette, 0));
  }
}

TEST_F(UProcTest, RenderTileIgnoresTheReservedByte) {
  TileOf(9).fill(5);
  PalIndexOf(9) = 4;
  TPalette& palette = PaletteOf(5);
  // Bytes 20 to 23 are entry 5, the index that fills the tile.
  palette[20] = 10, palette[21] = 20, palette[22] = 30, palette[23] = 99;
  TImage target(64, 64, 24);
  RenderTile(target, 9);
  ExpectFilled(target, TRgb{10, 20, 30}, 64, 64);
  // Only the reserved byte changes between the two renderings, so the same colour must come out
  // again.
  palette[23] = 0;
  TImage again(64, 64, 24);
  RenderTile(again, 9);
  ExpectFilled(again, TRgb{10, 20, 30}, 64, 64);
}

TEST_F(UProcTest, RenderTileDrawsPaletteIndex639BeyondThePaletteCount) {
  TileOf(2).fill(200);
  // The highest index that is accepted. It is drawn although PaletteCount is 3, so the limit is
  // the size of the table and not the count.
  PalIndexOf(2) = 639;
  TImage target(64, 64, 24);
  RenderTile(target, 2);
  ExpectFilled(target, EntryColour(PaletteOf(640), 200), 64, 64);
}

TEST_F(UProcTest, RenderTileRefusesPaletteIndex640AndLeavesTheTargetAsItWas) {
  // The first index past the table and the largest value a uint16_t can hold.
  for (uint16_t entry : {uint16_t{640}, uint16_t{65535}}) {
    PalIndexOf(3) = entry;
    TImage target(64, 64, 24);
    target.Fill(kGrey);
    try {
      RenderTile(target, 3);
      FAIL() << entry;
    } catch (const RangeError& e) {
      EXPECT_STREQ(e.what(), "Fehler bei Bereichsprüfung");
    }
    // The grey must survive, which means the index is checked before any pixel is written.
    ExpectFilled(target, kGrey, 64, 64);
  }
}

TEST_F(UProcTest, RenderTileDrawsOntoTheTopLeftOfTargetsOfAnySize) {
  TileOf(4).fill(8);
  PalIndexOf(4) = 1;
  TRgb colour = EntryColour(PaletteOf(2), 8);

  TImage large(80, 70, 24);
  large.Fill(kGrey);
  RenderTile(large, 4);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(large.PixelColour(x, y), x < 64 && y < 64 ? colour : kGrey);

  // Smaller than a tile, so the drawing has to be clipped at the right and bottom edges.
  TImage small(10, 5, 24);
  RenderTile(small, 4);
  ExpectFilled(small, colour, 10, 5);
}

TEST_F(UProcTest, RenderPaletteFillsFuchsiaOutsideThePalettes) {
  for (int n : {0, -1, 641, INT32_MIN}) {
    TImage target(256, 20, 24);
    RenderPalette(target, n);
    ExpectFilled(target, kFuchsia, 256, 20);
  }
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(UProcTest, RenderPaletteShowsEntryCInColumnCOfEveryRow) {
  for (int n : {1, 640}) {
    TImage target(256, 20, 24);
    RenderPalette(target, n);
    for (int y = 0; y < 20; ++y)
      for (int c = 0; c < 256; ++c) ASSERT_EQ(target.PixelColour(c, y), EntryColour(PaletteOf(n), c));
  }
  // A target taller than the strip keeps its rows below it.
  TImage tall(256, 25, 24);
  tall.Fill(kGrey);
  RenderPalette(tall, 7);
  EXPECT_EQ(tall.PixelColour(3, 19), EntryColour(PaletteOf(7), 3));
  EXPECT_EQ(tall.PixelColour(3, 20), kGrey);
}

// An 8-bit image whose pixel (x, y) is index f(x, y).
TImage IndexedImage(int width, int height, uint8_t (*f)(int, int)) {
  // Index i maps to the colour {i, 0, 255 - i}, so both the table order and the direction of a
  // copy can be checked.
  TImage image(width, height, 8);
  std::vector<TRgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = {static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i)};
  image.SetColourTable(table);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.Row(y)[x] = f(x, y);
  return image;
}

TEST_F(UProcTest, CopyTileIndicesTakesTheTopLeft64x64ColumnByColumn) {
  TImage image = IndexedImage(100, 80, [](int x, int y) { return static_cast<uint8_t>(x * 2 + y * 5); });
  // These two pixels mirror each other across the diagonal and get different values, so a
  // transposed copy would swap them: column 3, row 0 belongs at 3 * 64 + 0 = 192.
  image.Row(0)[3] = 7;
  image.Row(3)[0] = 1;
  TTile tile{};
  CopyTileIndices(image, tile);
  EXPECT_EQ(tile[192], 7);  // column 3, row 0
  EXPECT_EQ(tile[3], 1);    // column 0, row 3
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) ASSERT_EQ(tile[x * 64 + y], image.Row(y)[x]) << x << "," << y;
  EXPECT_EQ(image.BitsPerPixel(), 8);
}

TEST_F(UProcTest, CopyTileIndicesTakesTheRawBytesOfA24BitImage) {
  TImage image(64, 64, 24);
  // Each byte of the row gets its own value, not each pixel. The copy takes the first 64 bytes of
  // a row, which cover only 21 pixels and one byte of the next.
  for (int y = 0; y < 64; ++y)
    for (int i = 0; i < image.RowBytes(); ++i) image.Row(y)[i] = static_cast<uint8_t>(i + 3 * y);
  TTile tile{};
  CopyTileIndices(image, tile);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) ASSERT_EQ(tile[x * 64 + y], static_cast<uint8_t>(x + 3 * y));
  EXPECT_EQ(image.BitsPerPixel(), 24);
  // 22 pixels of three bytes already hold 64 bytes a row.
  TImage narrow(22, 64, 24);
  EXPECT_NO_THROW(CopyTileIndices(narrow, tile));
}

TEST_F(UProcTest, CopyTileIndicesRefusesTooSmallImagesBeforeWritingAnything) {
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
    TImage image(c.width, c.height, c.bpp);
    TTile tile;
    tile.fill(42);
    try {
      CopyTileIndices(image, tile);
      ADD_FAILURE() << c.width << "x" << c.height << "x" << c.bpp;
    } catch (const Failure& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // Any byte other than 42 would mean that part of the tile was written before the refusal.
    EXPECT_TRUE(std::all_of(tile.begin(), tile.end(), [](uint8_t b) { return b == 42; }));
  }
}

TEST_F(UProcTest, TheNewPaletteCheckJudgesTheImageAtOneBytePerPixel) {
  // What ReadBitmapPalette leaves of the image decides, not its rows as loaded.
  EXPECT_NO_THROW(CheckTileSourceAfterPaletteRead(TImage(64, 64, 1)));
  // Width in pixels is what counts here: a 1-bit row of 64 pixels has only 8 bytes as loaded but
  // 64 at one byte per pixel. The 22-pixel image below shows the reverse, with 66 bytes as loaded
  // but only 22 afterwards.
  EXPECT_NO_THROW(CheckTileSourceAfterPaletteRead(TImage(100, 64, 32)));
  EXPECT_THROW(CheckTileSourceAfterPaletteRead(TImage(22, 64, 24)), Failure);
  EXPECT_THROW(CheckTileSourceAfterPaletteRead(TImage(64, 63, 24)), RowIndexError);
  // CheckTileSource looks at the rows as they are.
  EXPECT_NO_THROW(CheckTileSource(TImage(22, 64, 24)));
  EXPECT_THROW(CheckTileSource(TImage(64, 64, 1)), Failure);
}

TEST_F(UProcTest, ReadBitmapPaletteTakesAn8BitTableInItsOwnOrder) {
  TImage image = IndexedImage(64, 64, [](int x, int y) { return static_cast<uint8_t>(x ^ y); });
  TPalette palette;
  palette.fill(7);
  ReadBitmapPalette(image, palette);
  EXPECT_TRUE(host.messages.empty());
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(EntryColour(palette, i), (TRgb{static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i)}));
    // The 7 from the fill remains, because only the three colour bytes of an entry are written.
    ASSERT_EQ(palette[4 * i + 3], 7);
  }
  ASSERT_EQ(image.BitsPerPixel(), 8);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(image.Row(y)[x], x ^ y);
}

TEST_F(UProcTest, ReadBitmapPaletteBlacksOutEntriesBeyondAShortTable) {
  TImage image(64, 64, 8);
  // Only entries 0 to 2 exist. From entry 3 on, the colour bytes must turn black instead of
  // keeping the 200 from the fill, while the reserved bytes do keep it.
  image.SetColourTable({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  TPalette palette;
  palette.fill(200);
  ReadBitmapPalette(image, palette);
  EXPECT_EQ(EntryColour(palette, 0), (TRgb{1, 2, 3}));
  EXPECT_EQ(EntryColour(palette, 2), (TRgb{7, 8, 9}));
  for (int i = 3; i < 256; ++i) ASSERT_EQ(EntryColour(palette, i), kBlack) << i;
  for (int i = 0; i < 256; ++i) ASSERT_EQ(palette[4 * i + 3], 200);
}

TEST_F(UProcTest, ReadBitmapPaletteGivesA24BitImageTheHalftonePalette) {
  TImage image(64, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      image.SetPixelColour(x, y,
                           {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), static_cast<uint8_t>(x + y)});
  TPalette palette;
  palette.fill(0);
  ReadBitmapPalette(image, palette);
  // The image itself is converted in place, so a caller holds an 8-bit image afterwards.
  ASSERT_EQ(image.BitsPerPixel(), 8);
  const auto& halftone = HalftonePalette();
  ASSERT_EQ(halftone.size(), 256u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(EntryColour(palette, i), halftone[i]);
  // The palette taken is the one the pixels now index.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(image.PixelColour(x, y), EntryColour(palette, image.Row(y)[x]));
}

TEST_F(UProcTest, PaletteToSwatchPutsEntryR16PlusCAtColumnCRowR) {
  TImage image(20, 18, 8);
  // With every table entry grey, all pixels are grey whatever their index, so anything outside the
  // swatch is predictable after the change to 24 bits.
  image.SetColourTable(std::vector<TRgb>(256, kGrey));
  const TPalette& palette = PaletteOf(6);
  PaletteToSwatch(image, palette);
  ASSERT_EQ(image.BitsPerPixel(), 24);
  for (int r = 0; r < 18; ++r)
    for (int c = 0; c < 20; ++c)
      ASSERT_EQ(image.PixelColour(c, r), r < 16 && c < 16 ? EntryColour(palette, r * 16 + c) : kGrey) << c << "," << r;
  EXPECT_EQ(image.PixelColour(15, 0), EntryColour(palette, 15));
  EXPECT_EQ(image.PixelColour(0, 15), EntryColour(palette, 240));
}

TEST_F(UProcTest, SwatchRoundTripKeepsColoursAndTheTargetsReservedBytes) {
  TImage image(16, 16, 24);
  PaletteToSwatch(image, PaletteOf(11));
  TPalette back;
  // Reserved bytes cycle through 150 to 156 by entry; entry 8 gets 150 + 8 % 7 = 151. Distinct
  // values reveal a reserved byte that was moved as well as one that was overwritten.
  for (int i = 0; i < 1024; ++i) back[i] = static_cast<uint8_t>(i % 4 == 3 ? 150 + i / 4 % 7 : 0);
  SwatchToPalette(image, back);
  for (int e = 0; e < 256; ++e) {
    ASSERT_EQ(EntryColour(back, e), EntryColour(PaletteOf(11), e));
    ASSERT_EQ(back[4 * e + 3], 150 + e % 7);
  }
}

TEST_F(UProcTest, SwatchToPaletteReadsAnIndexedSwatchByItsPixelColours) {
  // Pixel indices run backwards through a table of their own, so index order and colour order differ.
  TImage image(16, 16, 8);
  std::vector<TRgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i / 2), 9};
  image.SetColourTable(table);
  // Pixel (0, 0) holds index 255, so palette entry 0 must become table[255] = {255, 127, 9}.
  // Copying the colour table directly would give {0, 0, 9}.
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) image.Row(r)[c] = static_cast<uint8_t>(255 - (r * 16 + c));
  TPalette palette{};
  SwatchToPalette(image, palette);
  EXPECT_EQ(image.BitsPerPixel(), 24);
  for (int e = 0; e < 256; ++e) ASSERT_EQ(EntryColour(palette, e), table[255 - e]) << e;
}

TEST_F(UProcTest, SwatchOperationsRefuseImagesSmallerThan16x16) {
  // One side at a time is a single pixel short, so width and height are each tested on their own.
  for (auto [w, h] : {std::pair{15, 16}, std::pair{16, 15}}) {
    TImage image(w, h, 24);
    TPalette palette;
    palette.fill(33);
    EXPECT_THROW(SwatchToPalette(image, palette), Failure);
    // Checked before PaletteToSwatch runs, so it shows that SwatchToPalette refuses without having
    // changed a byte of the palette.
    EXPECT_TRUE(std::all_of(palette.begin(), palette.end(), [](uint8_t b) { return b == 33; }));
    EXPECT_THROW(PaletteToSwatch(image, palette), Failure);
  }
}

}  // namespace

}  // namespace tilewerk
