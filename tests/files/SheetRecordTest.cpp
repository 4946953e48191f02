// The export record of a tile sheet: its fingerprints, its text and what its reader refuses.

#include <gtest/gtest.h>

#include <filesystem>

#include "files/SheetRecord.h"
#include "imaging/TileRendering.h"
#include "imaging/TileSheet.h"
#include "ops/SheetImport.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

class SheetRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.Reset();
    store.CreateTables();
    for (int p = 1; p <= MaxPalettes; ++p)
      for (int b = 0; b < 1024; ++b) store.PaletteOf(p)[b] = static_cast<uint8_t>(b * 7 + p);
    for (int32_t t = 1; t <= MaxTiles; ++t) {
      for (int i = 0; i < 4096; ++i) store.TileOf(t)[i] = static_cast<uint8_t>(i + t);
      store.PalIndexOf(t) = static_cast<uint16_t>(t % 40);
    }
    store.PalIndexOf(9) = 640;  // cannot be drawn
    store.PaletteCount = 40;
  }
  void TearDown() override { store.Reset(); }
};

TEST_F(SheetRecordTest, ACellAndItsTileAsDrawnHaveOneFingerprint) {
  Image sheet;
  DrawTileSheet(store, sheet, 7);
  const SheetRecord record = RecordOfDrawnSheet(store, sheet, 7, "/mods/wil.sty");
  EXPECT_EQ(record.styleFile, "/mods/wil.sty");
  EXPECT_EQ(record.width, 7 * 64);
  for (int32_t t : {1, 8, 991}) {
    EXPECT_EQ(record.cells[t].style, TileFingerprint(store, t)) << t;
    EXPECT_EQ(record.cells[t].picture, *record.cells[t].style) << t;
  }
  EXPECT_FALSE(record.cells[9].style);
  EXPECT_FALSE(TileFingerprint(store, 9));
  // One step of one component in one pixel is another fingerprint.
  sheet.Row(63)[3 * 127] ^= 1;  // the last pixel of tile 2's bottom row
  EXPECT_NE(CellFingerprint(sheet, 7, 2), record.cells[2].picture);
  EXPECT_EQ(CellFingerprint(sheet, 7, 3), record.cells[3].picture);
}

TEST_F(SheetRecordTest, TheTextReadsBackAndNothingElseIsARecord) {
  Image sheet;
  DrawTileSheet(store, sheet, 32);
  const SheetRecord record = RecordOfDrawnSheet(store, sheet, 32, "C:\\Spiele\\GTA2\\data\\bil%\n\xff.sty");
  EXPECT_EQ(record.styleFile, "C:\\Spiele\\GTA2\\data\\bil%25%0A%FF.sty");
  const std::string text = FormatSheetRecord(record);
  ASSERT_EQ(ParseSheetRecord(text), record);

  const size_t line9 = text.find("\n9 ") + 1;
  const auto damaged = [&](size_t at, size_t n, const std::string& with) {
    std::string t = text;
    return t.replace(at, n, with);
  };
  const std::string cases[] = {
      "",
      text.substr(0, text.size() - 2),                          // the last fingerprint cut short
      damaged(0, 22, "Tilewerk-Exportdaten 2"),                 // a later version
      damaged(text.find("Spalten: 32"), 11, "Spalten: 032"),    // not as written
      damaged(line9, 1, "8"),                                   // a line out of order
      damaged(line9 + 2, 1, "G"),                               // no hex digit
      damaged(line9 + 1, 1, "  "),                              // blanks inside a line
      damaged(line9, 0, "9 " + std::string(32, '0') + " -\n"),  // one line too many
      damaged(text.find('\n') + 1, 0, "Kommentar\n"),
      damaged(text.find('\n') + 1, 0, "\n"),  // an empty line before the last cell
      "\xEF\xBB\xBF",
  };
  for (const std::string& c : cases) EXPECT_FALSE(ParseSheetRecord(c)) << c.substr(0, 80);
}

// What text editors and version control do to a text file: each alone and all together leave the
// record as it was, the style file's name to its last byte included.
TEST_F(SheetRecordTest, LineEndsBlanksAndCapitalsReadAsTheSameRecord) {
  Image sheet;
  DrawTileSheet(store, sheet, 32);
  const SheetRecord record = RecordOfDrawnSheet(store, sheet, 32, "/mods/alte bil.sty ");
  EXPECT_EQ(record.styleFile, "/mods/alte bil.sty%20");
  const std::string text = FormatSheetRecord(record);
  const auto eachLine = [](const std::string& text, const std::string& end) {
    std::string out;
    for (char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  const auto capitals = [](std::string text) {
    const size_t cells = text.find("\n1 ");
    for (size_t i = cells; i < text.size(); ++i)
      if (text[i] >= 'a' && text[i] <= 'f') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    return text;
  };
  const std::string bom = "\xEF\xBB\xBF";
  std::string all = bom + capitals(eachLine(text, " \r\n"));
  all.resize(all.size() - 3);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"CR LF line ends", eachLine(text, "\r\n")},
      {"a byte order mark", bom + text},
      {"no last line end", text.substr(0, text.size() - 1)},
      {"blanks and tabs at the ends of lines", eachLine(text, " \t \n")},
      {"capital hex digits", capitals(text)},
      {"empty lines after the last cell", text + "\n\r\n  \n"},
      {"all of them", all},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSheetRecord(c.text), record) << c.what;
}

TEST_F(SheetRecordTest, ARecordNamesItsStyleFileByItsResolvedPath) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("A"));
  std::filesystem::create_directories(dir.File("B"));
  WriteFileBytes(dir.File("A/a.sty"), Bytes{1});
  WriteFileBytes(dir.File("B/a.sty"), Bytes{1});
  Image sheet;
  DrawTileSheet(store, sheet, 32);
  const SheetRecord record = RecordOfDrawnSheet(store, sheet, 32, dir.File("A/a.sty"));
  EXPECT_EQ(record.styleFile.front(), dir.Path().front());  // a full path, not the name alone
  EXPECT_TRUE(RecordIsOfStyleFile(record, dir.File("A/../A/./a.sty")));
  EXPECT_FALSE(RecordIsOfStyleFile(record, dir.File("B/a.sty")));  // a copy of the same name
  SheetRecord old = record;
  old.styleFile = "a.sty";  // as earlier versions wrote it
  EXPECT_FALSE(RecordIsOfStyleFile(old, dir.File("A/a.sty")));
#ifdef _WIN32
  // One file there, whatever the case the user typed.
  EXPECT_TRUE(RecordIsOfStyleFile(record, dir.File("a/A.STY")));
#else
  std::filesystem::create_symlink(dir.File("A"), dir.File("L"));
  EXPECT_TRUE(RecordIsOfStyleFile(record, dir.File("L/a.sty")));
  WriteFileBytes(dir.File("A/A.STY"), Bytes{1});
  EXPECT_FALSE(RecordIsOfStyleFile(record, dir.File("A/A.STY")));
#endif
}

TEST_F(SheetRecordTest, SavedAndLoadedThroughAFile) {
  TempDir dir;
  Image sheet;
  DrawTileSheet(store, sheet, 32);
  const SheetRecord record = RecordOfDrawnSheet(store, sheet, 32, "demo.sty");
  SaveSheetRecord(dir.File("a.png.tilewerk"), record);
  EXPECT_EQ(LoadSheetRecord(dir.File("a.png.tilewerk")), record);
  EXPECT_FALSE(LoadSheetRecord(dir.File("missing.png.tilewerk")));
  EXPECT_FALSE(LoadSheetRecord(dir.Path()));  // a folder
  // A file of the name that holds no record says so, rather than passing for none.
  WriteFileBytes(dir.File("cut.png.tilewerk"), Bytes(100, 'x'));
  EXPECT_THROW(LoadSheetRecord(dir.File("cut.png.tilewerk")), NoSheetRecordError);
  WriteFileBytes(dir.File("huge.png.tilewerk"), Bytes(2 << 20, ' '));
  EXPECT_THROW(LoadSheetRecord(dir.File("huge.png.tilewerk")), NoSheetRecordError);
  EXPECT_EQ(SheetRecordPath("bogen.png"), "bogen.png.tilewerk");
}

}  // namespace

}  // namespace tilewerk
