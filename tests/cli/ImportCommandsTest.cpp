/*
 * Runs the tool's import commands on a style file in a temporary folder and checks exit status,
 * messages and the saved bytes. Each test starts from a standard file of 40 palettes, writes
 * pictures whose colours and pixel values come from formulas, runs the tool through the fixture
 * and reads the file back for comparison. Palette numbers on the command line count from 1 and
 * indices in the file from 0, so palette 5 is checked as 4.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CliProcess.h"
#include "files/PictureFiles.h"
#include "platform/Image.h"
#include "support/BmpBuilder.h"
#include "support/StyleBuilder.h"
#include "support/StyleFileView.h"

namespace tilewerk {

namespace {

// Indices in the file count from 0, so this is also the index of the first free palette, where an
// appended one must land.
constexpr int kPalettesInUse = 40;

// All 256 colours differ, since the first component is the entry number itself. The second wraps
// around at 256: entry 100 is (100, 44, 155), as 300 - 256 = 44.
std::vector<Rgb> TestTable() {
  std::vector<Rgb> table(256);
  for (int i = 0; i < 256; ++i)
    table[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i)};
  return table;
}

// The cast keeps the low eight bits: pixel (5, 6) gives 94, pixel (63, 63) gives 1011 - 768 = 243.
// The factors differ, so that swapped rows and columns would show.
uint8_t TestIndex(int x, int y) { return static_cast<uint8_t>(x * 5 + y * 11 + 3); }

// An 8-bit image with the test table and TestIndex pixels.
void WriteIndexedBmp(const std::string& path, int width, int height) {
  Image image(width, height, 8);
  image.SetColourTable(TestTable());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.Row(y)[x] = TestIndex(x, y);
  SavePicture(image, path);
}

// The colour the standard file was built with, in the file's byte order of blue, green, red.
// SavedEntry uses the same order, so the two compare directly.
Rgb StandardEntry(int palette0, int e) {
  return {PatternPaletteByte(palette0, e, 0), PatternPaletteByte(palette0, e, 1), PatternPaletteByte(palette0, e, 2)};
}

Rgb SavedEntry(const StyleFileView& view, int palette0, int e) {
  return {view.PaletteByte(palette0, e, 0), view.PaletteByte(palette0, e, 1), view.PaletteByte(palette0, e, 2)};
}

class ImportCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFileBytes(style, StandardStyle(1, kPalettesInUse)); }
  CliResult Run(const std::vector<std::string>& args) { return RunCli(args, dir); }
  StyleFileView Saved() const { return StyleFileView(ReadFileBytes(style)); }

  TempDir dir;
  std::string style = dir.File("demo.sty");
};

TEST_F(ImportCommandsTest, ImportPaletteReadsA16x16SwatchByItsPixels) {
  // With 24 bits there is no colour table, so the pixels must supply the palette: entry 37 comes
  // from row 2, column 5, as 2 * 16 + 5 = 37.
  Image swatch(16, 16, 24);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) swatch.SetPixelColour(c, r, TestTable()[r * 16 + c]);
  SavePicture(swatch, dir.File("swatch.BMP"));
  CliResult r = Run({"import-palette", style, "5", dir.File("swatch.BMP")});
  ASSERT_EQ(r.status, 0) << r.err;
  StyleFileView view = Saved();
  for (int e = 0; e < 256; ++e) {
    ASSERT_EQ(SavedEntry(view, 4, e), TestTable()[e]) << e;
    // The picture has only three components per colour, so the fourth byte has to survive from the
    // old file.
    ASSERT_EQ(view.PaletteByte(4, e, 3), PatternPaletteByte(4, e, 3)) << "reserved byte of entry " << e;
  }
  EXPECT_EQ(SavedEntry(view, 5, 9), StandardEntry(5, 9));
  // And out again as the very same swatch file.
  ASSERT_EQ(Run({"export-palette", style, "5", dir.File("again.bmp")}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("again.bmp")), ReadFileBytes(dir.File("swatch.BMP")));
}

TEST_F(ImportCommandsTest, ImportPaletteTakesTheColourTableOfAnyOtherSize) {
  // One column more than a swatch, so the table counts and not the pixels. The first pixel shows
  // entry 3, so a palette read from the pixels would fail at once.
  WriteIndexedBmp(dir.File("image.bmp"), 17, 16);
  // A table declared with more colours than 8 bits address: its first 256 entries count.
  std::vector<Rgb> longTable = TestTable();
  // The 44 extra colours are (9, 9, 9), which is not in the test table, so one of them landing in
  // the palette would fail the comparison.
  longTable.resize(300, Rgb{9, 9, 9});
  BmpBuilder(3, 2, 8).Table(longTable).ColoursUsed(300).Pixel(2, 1, 255).WriteTo(dir.File("long-table.bmp"));
  const std::pair<const char*, int> cases[] = {{"image.bmp", 41}, {"long-table.bmp", 42}};
  for (auto [picture, palette] : cases) {
    SCOPED_TRACE(picture);
    CliResult r = Run({"import-palette", style, std::to_string(palette), dir.File(picture)});
    ASSERT_EQ(r.status, 0) << r.err;
    StyleFileView view = Saved();
    for (int e = 0; e < 256; ++e) ASSERT_EQ(SavedEntry(view, palette - 1, e), TestTable()[e]) << e;
  }
}

TEST_F(ImportCommandsTest, ImportPaletteReadsAJascPaletteInAnyCase) {
  std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
  for (int i = 0; i < 256; ++i) text += std::to_string(i) + " 7 " + std::to_string(255 - i) + "\r\n";
  WriteFileBytes(dir.File("p.PaL"), Bytes(text.begin(), text.end()));
  CliResult r = Run({"import-palette", style, "1", dir.File("p.PaL")});
  ASSERT_EQ(r.status, 0) << r.err;
  StyleFileView view = Saved();
  // The file stores blue first: entry 200 is written above as 200 7 55 and comes back as (55, 7,
  // 200).
  EXPECT_EQ(SavedEntry(view, 0, 0), (Rgb{255, 7, 0}));
  EXPECT_EQ(SavedEntry(view, 0, 200), (Rgb{55, 7, 200}));
}

// Every refused import leaves the style file exactly as it was.
TEST_F(ImportCommandsTest, RefusedImportsLeaveTheStyleFileUntouched) {
  // Each of these two pictures is too small in one direction. They get different messages: the
  // width is refused by the bytes in a row, the height by a row index out of range.
  WriteIndexedBmp(dir.File("narrow.bmp"), 40, 64);
  WriteIndexedBmp(dir.File("short.bmp"), 64, 40);
  WriteIndexedBmp(dir.File("tile.gif"), 64, 64);
  WriteFileBytes(dir.File("junk.bmp"), Bytes{'B', 'M', 1, 2, 3});
  struct Case {
    std::vector<std::string> args;
    std::string err;  // expected start of stderr
  } cases[] = {
      {{"import-palette", style, "3", dir.File("tile.gif")},
       "Fehler: Dateien dieses Typs können nicht gelesen werden!\n"},
      {{"import-palette", style, "3", dir.File("missing.bmp")}, "Fehler: "},
      {{"import-palette", style, "3", dir.File("junk.bmp")}, "Fehler: "},
      {{"import-tile", style, "9", dir.File("narrow.bmp"), "new"},
       "Fehler: Das Bild ist zu schmal für eine Textur: eine Bildzeile enthält nur 40 Bytes, nötig sind 64 (64 Pixel "
       "mit 8 Bit je Pixel)\n"},
      {{"import-tile", style, "9", dir.File("short.bmp"), "new"}, "Fehler: Bereichsüberschreitung bei Zeilenindex.\n"},
      {{"import-tile", style, "9", dir.File("narrow.bmp"), "existing", "2"}, "Fehler: Das Bild ist zu schmal"},
      {{"import-tile", style, "9", dir.File("junk.bmp"), "existing", "2"}, "Fehler: "},
      {{"import-tile", style, "9", dir.File("missing.bmp"), "new"}, "Fehler: "},
  };
  Bytes before = ReadFileBytes(style);
  for (const auto& c : cases) {
    CliResult r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[3];
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    // Checked after each command and fatal, because the remaining cases run on the same file and
    // would start from a changed one.
    ASSERT_EQ(ReadFileBytes(style), before) << c.args[0] << " " << c.args[3];
  }
}

TEST_F(ImportCommandsTest, ImportTileWithANewPaletteAppendsTheImagesPalette) {
  // Larger than a tile on both sides: the top-left 64 x 64 pixels count, and a row of 70 must not
  // shift the ones below it.
  WriteIndexedBmp(dir.File("tile.bmp"), 70, 66);
  CliResult r = Run({"import-tile", style, "9", dir.File("tile.bmp"), "new"});
  ASSERT_EQ(r.status, 0) << r.err;
  StyleFileView view = Saved();
  for (int e = 0; e < 256; ++e) ASSERT_EQ(SavedEntry(view, kPalettesInUse, e), TestTable()[e]) << e;
  EXPECT_EQ(view.PalIndex(9), kPalettesInUse);
  EXPECT_EQ(view.PalIndex(10), 10);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(view.TilePixel(9, x, y), TestIndex(x, y)) << x << "," << y;
  EXPECT_EQ(view.TilePixel(8, 5, 6), PatternPixel(8, 5, 6));
}

TEST_F(ImportCommandsTest, ImportTileWithANewPaletteStopsAt640Palettes) {
  WriteIndexedBmp(dir.File("tile.bmp"), 64, 64);
  // 639 palettes: one more fits.
  WriteFileBytes(style, StandardStyle(10, 639));
  CliResult last = Run({"import-tile", style, "991", dir.File("tile.bmp"), "new"});
  ASSERT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(Saved().PalIndex(991), 639);
  EXPECT_EQ(SavedEntry(Saved(), 639, 77), TestTable()[77]);

  Bytes before = ReadFileBytes(style);
  CliResult full = Run({"import-tile", style, "990", dir.File("tile.bmp"), "new"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.out, "Information: Tilewerk unterstützt nur 640 Paletten. Diese Zahl ist leider bereits erreicht!\n");
  EXPECT_EQ(ReadFileBytes(style), before);
}

TEST_F(ImportCommandsTest, ImportTileIntoAnExistingPaletteTakesThePixelValuesAsIndices) {
  WriteIndexedBmp(dir.File("tile.bmp"), 64, 64);
  // The picture has 8 bits per pixel, so its values go into the tile as they are and its own
  // colours play no part. A 24-bit picture is matched by colour instead, as the export test below
  // shows.
  CliResult r = Run({"import-tile", style, "12", dir.File("tile.bmp"), "existing", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  StyleFileView view = Saved();
  EXPECT_EQ(view.PalIndex(12), 2);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(view.TilePixel(12, x, y), TestIndex(x, y));
  // The palettes themselves stay as they were.
  EXPECT_EQ(SavedEntry(view, 2, 100), StandardEntry(2, 100));
  // The first slot after those in use is still black: no palette was appended.
  EXPECT_EQ(SavedEntry(view, kPalettesInUse, 100), (Rgb{0, 0, 0}));
}

// An image drawn only in colours of palette 3 (0-based 2): pixel (x, y) shows entry entry(x, y).
void WritePaletteColouredBmp(const std::string& path, int (*entry)(int x, int y)) {
  Image image(64, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.SetPixelColour(x, y, StandardEntry(2, entry(x, y)));
  SavePicture(image, path);
}

// All 256 entries; the colours of a standard palette are all distinct.
int AnyEntry(int x, int y) { return TestIndex(x, y); }
// Entries 1..85 only: the best-palette search folds colours within 2 of each other and keeps
// entry 0 for black, and no two of these entries come that close.
int SeparateEntry(int x, int y) { return 1 + TestIndex(x, y) % 85; }

TEST_F(ImportCommandsTest, ImportTileRemappedOntoTheChosenPalette) {
  WritePaletteColouredBmp(dir.File("tile.bmp"), AnyEntry);
  // The picture holds colours and no entry numbers. As the colours of palette 3 are distinct,
  // remapping must find exactly the entry each pixel was drawn from.
  CliResult r = Run({"import-tile", style, "30", dir.File("tile.bmp"), "remap", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  StyleFileView view = Saved();
  EXPECT_EQ(view.PalIndex(30), 2);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(view.TilePixel(30, x, y), TestIndex(x, y));
}

TEST_F(ImportCommandsTest, ImportTileOntoTheBestPaletteReproducesAnImageOfItsColours) {
  WritePaletteColouredBmp(dir.File("tile.bmp"), SeparateEntry);
  CliResult r = Run({"import-tile", style, "31", dir.File("tile.bmp"), "best"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Information: Das Bild konnte ohne Veränderungen übertragen werden!\n");
  StyleFileView view = Saved();
  int p = view.PalIndex(31);
  // An index below 40 shows that an existing palette was taken.
  ASSERT_LT(p, kPalettesInUse);
  // Several palettes hold all these colours; whichever was chosen must show the image unchanged.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(SavedEntry(view, p, view.TilePixel(31, x, y)), StandardEntry(2, SeparateEntry(x, y))) << x << "," << y;
}

// The editor's own export is a 24-bit picture: taken back onto the tile's palette it is the tile
// again; onto a palette without its colours it is refused, and nothing changes.
TEST_F(ImportCommandsTest, AnExportedTileComesBackExactlyOntoItsPalette) {
  ASSERT_EQ(Run({"export-tile", style, "12", dir.File("tile.bmp")}).status, 0);
  CliResult r = Run({"import-tile", style, "30", dir.File("tile.bmp"), "existing", "13"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Tile 12's pixels on entry 0 where tile 30 had another: transparent in the game from now on.
  int nowOnEntry0 = 0;
  // Counts a pixel when it is 0 in the new tile and was not 0 at the same place in the old one;
  // those already on entry 0 add nothing to the message.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) nowOnEntry0 += PatternPixel(12, x, y) == 0 && PatternPixel(30, x, y) != 0;
  // The sentence expected below is in the plural, so the patterns have to yield at least two such
  // pixels.
  ASSERT_GT(nowOnEntry0, 1);
  EXPECT_EQ(r.out, "Information: " + std::to_string(nowOnEntry0) +
                       " Pixel liegen jetzt auf Farbe 0, die das Spiel durchsichtig zeigt.\n");
  StyleFileView view = Saved();
  EXPECT_EQ(view.PalIndex(30), 12);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(view.TilePixel(30, x, y), PatternPixel(12, x, y)) << x << "," << y;

  // Every standard palette holds the same colours in another order; one painted pixel is none of them.
  Image painted;
  painted = LoadPicture(dir.File("tile.bmp"));
  // A single foreign pixel is enough for a refusal, and the message counts it out of 64 * 64 =
  // 4096.
  painted.SetPixelColour(5, 5, {1, 2, 3});
  SavePicture(painted, dir.File("painted.png"));
  const Bytes before = ReadFileBytes(style);
  r = Run({"import-tile", style, "30", dir.File("painted.png"), "existing", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("Fehler: Das Bild hat Farben, die Palette 3 nicht enthält (1 von 4096 Pixeln)"))
      << r.err;
  EXPECT_EQ(ReadFileBytes(style), before);
}

TEST_F(ImportCommandsTest, UsageErrorsEndWithStatus2AndChangeNothing) {
  // This picture is never written. The arguments are checked first, so each case must end with
  // status 2 and not with the status 1 of a file that cannot be read.
  std::string in = dir.File("tile.bmp");
  std::vector<std::vector<std::string>> cases = {
      {"import-tile", style, "0", in, "new"},
      {"import-tile", style, "992", in, "existing", "1"},
      {"import-tile", style, "1", in, "existing"},
      {"import-tile", style, "1", in, "remap"},
      {"import-tile", style, "1", in, "new", "3"},
      {"import-tile", style, "1", in, "sideways"},
      {"import-tile", style, "1", in, "existing", "641"},
      {"import-tile", style, "1", in},
      {"import-palette", style, "0", in},
      {"import-palette", style, "x", in},
      {"export-tile", style, "1"},
      {"export-palette", style, "641", dir.File("p.bmp")},
      {"export-all", style, dir.File("all"), "more"},
      {"convert", in},
  };
  Bytes before = ReadFileBytes(style);
  for (const auto& args : cases) {
    CliResult r = Run(args);
    EXPECT_EQ(r.status, 2) << args[0] << " " << args.size();
    // Usage errors start with the program's name and include the usage text, while a failed import
    // starts with Fehler.
    EXPECT_TRUE(r.err.starts_with("tilewerk-cli: ")) << r.err;
    EXPECT_NE(r.err.find("Aufruf:"), std::string::npos);
  }
  EXPECT_EQ(ReadFileBytes(style), before);
}

}  // namespace

}  // namespace tilewerk
