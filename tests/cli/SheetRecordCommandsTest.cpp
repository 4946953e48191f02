// The export record from outside: export-sheet writes it, import-sheet takes only what the user
// changed in the sheet since the export, keeps later work in the style file, names conflicts and
// brings the record up to date after its save. One table over the cases a modder meets.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CliProcess.h"
#include "files/PictureFiles.h"
#include "files/SheetRecord.h"
#include "platform/Image.h"
#include "support/PngMaker.h"
#include "support/StyleBuilder.h"
#include "support/StyleFileView.h"
#include "support/WrittenPictures.h"

namespace tilewerk {

namespace {

constexpr int kPalettesInUse = 40;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class SheetRecordCommandsTest : public ::testing::Test {
 public:
  // Public: the table's cases act on the fixture.
  void SetUp() override { WriteFileBytes(style, StandardStyle(1, kPalettesInUse)); }
  CliResult Run(const std::vector<std::string>& args) { return RunCli(args, dir); }
  void Export(const std::string& from, const std::string& to) {
    const CliResult run = Run({"export-sheet", from, to});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // A paint program's edit of the sheet: the picture is rewritten, the record left alone.
  void Edit(const std::function<void(Image&)>& edit) {
    Image sheet;
    sheet = LoadWrittenPicture(sheetPath);
    edit(sheet);
    SavePicture(sheet, sheetPath);
  }

  TempDir dir;
  std::string style = dir.File("demo.sty");
  std::string sheetPath = dir.File("sheet.png");
  std::string recordPath = dir.File("sheet.png.tilewerk");
};

void Paint(Image& sheet, int t, int x, int y, Rgb colour) {
  sheet.SetPixelColour((t - 1) % 32 * 64 + x, (t - 1) / 32 * 64 + y, colour);
}
Rgb CellColour(const Image& sheet, int t, int x, int y) {
  return sheet.PixelColour((t - 1) % 32 * 64 + x, (t - 1) / 32 * 64 + y);
}
// A stroke in a colour the tile's own cell shows elsewhere: the tile keeps its palette.
void PaintOwn(Image& sheet, int t, int row = 0) {
  const Rgb own = CellColour(sheet, t, 40, 40);
  for (int x = 0; x < 8; ++x) Paint(sheet, t, x, row, own);
}
// Colours no palette of the standard style holds: the tile is remapped.
void PaintForeign(Image& sheet, int t) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      Paint(sheet, t, x, y, {static_cast<uint8_t>(x * 4 + 1), static_cast<uint8_t>(y * 4 + 1), 3});
}

const std::string kNoChanges = "Information: Der Texturbogen enthält keine Änderungen.\n";
// The record as the messages name it: its file's name and, where it exists, why it does not fit.
std::string NoRecord(const std::string& record = "sheet.png.tilewerk") {
  return "Warnung: Zu diesem Texturbogen gibt es keine passenden Exportdaten (" + record +
         "); er wird mit dem jetzigen Stand der Texturdatei verglichen.\n";
}
std::string NoRecordRefused(const std::string& record = "sheet.png.tilewerk") {
  return "Fehler: Zu diesem Texturbogen gibt es keine passenden Exportdaten (" + record +
         "), also lassen sich die Änderungen im Bild nicht von späteren Änderungen der Texturdatei unterscheiden. Mit "
         "--without-record wird er mit dem jetzigen Stand der Texturdatei verglichen und jede abweichende Textur "
         "übernommen. Es wurde nichts geändert.\n";
}
const std::string kNoRecord = NoRecord();
const std::string kNoRecordRefused = NoRecordRefused();
const std::string kOtherSize =
    "sheet.png.tilewerk: sie gehören zu einem Texturbogen von 448 x 9088 Pixeln, dieser ist 2048 x 1984 Pixel groß";

TEST_F(SheetRecordCommandsTest, TheImportFollowsTheThreeWayRules) {
  using Fixture = SheetRecordCommandsTest;
  struct Case {
    const char* name;
    // After the export of sheet.png from demo.sty: what the user did since.
    std::function<void(Fixture&)> since;
    std::vector<std::string> options;
    std::string out;
    std::string err;
    std::vector<int> changed;  // the tiles the import changed in the style file
    int status = 0;
  };
  // Each way of having no fitting record, with and without --without-record.
  const auto laterWorkWithoutRecord = [](Fixture& f) {
    ASSERT_EQ(f.Run({"set-palette", f.style, "20", "5"}).status, 0);
    ASSERT_EQ(f.Run({"set-palette", f.style, "40", "3"}).status, 0);
    std::filesystem::remove(f.recordPath);
    f.Edit([](Image& s) { PaintOwn(s, 17); });
  };
  const auto otherColumns = [](Fixture& f) {
    f.Run({"export-sheet", f.style, f.dir.File("seven.png"), "--columns", "7"});
    // Bytes, not copy_file: MinGW's copy_file refuses to overwrite despite its option.
    WriteFileBytes(f.recordPath, ReadFileBytes(f.dir.File("seven.png.tilewerk")));
    f.Edit([](Image& s) { PaintOwn(s, 17); });
  };
  const auto otherStyleFile = [](Fixture& f) {
    std::filesystem::copy_file(f.style, f.dir.File("other.sty"));
    f.Export(f.dir.File("other.sty"), f.sheetPath);
    f.Edit([](Image& s) { PaintOwn(s, 17); });
  };
  // A copy of the style file of the same name in another folder: the sheet went into the copy, its
  // record followed, and the file here never got the painted cell.
  const auto copyOfTheSameName = [](Fixture& f) {
    std::filesystem::create_directory(f.dir.File("B"));
    std::filesystem::copy_file(f.style, f.dir.File("B/demo.sty"));
    f.Export(f.dir.File("B/demo.sty"), f.sheetPath);
    f.Edit([](Image& s) { PaintOwn(s, 17); });
    ASSERT_EQ(f.Run({"import-sheet", f.dir.File("B/demo.sty"), f.sheetPath}).status, 0);
  };
  const auto damagedRecord = [](Fixture& f) {
    WriteFileBytes(f.recordPath, Bytes(500, 'x'));
    f.Edit([](Image& s) { PaintOwn(s, 17); });
  };
  const auto laterWork = [](Fixture& f) {
    ASSERT_EQ(f.Run({"set-palette", f.style, "20", "5"}).status, 0);
    ASSERT_EQ(f.Run({"set-palette", f.style, "40", "3"}).status, 0);
  };
  // The messages name the style file the record was made for, by its full name: made while the
  // files exist, so that it is resolved as the record resolves it.
  std::filesystem::copy_file(style, dir.File("other.sty"));
  std::filesystem::create_directory(dir.File("B"));
  std::filesystem::copy_file(style, dir.File("B/demo.sty"));
  const std::string otherStyle =
      "sheet.png.tilewerk: sie gehören zur Texturdatei " + RecordStyleName(dir.File("other.sty"));
  const std::string copyStyle =
      "sheet.png.tilewerk: sie gehören zur Texturdatei " + RecordStyleName(dir.File("B/demo.sty"));
  const Case cases[] = {
      {"unchanged sheet", [](Fixture&) {}, {}, kNoChanges, "", {}},
      {"unchanged sheet, later work in the style file is kept", laterWork, {}, kNoChanges, "", {}},
      {"user edits only",
       [](Fixture& f) { f.Edit([](Image& s) { PaintOwn(s, 17), PaintForeign(s, 18); }); },
       {},
       "Textur 17: Palette 18 behalten\nTextur 18: auf Palette ",
       "",
       {17, 18}},
      {"both sides changed: a conflict, the rest is taken",
       [&](Fixture& f) {
         laterWork(f);
         f.Edit([](Image& s) { PaintOwn(s, 17), PaintOwn(s, 40); });
       },
       {},
       "Textur 17: Palette 18 behalten\nInformation: Texturbogen importiert: 1 Textur mit ihrer Palette übernommen, 0 "
       "umgerechnet, 0 mit neuer Palette; 1 Textur nicht übernommen, seit dem Export auch in der Texturdatei "
       "geändert.\n",
       "Warnung: Textur 40: seit dem Export auch in der Texturdatei geändert, nicht übernommen.\n",
       {17}},
      {"a cell that shows the tile exactly as drawn now is in step",
       [&](Fixture& f) {
         laterWork(f);
         f.Export(f.style, f.dir.File("now.png"));
         Image now;
         now = LoadWrittenPicture(f.dir.File("now.png"));
         f.Edit([&](Image& s) {
           for (int y = 0; y < 64; ++y)
             for (int x = 0; x < 64; ++x) Paint(s, 20, x, y, CellColour(now, 20, x, y));
         });
       },
       {},
       kNoChanges,
       "",
       {}},
      {"no record: refused", laterWorkWithoutRecord, {}, "", kNoRecordRefused, {}, 1},
      {"no record, dry run: refused as well", laterWorkWithoutRecord, {"--dry-run"}, "", kNoRecordRefused, {}, 1},
      {"no record, --without-record: compared with the style file as it is now",
       laterWorkWithoutRecord,
       {"--without-record"},
       "Textur 17: Palette 18 behalten\nTextur 20: ",
       kNoRecord,
       {17, 20, 40}},
      {"a record of another column count", otherColumns, {}, "", NoRecordRefused(kOtherSize), {}, 1},
      {"a record of another column count, --without-record",
       otherColumns,
       {"--without-record"},
       "Textur 17: Palette 18 behalten\n",
       NoRecord(kOtherSize),
       {17}},
      {"the record of another style file's export", otherStyleFile, {}, "", NoRecordRefused(otherStyle), {}, 1},
      {"the record of another style file's export, --without-record",
       otherStyleFile,
       {"--without-record"},
       "Textur 17: Palette 18 behalten\n",
       NoRecord(otherStyle),
       {17}},
      {"the record of a copy of the same name in another folder",
       copyOfTheSameName,
       {},
       "",
       NoRecordRefused(copyStyle),
       {},
       1},
      {"a damaged record: refused, saying why",
       damagedRecord,
       {},
       "",
       "Fehler: Zu diesem Texturbogen gibt es keine passenden Exportdaten (sheet.png.tilewerk: Die Exportdaten sind "
       "beschädigt oder von einer anderen Version von Tilewerk), also lassen sich die Änderungen im Bild nicht von "
       "späteren Änderungen der Texturdatei unterscheiden. Mit --without-record wird er mit dem jetzigen Stand der "
       "Texturdatei verglichen und jede abweichende Textur übernommen. Es wurde nichts geändert.\n",
       {},
       1},
      {"a damaged record, --without-record: the warning says why",
       damagedRecord,
       {"--without-record"},
       "Textur 17: Palette 18 behalten\n",
       "Warnung: Zu diesem Texturbogen gibt es keine passenden Exportdaten (sheet.png.tilewerk: Die Exportdaten sind "
       "beschädigt oder von einer anderen Version von Tilewerk); er wird mit dem jetzigen Stand der Texturdatei "
       "verglichen.\n",
       {17}},
      {"a record that fits, --without-record: the record decides, no warning",
       [](Fixture& f) { f.Edit([](Image& s) { PaintOwn(s, 17); }); },
       {"--without-record"},
       "Textur 17: Palette 18 behalten\n",
       "",
       {17}},
      {"dry run: the same lines, nothing saved",
       [](Fixture& f) { f.Edit([](Image& s) { PaintOwn(s, 17), PaintOwn(s, 40); }); },
       {"--dry-run"},
       "Textur 17: Palette 18 behalten\nTextur 40: Palette 1 behalten\nInformation: Texturbogen importiert: 2 "
       "Texturen mit ihrer Palette übernommen, 0 umgerechnet, 0 mit neuer Palette.\n",
       "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : dir.Names()) std::filesystem::remove_all(dir.File(name));
    SetUp();
    Export(style, sheetPath);
    c.since(*this);
    std::filesystem::remove(dir.File("demo.$$$"));  // of the later work, if any
    const Bytes before = ReadFileBytes(style);
    const bool recorded = std::filesystem::exists(recordPath);
    const Bytes recordBefore = recorded ? ReadFileBytes(recordPath) : Bytes{};
    std::vector<std::string> args{"import-sheet", style, sheetPath};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliResult run = Run(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << run.out;
    EXPECT_EQ(TilesThatDiffer(StyleFileView(before), StyleFileView(ReadFileBytes(style))), c.changed);
    EXPECT_EQ(std::filesystem::exists(dir.File("demo.$$$")), !c.changed.empty());
    if (c.changed.empty()) {
      EXPECT_EQ(ReadFileBytes(style), before);
      if (recorded) {
        EXPECT_EQ(ReadFileBytes(recordPath), recordBefore);
      }
    }
  }
}

// The record after an import: the taken cells as imported and their tiles as they now stand, so
// that painting on in the same sheet and importing again takes only the new strokes, and the same
// sheet imported twice changes nothing the second time.
TEST_F(SheetRecordCommandsTest, TheRecordFollowsTheStyleFileAcrossImports) {
  Export(style, sheetPath);
  const std::optional<SheetRecord> exported = LoadSheetRecord(recordPath);
  ASSERT_TRUE(exported);
  Edit([](Image& s) { PaintOwn(s, 17), PaintForeign(s, 18); });
  CliResult run = Run({"import-sheet", style, sheetPath});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  Image sheet, drawn;
  sheet = LoadWrittenPicture(sheetPath);
  Export(style, dir.File("again.png"));
  drawn = LoadWrittenPicture(dir.File("again.png"));
  const std::optional<SheetRecord> updated = LoadSheetRecord(recordPath);
  ASSERT_TRUE(updated);
  for (int t = 1; t <= MaxTiles; ++t) {
    if (t == 17 || t == 18) {
      EXPECT_EQ(updated->cells[t].picture, CellFingerprint(sheet, 32, t)) << t;
      EXPECT_EQ(updated->cells[t].style, CellFingerprint(drawn, 32, t)) << t;
    } else {
      ASSERT_EQ(updated->cells[t], exported->cells[t]) << t;
    }
  }

  // Imported a second time: nothing, and no warning, though tile 18's cell differs from its tile.
  const Bytes saved = ReadFileBytes(style);
  run = Run({"import-sheet", style, sheetPath});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out + run.err, kNoChanges);
  EXPECT_EQ(ReadFileBytes(style), saved);

  // Painted on in the same sheet: only the new stroke is taken, tile 18's remapping stays.
  Edit([](Image& s) { PaintOwn(s, 17, 5), PaintOwn(s, 19); });
  run = Run({"import-sheet", style, sheetPath});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "Textur 17: Palette 18 behalten\nTextur 19: Palette 20 behalten\nInformation: Texturbogen importiert: 2 "
            "Texturen mit ihrer Palette übernommen, 0 umgerechnet, 0 mit neuer Palette.\n");
  EXPECT_EQ(TilesThatDiffer(StyleFileView(saved), StyleFileView(ReadFileBytes(style))), (std::vector<int>{17, 19}));
}

// A sheet saved under a new name in the paint program has no record beside it: --record names the
// one of its export, which is judged as strictly as one beside it and then followed as that one is.
TEST_F(SheetRecordCommandsTest, ASheetSavedUnderANewNameTakesTheRecordNamed) {
  Export(style, sheetPath);
  // Later work in the style file on tile 20, whose cell the user leaves alone.
  ASSERT_EQ(Run({"set-palette", style, "20", "5"}).status, 0);
  const std::string renamed = dir.File("renamed.png");
  Image sheet;
  sheet = LoadPicture(sheetPath);
  PaintOwn(sheet, 17);
  SavePicture(sheet, renamed);

  CliResult run = Run({"import-sheet", style, renamed});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, NoRecordRefused("renamed.png.tilewerk"));
  run = Run({"import-sheet", style, renamed, "--record", recordPath, "--without-record"});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("tilewerk-cli: --record und --without-record schließen einander aus\n")) << run.err;

  const std::string taken =
      "Textur 17: Palette 18 behalten\nInformation: Texturbogen importiert: 1 Textur mit ihrer Palette übernommen, 0 "
      "umgerechnet, 0 mit neuer Palette.\n";
  const Bytes before = ReadFileBytes(style), recordBefore = ReadFileBytes(recordPath);
  run = Run({"import-sheet", style, renamed, "--record", recordPath, "--dry-run"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out + run.err, taken);
  EXPECT_EQ(ReadFileBytes(style), before);
  EXPECT_EQ(ReadFileBytes(recordPath), recordBefore);

  // Tile 20 keeps its later palette: the record tells that its cell was not painted.
  run = Run({"import-sheet", style, renamed, "--record=" + recordPath});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out + run.err, taken);
  EXPECT_EQ(TilesThatDiffer(StyleFileView(before), StyleFileView(ReadFileBytes(style))), (std::vector<int>{17}));
  const std::optional<SheetRecord> followed = LoadSheetRecord(recordPath);
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->cells[17].picture, CellFingerprint(sheet, 32, 17));
  EXPECT_FALSE(std::filesystem::exists(renamed + ".tilewerk"));
  run = Run({"import-sheet", style, renamed, "--record", recordPath});
  EXPECT_EQ(run.out + run.err, kNoChanges);

  // Records named that do not fit: nothing changes, and the message says why.
  ASSERT_EQ(Run({"export-sheet", style, dir.File("seven.png"), "--columns", "7"}).status, 0);
  std::filesystem::copy_file(style, dir.File("other.sty"));
  Export(dir.File("other.sty"), dir.File("other.png"));
  WriteFileBytes(dir.File("kaputt.tilewerk"), Bytes(500, 'x'));
  std::filesystem::create_directory(dir.File("folder.tilewerk"));
  const struct {
    std::string record;
    std::string why;
  } misfits[] = {
      {"other.png.tilewerk", "sie gehören zur Texturdatei " + RecordStyleName(dir.File("other.sty"))},
      {"seven.png.tilewerk",
       "sie gehören zu einem Texturbogen von 448 x 9088 Pixeln, dieser ist 2048 x 1984 Pixel groß"},
      {"kaputt.tilewerk", "Die Exportdaten sind beschädigt oder von einer anderen Version von Tilewerk"},
      {"missing.tilewerk", "Datei nicht gefunden"},
      {"folder.tilewerk", "Das ist keine gewöhnliche Datei (Ordner, Gerät oder Pipe)."},
      // The style file itself is no record, and it stays as it is.
      {"demo.sty", "Die Exportdaten sind beschädigt oder von einer anderen Version von Tilewerk"},
  };
  Paint(sheet, 18, 0, 0, {1, 2, 3});
  SavePicture(sheet, renamed);
  const Bytes saved = ReadFileBytes(style);
  for (const auto& m : misfits) {
    SCOPED_TRACE(m.record);
    for (const char* dry : {"", "--dry-run"}) {
      std::vector<std::string> args{"import-sheet", style, renamed, "--record", dir.File(m.record)};
      if (*dry) args.push_back(dry);
      run = Run(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "Fehler: Die angegebenen Exportdaten passen nicht zu diesem Texturbogen (" + m.record + ": " +
                             m.why + "). Es wurde nichts geändert.\n");
    }
  }
  EXPECT_EQ(ReadFileBytes(style), saved);
}

TEST_F(SheetRecordCommandsTest, TheRecordIsTheSameTextForEitherPictureFormat) {
  Export(style, sheetPath);
  Export(style, dir.File("sheet.bmp"));
  const Bytes png = ReadFileBytes(recordPath);
  EXPECT_EQ(ReadFileBytes(dir.File("sheet.bmp.tilewerk")), png);
  const std::string text = Text(png);
  const size_t columns = text.find("\nSpalten: 32\nBild: 2048 x 1984\n1 ");
  ASSERT_NE(columns, std::string::npos);
  // The style file by its full path, in the system's own form.
  const std::string head = text.substr(0, columns);
#ifdef _WIN32
  EXPECT_EQ(head.rfind("Tilewerk-Exportdaten 1\nTexturdatei: ", 0), 0u) << head;
  EXPECT_EQ(head.substr(head.size() - 9), "\\demo.sty") << head;
  EXPECT_EQ(head.substr(head.find(": ") + 3, 2), ":\\") << head;
#else
  EXPECT_EQ(head, "Tilewerk-Exportdaten 1\nTexturdatei: " + std::filesystem::canonical(style).string());
#endif
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4 + 991);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST_F(SheetRecordCommandsTest, ATileThatCannotBeDrawnIsAWarningOnlyWhenItsCellWasChanged) {
  WriteFileBytes(
      style,
      StyleBuilder()
          .Chunk("TILE", TileData(62, PatternPixel))
          .Chunk("PPAL",
                 PaletteData(1, [](int p, int e,
                                   int b) { return p < kPalettesInUse ? PatternPaletteByte(p, e, b) : uint8_t{0}; }))
          .Chunk("PALB", Bytes(16))
          .Chunk("PALX", PalIndexData([](int t) { return static_cast<uint16_t>(t == 5 ? 700 : t % kPalettesInUse); }))
          .Data());
  // The export still writes the picture and its record, and says what it could not draw.
  CliResult run = Run({"export-sheet", style, sheetPath});
  EXPECT_EQ(run.status, 1);
  ASSERT_TRUE(LoadSheetRecord(recordPath));
  EXPECT_FALSE(LoadSheetRecord(recordPath)->cells[5].style);

  Edit([](Image& s) { PaintOwn(s, 17); });
  run = Run({"import-sheet", style, sheetPath, "--dry-run"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");

  Edit([](Image& s) { Paint(s, 5, 10, 10, {9, 9, 9}); });
  const Bytes original = ReadFileBytes(style);
  run = Run({"import-sheet", style, sheetPath});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "Warnung: Textur 5 übersprungen: Fehler bei Bereichsprüfung.\n");
  EXPECT_EQ(run.out,
            "Textur 17: Palette 18 behalten\nInformation: Texturbogen importiert: 1 Textur mit ihrer Palette "
            "übernommen, 0 umgerechnet, 0 mit neuer Palette.\n");
  EXPECT_EQ(TilesThatDiffer(StyleFileView(original), StyleFileView(ReadFileBytes(style))), (std::vector<int>{17}));
}

// The picture's name fits the folder, its record's name is too long: refused before the picture's
// old content is touched, naming the record's file.
TEST_F(SheetRecordCommandsTest, ARecordNameWithoutRoomRefusesTheExportBeforeAnythingIsWritten) {
  const std::string name = std::string(248, 'b') + ".png";
  const std::string picture = dir.File(name);
  WriteFileBytes(picture, Bytes{1, 2, 3});
  CliResult run = Run({"export-sheet", style, picture});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Fehler: Der Name ist zu lang für die Exportdaten (" + name +
                         ".tilewerk): bitte einen kürzeren Namen für den Texturbogen wählen.\n");
  EXPECT_EQ(ReadFileBytes(picture), (Bytes{1, 2, 3}));
  EXPECT_EQ(ReadFileBytes(style), StandardStyle(1, kPalettesInUse));
}

#ifndef _WIN32
// On Linux a backslash is a character of a file name like any other: the messages name the
// record's whole name, as the system would show it.
TEST_F(SheetRecordCommandsTest, AMissingRecordIsNamedWholeWhateverItsNameHolds) {
  const std::string name = "bogen\\neu.png";
  Export(style, dir.File(name));
  std::filesystem::remove(dir.File(name + ".tilewerk"));
  const CliResult run = Run({"import-sheet", style, dir.File(name)});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("Fehler: Zu diesem Texturbogen gibt es keine passenden Exportdaten (" + name +
                                  ".tilewerk), "))
      << run.err;
}
#endif

}  // namespace

}  // namespace tilewerk
