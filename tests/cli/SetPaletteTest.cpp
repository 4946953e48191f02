// tilewerk-cli set-palette, run as a user would run it.

#include <gtest/gtest.h>

#include <filesystem>

#include "CliProcess.h"
#include "files/StyleFormat.h"
#include "support/BmpBuilder.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// Runs set-palette on a style file and checks which bytes change, which arguments are refused and
// when a backup appears. The style built here has 40 palettes in use, and further chunks before
// and behind the ones the command works with, so a write in the wrong place shows up. Tile t
// starts with palette index t % 40, stored in two bytes. The tests find that entry by adding up
// the chunk sizes, so the offsets they compute must follow any change to the chunks built here.
Bytes StyleWithNeighbours() {
  Bytes palb(PalBaseBytes, 0x42);
  return StyleBuilder()
      .Chunk("FRNT", Bytes(100, 1))
      .Chunk("TILE", TileData(CompleteTilePages, PatternPixel))
      .Chunk("PPAL",
             PaletteData(1, [](int p, int e, int b) { return p < 40 ? PatternPaletteByte(p, e, b) : uint8_t{0}; }))
      .Chunk("PALB", palb)
      .Chunk("PALX", PalIndexData([](int t) { return static_cast<uint16_t>(t % 40); }))
      .Chunk("BACK", Bytes(50, 2))
      .Data();
}

TEST(SetPalette, ChangesExactlyTheTwoBytesOfThePalIndexEntryAndKeepsABackup) {
  TempDir dir;
  std::string style = dir.File("demo.sty");
  Bytes old = StyleWithNeighbours();
  WriteFileBytes(style, old);

  // Palette 300 is empty: only the 40 before it are in use.
  CliResult run = RunCli({"set-palette", style, "17", "300", "--force"}, dir);
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  // PALX data starts behind FRNT, TILE, PPAL and PALB and their headers.
  size_t palx = 6 + (8 + 100) + (8 + 62 * 65536) + (8 + 65536) + (8 + 16) + 8;
  Bytes expected = old;
  // Palettes count from 1 on the command line and from 0 in the file, low byte first: 300 is
  // stored as 299 = 0x012B, bytes 2B 01. A number above 256 is needed to exercise the high byte.
  expected[palx + 2 * 17] = static_cast<uint8_t>(299 & 0xFF);
  expected[palx + 2 * 17 + 1] = static_cast<uint8_t>(299 >> 8);
  EXPECT_EQ(ReadFileBytes(style), expected);
  // The backup must hold the file as it was before the command.
  EXPECT_EQ(ReadFileBytes(dir.File("demo.$$$")), old);
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_NE(entry.path().extension(), ".ST$") << entry.path();
}

// Numbers are read as the program reads every decimal number: leading zeros and a sign do not make
// a whole number less whole; blanks, other bases, fractions and numbers beyond any range are refused.
TEST(SetPalette, TakesEveryWholeDecimalNumberAndRefusesEveryOtherText) {
  TempDir dir;
  const std::string style = dir.File("demo.sty");
  const Bytes old = StyleWithNeighbours();
  const size_t palx = 6 + (8 + 100) + (8 + 62 * 65536) + (8 + 65536) + (8 + 16) + 8;
  const std::pair<const char*, int> taken[] = {{"0000000000000007", 7}, {"+8", 8}};
  for (const auto& [text, tile] : taken) {
    WriteFileBytes(style, old);
    const CliResult run = RunCli({"set-palette", style, text, "3"}, dir);
    ASSERT_EQ(run.status, 0) << text << "\n" << run.err;
    // Palette 3 is stored as 2, which differs from the 7 and 8 these tiles start with.
    EXPECT_EQ(ReadFileBytes(style)[palx + 2 * static_cast<size_t>(tile)], 2) << text;
  }
  WriteFileBytes(style, old);
  // The last text is larger than a 64-bit integer can hold, so it must be refused and not wrap
  // round to a valid tile.
  for (const char* text : {"", " 5", "5 ", "0x5", "5.0", "1e2", "-0", "99999999999999999999"}) {
    const CliResult run = RunCli({"set-palette", style, text, "3"}, dir);
    EXPECT_EQ(run.status, 2) << text;
    EXPECT_TRUE(
        run.err.starts_with("tilewerk-cli: TILE muss eine ganze Zahl von 1 bis 991 sein: " + std::string(text) + "\n"))
        << run.err;
  }
  // The file was written once before the loop, so this one comparison covers all the refusals.
  EXPECT_EQ(ReadFileBytes(style), old);
}

// An empty palette makes a tile black: both commands that would give one refuse it unless the
// script says --force, wherever it stands after the command.
TEST(SetPalette, AnEmptyPaletteIsRefusedWithoutForce) {
  TempDir dir;
  const std::string style = dir.File("demo.sty");
  const std::string picture = dir.File("bild.bmp");
  WriteIndexedPicture(picture);
  const Bytes old = StyleWithNeighbours();
  // Palette 41 is the first empty one, just past the 40 in use.
  const std::vector<std::string> commands[] = {{"set-palette", style, "17", "41"},
                                               {"import-tile", style, "17", picture, "remap", "41"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    WriteFileBytes(style, old);
    const CliResult refused = RunCli(command, dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "Fehler: Palette 41 ist leer: benutzt werden nur die Paletten 1 bis 40, und eine Textur in dieser "
              "Palette ist ganz schwarz. Mit --force wird sie trotzdem verwendet. Es wurde nichts geändert.\n");
    EXPECT_EQ(ReadFileBytes(style), old);
    // A refusal must come before the backup is made, not just before the file is saved.
    EXPECT_FALSE(std::filesystem::exists(dir.File("demo.$$$")));

    std::vector<std::string> forced = command;
    // Puts --force directly behind the command; the first test has it at the very end.
    forced.insert(forced.begin() + 1, "--force");
    const CliResult taken = RunCli(forced, dir);
    EXPECT_EQ(taken.status, 0) << taken.err;
    const size_t palx = 6 + (8 + 100) + (8 + 62 * 65536) + (8 + 65536) + (8 + 16) + 8;
    EXPECT_EQ(ReadFileBytes(style)[palx + 2 * 17], 40) << "tile 17 has palette 41";
    // The next command's refusal is checked by the absence of a backup, so the one made by this
    // forced run has to go.
    std::filesystem::remove(dir.File("demo.$$$"));
  }
}

TEST(SetPalette, BadArgumentsAndBadFilesLeaveTheFileAlone) {
  TempDir dir;
  std::string style = dir.File("demo.sty");
  Bytes old = StyleWithNeighbours();
  // TILE's data starts at byte 6 + 108 + 8 = 122 and is far longer than the 878 bytes left here.
  Bytes broken(old.begin(), old.begin() + 1000);  // ends inside TILE
  // Status 2 stands for arguments refused as such, 1 for a command that was understood but failed
  // on the file. 992 and 0 lie just outside the valid numbers.
  const struct {
    const char* name;
    Bytes file;
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {"tile 992", old, {"set-palette", style, "992", "1"}, 2},
      {"palette 0", old, {"set-palette", style, "1", "0"}, 2},
      {"missing argument", old, {"set-palette", style, "1"}, 2},
      {"a file that does not load", broken, {"set-palette", style, "1", "1"}, 1},
  };
  for (const auto& c : cases) {
    WriteFileBytes(style, c.file);
    CliResult run = RunCli(c.arguments, dir);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
    EXPECT_EQ(ReadFileBytes(style), c.file) << c.name;
    // No backup may appear either, since nothing was about to be saved.
    EXPECT_FALSE(std::filesystem::exists(dir.File("demo.$$$"))) << c.name;
  }
}

}  // namespace

}  // namespace tilewerk
