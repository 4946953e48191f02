// multi-import from outside: argument checks, the editor's two limits, failures that leave the
// style file alone, and a batch that lands in the saved file.

#include <gtest/gtest.h>

#include "CliProcess.h"
#include "ops/FileOperations.h"
#include "support/BmpBuilder.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

CliResult MultiImport(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "multi-import");
  return RunCli(args, dir);
}

// A 64x64 image of one colour (0xRRGGBB).
std::string Image(const TempDir& dir, const std::string& name, uint32_t colour) {
  BmpBuilder image(64, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.Pixel(x, y, colour);
  image.WriteTo(dir.File(name));
  return dir.File(name);
}

class MultiImportCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir.File("a.sty"), StandardStyle(1, 40));
    style = dir.File("a.sty");
    one = Image(dir, "one.bmp", 0x102030);
    two = Image(dir, "two.bmp", 0xC0B0A0);
  }
  bool StyleUnchanged() { return ReadFileBytes(dir.File("a.sty")) == StandardStyle(1, 40); }

  TempDir dir;
  std::string style, one, two;
};

TEST_F(MultiImportCommand, RefusesBadArgumentsAsUsageErrors) {
  const std::vector<std::string> cases[] = {
      {style, "5"},                                // no image
      {style, "0", one},                           // no tile number
      {style, "5x", one},                          // no whole number
      {style, "5", one, two, "--targets", "7"},    // one target for two images
      {style, "5", one, "--targets", "992"},       // target out of range
      {style, "5", one, "--targets"},              // list missing
      {style, "5", one, "--farbe", "rot"},         // unknown option
      {style, "5", one, two, "--targets", "7,7"},  // a tile twice: the second image would overwrite the first
  };
  for (const auto& args : cases) {
    CliResult run = MultiImport(dir, args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    EXPECT_NE(run.err.find("Aufruf:"), std::string::npos) << testing::PrintToString(args);
  }
  // A list of the wrong length names both counts, in the program's word for a tile.
  const std::pair<std::vector<std::string>, std::string> counts[] = {
      {{style, "5", one, two, "--targets", "7"}, "--targets nennt 1 Textur für 2 Bilder\n"},
      {{style, "5", one, "--targets", "7,8"}, "--targets nennt 2 Texturen für 1 Bild\n"},
  };
  for (const auto& [args, text] : counts) EXPECT_NE(MultiImport(dir, args).err.find(text), std::string::npos) << text;
  EXPECT_TRUE(StyleUnchanged());
}

TEST_F(MultiImportCommand, AnnouncesTheLimitsBeforeAnythingChanges) {
  std::vector<std::string> many{style, "5"};
  for (int i = 0; i < 31; ++i) many.push_back(one);
  CliResult run = MultiImport(dir, many);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Information: Es können nur maximal 30 Texturen auf einmal importiert werden!\n");
  EXPECT_TRUE(StyleUnchanged());

  WriteFileBytes(dir.File("full.sty"), StandardStyle(10, 640));
  run = MultiImport(dir, {dir.File("full.sty"), "5", one});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Information: Tilewerk unterstützt nur 640 Paletten. Diese Zahl ist leider bereits erreicht!\n");
  EXPECT_TRUE(ReadFileBytes(dir.File("full.sty")) == StandardStyle(10, 640));
}

TEST_F(MultiImportCommand, LeavesTheStyleFileAloneWhenAnImageFails) {
  BmpBuilder(64, 63, 24).WriteTo(dir.File("short.bmp"));
  struct Case {
    std::string image;
    const char* message;
  } cases[] = {{dir.File("missing.bmp"), "Fehler: Datei nicht gefunden.\n"},
               {dir.File("short.bmp"), "Fehler: Bereichsüberschreitung bei Zeilenindex.\n"}};
  for (const auto& c : cases) {
    CliResult run = MultiImport(dir, {style, "5", one, c.image});
    EXPECT_EQ(run.status, 1) << c.image;
    EXPECT_EQ(run.err, c.message);
    EXPECT_TRUE(StyleUnchanged());
  }
}

TEST_F(MultiImportCommand, ImportsIntoTheTargetsAndSaves) {
  struct Case {
    std::vector<std::string> args;
    std::vector<int> tiles;  // where one.bmp and two.bmp land
    std::string err;
  } cases[] = {
      {{"5", one, two}, {5, 6}, ""},
      // Moved down so that the last is 991, and said so.
      {{"991", one, two},
       {990, 991},
       "Warnung: Ab Textur 991 ist kein Platz für 2 Bilder: sie gehen auf die Texturen 990 bis 991.\n"},
      {{"--targets", "300,12", "990", one, two}, {300, 12}, ""},  // the option before the arguments
  };
  for (const auto& c : cases) {
    SetUp();
    std::vector<std::string> args{style};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string shown = testing::PrintToString(c.args);
    CliResult run = MultiImport(dir, args);
    ASSERT_EQ(run.status, 0) << shown << run.err;
    EXPECT_EQ(run.err, c.err) << shown;
    RecordingHost host;
    store.CreateTables();
    ASSERT_TRUE(LoadStyleFile(host, store, dir.File("a.sty")).Done());
    EXPECT_EQ(store.PaletteCount, 41);
    const Palette& mixed = store.PaletteOf(41);
    EXPECT_EQ(mixed[4], 0x30);  // entry 1: one.bmp's colour, blue first
    EXPECT_EQ(mixed[4 * 2 + 2], 0xC0);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(store.PalIndex[c.tiles[i]], 40) << shown;
      EXPECT_EQ(store.TileOf(c.tiles[i])[0], i + 1) << shown;
    }
    store.Reset();
  }
}

}  // namespace

}  // namespace tilewerk
