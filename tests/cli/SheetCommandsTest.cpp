// export-sheet and import-sheet from outside: a sheet exported, edited in a few cells as a paint
// program would and imported back changes exactly those tiles; refusals leave the file alone.

#include <gtest/gtest.h>

#include <filesystem>

#include "CliProcess.h"
#include "files/PictureFiles.h"
#include "platform/Image.h"
#include "support/StyleBuilder.h"
#include "support/StyleFileView.h"
#include "support/WrittenPictures.h"

namespace tilewerk {

namespace {

// Exports the tiles of a style file as one large picture, edits some cells through the image
// object and imports the picture again. The tests then compare the style files before and after,
// the messages, the exit status and the presence of a backup. Two helpers translate a tile number
// and a position within its cell into sheet coordinates, so they must follow the same row-by-row
// layout as the export. Edited pictures mostly go under a new name and therefore need
// --without-record; a picture kept under its exported name does not.
constexpr int kPalettesInUse = 40;

// The standard style, except that file tile `broken` names palette index 700.
Bytes StyleWithBrokenTile(int broken) {
  return StyleBuilder()
      .Chunk("TILE", TileData(62, PatternPixel))
      .Chunk("PPAL",
             PaletteData(
                 1, [](int p, int e, int b) { return p < kPalettesInUse ? PatternPaletteByte(p, e, b) : uint8_t{0}; }))
      .Chunk("PALB", Bytes(16))
      .Chunk("PALX", PalIndexData([&](int t) { return static_cast<uint16_t>(t == broken ? 700 : t % kPalettesInUse); }))
      .Data();
}

// Pixel (x, y) of tile t's cell in a sheet of the given columns.
void Paint(Image& sheet, int columns, int t, int x, int y, Rgb colour) {
  sheet.SetPixelColour((t - 1) % columns * 64 + x, (t - 1) / columns * 64 + y, colour);
}
Rgb CellColour(const Image& sheet, int columns, int t, int x, int y) {
  return sheet.PixelColour((t - 1) % columns * 64 + x, (t - 1) / columns * 64 + y);
}

// The pictures edited here are saved under new names, without an export record, and imported
// with --without-record.
std::string NoRecordWarning(const std::string& picture) {
  return "Warnung: Zu diesem Texturbogen gibt es keine passenden Exportdaten (" + picture +
         ".tilewerk); er wird mit dem jetzigen Stand der Texturdatei verglichen.\n";
}

class SheetCommandsTest : public ::testing::Test {
 protected:
  // Also called by a test itself to put the standard style back between its cases.
  void SetUp() override { WriteFileBytes(style, StandardStyle(1, kPalettesInUse)); }
  CliResult Run(const std::vector<std::string>& args) { return RunCli(args, dir); }

  // Must stay declared before style, whose initialiser uses it.
  TempDir dir;
  std::string style = dir.File("demo.sty");
};

TEST_F(SheetCommandsTest, AnEditedSheetChangesExactlyTheEditedTiles) {
  struct Case {
    const char* mode;     // "" for the default
    const char* columns;  // "" for the default
    const char* out;
    const char* editedTo;
    // In the default mode the line is matched only up to the palette's number; in mixed mode the
    // new palette must be 41, the first free one behind the 40 in use.
    const char* foreignLine;  // the line of the tile painted in new colours
  } cases[] = {
      {"", "", "sheet.bmp", "edited.png", "Textur 18: auf Palette "},
      {"mixed", "7", "sheet.png", "edited.bmp", "Textur 18: neue Palette 41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    SetUp();
    const Bytes original = ReadFileBytes(style);
    std::vector<std::string> exportArgs{"export-sheet", style, dir.File(c.out)};
    if (*c.columns) exportArgs.insert(exportArgs.end(), {"--columns", c.columns});
    CliResult run = Run(exportArgs);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");

    // A paint program's edit: tile 17 gets a colour its own cell already shows, tile 18 colours no
    // palette has, and nothing else moves.
    const int columns = *c.columns ? 7 : 32;
    Image sheet;
    sheet = LoadWrittenPicture(dir.File(c.out));
    ASSERT_EQ(sheet.Width(), columns * 64);
    // A colour taken from the cell is in the tile's palette already, so the import can keep that
    // palette.
    const Rgb own = CellColour(sheet, columns, 17, 40, 40);
    for (int y = 0; y < 8; ++y) Paint(sheet, columns, 17, 3, y, own);
    // This gives 64 x 64 = 4096 different colours, far more than the 256 of a palette. Tile 18 can
    // therefore come back only approximately, and the exact comparisons below are limited to tile
    // 17.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        Paint(sheet, columns, 18, x, y, {static_cast<uint8_t>(x * 4 + 1), static_cast<uint8_t>(y * 4 + 1), 3});
    // Each case saves in the other format than it exported, so both formats are read as edited
    // sheets.
    SavePicture(sheet, dir.File(c.editedTo));

    std::vector<std::string> importArgs{"import-sheet", style, dir.File(c.editedTo), "--without-record"};
    if (*c.mode) importArgs.insert(importArgs.begin() + 1, {"--mode", c.mode});
    run = Run(importArgs);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, NoRecordWarning(c.editedTo));
    const std::string kept = "Textur 17: Palette 18 behalten\n";
    ASSERT_EQ(run.out.rfind(kept, 0), 0u) << run.out;
    // The line for tile 18 must follow directly behind that for tile 17, with nothing reported in
    // between.
    EXPECT_EQ(run.out.find(c.foreignLine), kept.size()) << run.out;
    const bool mixed = *c.mode != 0;
    EXPECT_NE(run.out.find(mixed ? "\nInformation: Texturbogen importiert: 1 Textur mit ihrer Palette übernommen, "
                                   "0 umgerechnet, 1 mit neuer Palette.\n"
                                 : "\nInformation: Texturbogen importiert: 1 Textur mit ihrer Palette übernommen, "
                                   "1 umgerechnet, 0 mit neuer Palette.\n"),
              std::string::npos)
        << run.out;

    const StyleFileView before(original), after(ReadFileBytes(style));
    EXPECT_EQ(TilesThatDiffer(before, after), (std::vector<int>{17, 18}));
    EXPECT_EQ(after.PalIndex(17), before.PalIndex(17));
    // Leaves out the eight repainted pixels, column 3 in rows 0 to 7. Their colour is checked
    // through the second export further down.
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 64; ++y)
        if (x != 3 || y >= 8) {
          ASSERT_EQ(after.TilePixel(17, x, y), before.TilePixel(17, x, y)) << x << "," << y;
        }
    EXPECT_EQ(ReadFileBytes(dir.File("demo.$$$")), original);

    // Exported again, the sheet shows the edit: tile 17 exactly, and nothing else changed.
    ASSERT_EQ(Run({"export-sheet", style, dir.File("again.png"), "--columns", std::to_string(columns)}).status, 0);
    Image again;
    again = LoadWrittenPicture(dir.File("again.png"));
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(CellColour(again, columns, 17, x, y), CellColour(sheet, columns, 17, x, y));
    // Both cases start from the same style, so a backup left from the first would satisfy the
    // second case's check even if none were written.
    std::filesystem::remove(dir.File("demo.$$$"));
  }
}

TEST_F(SheetCommandsTest, AnUnchangedSheetSavesNothing) {
  ASSERT_EQ(Run({"export-sheet", style, dir.File("sheet.png")}).status, 0);
  const Bytes original = ReadFileBytes(style);
  // Gives the mode in the form with an equals sign, where the other tests use two separate
  // arguments.
  CliResult run = Run({"import-sheet", style, dir.File("sheet.png"), "--mode=mixed"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Information: Der Texturbogen enthält keine Änderungen.\n");
  EXPECT_EQ(ReadFileBytes(style), original);
  // A missing backup shows that the file was not saved at all, which equal bytes alone would not
  // prove.
  EXPECT_FALSE(std::filesystem::exists(dir.File("demo.$$$")));
}

TEST_F(SheetCommandsTest, RefusalsLeaveTheStyleFileAlone) {
  Image small(64, 64, 24);
  SavePicture(small, dir.File("small.png"));
  // Ten pages of 64 palettes, all 640 in use, leave no room for the new palette that the mixed
  // import asks for.
  WriteFileBytes(dir.File("full.sty"), StandardStyle(10, 640));
  ASSERT_EQ(Run({"export-sheet", dir.File("full.sty"), dir.File("full.bmp")}).status, 0);
  Image full;
  full = LoadWrittenPicture(dir.File("full.bmp"));
  Paint(full, 32, 5, 0, 0, {1, 2, 250});
  Paint(full, 32, 5, 1, 0, {3, 2, 251});
  // Saved over the exported file, so the export record still belongs to it and the import expects
  // no warning.
  SavePicture(full, dir.File("full.bmp"));
  const Bytes fullBytes = ReadFileBytes(dir.File("full.sty"));

  // The small picture is 64 pixels wide and so counts as one column. Having too few free palettes
  // is reported as information on standard output, yet the status is 1 as for the errors.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"import-sheet", style, dir.File("small.png")},
       1,
       "",
       "Fehler: Das Bild passt nicht zu einem Texturbogen: bei 1 Spalte wird eine Höhe von 991·64 = 63424 Pixeln "
       "erwartet, gefunden 64 x 64.\n"},
      {{"import-sheet", dir.File("full.sty"), dir.File("full.bmp"), "--mode", "mixed"},
       1,
       "Information: Für diesen Texturbogen wird 1 neue Palette gebraucht, frei sind nur noch 0. Es wurde nichts "
       "geändert.\n",
       ""},
      {{"import-sheet", style, dir.File("missing.png")}, 1, "", "Fehler: Datei nicht gefunden.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    CliResult run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  // Compares with a newly built standard style, the same bytes SetUp wrote.
  EXPECT_EQ(ReadFileBytes(style), StandardStyle(1, kPalettesInUse));
  EXPECT_EQ(ReadFileBytes(dir.File("full.sty")), fullBytes);
  EXPECT_FALSE(std::filesystem::exists(dir.File("demo.$$$")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("full.$$$")));
}

TEST_F(SheetCommandsTest, BadArgumentsAreUsageErrors) {
  // 0 and 992 columns are refused, the latter being more than the 991 tiles. An option of the
  // other command, an unknown mode, a missing value and a repeated option are usage errors too.
  const std::vector<std::string> cases[] = {
      {"export-sheet", style},
      {"export-sheet", style, "a.png", "b.png"},
      {"export-sheet", style, "a.png", "--columns", "0"},
      {"export-sheet", style, "a.png", "--columns", "992"},
      {"export-sheet", style, "a.png", "--columns"},
      {"export-sheet", style, "a.png", "--mode", "best"},
      {"import-sheet", style},
      {"import-sheet", style, "a.png", "--mode", "new"},
      {"import-sheet", style, "a.png", "--mode", "best", "--mode", "mixed"},
      {"import-sheet", style, "a.png", "--without-record", "--without-record"},
  };
  for (const auto& args : cases) {
    CliResult run = Run(args);
    // No a.png is created, so status 2 instead of 1 shows that the arguments are judged before a
    // picture is looked for.
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_NE(run.err.find("Aufruf:"), std::string::npos) << args.back();
  }
  EXPECT_EQ(ReadFileBytes(style), StandardStyle(1, kPalettesInUse));
}

TEST_F(SheetCommandsTest, ATileThatCannotBeDrawnIsAWarningAndLeftAlone) {
  WriteFileBytes(style, StyleWithBrokenTile(5));
  const Bytes original = ReadFileBytes(style);
  CliResult run = Run({"export-sheet", style, dir.File("sheet.png")});
  // The status reports the skipped tile, but the sheet is written all the same and is loaded
  // below, with that cell black.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err,
      "Fehler: Textur 5 übersprungen: Fehler bei Bereichsprüfung.\nIhr Eintrag im Palettenindex nennt Palette 701, "
      "es gibt aber nur die Paletten 1 bis 640.\n");
  Image sheet;
  sheet = LoadWrittenPicture(dir.File("sheet.png"));
  EXPECT_EQ(CellColour(sheet, 32, 5, 10, 10), (Rgb{0, 0, 0}));

  // Its cell painted over and another tile edited, in a copy without the export record: the one is
  // named and left alone, the other taken and saved.
  Paint(sheet, 32, 5, 10, 10, {9, 9, 9});
  // Copies the colour of the neighbouring pixel, which lies in the tile's own palette, so tile 17
  // keeps palette 18.
  Paint(sheet, 32, 17, 0, 0, CellColour(sheet, 32, 17, 1, 0));
  SavePicture(sheet, dir.File("edited.png"));
  run = Run({"import-sheet", style, dir.File("edited.png"), "--without-record"});
  EXPECT_EQ(run.status, 0);
  // The same skipped tile that made the export fail is just a warning here, and the import ends
  // with status 0.
  EXPECT_EQ(run.err, NoRecordWarning("edited.png") + "Warnung: Textur 5 übersprungen: Fehler bei Bereichsprüfung.\n");
  EXPECT_EQ(run.out,
            "Textur 17: Palette 18 behalten\nInformation: Texturbogen importiert: 1 Textur mit ihrer Palette "
            "übernommen, 0 umgerechnet, 0 mit neuer Palette.\n");
  // Tile 5 must be unchanged although its cell was painted, so it may not appear in this list.
  EXPECT_EQ(TilesThatDiffer(StyleFileView(original), StyleFileView(ReadFileBytes(style))), (std::vector<int>{17}));
}

}  // namespace

}  // namespace tilewerk
