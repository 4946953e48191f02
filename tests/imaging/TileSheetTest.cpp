// Tile sheets: drawing every tile into one picture and taking an edited picture back.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <random>
#include <string>

#include "files/PictureFiles.h"
#include "imaging/ColourMatching.h"
#include "imaging/SheetCompare.h"
#include "imaging/TileRendering.h"
#include "imaging/TileSheet.h"
#include "ops/ColourImports.h"
#include "ops/SheetImport.h"
#include "platform/Processor.h"
#include "support/PlainColour.h"
#include "support/RecordingHost.h"
#include "support/StoreSnapshot.h"
#include "support/StyleBuilder.h"
#include "support/WrittenPictures.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

// Skips the fourth byte of the entry, so two entries that differ in nothing else count as the same
// colour.
Rgb EntryColour(const Palette& palette, int e) { return {palette[4 * e], palette[4 * e + 1], palette[4 * e + 2]}; }

using Snapshot = StoreSnapshot;

// The tiles whose bytes or palette differ between two snapshots.
std::vector<int32_t> TilesThatDiffer(const Snapshot& a, const Snapshot& b) {
  // A snapshot's tiles are indexed from 0 but its palette indices by tile number, hence t - 1
  // beside t. The result is in ascending tile order, which the callers' comparisons depend on.
  std::vector<int32_t> tiles;
  for (int32_t t = 1; t <= MaxTiles; ++t)
    if (a.tiles[t - 1] != b.tiles[t - 1] || a.palIndex[t] != b.palIndex[t]) tiles.push_back(t);
  return tiles;
}

// Where tile t's cell starts, as the sheet's users count columns and rows.
void PaintCell(Image& sheet, int columns, int32_t tile, int x, int y, Rgb colour) {
  // Tiles count from 1 and run along the rows. On 32 columns tile 33 gives column 32 % 32 = 0 and
  // row 32 / 32 = 1, so its cell starts at (0, 64).
  sheet.SetPixelColour((tile - 1) % columns * 64 + x, (tile - 1) / columns * 64 + y, colour);
}

Image CellOf(const Image& sheet, int columns, int32_t tile) {
  Image cell(64, 64, 24);
  // The sheet is drawn shifted up and left so that the wanted cell lands on the 64x64 target. Tile
  // 34 on 32 columns is drawn at (-64, -64).
  cell.Draw(sheet, -((tile - 1) % columns * 64), -((tile - 1) / columns * 64));
  return cell;
}

// Colours that no test palette holds: their blue and green never meet an entry's pair.
Rgb Foreign(int i) { return {static_cast<uint8_t>(i * 7 + 1), static_cast<uint8_t>(i * 7 + 3), 200}; }

// A picture of colours that no test palette holds, different for every seed.
void PaintForeignCell(Image& sheet, int columns, int32_t tile, int seed) {
  // The cell is made of 8x8 blocks. x / 8 + y / 8 runs from 0 to 14, so a cell shows 15 of the 30
  // colours, and the seed decides where the run starts.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) PaintCell(sheet, columns, tile, x, y, Foreign((x / 8 + y / 8 + seed) % 30));
}

// Runs a check with the AVX-512 VBMI comparison of the cells (where the processor has it) and with
// the plain one.
void WithBothCompares(const std::function<void()>& check) {
  // The check runs twice on the same store and must leave or set up the state it needs itself. The
  // trace asks which path was really chosen, since a processor without VBMI runs the second kind
  // both times.
  for (VectorPath path : {VectorPath::Avx512Vbmi, VectorPath::Avx512}) {
    const ScopedVectorPath chosen(path);
    SCOPED_TRACE(ChosenVectorPath() == VectorPath::Avx512Vbmi ? "AVX-512 VBMI comparison" : "plain comparison");
    check();
  }
}

// Holds the drawn-and-imported store in a known state. SetUp is also called directly by RunCases,
// once per table row, so it must work on a store that an earlier case has changed.
class TileSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.Reset();
    store.CreateTables();
    // Palette p's entries are distinct (blue = entry) and never have green 1 + 7i or blue 3 + 7i
    // together with red 200; palette 3 holds the colour of entry 10 once more at entry 20.
    for (int p = 1; p <= MaxPalettes; ++p)
      for (int e = 0; e < 256; ++e) {
        // Entry 10 of palette 3 becomes {10, 111, 73, 0x55}: 3 * 37 = 111 and (70 + 3) % 200 = 73.
        // The remainder keeps the third component below 200, which is the value Foreign uses
        // there, so a foreign colour cannot match an entry.
        Palette& palette = store.PaletteOf(p);
        palette[4 * e] = static_cast<uint8_t>(e);
        palette[4 * e + 1] = static_cast<uint8_t>(p * 37);
        palette[4 * e + 2] = static_cast<uint8_t>((e * 7 + p) % 200);
        palette[4 * e + 3] = 0x55;
      }
    // Copies the three colour bytes only. Entries 10 and 20 of palette 3 are then the one pair of
    // equal colours the shared-colour case needs.
    for (int b = 0; b < 3; ++b) store.PaletteOf(3)[4 * 20 + b] = store.PaletteOf(3)[4 * 10 + b];
    for (int32_t t = 1; t <= MaxTiles; ++t) {
      // The index at (x, y) is x + 2y + t, cut to eight bits. In tile 2 that puts 2 at (0, 0), 10
      // at (8, 0) and 20 at (18, 0), values the cases below count on.
      for (int i = 0; i < 4096; ++i) store.TileOf(t)[i] = static_cast<uint8_t>(i / 64 + 2 * (i % 64) + t);
      // Stored indices run from 0 to 39, which are palettes 1 to 40: tile 17 uses palette 18 and
      // tile 2 uses palette 3. They all lie within the count set below.
      store.PalIndexOf(t) = static_cast<uint16_t>(t % 40);
    }
    store.PaletteCount = 40;
  }
  void TearDown() override { store.Reset(); }
  void RunCases();

  RecordingHost host;
};

// ---------------------------------------------------------------------------------------------
// Drawing

TEST_F(TileSheetTest, DrawsEveryTileAsTheStripDrawsItAndBlackAfterTheLast) {
  store.PalIndexOf(7) = 640;  // cannot be drawn
  // One column and 991 columns leave no spare cell. 7 columns need 142 rows and so have 994 cells,
  // three of them spare; 32 columns have 31 rows and one spare cell.
  for (int columns : {1, 7, 32, 991}) {
    SCOPED_TRACE(columns);
    Image sheet;
    const std::vector<SkippedTile> skipped = DrawTileSheet(store, sheet, columns);
    EXPECT_EQ(skipped, (std::vector<SkippedTile>{{7, "Fehler bei Bereichsprüfung"}}));
    ASSERT_EQ(sheet.Width(), columns * 64);
    ASSERT_EQ(sheet.Height(), (991 + columns - 1) / columns * 64);
    ASSERT_EQ(sheet.BitsPerPixel(), 24);
    const int cells = sheet.Width() / 64 * (sheet.Height() / 64);
    // Counts the spare cells after tile 991 too. For those, and for tile 7, nothing is rendered
    // into the expected image, so the cell must equal a new image.
    for (int32_t cell = 1; cell <= cells; ++cell) {
      Image expected(64, 64, 24);
      if (cell <= MaxTiles && cell != 7) RenderTile(store, expected, cell);
      Image drawn = CellOf(sheet, columns, cell);
      for (int y = 0; y < 64; ++y)
        ASSERT_TRUE(std::equal(drawn.Row(y), drawn.Row(y) + 192, expected.Row(y))) << "cell " << cell << " row " << y;
    }
  }
  EXPECT_EQ(SkippedTileText({7, "Fehler bei Bereichsprüfung"}), "Textur 7 übersprungen: Fehler bei Bereichsprüfung.");
}

// ---------------------------------------------------------------------------------------------
// Taking a sheet back: one table over the cases

struct SheetCase {
  // Goes into the trace of each check, so a failure in the shared loop names its row of the table.
  const char* name;
  int columns;
  SheetMode mode;
  const char* file;               // the sheet goes through a file of this ending first; "" for none
  std::function<void()> prepare;  // the store before the sheet is drawn
  std::function<void(Image& sheet, int columns)> edit;  // what the paint program did
  // Checks the outcome against the store from before the import.
  std::function<void(const SheetImport& import, const Snapshot& before, RecordingHost& host)> check;
};

void NoPreparation() {}

// The store must be exactly as before.
void ExpectUnchanged(const SheetImport&, const Snapshot& before, RecordingHost&) {
  // Compares whole snapshots, so it must be called before anything else in the check alters the
  // store.
  EXPECT_TRUE(Snapshot::Take(store) == before);
}

// Tile 17 (palette 18): a block painted in the colour of entry 200; tile 18: one pixel in the
// colour of entry 3. Every other index stays.
void PaintExactColours(Image& sheet, int columns) {
  // The colours are read from the store at the time of painting, so the palettes must already be
  // in place. The 4x10 block takes entry 200 of palette 18, which is {200, 154, 18}.
  const Rgb colour200 = EntryColour(store.PaletteOf(18), 200);
  for (int y = 10; y < 20; ++y)
    for (int x = 30; x < 34; ++x) PaintCell(sheet, columns, 17, x, y, colour200);
  // The last pixel of the cell, in the corner where a loop that stops one short would miss it.
  PaintCell(sheet, columns, 18, 63, 63, EntryColour(store.PaletteOf(19), 3));
}

void ExpectExactColours(const SheetImport& import, const Snapshot& before, RecordingHost&) {
  EXPECT_FALSE(import.changed.empty());
  // A result holds the tile, the kind of change, the palette counted from 1 and the cost. Exact
  // colours cost 0 and keep palettes 18 and 19.
  EXPECT_EQ(import.changed, (std::vector<SheetTileResult>{{17, SheetChange::KeptPalette, 18, 0},
                                                          {18, SheetChange::KeptPalette, 19, 0}}));
  const Snapshot after = Snapshot::Take(store);
  EXPECT_EQ(TilesThatDiffer(before, after), (std::vector<int32_t>{17, 18}));
  EXPECT_EQ(after.palettes, before.palettes);
  EXPECT_EQ(after.palIndex, before.palIndex);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) {
      // The loops go over both tiles completely: inside the block tile 17 must hold 200, elsewhere
      // the index from before. The snapshot's tiles[16] is tile 17.
      const bool block = x >= 30 && x < 34 && y >= 10 && y < 20;
      ASSERT_EQ(store.TileOf(17)[x * 64 + y], block ? 200 : before.tiles[16][x * 64 + y]) << x << "," << y;
      ASSERT_EQ(store.TileOf(18)[x * 64 + y], x == 63 && y == 63 ? 3 : before.tiles[17][x * 64 + y]) << x << "," << y;
    }
}

// The sheet as each tile's own import by "Importieren und auf passende Palette umrechnen" gives it.
Snapshot BestImportsOneByOne(Host& host, const Snapshot& before, const Image& sheet, int columns,
                             const std::vector<int32_t>& tiles) {
  // The sheet import's result is put aside, the store goes back to its state before the import,
  // and the single imports run from there. The result is restored at the end, so the caller can
  // still compare the store with the returned snapshot.
  const Snapshot now = Snapshot::Take(store);
  before.Restore(store);
  for (int32_t t : tiles) {
    Image cell = CellOf(sheet, columns, t);
    ImportBestPalette(host, store, cell, t);
  }
  const Snapshot expected = Snapshot::Take(store);
  now.Restore(store);
  return expected;
}

// The sheet as the batch import gives it, groups of 30 cells in tile order.
Snapshot MixedImportsInGroups(Host& host, const Snapshot& before, const Image& sheet, int columns,
                              const std::vector<int32_t>& tiles) {
  // Same exchange of states as in BestImportsOneByOne: the import's outcome is saved here and put
  // back before returning.
  const Snapshot now = Snapshot::Take(store);
  before.Restore(store);
  // The 37 foreign tiles make two groups, of 30 and 7. The grouping decides which cells share a
  // new palette, so it has to be the same as the sheet import's for the palettes to be equal.
  for (size_t first = 0; first < tiles.size(); first += 30) {
    std::vector<Image> cells;
    // Slot 0 stays unused. The index is taken after push_back, so the first cell goes with
    // targets[1], while the loading callback below counts the images from 0.
    std::array<int32_t, 31> targets{};
    for (size_t i = first; i < std::min(first + 30, tiles.size()); ++i) {
      cells.push_back(CellOf(sheet, columns, tiles[i]));
      targets[cells.size()] = tiles[i];
    }
    ImportMixedImages(
        host, store, cells.size(), [&](size_t i, Image& image) { image = cells[i]; }, targets);
  }
  const Snapshot expected = Snapshot::Take(store);
  now.Restore(store);
  return expected;
}

// Points at a local of RunCases and is set anew for each case, so it may be used only while that
// case's check runs. It is needed because the checks are lambdas without captures.
const Image* editedSheet = nullptr;  // the sheet the case's check compares with
// A global for the same reason as editedSheet. It is cleared before each import, so a text from an
// earlier case cannot satisfy a later one.
std::string refused;                 // the text of the refusal the case's import threw, "" for none

// 37 tiles in ascending order: more than the 30 of one group, and with a gap in which tiles 17 and
// 18 can be edited separately.
std::vector<int32_t> ForeignTiles() {
  std::vector<int32_t> tiles{2, 5};
  for (int32_t t = 100; t < 135; ++t) tiles.push_back(t);
  return tiles;
}

void PaintForeignTiles(Image& sheet, int columns) {
  for (int32_t t : ForeignTiles()) PaintForeignCell(sheet, columns, t, t);
}

// The rows do not build on one another, since RunCases fills the store afresh for each.
// Preparation, edit and check are kept apart so that the store can be changed before the sheet is
// drawn and recorded before the import.
const SheetCase kCases[] = {
    {"unchanged sheet: nothing changes", 32, SheetMode::Best, "", NoPreparation, [](Image&, int) {},
     [](const SheetImport& import, const Snapshot& before, RecordingHost& host) {
       EXPECT_TRUE(import.changed.empty());
       EXPECT_EQ(SheetSummary(import), "Der Texturbogen enthält keine Änderungen.");
       ExpectUnchanged(import, before, host);
     }},
    {"cells after the last tile are not looked at", 10, SheetMode::Best, "", NoPreparation,
     [](Image& sheet, int columns) {
       // 10 columns give 100 rows and so 1000 cells. Number 995 is column 4 of the last row, a
       // cell that exists in the picture but belongs to no tile.
       PaintCell(sheet, columns, 995, 5, 5, {1, 2, 3});
     },
     [](const SheetImport& import, const Snapshot& before, RecordingHost& host) {
       EXPECT_TRUE(import.changed.empty());
       ExpectUnchanged(import, before, host);
     }},
    {"exact-colour edit keeps every other index", 32, SheetMode::Best, "", NoPreparation, PaintExactColours,
     ExpectExactColours},
    {"one column", 1, SheetMode::Mixed, "", NoPreparation, PaintExactColours, ExpectExactColours},
    {"991 columns", 991, SheetMode::Best, "", NoPreparation, PaintExactColours, ExpectExactColours},
    {"through a PNG file", 32, SheetMode::Best, ".png", NoPreparation, PaintExactColours, ExpectExactColours},
    {"through a BMP file", 7, SheetMode::Best, ".bmp", NoPreparation, PaintExactColours, ExpectExactColours},
    {"a colour that two entries share keeps the old index, else takes the lower", 32, SheetMode::Best, "",
     NoPreparation,
     [](Image& sheet, int columns) {
       // Tile 2 (palette 3): pixel (0, 0) holds index 2; it becomes the shared colour.
       PaintCell(sheet, columns, 2, 0, 0, EntryColour(store.PaletteOf(3), 20));
       // Pixel (1, 0) held index 3 and now shows entry 7, a colour without a double in this
       // palette. It is tile byte 64, the first of column 1.
       PaintCell(sheet, columns, 2, 1, 0, EntryColour(store.PaletteOf(3), 7));
     },
     [](const SheetImport& import, const Snapshot& before, RecordingHost&) {
       EXPECT_EQ(import.changed, (std::vector<SheetTileResult>{{2, SheetChange::KeptPalette, 3, 0}}));
       Tile expected = before.tiles[1];
       // The old index 2 does not have the new colour, so the pixel takes the lower of the two
       // matching entries, 10, although it was painted from entry 20.
       expected[0] = 10;
       expected[64] = 7;
       EXPECT_EQ(store.TileOf(2), expected);
       // The pixels of both entries of the shared colour kept their indices (10 at (8, 0), 20 at
       // (18, 0)): the comparison above holds every byte.
       EXPECT_EQ(store.TileOf(2)[8 * 64], 10);
       // This pixel was not painted. Its index 20 must stay, although a search from entry 0 would
       // find the same colour at 10.
       EXPECT_EQ(store.TileOf(2)[18 * 64], 20);
     }},
    {"new colours, best mode: as importing each cell onto its best palette", 32, SheetMode::Best, "", NoPreparation,
     PaintForeignTiles,
     [](const SheetImport& import, const Snapshot& before, RecordingHost& host) {
       EXPECT_FALSE(import.changed.empty());
       // The single imports serve as the reference. The call returns with the sheet import's own
       // result back in the store, which the next line compares.
       const Snapshot expected = BestImportsOneByOne(host, before, *editedSheet, 32, ForeignTiles());
       EXPECT_TRUE(Snapshot::Take(store) == expected);
       ASSERT_EQ(import.changed.size(), ForeignTiles().size());
       for (const SheetTileResult& r : import.changed) {
         EXPECT_EQ(r.change, SheetChange::Remapped);
         // The result counts palettes from 1 and the stored index from 0.
         EXPECT_EQ(r.palette, expected.palIndex[r.tile] + 1);
         // None of the foreign colours is in a palette, so an exact match at cost 0 is not
         // possible.
         EXPECT_GT(r.cost, 0);
       }
       EXPECT_EQ(SheetSummary(import),
                 "Texturbogen importiert: 0 Texturen mit ihrer Palette übernommen, 37 "
                 "umgerechnet, 0 mit neuer Palette.");
     }},
    {"new colours, mixed mode: as the batch import in groups of 30", 32, SheetMode::Mixed, "", NoPreparation,
     [](Image& sheet, int columns) {
       // Both kinds of edit in one sheet: the foreign cells need new palettes, while tiles 17 and
       // 18 keep theirs and must not take up places in the groups of 30.
       PaintForeignTiles(sheet, columns);
       PaintExactColours(sheet, columns);
     },
     [](const SheetImport& import, const Snapshot& before, RecordingHost& host) {
       // The reference imports the foreign tiles alone. Were tiles 17 and 18 counted in the first
       // group, the groups would be cut elsewhere and the palettes would differ.
       const Snapshot expected = MixedImportsInGroups(host, before, *editedSheet, 32, ForeignTiles());
       const Snapshot after = Snapshot::Take(store);
       // 40 palettes before, and one more for each of the two groups.
       EXPECT_EQ(after.count, 42);
       EXPECT_EQ(after.palettes, expected.palettes);
       for (int32_t t : ForeignTiles()) {
         ASSERT_EQ(after.tiles[t - 1], expected.tiles[t - 1]) << t;
         ASSERT_EQ(after.palIndex[t], expected.palIndex[t]) << t;
       }
       EXPECT_EQ(TilesThatDiffer(before, after).size(), ForeignTiles().size() + 2);
       ASSERT_EQ(import.changed.size(), ForeignTiles().size() + 2);
       // Tile 2 is in the first group and gets palette 41; tile 134 is in the second and gets 42.
       // The results stay in tile order, with 17 and 18 between the new palettes.
       EXPECT_EQ(import.changed[0], (SheetTileResult{2, SheetChange::NewPalette, 41, 0}));
       EXPECT_EQ(import.changed.back(), (SheetTileResult{134, SheetChange::NewPalette, 42, 0}));
       EXPECT_EQ(SheetSummary(import),
                 "Texturbogen importiert: 2 Texturen mit ihrer Palette übernommen, 0 "
                 "umgerechnet, 37 mit neuer Palette.");
     }},
    {"a tile that cannot be drawn is left as it is and reported", 32, SheetMode::Best, "",
     [] { store.PalIndexOf(5) = 700; },
     [](Image& sheet, int columns) {
       // Tile 5 has index 700, beyond the palettes, so its cell could not be drawn. Painting it
       // must not change the tile, and the valid edits to tiles 17 and 18 must still go through.
       PaintForeignCell(sheet, columns, 5, 1);
       PaintExactColours(sheet, columns);
     },
     [](const SheetImport& import, const Snapshot& before, RecordingHost& host) {
       EXPECT_EQ(import.skipped, (std::vector<SkippedTile>{{5, "Fehler bei Bereichsprüfung"}}));
       EXPECT_EQ(TilesThatDiffer(before, Snapshot::Take(store)), (std::vector<int32_t>{17, 18}));
       EXPECT_TRUE(host.Errors().empty());
     }},
    {"mixed mode: 30 changed cells fit into the last free palette", 32, SheetMode::Mixed, "",
     [] { store.PaletteCount = 639; },
     [](Image& sheet, int columns) {
       // Exactly one full group, which needs one palette: 639 + 1 reaches the limit of 640 without
       // passing it.
       for (int32_t t = 200; t < 230; ++t) PaintForeignCell(sheet, columns, t, t);
     },
     [](const SheetImport& import, const Snapshot&, RecordingHost&) {
       EXPECT_FALSE(import.changed.empty());
       EXPECT_EQ(store.PaletteCount, 640);
       EXPECT_EQ(import.changed.size(), 30u);
     }},
    {"mixed mode: the 640 limit refuses before anything changes", 32, SheetMode::Mixed, "",
     [] { store.PaletteCount = 639; },
     [](Image& sheet, int columns) {
       // One cell more than a group holds, so two palettes are needed and one is free.
       for (int32_t t = 200; t < 231; ++t) PaintForeignCell(sheet, columns, t, t);
       // Tiles 17 and 18 could be taken over without a new palette. They show that the refusal
       // applies to the whole sheet and that no part is written first.
       PaintExactColours(sheet, columns);
     },
     [](const SheetImport& import, const Snapshot& before, RecordingHost& host) {
       EXPECT_EQ(refused,
                 "Für diesen Texturbogen werden 2 neue Paletten gebraucht, frei sind nur noch 1. Es wurde nichts "
                 "geändert.");
       ExpectUnchanged(import, before, host);
     }},
    {"best mode needs no free palette", 32, SheetMode::Best, "", [] { store.PaletteCount = 640; },
     [](Image& sheet, int columns) { PaintForeignCell(sheet, columns, 300, 3); },
     [](const SheetImport& import, const Snapshot&, RecordingHost&) {
       EXPECT_FALSE(import.changed.empty());
       EXPECT_EQ(store.PaletteCount, 640);
     }},
};

TEST_F(TileSheetTest, TakesBackExactlyWhatTheEditChanged) {
  WithBothCompares([&] { RunCases(); });
}

// Plays one table row from a fresh store through drawing, editing, an optional file and the
// import, then hands the outcome to the row's check. What the host recorded is copied before the
// check, which may run imports of its own on the same host.
void TileSheetTest::RunCases() {
  for (const SheetCase& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Before the drawing, so that the sheet shows the prepared store and differs from it by the
    // edit alone.
    c.prepare();
    Image sheet;
    DrawTileSheet(store, sheet, c.columns);
    c.edit(sheet, c.columns);
    if (*c.file) {
      TempDir dir;
      SavePicture(sheet, dir.File(std::string("sheet") + c.file));
      // Emptied first, so that what is imported can have come only from the file. Loading happens
      // inside the block, while the temporary folder object still exists.
      sheet = Image();
      sheet = LoadWrittenPicture(dir.File(std::string("sheet") + c.file));
    }
    // Taken after the preparation and directly before the import, so a difference from it is the
    // import's doing.
    const Snapshot before = Snapshot::Take(store);
    // The import gets a copy of its own. The checks cut their reference cells from the sheet as
    // painted, whatever the import does to its picture.
    Image taken = sheet;
    editedSheet = &sheet;
    host.progress.clear();
    host.messages.clear();
    // On a refusal the assignment below does not take place, and the check receives this empty
    // result. Exceptions of another type are not caught and fail the test.
    SheetImport import;
    refused.clear();
    try {
      import = ImportTileSheet(host, store, taken, c.mode);
    } catch (const SheetPaletteLimitError& refusal) {
      refused = refusal.what();
    }
    const std::vector<std::string> progress = host.progress;
    // Counted before the check, because the reference imports use the same host and may add
    // messages.
    const size_t boxes = host.messages.size();
    c.check(import, before, host);
    // One window, one step per tile, closed again; no box of the single imports.
    EXPECT_EQ(boxes, 0u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), "Show Importiere Texturbogen... 991");
    EXPECT_EQ(std::count_if(progress.begin(), progress.end(),
                            [](const std::string& line) { return line.rfind("Show", 0) == 0; }),
              1);
    // Holds for the refused case too: the progress window must be closed when the import ends in
    // an exception.
    EXPECT_EQ(progress.back(), "Close");
    if (refused.empty()) {
      // One step per tile and not per changed cell. A refused import may stop earlier, so its
      // steps are not counted.
      EXPECT_EQ(std::count(progress.begin(), progress.end(), "Step"), 991);
    }
  }
}

TEST_F(TileSheetTest, RefusesAPictureOfTheWrongSizeBeforeAnythingChanges) {
  // The height follows from the columns: 640 pixels are 10 columns, which need 100 rows or 6400
  // pixels. 63488 pixels are 992 columns, one more than there are tiles.
  struct Case {
    int width, height;
    const char* message;  // "" for a size that fits
  } cases[] = {
      {2048, 1984, ""},
      {64, 63424, ""},
      {63424, 64, ""},
      {640, 6400, ""},
      {2048, 1920,
       "Das Bild passt nicht zu einem Texturbogen: bei 32 Spalten wird eine Höhe von 31·64 = 1984 Pixeln erwartet, "
       "gefunden 2048 x 1920."},
      // One pixel short of 32 columns is no sheet of 31 columns.
      {2047, 1984,
       "Das Bild passt nicht zu einem Texturbogen: die Breite muss ein Vielfaches von 64 Pixeln sein (64 Pixel je "
       "Spalte), gefunden 2047 x 1984."},
      {2000, 1984,
       "Das Bild passt nicht zu einem Texturbogen: die Breite muss ein Vielfaches von 64 Pixeln sein (64 Pixel je "
       "Spalte), gefunden 2000 x 1984."},
      {64, 64,
       "Das Bild passt nicht zu einem Texturbogen: bei 1 Spalte wird eine Höhe von 991·64 = 63424 Pixeln erwartet, "
       "gefunden 64 x 64."},
      {63, 63424,
       "Das Bild passt nicht zu einem Texturbogen: die Breite muss ein Vielfaches von 64 Pixeln sein (64 Pixel je "
       "Spalte), gefunden 63 x 63424."},
      {63488, 64,
       "Das Bild passt nicht zu einem Texturbogen: ein Texturbogen hat höchstens 991 Spalten (63424 Pixel Breite), "
       "gefunden 63488 x 64."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(SheetSizeProblem(c.width, c.height), c.message);
    // Sizes that fit are checked by their empty message alone; the import below is meant for those
    // to be refused.
    if (!*c.message) continue;
    const Snapshot before = Snapshot::Take(store);
    Image picture(c.width, c.height, 24);
    try {
      ImportTileSheet(host, store, picture, SheetMode::Best);
      ADD_FAILURE() << "not refused";
    } catch (const SheetSizeError& refusal) {
      EXPECT_STREQ(refusal.what(), c.message);
    }
    EXPECT_TRUE(Snapshot::Take(store) == before);
  }
  // The size is judged before the progress window opens, so the host has recorded nothing over all
  // the refusals.
  EXPECT_TRUE(host.progress.empty());
}

TEST_F(TileSheetTest, AFailureWhilePlanningLeavesTheStoreAsItWas) {
  // Without a palette in use a best-palette import has nowhere to go.
  store.PaletteCount = 0;
  Image sheet;
  DrawTileSheet(store, sheet, 32);
  // These edits could be taken over without searching for a palette, while cell 400 needs one and
  // fails. With the cells in tile order the good ones come first, and still nothing of them may be
  // in the store afterwards.
  PaintExactColours(sheet, 32);
  PaintForeignCell(sheet, 32, 400, 1);
  const Snapshot before = Snapshot::Take(store);
  EXPECT_THROW(ImportTileSheet(host, store, sheet, SheetMode::Best), RangeError);
  EXPECT_TRUE(Snapshot::Take(store) == before);
  // The window is closed although the import is left by an exception.
  EXPECT_EQ(host.progress.back(), "Close");
}

// A one-pixel change by one step of one component is a change, wherever it is.
TEST_F(TileSheetTest, FindsEverySmallChangeAndNothingElse) {
  Image drawn;
  DrawTileSheet(store, drawn, 32);
  WithBothCompares([&] {
    // Seeded inside the check, so both comparisons get the same sequence of changes.
    std::mt19937 rng(17);
    for (int round = 0; round < 5; ++round) {
      Image sheet = drawn;
      std::vector<int32_t> touched;
      for (int k = 0; k < 40; ++k) {
        const int32_t tile = static_cast<int32_t>(rng() % MaxTiles) + 1;
        const int x = static_cast<int>(rng() % 64), y = static_cast<int>(rng() % 64);
        // Goes to the row of the sheet, then to the pixel at three bytes each, then to one of its
        // three components. The next line flips a single bit there.
        uint8_t* pixel = sheet.Row((tile - 1) / 32 * 64 + y) + 3 * ((tile - 1) % 32 * 64 + x) + rng() % 3;
        *pixel ^= static_cast<uint8_t>(1 << rng() % 8);
        touched.push_back(tile);
      }
      // Random tiles can repeat, but a tile is reported once and in ascending order, so the list
      // is brought into that form.
      std::sort(touched.begin(), touched.end());
      touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
      const Snapshot before = Snapshot::Take(store);
      const SheetImport import = ImportTileSheet(host, store, sheet, SheetMode::Best);
      std::vector<int32_t> changed;
      for (const SheetTileResult& r : import.changed) changed.push_back(r.tile);
      EXPECT_EQ(changed, touched);
      // The import has changed tiles and perhaps palette indices. Without this the next round's
      // copy of the drawn sheet would no longer match the store.
      before.Restore(store);
    }
  });
}

// Cells of noise, each taken onto the best palette, as the plain best-palette search takes the cell
// alone, on every search path: the palettes laid out once for all cells give every cell the same
// palette, change and entries. Random palettes with a repeated one make close costs and ties.
TEST_F(TileSheetTest, TakesEveryCellOntoTheBestPaletteAsThePlainSearchOnEveryPath) {
  std::mt19937 rng(23);
  for (int p = 1; p <= 40; ++p)
    for (auto& byte : store.PaletteOf(p)) byte = static_cast<uint8_t>(rng());
  // Palettes 12 and 31 cost the same for any cell, so where they are the best, the lower number
  // has to win.
  store.PaletteOf(31) = store.PaletteOf(12);
  Image drawn;
  DrawTileSheet(store, drawn, 32);
  // The first tile, the first cell of the second row, one from the middle and the last tile.
  const std::vector<int32_t> noisy = {1, 33, 500, 991};
  for (int32_t tile : noisy)
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        PaintCell(drawn, 32, tile, x, y,
                  {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())});
  // The trace names the path actually chosen, which need not be the one asked for on a processor
  // that lacks it.
  for (VectorPath path : {VectorPath::Avx512, VectorPath::Avx2, VectorPath::Sse2}) {
    const ScopedVectorPath chosen(path);
    SCOPED_TRACE(std::string("search path ") + VectorPathName(ChosenVectorPath()));
    const Snapshot before = Snapshot::Take(store);
    Image sheet = drawn;
    const SheetImport import = ImportTileSheet(host, store, sheet, SheetMode::Best);
    const Snapshot after = Snapshot::Take(store);
    ASSERT_EQ(import.changed.size(), noisy.size());
    for (size_t k = 0; k < noisy.size(); ++k) {
      const int32_t tile = noisy[k];
      SCOPED_TRACE("tile " + std::to_string(tile));
      // Each plain import starts from the store as it was, so the result for one tile does not
      // depend on the tiles before it.
      before.Restore(store);
      // On a palette index of no palette in use the plain import keeps no entry of the tile's own.
      store.PalIndexOf(tile) = MaxPalettes - 1;
      Image cell = CellOf(drawn, 32, tile);
      const std::vector<int32_t> costs = PlainPaletteCosts(store, cell);
      PlainImportBestPalette(host, store, cell, tile);
      // min_element returns the first of equal minima, which fixes ties on the lower palette.
      // Costs are indexed from 0, hence the + 1 for the palette number below.
      const auto least = std::min_element(costs.begin(), costs.end());
      EXPECT_EQ(import.changed[k], (SheetTileResult{tile, SheetChange::Remapped,
                                                    static_cast<int32_t>(least - costs.begin()) + 1, *least}));
      // The store now holds the plain import's tile, while the sheet import's outcome is in the
      // snapshot.
      EXPECT_EQ(after.tiles[tile - 1], store.TileOf(tile));
      EXPECT_EQ(after.palIndex[tile], store.PalIndexOf(tile));
    }
    before.Restore(store);
  }
}

// Every byte of a cell counts, on every path this processor has: each round changes one byte in
// every cell, each cell at a position of its own, until every one of a cell's 64 x 192 bytes has
// been changed once (and each of a byte's bits in some round). A random pixel would find a
// comparison that skips the last byte of a row only now and then.
TEST_F(TileSheetTest, FindsAChangeInEveryBytePositionOfACellOnEveryPath) {
  // A row of a cell is 64 pixels of three bytes, so 192, and a cell has 12288 bytes.
  constexpr int kColumns = 32, kCellBytes = 64 * 192;
  Image drawn;
  DrawTileSheet(store, drawn, kColumns);
  // Indexed by tile number, with slot 0 left empty. Stored indices count from 0, so one is added
  // to reach the palette.
  std::vector<const Palette*> palettes(MaxTiles + 1, nullptr);
  for (int32_t t = 1; t <= MaxTiles; ++t) palettes[t] = &store.PaletteOf(store.PalIndexOf(t) + 1);
  std::string ran;
  // Goes through the path numbers from the lowest up to the processor's own, so that each
  // comparison it can run gets its turn.
  for (int p = 0; p <= static_cast<int>(ProcessorVectorPath()); ++p) {
    const ScopedVectorPath chosen(static_cast<VectorPath>(p));
    SCOPED_TRACE(VectorPathName(ChosenVectorPath()));
    ran += std::string(ran.empty() ? "" : ", ") + VectorPathName(ChosenVectorPath());
    std::vector<char> changed(MaxTiles + 1, 0);
    FindChangedCells(store, drawn, kColumns, palettes, changed);
    // A comparison that reports everything as changed would pass the rounds below, so the
    // untouched sheet is checked first.
    ASSERT_EQ(std::count(changed.begin(), changed.end(), 1), 0) << "a cell as drawn counted as changed";
    Image sheet = drawn;
    // 13 rounds, since 12 * 991 = 11892 is still below 12288. From one round to the next a tile's
    // position moves on by 991, and over the rounds the tiles together reach each position.
    for (int round = 0; round * MaxTiles < kCellBytes; ++round) {
      std::vector<uint8_t*> flipped;
      for (int32_t t = 1; t <= MaxTiles; ++t) {
        // Tile 1 in round 1 gets position 991, which is row 5, byte 31. Neighbouring cells change
        // at neighbouring positions, so a result written to the wrong tile is not hidden by a
        // common pattern.
        const int position = (round * MaxTiles + t - 1) % kCellBytes;
        uint8_t* byte = sheet.Row((t - 1) / kColumns * 64 + position / 192) + (t - 1) % kColumns * 192 + position % 192;
        *byte ^= static_cast<uint8_t>(1 << (round % 8));
        flipped.push_back(byte);
      }
      // Clears the flags of the round before, which were set for the tiles and would let a missed
      // change pass.
      std::fill(changed.begin(), changed.end(), 0);
      FindChangedCells(store, sheet, kColumns, palettes, changed);
      for (int32_t t = 1; t <= MaxTiles; ++t) {
        const int position = (round * MaxTiles + t - 1) % kCellBytes;
        ASSERT_TRUE(changed[t]) << "tile " << t << ": row " << position / 192 << ", byte " << position % 192;
      }
      // Flipping the same bit again brings the drawn sheet back without copying it. The mask must
      // be the one used above, so it depends on the round alone.
      for (uint8_t* byte : flipped) *byte ^= static_cast<uint8_t>(1 << (round % 8));
    }
  }
  std::cout << "[ paths    ] the sheet comparison ran on " << ran << "\n";
  // Puts the paths into the test report, since which ones ran depends on the processor.
  RecordProperty("paths", ran);
}

// The lowest entry of the colour, found the plain way.
bool PlainKeepPaletteIndices(const Image& cell, const Palette& palette, const Tile& old, Tile& out) {
  // Collected here and copied to out only after the last pixel, so a cell with a missing colour
  // leaves out untouched.
  Tile tile;
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) {
      const Rgb pixel = cell.PixelColour(x, y);
      // The old index wins if its colour still fits. With equal colours at 10 and 20, an old 20
      // stays 20, while an old 5 of another colour becomes 10, as the loop stops at its first
      // match.
      int entry = EntryColour(palette, old[x * 64 + y]) == pixel ? old[x * 64 + y] : -1;
      for (int e = 0; e < 256 && entry < 0; ++e)
        if (EntryColour(palette, e) == pixel) entry = e;
      if (entry < 0) return false;
      tile[x * 64 + y] = static_cast<uint8_t>(entry);
    }
  out = tile;
  return true;
}

TEST(KeepPaletteIndices, EqualsThePlainSearchOnPalettesFullOfRepeats) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    // Few distinct colours, so that entries repeat and cells often hold a colour the palette lacks.
    Palette palette;
    // Components of 0 to 3 allow 64 colours for 256 entries, so repeats are certain. The fourth
    // byte is random too, and equal colours often differ in it, which must not matter.
    for (int e = 0; e < 256; ++e)
      for (int b = 0; b < 4; ++b) palette[4 * e + b] = static_cast<uint8_t>(rng() % 4);
    Tile old;
    for (auto& i : old) i = static_cast<uint8_t>(rng());
    Image cell(64, 64, 24);
    // Odd rounds draw from the palette's range of components. Even rounds let the first component
    // reach 4, 5 or 6, which no entry has, so that cells which cannot be kept occur as well.
    const int foreign = round % 2 ? 0 : 1 + static_cast<int>(rng() % 3);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const uint8_t v = static_cast<uint8_t>(rng() % (4 + foreign));
        cell.SetPixelColour(x, y, Rgb{v, static_cast<uint8_t>(rng() % 4), static_cast<uint8_t>(rng() % 4)});
      }
    Tile fast, plain;
    // Both outputs start with the same marker. The final comparison therefore also shows that a
    // refusal leaves the output as it was.
    fast.fill(0xEE);
    plain.fill(0xEE);
    const bool fastKept = KeepPaletteIndices(cell, palette, old, fast);
    const bool plainKept = PlainKeepPaletteIndices(cell, palette, old, plain);
    ASSERT_EQ(fastKept, plainKept) << round;
    ASSERT_EQ(fast, plain) << round;
  }
}

TEST(TileSheetTexts, LinesAndFiguresInTheRegionalFormat) {
  EXPECT_EQ(SheetTileLine({17, SheetChange::KeptPalette, 62, 0}, ','), "Textur 17: Palette 62 behalten");
  // The cost is given as a share of the picture with one decimal place, using the separator passed
  // in. A cost of 0 is written as 0% without decimals.
  EXPECT_EQ(SheetTileLine({18, SheetChange::Remapped, 12, 6267}, ','),
            "Textur 18: auf Palette 12 umgerechnet, Bild um 3,2% verändert");
  EXPECT_EQ(SheetTileLine({18, SheetChange::Remapped, 12, 0}, '.'),
            "Textur 18: auf Palette 12 umgerechnet, Bild um 0% verändert");
  EXPECT_EQ(SheetTileLine({19, SheetChange::NewPalette, 151, 0}, ','), "Textur 19: neue Palette 151");
  // The summary counts the results by kind, and the noun follows the first number: one kept tile
  // gives Textur, two or none give Texturen.
  SheetImport import;
  import.changed = {{1, SheetChange::KeptPalette, 1, 0},
                    {2, SheetChange::Remapped, 1, 5},
                    {3, SheetChange::Remapped, 1, 5},
                    { 4,
                      SheetChange::NewPalette,
                      41,
                      0 }};
  EXPECT_EQ(SheetSummary(import),
            "Texturbogen importiert: 1 Textur mit ihrer Palette übernommen, 2 umgerechnet, 1 mit neuer Palette.");
  import.changed.erase(import.changed.begin());
  import.changed.push_back({5, SheetChange::KeptPalette, 1, 0});
  import.changed.push_back({6, SheetChange::KeptPalette, 1, 0});
  import.conflicts = {40};
  // Conflicts add a clause of their own after the three counts, with its own singular. The tiles
  // named there are not among the changed ones.
  EXPECT_EQ(SheetSummary(import),
            "Texturbogen importiert: 2 Texturen mit ihrer Palette übernommen, 2 umgerechnet, 1 mit neuer Palette; 1 "
            "Textur nicht übernommen, seit dem Export auch in der Texturdatei geändert.");
  import.changed.clear();
  import.conflicts = {40, 41};
  // With nothing taken over but two conflicts, the three zero counts are written out; the text for
  // a sheet without changes would hide the conflicts.
  EXPECT_EQ(SheetSummary(import),
            "Texturbogen importiert: 0 Texturen mit ihrer Palette übernommen, 0 umgerechnet, 0 mit neuer Palette; 2 "
            "Texturen nicht übernommen, seit dem Export auch in der Texturdatei geändert.");
}

}  // namespace

}  // namespace tilewerk
