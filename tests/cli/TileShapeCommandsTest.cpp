// flip-tile, rotate-tile, copy-tile and swap-tiles, run as a user would run them, checked on the
// saved file's bytes (the file's own layout of tiles, not the store's).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "CliProcess.h"
#include "files/StyleFormat.h"
#include "support/StyleBuilder.h"
#include "support/StyleFileView.h"

namespace tilewerk {

namespace {

// Pixels without a symmetry for a mirror or a turn to hide behind.
uint8_t Noise(int tile, int x, int y) {
  // Since x and y stay below 64, tile * 4096 + x * 64 + y gives each pixel of each tile its own
  // number. The unsigned product wraps at 32 bits, and the top byte is taken because the lower
  // bits of the number carry up into it. Pixel (0, 1) of tile 0 gives 2654435761 = 0x9E3779B1, so
  // its value is 0x9E.
  uint32_t h = static_cast<uint32_t>(tile * 4096 + x * 64 + y) * 2654435761u;
  return static_cast<uint8_t>(h >> 24);
}

// Tile t names palette t % 40, so tiles 3 and 17, which the copy and swap cases use, have
// different entries. With equal entries a forgotten or unwanted palette change would go unnoticed.
Bytes NoisyStyle() {
  return StyleBuilder()
      .Chunk("TILE", TileData(CompleteTilePages, Noise))
      .Chunk("PPAL",
             PaletteData(1, [](int p, int e, int b) { return p < 40 ? PatternPaletteByte(p, e, b) : uint8_t{0}; }))
      .Chunk("PALB", Bytes(PalBaseBytes, 0x42))
      .Chunk("PALX", PalIndexData([](int t) { return static_cast<uint16_t>(t % 40); }))
      .Data();
}

class TileShapeCommands : public ::testing::Test {
 protected:
  // The members below are initialised before SetUp runs, so style and old are ready here.
  void SetUp() override { WriteFileBytes(style, old); }

  // The order of these members matters: style is built from dir.
  TempDir dir;
  std::string style = dir.File("demo.sty");
  Bytes old = NoisyStyle();
};

TEST_F(TileShapeCommands, EachCommandMovesThePixelsItNamesAndSaves) {
  // The pixel (x, y) of the tile in the saved file, told from the file before.
  using Source = std::function<uint8_t(const StyleFileView& before, int tile, int x, int y)>;
  // The vector changed is compared as a whole, so it must list the tiles in the order in which
  // TilesThatDiffer returns them.
  const struct {
    std::vector<std::string> arguments;
    std::vector<int> changed;
    // Maps a pixel of the new tile back to the old pixel it came from. For a turn by 90 degrees
    // the new (63, 0) must be the old (0, 0), and the new (63, 63) the old (63, 0).
    Source pixel;
    // The palette index entry told the same way; none: the tile's own stays.
    std::function<uint16_t(const StyleFileView& before, int tile)> palette = {};
  } cases[] = {
      {{"flip-tile", style, "5", "horizontal"},
       {5},
       [](auto& b, int t, int x, int y) { return b.TilePixel(t, 63 - x, y); }},
      {{"flip-tile", style, "5", "vertical"},
       {5},
       [](auto& b, int t, int x, int y) { return b.TilePixel(t, x, 63 - y); }},
      // Clockwise: the new right column is the old top row, read from the left.
      {{"rotate-tile", style, "991", "90"},
       {991},
       [](auto& b, int t, int x, int y) { return b.TilePixel(t, y, 63 - x); }},
      {{"rotate-tile", style, "1", "180"},
       {1},
       [](auto& b, int t, int x, int y) { return b.TilePixel(t, 63 - x, 63 - y); }},
      {{"rotate-tile", style, "1", "270"}, {1}, [](auto& b, int t, int x, int y) { return b.TilePixel(t, 63 - y, x); }},
      {{"copy-tile", style, "3", "17"},
       {17},
       [](auto& b, int t, int x, int y) { return b.TilePixel(t == 17 ? 3 : t, x, y); }},
      {{"copy-tile", "--with-palette", style, "3", "17"},
       {17},
       [](auto& b, int t, int x, int y) { return b.TilePixel(t == 17 ? 3 : t, x, y); },
       [](auto& b, int t) { return b.PalIndex(t == 17 ? 3 : t); }},
      {{"swap-tiles", style, "3", "17"},
       {3, 17},
       [](auto& b, int t, int x, int y) {
         // Both directions are read from the view of the old file, so the expectation needs no
         // intermediate copy.
         return b.TilePixel(t == 17 ? 3 : t == 3 ? 17 : t, x, y);
       },
       [](auto& b, int t) {
         return b.PalIndex(t == 17 ? 3 : t == 3 ? 17 : t);
       }},
  };
  const StyleFileView before(old);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
    // Each case starts from the old file with no backup beside it. Otherwise the cases would build
    // on one another, and a backup left by an earlier case could satisfy the last check.
    WriteFileBytes(style, old);
    std::filesystem::remove(dir.File("demo.$$$"));
    const CliResult run = RunCli(c.arguments, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    const StyleFileView after(ReadFileBytes(style));
    // Compares the full list of differing tiles, so a command that also touches a neighbouring
    // tile fails here even if its own tile is right.
    EXPECT_EQ(TilesThatDiffer(before, after), c.changed);
    for (int t : c.changed) {
      for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
          ASSERT_EQ(after.TilePixel(t, x, y), c.pixel(before, t, x, y)) << t << " " << x << "," << y;
      // Without a palette function the entry has to stay. After a plain copy of 3 to 17, tile 17
      // still names palette 17; with --with-palette it names palette 3.
      EXPECT_EQ(after.PalIndex(t), c.palette ? c.palette(before, t) : before.PalIndex(t)) << t;
    }
    // The backup must hold the bytes from before the command.
    EXPECT_EQ(ReadFileBytes(dir.File("demo.$$$")), old);
  }
}

TEST_F(TileShapeCommands, BadArgumentsAreUsageErrorsAndChangeNothing) {
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"flip-tile", style, "5", "diagonal"}, "die Richtung muss horizontal oder vertical sein: diagonal"},
      {{"flip-tile", style, "5"}, "zu wenige Argumente"},
      {{"flip-tile", style, "992", "vertical"}, "TILE muss eine ganze Zahl von 1 bis 991 sein: 992"},
      {{"rotate-tile", style, "5", "45"}, "die Drehung muss 90, 180 oder 270 sein: 45"},
      {{"rotate-tile", style, "5", "-90"}, "die Drehung muss 90, 180 oder 270 sein: -90"},
      {{"rotate-tile", style, "5", "90", "--with-palette"}, "Unbekannte Option: --with-palette"},
      {{"copy-tile", style, "0", "5"}, "FROM muss eine ganze Zahl von 1 bis 991 sein: 0"},
      {{"copy-tile", style, "5", "992", "--with-palette"}, "TO muss eine ganze Zahl von 1 bis 991 sein: 992"},
      {{"copy-tile", style, "5", "6", "7"}, "zu viele Argumente"},
      {{"swap-tiles", style, "5", "x"}, "B muss eine ganze Zahl von 1 bis 991 sein: x"},
  };
  // All cases share the one file from SetUp. That works because none of them may write, which is
  // checked once after the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const CliResult run = RunCli(c.arguments, dir);
    EXPECT_EQ(run.status, 2);
    // The line break is part of the comparison, so the message must be the complete first line;
    // more text may follow it.
    EXPECT_TRUE(run.err.starts_with("tilewerk-cli: " + std::string(c.message) + "\n")) << run.err;
  }
  EXPECT_EQ(ReadFileBytes(style), old);
  EXPECT_FALSE(std::filesystem::exists(dir.File("demo.$$$")));
}

// A command that changes nothing saves nothing, as every command: no backup takes the place of
// the one before.
TEST_F(TileShapeCommands, ACopyOntoItselfSavesNothing) {
  // The first element spells out its type because the element type of the braced list is deduced
  // from it; the second is then converted.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"copy-tile", style, "8", "8", "--with-palette"}, {"swap-tiles", style, "8", "8"}}) {
    const CliResult run = RunCli(arguments, dir);
    EXPECT_EQ(run.status, 0) << run.err;
  }
  EXPECT_EQ(ReadFileBytes(style), old);
  EXPECT_FALSE(std::filesystem::exists(dir.File("demo.$$$")));
}

}  // namespace

}  // namespace tilewerk
