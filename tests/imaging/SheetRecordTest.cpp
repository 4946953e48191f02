// The export record of a tile sheet: its fingerprints, its text and what its reader refuses.

#include <gtest/gtest.h>

#include "imaging/SheetRecord.h"
#include "imaging/TileRendering.h"
#include "imaging/TileSheet.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

class SheetRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStore();
    CreateStoreTables();
    for (int p = 1; p <= MaxPalettes; ++p)
      for (int b = 0; b < 1024; ++b) PaletteOf(p)[b] = static_cast<uint8_t>(b * 7 + p);
    for (int32_t t = 1; t <= MaxTiles; ++t) {
      for (int i = 0; i < 4096; ++i) TileOf(t)[i] = static_cast<uint8_t>(i + t);
      PalIndexOf(t) = static_cast<uint16_t>(t % 40);
    }
    PalIndexOf(9) = 640;  // cannot be drawn
    Store.PaletteCount = 40;
  }
  void TearDown() override { ResetStore(); }
};

TEST_F(SheetRecordTest, ACellAndItsTileAsDrawnHaveOneFingerprint) {
  Image sheet;
  DrawTileSheet(sheet, 7);
  const SheetRecord record = RecordOfDrawnSheet(sheet, 7, "/mods/wil.sty");
  EXPECT_EQ(record.styleName, "wil.sty");
  EXPECT_EQ(record.width, 7 * 64);
  for (int32_t t : {1, 8, 991}) {
    EXPECT_EQ(record.cells[t].style, TileFingerprint(t)) << t;
    EXPECT_EQ(record.cells[t].picture, *record.cells[t].style) << t;
  }
  EXPECT_FALSE(record.cells[9].style);
  EXPECT_FALSE(TileFingerprint(9));
  // One step of one component in one pixel is another fingerprint.
  sheet.Row(63)[3 * 127] ^= 1;  // the last pixel of tile 2's bottom row
  EXPECT_NE(CellFingerprint(sheet, 7, 2), record.cells[2].picture);
  EXPECT_EQ(CellFingerprint(sheet, 7, 3), record.cells[3].picture);
}

TEST_F(SheetRecordTest, TheTextReadsBackAndNothingElseIsARecord) {
  Image sheet;
  DrawTileSheet(sheet, 32);
  const SheetRecord record = RecordOfDrawnSheet(sheet, 32, "C:\\Spiele\\GTA2\\data\\bil%\n\xff.sty");
  EXPECT_EQ(record.styleName, "bil%25%0A%FF.sty");
  const std::string text = FormatSheetRecord(record);
  ASSERT_EQ(ParseSheetRecord(text), record);

  const size_t line9 = text.find("\n9 ") + 1;
  const auto damaged = [&](size_t at, size_t n, const std::string& with) {
    std::string t = text;
    return t.replace(at, n, with);
  };
  const std::string cases[] = {
      "",
      text.substr(0, text.size() - 1),                          // the last line without its end
      damaged(0, 22, "Tilewerk-Exportdaten 2"),                 // a later version
      damaged(text.find("Spalten: 32"), 11, "Spalten: 032"),    // not as written
      damaged(line9, 1, "8"),                                   // a line out of order
      damaged(line9 + 2, 1, "G"),                               // no hex digit
      damaged(line9 + 2, 1, "A"),                               // upper case is not how it is written
      damaged(line9, 0, "9 " + std::string(32, '0') + " -\n"),  // one line too many
      damaged(text.find('\n') + 1, 0, "Kommentar\n"),
      damaged(text.find('\n', line9), 0, "\r"),  // a line end of another platform
  };
  for (const std::string& c : cases) EXPECT_FALSE(ParseSheetRecord(c)) << c.substr(0, 80);
}

TEST_F(SheetRecordTest, SavedAndLoadedThroughAFile) {
  TempDir dir;
  Image sheet;
  DrawTileSheet(sheet, 32);
  const SheetRecord record = RecordOfDrawnSheet(sheet, 32, "demo.sty");
  SaveSheetRecord(dir.File("a.png.tilewerk"), record);
  EXPECT_EQ(LoadSheetRecord(dir.File("a.png.tilewerk")), record);
  EXPECT_FALSE(LoadSheetRecord(dir.File("missing.png.tilewerk")));
  EXPECT_FALSE(LoadSheetRecord(dir.Path()));  // a folder
  EXPECT_EQ(SheetRecordPath("bogen.png"), "bogen.png.tilewerk");
}

}  // namespace

}  // namespace tilewerk
