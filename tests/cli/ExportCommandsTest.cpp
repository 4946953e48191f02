/*
 * Runs the command-line tool's export commands and checks the exit status, the messages and the
 * exact bytes or pixels of the files left behind. Each test starts with a scratch folder holding a
 * newly written style file with 40 patterned palettes; some tests overwrite it with one in which a
 * chosen tile names a palette that does not exist. Expected values come from the same pattern
 * functions that fill the style, so no reference pictures are needed. Commands number palettes
 * from 1, while the pattern functions and the style's palette index count from 0: command palette
 * 7 is checked against index 6.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "CliProcess.h"
#include "files/PictureFiles.h"
#include "platform/Image.h"
#include "support/StyleBuilder.h"
#include "support/WrittenPictures.h"

namespace tilewerk {

namespace {

constexpr int kPalettesInUse = 40;

// The colour the standard style gives pixel (x, y) of tile n.
Rgb StandardColour(int n, int x, int y) {
  // Tiles share the palettes in rotation, so tile 991 uses index 991 % 40 = 31. The result must
  // follow the same rule as the style's palette index, or every colour check fails.
  int p = n % kPalettesInUse, e = PatternPixel(n, x, y);
  return {PatternPaletteByte(p, e, 0), PatternPaletteByte(p, e, 1), PatternPaletteByte(p, e, 2)};
}

// The standard style, except that file tile `broken` names palette index 640.
Bytes StyleWithBrokenTile(int broken) {
  // The valid indexes are 0 to 639, so 640 is the first one out of range. The other tiles keep the
  // usual rotation through the 40 patterned palettes, and palettes from index 40 up are filled
  // with zeros.
  return StyleBuilder()
      .Chunk("TILE", TileData(62, PatternPixel))
      .Chunk("PPAL",
             PaletteData(
                 1, [](int p, int e, int b) { return p < kPalettesInUse ? PatternPaletteByte(p, e, b) : uint8_t{0}; }))
      .Chunk("PALB", Bytes(16))
      .Chunk("PALX", PalIndexData([&](int t) { return static_cast<uint16_t>(t == broken ? 640 : t % kPalettesInUse); }))
      .Data();
}

// Reads four bytes with the lowest first: 0x36 0x03 0 0 gives 3 * 256 + 54 = 822. There is no
// bounds check, so callers must make sure that b reaches at least to at + 3.
uint32_t Le32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}

class ExportCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFileBytes(style, StandardStyle(1, kPalettesInUse)); }
  CliResult Run(const std::vector<std::string>& args) { return RunCli(args, dir); }

  // Must stay declared before style, whose initialiser calls dir.File; members are initialised in
  // order of declaration.
  TempDir dir;
  std::string style = dir.File("demo.sty");
};

TEST_F(ExportCommandsTest, ExportTileWritesThe64x64TileInItsPalette) {
  // An early tile, one in the middle and the highest number, with palette indexes 1, 17 and 31.
  for (int n : {1, 17, 991}) {
    std::string out = dir.File("t" + std::to_string(n) + ".bmp");
    CliResult r = Run({"export-tile", style, std::to_string(n), out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // 54 bytes of headers plus 64 * 64 * 3 = 12288 bytes of pixels. A row takes 192 bytes, a
    // multiple of four, so it has no padding.
    EXPECT_EQ(std::filesystem::file_size(out), 12342u);
    Image image;
    image = LoadWrittenPicture(out);
    ASSERT_EQ(image.Width(), 64);
    ASSERT_EQ(image.Height(), 64);
    EXPECT_EQ(image.BitsPerPixel(), 24);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(image.PixelColour(x, y), StandardColour(n, x, y)) << n << ":" << x << "," << y;
  }
}

TEST_F(ExportCommandsTest, ExportTileOfATileBeyondThePalettesWritesNothing) {
  // Replaces the style from SetUp, so that the tile asked for is the one that cannot be drawn.
  WriteFileBytes(style, StyleWithBrokenTile(17));
  std::string out = dir.File("t.bmp");
  CliResult r = Run({"export-tile", style, "17", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Fehler: Fehler bei Bereichsprüfung.\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ExportCommandsTest, ExportPaletteAsSwatchBitmap) {
  for (const char* name : {"p.bmp", "P.BMP", "p.bMp"}) {
    std::string out = dir.File(name);
    CliResult r = Run({"export-palette", style, "7", out});
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes b = ReadFileBytes(out);
    // 54 bytes of headers plus 16 * 16 swatches of 3 bytes. This has to be an ASSERT, because the
    // checks below index into b without looking at its size again.
    ASSERT_EQ(b.size(), 822u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le32(b, 2), 822u);
    EXPECT_EQ(Le32(b, 10), 54u);
    EXPECT_EQ(Le32(b, 14), 40u);
    EXPECT_EQ(Le32(b, 18), 16u);
    // A positive height means that a bitmap's rows are stored from the bottom up, which is the
    // order the loop below expects.
    EXPECT_EQ(Le32(b, 22), 16u);
    EXPECT_EQ(b[28], 24);
    EXPECT_EQ(Le32(b, 30), 0u);
    // Bottom row first: the data start with entry 240 and end with entry 15.
    for (int stored = 0; stored < 16; ++stored)
      for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(b[54 + 48 * stored + 3 * c + k], PatternPaletteByte(6, (15 - stored) * 16 + c, k))
              << stored << "," << c << "," << k;
    // Where file names ignore case, the three names are one file; removing it keeps a leftover
    // from passing for the next export.
    std::filesystem::remove(out);
  }
}

TEST_F(ExportCommandsTest, ExportPaletteAsJascPaletteInAnyCase) {
  for (const char* name : {"p.pal", "P.PAL", "p.Pal"}) {
    std::string out = dir.File(name);
    CliResult r = Run({"export-palette", style, "2", out});
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes b = ReadFileBytes(out);
    // The style keeps a colour as blue, green, red, while a JASC palette lists red first, hence
    // the byte order 2, 1, 0.
    std::string expected = "JASC-PAL\r\n0100\r\n256\r\n" + std::to_string(PatternPaletteByte(1, 0, 2)) + " " +
                           std::to_string(PatternPaletteByte(1, 0, 1)) + " " +
                           std::to_string(PatternPaletteByte(1, 0, 0)) + "\r\n";
    // Compares just the header and the first entry. The min keeps the range inside a file that is
    // too short, which then fails as unequal text.
    EXPECT_EQ(std::string(b.begin(), b.begin() + static_cast<long>(std::min(b.size(), expected.size()))), expected);
    std::filesystem::remove(out);
  }
}

TEST_F(ExportCommandsTest, ExportPaletteRefusesOtherEndings) {
  // Only the very end of the name counts: a known ending in the middle, an extra character after
  // it or no ending at all is refused.
  for (const char* name : {"p.txt", "p", "p.bmp.gif", "p.pal_"}) {
    std::string out = dir.File(name);
    CliResult r = Run({"export-palette", style, "2", out});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err, "Fehler: Falsche Dateiendung!\n");
    EXPECT_FALSE(std::filesystem::exists(out)) << name;
  }
}

// The demo file: every tile, and every palette in use as a file that loads back unchanged.
TEST_F(ExportCommandsTest, ExportAllWritesEveryTileAndThePalettesInUse) {
  std::string demo = dir.File("demo-sample.sty");
  ASSERT_EQ(Run({"sample", demo}).status, 0);
  CliResult info = Run({"info", demo});
  ASSERT_EQ(info.status, 0) << info.err;
  size_t at = info.out.find("\"paletteCount\": ");
  ASSERT_NE(at, std::string::npos) << info.out;
  // 16 is the length of the searched text including its trailing space, so stoi starts at the
  // first digit and stops after the last.
  int paletteCount = std::stoi(info.out.substr(at + 16));
  // With a count of 1, paletteCount / 2 below would be 0, which is no palette number.
  ASSERT_GT(paletteCount, 1);

  std::string folder = dir.File("out/nested");
  std::filesystem::create_directories(folder);
  // Five bytes cannot pass the size check below, so the test fails if an existing file is kept.
  WriteFileBytes(folder + "/tile-001.bmp", Bytes(5, 'x'));  // replaced
  CliResult r = Run({"export-all", demo, folder});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  int tiles = 0, palettes = 0;
  // The order of a directory listing is unspecified, so files are counted by prefix and not
  // compared in sequence.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("tile-")) {
      ++tiles;
      EXPECT_EQ(entry.file_size(), 12342u) << name;
    } else if (name.starts_with("palette-")) {
      ++palettes;
    }
  }
  EXPECT_EQ(tiles, 991);
  EXPECT_EQ(palettes, paletteCount);
  EXPECT_TRUE(std::filesystem::exists(folder + "/tile-991.bmp"));

  // The same picture as the single export.
  ASSERT_EQ(Run({"export-tile", demo, "1", dir.File("one.bmp")}).status, 0);
  EXPECT_EQ(ReadFileBytes(folder + "/tile-001.bmp"), ReadFileBytes(dir.File("one.bmp")));

  // Importing a palette file over its own palette leaves the style file as it was.
  Bytes before = ReadFileBytes(demo);
  // The first, a middle and the last palette. Each import must leave the file identical, so the
  // same copy serves for all three comparisons.
  for (int p : {1, paletteCount / 2, paletteCount}) {
    char name[32];
    // Numbers are padded to three digits to match the exported names: 7 gives /palette-007.pal.
    std::snprintf(name, sizeof name, "/palette-%03d.pal", p);
    CliResult back = Run({"import-palette", demo, std::to_string(p), folder + name});
    ASSERT_EQ(back.status, 0) << back.err;
    ASSERT_EQ(ReadFileBytes(demo), before) << p;
  }
}

TEST_F(ExportCommandsTest, ExportAllSkipsATileThatCannotBeDrawn) {
  WriteFileBytes(style, StyleWithBrokenTile(500));
  // The folder does not exist yet; export-all has to create it.
  std::string folder = dir.File("out");
  CliResult r = Run({"export-all", style, folder});
  EXPECT_EQ(r.status, 1);
  // The message counts from 1, so the stored index 640 is reported as palette 641.
  EXPECT_EQ(r.err,
            "Fehler: Textur 500 übersprungen: Fehler bei Bereichsprüfung.\nIhr Eintrag im Palettenindex nennt Palette "
            "641, es gibt aber nur die Paletten 1 bis 640.\n");
  EXPECT_FALSE(std::filesystem::exists(folder + "/tile-500.bmp"));
  // The neighbours on both sides and the last palette in use show that the export carries on after
  // the skipped tile, although the exit status is 1.
  EXPECT_TRUE(std::filesystem::exists(folder + "/tile-499.bmp"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/tile-501.bmp"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/palette-040.pal"));
}

// --indexed, anywhere after the command: 8-bit pictures of the tile's entries with its palette,
// which import-tile takes back by their entries onto that palette and says so.
TEST_F(ExportCommandsTest, IndexedExportsWriteTheEntriesWithThePaletteAndComeBackUnchanged) {
  WriteFileBytes(style, StyleWithBrokenTile(500));
  const Bytes before = ReadFileBytes(style);
  const std::string folder = dir.File("all");
  CliResult all = Run({"export-all", "--indexed", style, folder});
  EXPECT_EQ(all.status, 1) << "tile 500 cannot be written";
  EXPECT_NE(all.err.find("Fehler: Textur 500 übersprungen"), std::string::npos) << all.err;
  EXPECT_FALSE(std::filesystem::exists(folder + "/tile-500.bmp"));
  for (const char* out : {"t17.png", "t17.bmp"}) {
    SCOPED_TRACE(out);
    CliResult r = Run({"export-tile", style, "17", dir.File(out), "--indexed"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Image image = LoadPicture(dir.File(out));
    ASSERT_EQ(image.BitsPerPixel(), 8);
    ASSERT_EQ(image.ColourTable().size(), 256u);
    for (int e = 0; e < 256; ++e)
      ASSERT_EQ(image.ColourTable()[static_cast<size_t>(e)],
                (Rgb{PatternPaletteByte(17, e, 0), PatternPaletteByte(17, e, 1), PatternPaletteByte(17, e, 2)}));
    // Compares the raw entries and not their colours, since two entries of a palette could share a
    // colour.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(image.Row(y)[x], PatternPixel(17, x, y)) << x << "," << y;
  }
  EXPECT_EQ(ReadFileBytes(dir.File("t17.bmp")), ReadFileBytes(folder + "/tile-017.bmp"));
  // 1078 is 54 bytes of headers plus a colour table of 256 * 4 bytes; the pixels take one byte
  // each, 64 * 64 = 4096.
  EXPECT_EQ(std::filesystem::file_size(folder + "/tile-017.bmp"), 1078u + 4096u);

  // Back onto tile 18, whose palette is 19: remap onto 18's palette, best onto its own.
  for (const std::vector<std::string>& mode : {std::vector<std::string>{"remap", "18"}, {"best"}}) {
    SCOPED_TRACE(mode[0]);
    std::vector<std::string> args = {"import-tile", style, "18", dir.File("t17.png")};
    // The mode is one or two arguments: remap needs a palette number, and 18 there is index 17,
    // the palette of tile 17.
    args.insert(args.end(), mode.begin(), mode.end());
    CliResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Information: Die Einträge des Bildes wurden unverändert übernommen.\n");
  }
  CliResult r = Run({"export-tile", style, "18", dir.File("t18.bmp"), "--indexed"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Equal files mean equal entries and an equal colour table, so tile 18 must have taken over the
  // palette as well as the pixels.
  EXPECT_EQ(ReadFileBytes(dir.File("t18.bmp")), ReadFileBytes(dir.File("t17.bmp"))) << "tile 18 is tile 17 now";
  EXPECT_NE(ReadFileBytes(style), before);
}

TEST_F(ExportCommandsTest, ExportAllRefusesAFolderThatIsAFile) {
  WriteFileBytes(dir.File("taken"), Bytes{1});
  CliResult r = Run({"export-all", style, dir.File("taken")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Fehler: Der Ordner " + dir.File("taken") +
                       " kann nicht angelegt werden: das ist eine Datei und kein "
                       "Ordner.\n");
  // A folder inside it fails at the system, which says why.
  r = Run({"export-all", style, dir.File("taken") + "/sub"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Fehler: Der Ordner " + dir.File("taken") + "/sub kann nicht angelegt werden: Datei nicht gefunden.\n");
  // Neither refusal may touch the file that occupies the name.
  EXPECT_EQ(ReadFileBytes(dir.File("taken")), Bytes{1});
}

TEST_F(ExportCommandsTest, AFailedLoadEndsEveryExportWithoutWritingAnything) {
  std::string missing = dir.File("missing.sty");
  std::string folder = dir.File("all");
  std::vector<std::vector<std::string>> commands = {
      {"export-tile", missing, "1", dir.File("t.bmp")},
      {"export-palette", missing, "1", dir.File("p.bmp")},
      {"export-all", missing, folder},
  };
  for (const auto& args : commands) {
    CliResult r = Run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    // Only the start is compared, as the reason for the failure follows after the line break.
    EXPECT_TRUE(r.err.starts_with("Fehler: Fehler beim Laden der Texturdatei: \n")) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("t.bmp")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("p.bmp")));
  // The folder must not appear either, so the style has to be loaded before export-all creates
  // anything.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace

}  // namespace tilewerk
