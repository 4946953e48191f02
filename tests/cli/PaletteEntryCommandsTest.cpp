// set-colour and own-palette run as a script runs them, checked on the saved file's bytes.

#include <gtest/gtest.h>

#include <filesystem>

#include "CliProcess.h"
#include "support/StyleBuilder.h"
#include "support/StyleFileView.h"

namespace tilewerk {

namespace {

// Keeps the bytes of the standard file in old, which SetUp writes and the tests compare the saved
// file with.
class PaletteEntryCommands : public ::testing::Test {
 protected:
  void SetUp() override { WriteFileBytes(style, old); }

  TempDir dir;
  std::string style = dir.File("demo.sty");
  // 40 palettes in use, tile t in palette t % 40 + 1.
  Bytes old = StandardStyle();
};

TEST_F(PaletteEntryCommands, SetColourWritesBlueGreenRedAndKeepsEverythingElse) {
  // Palettes count from 1 and entries from 0, so this is index 37, entry 17. The components are
  // given as red, green, blue; the file stores them the other way round.
  const CliResult run = RunCli({"set-colour", style, "38", "17", "255", "128", "0"}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  const Bytes saved = ReadFileBytes(style);
  const StyleFileView before(old), after(saved);
  EXPECT_EQ(after.PaletteByte(37, 17, 0), 0);
  EXPECT_EQ(after.PaletteByte(37, 17, 1), 128);
  EXPECT_EQ(after.PaletteByte(37, 17, 2), 255);
  EXPECT_EQ(after.PaletteByte(37, 17, 3), before.PaletteByte(37, 17, 3));
  // Nothing but those bytes differs.
  ASSERT_EQ(saved.size(), old.size());
  size_t differing = 0;
  for (size_t i = 0; i < old.size(); ++i) differing += saved[i] != old[i];
  // At most three, not exactly three: a byte of the old pattern may already have the new value.
  EXPECT_LE(differing, 3u);
  // A save leaves the former file under this name, so it has to hold the old bytes in full.
  EXPECT_EQ(ReadFileBytes(dir.File("demo.$$$")), old);
}

TEST_F(PaletteEntryCommands, OwnPaletteCopiesTheTilesPaletteAfterThoseInUse) {
  // Tile 78 starts on palette index 78 % 40 = 38, which it shares with tiles such as 38 and 118.
  const CliResult run = RunCli({"own-palette", style, "78"}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  const StyleFileView before(old), after(ReadFileBytes(style));
  // The other tiles on index 38 must stay there; only the tile named moves to the copy.
  EXPECT_EQ(TilesThatDiffer(before, after), std::vector<int>{78});
  ASSERT_EQ(after.PalIndex(78), 40);
  for (int e = 0; e < 256; ++e)
    for (int b = 0; b < 4; ++b) ASSERT_EQ(after.PaletteByte(40, e, b), before.PaletteByte(38, e, b)) << e << " " << b;
  // The palette count follows: the next own palette goes after this one.
  ASSERT_EQ(RunCli({"own-palette", style, "118"}, dir).status, 0);
  // Tile 118 started on index 38 too, yet gets a copy of its own at 41 instead of joining tile 78
  // on 40.
  EXPECT_EQ(StyleFileView(ReadFileBytes(style)).PalIndex(118), 41);
}

TEST_F(PaletteEntryCommands, OwnPaletteAtTheLimitIsRefusedAndSavesNothing) {
  const Bytes full = StandardStyle(10, 640);
  WriteFileBytes(style, full);
  const CliResult run = RunCli({"own-palette", style, "5"}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Information: Tilewerk unterstützt nur 640 Paletten. Diese Zahl ist leider bereits erreicht!\n");
  EXPECT_EQ(ReadFileBytes(style), full);
  // A save would leave the former file here, so its absence shows that the tool stopped before
  // saving.
  EXPECT_FALSE(std::filesystem::exists(dir.File("demo.$$$")));
}

TEST_F(PaletteEntryCommands, BadArgumentsAreUsageErrorsAndChangeNothing) {
  // The values lie just outside their ranges, are no numbers or come in the wrong count. -1 is
  // read as a value out of range, while --force is taken for an option.
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"set-colour", style, "0", "1", "2", "3", "4"}, "PALETTE muss eine ganze Zahl von 1 bis 640 sein: 0"},
      {{"set-colour", style, "1", "256", "2", "3", "4"}, "ENTRY muss eine ganze Zahl von 0 bis 255 sein: 256"},
      {{"set-colour", style, "1", "2", "3", "4", "-1"}, "B muss eine ganze Zahl von 0 bis 255 sein: -1"},
      {{"set-colour", style, "1", "2", "3", "x", "4"}, "G muss eine ganze Zahl von 0 bis 255 sein: x"},
      {{"set-colour", style, "1", "2", "3", "4"}, "zu wenige Argumente"},
      {{"set-colour", style, "1", "2", "3", "4", "5", "6"}, "zu viele Argumente"},
      {{"own-palette", style, "992"}, "TILE muss eine ganze Zahl von 1 bis 991 sein: 992"},
      {{"own-palette", style, "5", "--force"}, "Unbekannte Option: --force"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const CliResult run = RunCli(c.arguments, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.starts_with("tilewerk-cli: " + std::string(c.message) + "\n")) << run.err;
  }
  EXPECT_EQ(ReadFileBytes(style), old);
  EXPECT_FALSE(std::filesystem::exists(dir.File("demo.$$$")));
}

}  // namespace

}  // namespace tilewerk
