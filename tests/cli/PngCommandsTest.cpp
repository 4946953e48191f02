// PNG files through every command that reads or writes a picture: a PNG imports exactly as the
// same picture saved as BMP, and what the exports write as PNG imports back unchanged.

#include <gtest/gtest.h>

#include <filesystem>

#include "CliProcess.h"
#include "files/PictureFiles.h"
#include "platform/FileAccess.h"
#include "platform/Image.h"
#include "support/PngMaker.h"
#include "support/StyleBuilder.h"
#include "support/WrittenPictures.h"

namespace tilewerk {

namespace {

// Runs the command line tool on PNG files in a temporary folder and judges it by exit status,
// messages and file bytes. The import tests make one picture as BMP and as PNG, import both into
// equal copies of a style file and compare the two results byte for byte. The export tests go the
// other way: a tile or palette is written as PNG, imported into another slot and compared with its
// source. The last test feeds in a damaged PNG and expects an unchanged style file.
constexpr int kPalettesInUse = 40;

// The first component wraps at 256 (entry 40 gets 280 - 256 = 24), but the second, 255 - i,
// differs for each entry, so no two entries share a colour and a wrong index shows up as a wrong
// colour.
std::vector<Rgb> TestTable() {
  std::vector<Rgb> table(256);
  for (int i = 0; i < 256; ++i)
    table[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 3)};
  return table;
}

// The modulo keeps the result a valid index into the 256 entries: x = 63, y = 63 gives 1009,
// stored as 241.
unsigned TestIndex(int x, int y) { return static_cast<unsigned>(x * 3 + y * 13 + 1) % 256; }
unsigned TestChannel(int x, int y, int c) { return static_cast<unsigned>(x * 11 + y * 5 + c * 90) % 256; }

// One picture twice: as a BMP written by the image object and as a PNG written by libpng.
struct PicturePair {
  std::string bmp, png;
};

// A 64x64 (or size x size) picture with a colour table, as 8-bit BMP and 8-bit palette PNG.
PicturePair IndexedPair(const TempDir& dir, const std::string& stem, int size = 64) {
  Image image(size, size, 8);
  image.SetColourTable(TestTable());
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) image.Row(y)[x] = static_cast<uint8_t>(TestIndex(x, y));
  PicturePair pair{dir.File(stem + ".bmp"), dir.File(stem + ".png")};
  SavePicture(image, pair.bmp);
  PngSpec spec(size, size, PNG_COLOR_TYPE_PALETTE, 8);
  // Both files carry the same table and take their indexes from TestIndex, so equal imports need
  // the palette order kept as well as the colours.
  spec.palette = TestTable();
  spec.sample = [](int x, int y, int) { return TestIndex(x, y); };
  WriteFileBytes(pair.png, MakePng(spec));
  return pair;
}

// A true-colour picture as 24-bit BMP and as 16-bit RGBA PNG (its high bytes the BMP's colours).
PicturePair TrueColourPair(const TempDir& dir, const std::string& stem, int size = 64) {
  Image image(size, size, 24);
  // The initialiser below fills a colour from channel 2 down to channel 0, while the PNG's sample
  // function is asked by channel number. Changing one order without the other makes the two
  // pictures differ.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      image.SetPixelColour(x, y,
                           {static_cast<uint8_t>(TestChannel(x, y, 2)), static_cast<uint8_t>(TestChannel(x, y, 1)),
                            static_cast<uint8_t>(TestChannel(x, y, 0))});
  PicturePair pair{dir.File(stem + ".bmp"), dir.File(stem + ".png")};
  SavePicture(image, pair.bmp);
  PngSpec spec(size, size, PNG_COLOR_TYPE_RGBA, 16);
  // The shift binds tighter than the |, so channel value 240 becomes 0xF05A. Taking the high byte
  // gives 240 back, whereas scaling by 1/257 and rounding would give 239. Alpha is 0 throughout,
  // so an import that blended or dropped transparent pixels would no longer match the BMP, which
  // has no alpha.
  spec.sample = [](int x, int y, int c) { return c == 3 ? 0u : TestChannel(x, y, c) << 8 | 0x5A; };
  WriteFileBytes(pair.png, MakePng(spec));
  return pair;
}

class PngCommandsTest : public ::testing::Test {
 protected:
  CliResult Run(const std::vector<std::string>& args) { return RunCli(args, dir); }

  TempDir dir;
};

struct ImportCase {
  const char* name;
  // The style file's path is not in this list: the test puts it between the first element, the
  // command, and the rest.
  std::vector<std::string> before;  // the command and its arguments ahead of the picture
  std::vector<std::string> after;
  bool trueColour;
  // Comes last with a default, so that a case can leave it out.
  int size = 64;
};

class PngImportEqualsBmpImport : public PngCommandsTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(PngImportEqualsBmpImport, SameStyleFile) {
  const ImportCase& c = GetParam();
  PicturePair pair = c.trueColour ? TrueColourPair(dir, "picture", c.size) : IndexedPair(dir, "picture", c.size);
  const Bytes original = StandardStyle(1, kPalettesInUse);
  std::vector<Bytes> results;
  for (const std::string& picture : {pair.bmp, pair.png}) {
    // Uses the full file name, giving picture.bmp.sty and picture.png.sty, so neither import works
    // on the other's result.
    std::string style = dir.File(std::filesystem::path(picture).filename().string() + ".sty");
    WriteFileBytes(style, original);
    // Builds command, style, leading arguments, picture, trailing arguments: for TileNew that is
    // import-tile STYLE 9 PICTURE new.
    std::vector<std::string> args{c.before[0], style};
    args.insert(args.end(), c.before.begin() + 1, c.before.end());
    args.push_back(picture);
    args.insert(args.end(), c.after.begin(), c.after.end());
    CliResult r = Run(args);
    // An assertion that ends the test here guarantees two results for the comparisons after the
    // loop.
    ASSERT_EQ(r.status, 0) << picture << ": " << r.err;
    results.push_back(ReadFileBytes(style));
  }
  // Two imports that both did nothing would also be equal, so a change is demanded first.
  EXPECT_NE(results[0], original) << "the import changed nothing";
  EXPECT_TRUE(results[0] == results[1]) << "the PNG import differs from the BMP import";
}

// The swatch case needs size 16: its picture has no colour table, so the 16 x 16 = 256 pixels
// themselves supply the palette's entries.
INSTANTIATE_TEST_SUITE_P(Commands, PngImportEqualsBmpImport,
                         ::testing::Values(ImportCase{"TileNew", {"import-tile", "9"}, {"new"}, false},
                                           ImportCase{"TileExisting", {"import-tile", "9"}, {"existing", "4"}, false},
                                           ImportCase{"TileBest", {"import-tile", "9"}, {"best"}, true},
                                           ImportCase{"TileRemap", {"import-tile", "9"}, {"remap", "4"}, true},
                                           ImportCase{"PaletteOfAnImage", {"import-palette", "5"}, {}, false},
                                           ImportCase{"PaletteSwatch", {"import-palette", "5"}, {}, true, 16},
                                           ImportCase{"MultiImport", {"multi-import", "20"}, {}, true}),
                         [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

TEST_F(PngCommandsTest, ExportedTilePngImportsBackAsTheSameTile) {
  std::string style = dir.File("demo.sty");
  WriteFileBytes(style, StandardStyle(1, kPalettesInUse));
  // The upper-case extension checks that the format is chosen without regard to case.
  CliResult r = Run({"export-tile", style, "17", dir.File("tile.PNG")});
  ASSERT_EQ(r.status, 0) << r.err;
  Bytes file = ReadFileBytes(dir.File("tile.PNG"));
  // Guards the access to file[1]; a PNG signature alone is 8 bytes long. Its second byte is 'P',
  // where a BMP has 'M'.
  ASSERT_GT(file.size(), 8u);
  EXPECT_EQ(file[1], 'P');
  ASSERT_EQ(Run({"export-tile", style, "17", dir.File("tile.bmp")}).status, 0);

  Image exported;
  exported = LoadWrittenPicture(dir.File("tile.bmp"));
  // The export is true colour: mapped onto the tile's own palette (tile 17 shows palette 18) it
  // gives the same tile.
  r = Run({"import-tile", style, "5", dir.File("tile.PNG"), "remap", "18"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(Run({"export-tile", style, "5", dir.File("back.bmp")}).status, 0);
  Image back;
  back = LoadWrittenPicture(dir.File("back.bmp"));
  // Compares colours, not indexes, because remapping may pick another entry that holds the same
  // colour.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(back.PixelColour(x, y), exported.PixelColour(x, y)) << x << "," << y;
}

TEST_F(PngCommandsTest, PaletteSwatchPngImportsBackAsTheSamePalette) {
  std::string style = dir.File("demo.sty");
  WriteFileBytes(style, StandardStyle(1, kPalettesInUse));
  CliResult r = Run({"export-palette", style, "7", dir.File("swatch.Png")});
  ASSERT_EQ(r.status, 0) << r.err;
  Image swatch;
  swatch = LoadWrittenPicture(dir.File("swatch.Png"));
  EXPECT_EQ(swatch.Width(), 16);
  EXPECT_EQ(swatch.Height(), 16);
  EXPECT_EQ(ReadFileBytes(dir.File("swatch.Png"))[1], 'P');

  r = Run({"import-palette", style, "3", dir.File("swatch.Png")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Both palettes are exported as .pal after the import, so the comparison does not depend on the
  // PNG code under test.
  ASSERT_EQ(Run({"export-palette", style, "7", dir.File("p7.pal")}).status, 0);
  ASSERT_EQ(Run({"export-palette", style, "3", dir.File("p3.pal")}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("p3.pal")), ReadFileBytes(dir.File("p7.pal")));
}

TEST_F(PngCommandsTest, ConvertReadsAndWritesPng) {
  // At 4 bits a row of 13 pixels fills six and a half bytes, so the rows end in the middle of a
  // byte.
  PngSpec spec(13, 5, PNG_COLOR_TYPE_PALETTE, 4, true);
  const std::vector<Rgb> table = TestTable();
  spec.palette.assign(table.begin(), table.begin() + 16);
  // Four bits address 16 entries, hence the shortened palette and the modulo: x = 12, y = 4 gives
  // 89 % 16 = 9.
  spec.sample = [](int x, int y, int) { return TestIndex(x, y) % 16; };
  WriteFileBytes(dir.File("in.png"), MakePng(spec));
  ASSERT_EQ(Run({"convert", dir.File("in.png"), dir.File("out.bmp")}).status, 0);
  ASSERT_EQ(Run({"convert", dir.File("out.bmp"), dir.File("again.png")}).status, 0);
  for (const char* name : {"out.bmp", "again.png"}) {
    SCOPED_TRACE(name);
    Bytes file = ReadFileBytes(dir.File(name));
    EXPECT_EQ(file[1], name[0] == 'o' ? 'M' : 'P');
    Image image;
    image = LoadWrittenPicture(dir.File(name));
    // The output is true colour although the input had a palette, so the pixels are checked
    // against the table's colours.
    ASSERT_EQ(image.BitsPerPixel(), 24);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(image.PixelColour(x, y), TestTable()[TestIndex(x, y) % 16]);
  }

  Bytes cut = ReadFileBytes(dir.File("in.png"));
  cut.resize(cut.size() / 2);
  WriteFileBytes(dir.File("cut.png"), cut);
  CliResult r = Run({"convert", dir.File("cut.png"), dir.File("cut.bmp")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Fehler: Ungültige PNG-Datei: Datei zu kurz, die PNG-Daten sind unvollständig"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(FileExists(dir.File("cut.bmp")));
}

TEST_F(PngCommandsTest, ADamagedPngLeavesTheStyleFileAlone) {
  std::string style = dir.File("demo.sty");
  const Bytes original = StandardStyle(1, kPalettesInUse);
  WriteFileBytes(style, original);
  PicturePair pair = IndexedPair(dir, "picture");
  Bytes png = ReadFileBytes(pair.png);
  // Inverting a byte keeps the file's length, so the message must speak of damage and not of a
  // file that is too short, as for the cut file above.
  png[png.size() / 2] ^= 0xFF;
  WriteFileBytes(pair.png, png);
  // The first list names its type because the element type cannot be deduced from a nested brace
  // list. In the multi-import the sound BMP comes before the damaged PNG, so a command that saved
  // picture by picture would be caught.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"import-tile", style, "9", pair.png, "new"},
                                               {"import-palette", style, "5", pair.png},
                                               {"multi-import", style, "9", pair.bmp, pair.png}}) {
    CliResult r = Run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_NE(r.err.find("Ungültige PNG-Datei: die Datei ist beschädigt"), std::string::npos) << r.err;
    // The style file is not rewritten between the commands, so each one starts from what the one
    // before left.
    EXPECT_EQ(ReadFileBytes(style), original) << args[0];
  }
}

}  // namespace

}  // namespace tilewerk
