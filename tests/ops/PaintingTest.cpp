// Strokes of the paint tools on a document: what each leaves in the tile, one step per stroke,
// taken back whole, told live to the views.

#include <gtest/gtest.h>

#include <vector>

#include "ops/Operations.h"
#include "ops/Painting.h"
#include "ops/StyleDocument.h"
#include "platform/FileAccess.h"
#include "support/DocumentSetUp.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

struct Watcher : DocumentObserver {
  std::vector<DocumentChange> heard;
  void DocumentChanged(const DocumentChange& change) override { heard.push_back(change); }
};

class PaintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(path, StandardStyle());
    ASSERT_TRUE(LoadStyle(document, path).Done());
    // Tile 5 all entry 3, but for a wall of entry 9 down column 20.
    Tile& tile = StoreToSetUp(document).TileOf(5);
    tile.fill(3);
    for (int y = 0; y < TileSide; ++y) EntryAt(tile, {20, y}) = 9;
    before = tile;
    document.AddObserver(watcher);
  }
  const Tile& Pixels() const { return document.Store().TileOf(5); }
  std::vector<Pixel> Changed() const {
    std::vector<Pixel> changed;
    for (int x = 0; x < TileSide; ++x)
      for (int y = 0; y < TileSide; ++y)
        if (EntryAt(Pixels(), {x, y}) != EntryAt(before, {x, y})) changed.push_back({x, y});
    return changed;
  }

  RecordingHost host;
  TempDir dir;
  std::string path = dir.File("style.sty");
  StyleDocument document{host};
  Watcher watcher;
  Tile before;
};

}  // namespace

TEST_F(PaintingTest, APencilStrokeJoinsItsPositionsAndIsOneStepThatUndoTakesBack) {
  PaintStroke stroke(document, 5, PaintTool::Pencil, 7, {0, 0});
  stroke.MoveTo({10, 0});  // a fast move: no gap between the two positions
  stroke.MoveTo({10, 4});
  EXPECT_EQ(Changed().size(), 15u);
  EXPECT_EQ(EntryAt(Pixels(), {5, 0}), 7);
  EXPECT_EQ(EntryAt(Pixels(), {10, 2}), 7);
  // The views heard the pen live, the tile alone.
  ASSERT_FALSE(watcher.heard.empty());
  EXPECT_TRUE(watcher.heard.back().live);
  EXPECT_TRUE(watcher.heard.back().Tile(5));
  EXPECT_FALSE(watcher.heard.back().Tile(6));
  EXPECT_EQ(document.History().Steps(), 0u);

  EXPECT_TRUE(stroke.Finish());
  EXPECT_FALSE(watcher.heard.back().live);
  EXPECT_EQ(document.History().Steps(), 1u);
  EXPECT_EQ(document.History().UndoLabel(), "Zeichnen");
  EXPECT_TRUE(document.Unsaved());
  ASSERT_TRUE(document.Undo());
  EXPECT_EQ(Pixels(), before);
  ASSERT_TRUE(document.Redo());
  EXPECT_EQ(Changed().size(), 15u);
}

TEST_F(PaintingTest, EachToolLeavesItsShapeAndNamesItsStep) {
  struct Case {
    PaintTool tool;
    uint8_t entry;
    Pixel press;
    std::vector<Pixel> moves;
    size_t changed;
    uint8_t at00;
    const char* label;
  } cases[] = {
      {PaintTool::Eraser, 7, {0, 0}, {{2, 0}}, 3, 0, "Radieren"},
      // A line is drawn anew from its start at each move: the first end leaves no trace.
      {PaintTool::Line, 7, {0, 0}, {{10, 10}, {4, 0}}, 5, 7, "Linie"},
      {PaintTool::Rectangle, 7, {0, 0}, {{30, 30}, {3, 3}}, 12, 7, "Rechteck"},
      {PaintTool::FilledRectangle, 7, {0, 0}, {{3, 3}}, 16, 7, "Rechteck"},
      // The wall of entry 9 stops the fill: columns 0 to 19.
      {PaintTool::Fill, 7, {0, 0}, {{30, 0}}, 20 * 64, 7, "Füllen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PaintStroke stroke(document, 5, c.tool, c.entry, c.press);
    for (const Pixel p : c.moves) stroke.MoveTo(p);
    EXPECT_EQ(Changed().size(), c.changed);
    EXPECT_EQ(EntryAt(Pixels(), {0, 0}), c.at00);
    EXPECT_TRUE(stroke.Finish());
    EXPECT_EQ(document.History().UndoLabel(), c.label);
    ASSERT_TRUE(document.Undo());
    ASSERT_EQ(Pixels(), before);
  }
}

TEST_F(PaintingTest, ShiftClickFillReplacesTheEntryEverywhereAndShiftHoldsALine) {
  EntryAt(StoreToSetUp(document).TileOf(5), {40, 40}) = 9;  // apart from the wall
  PaintStroke fill(document, 5, PaintTool::Fill, 1, {20, 0}, true);
  EXPECT_EQ(Changed().size(), 65u);
  fill.Finish();

  before = Pixels();
  PaintStroke line(document, 5, PaintTool::Line, 2, {0, 0});
  line.MoveTo({10, 8}, true);
  EXPECT_EQ(Changed().size(), 11u);
  EXPECT_EQ(EntryAt(Pixels(), {10, 10}), 2);
}

TEST_F(PaintingTest, ACancelledStrokePutsEveryPixelBackAndLeavesNoStep) {
  {
    PaintStroke stroke(document, 5, PaintTool::Pencil, 7, {0, 0});
    stroke.MoveTo({63, 63});
    EXPECT_TRUE(stroke.Cancel());
  }
  EXPECT_EQ(Pixels(), before);
  EXPECT_EQ(document.History().Steps(), 0u);
  EXPECT_FALSE(document.Unsaved());
  EXPECT_TRUE(watcher.heard.back().Tile(5));  // told back as it was
  {
    // A stroke that goes while still open (a failure passing through) is taken back too.
    PaintStroke stroke(document, 5, PaintTool::Pencil, 7, {0, 0});
  }
  EXPECT_EQ(Pixels(), before);
  EXPECT_FALSE(document.Busy());
  // A stroke that changes nothing makes no step; off the tile nothing is painted.
  PaintStroke same(document, 5, PaintTool::Pencil, 3, {1, 1});
  same.MoveTo({1, -5});
  EXPECT_FALSE(same.Finish());
  EXPECT_EQ(document.History().Steps(), 0u);
  EXPECT_FALSE(document.Unsaved());
}

// Each step costs the same: 2,000 strokes in a fifth of the 16 MB that 10,000 may take.
TEST_F(PaintingTest, TheHistoryKeepsOnePixelStrokesInLittleMemory) {
  for (int i = 0; i < 2000; ++i) {
    const int32_t tile = 1 + i % MaxTiles;
    const Pixel at{i % 64, i / 64 % 64};
    const auto other = static_cast<uint8_t>(EntryAt(document.Store().TileOf(tile), at) + 1);
    PaintStroke stroke(document, tile, PaintTool::Pencil, other, at);
    stroke.Finish();
  }
  EXPECT_EQ(document.History().Steps(), 2000u);
  EXPECT_LE(document.History().BytesHeld(), (16u << 20) / 5);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(document.Undo());
}

TEST(PaintingPickTest, ThePickerTakesTheEntryNeverAColour) {
  RecordingHost host;
  StyleDocument document(host);
  StoreToSetUp(document).CreateTables();
  StoreToSetUp(document).TileOf(3).fill(0);
  EntryAt(StoreToSetUp(document).TileOf(3), {63, 0}) = 200;
  EXPECT_EQ(PickEntry(document, 3, {63, 0}), 200);
  EXPECT_EQ(PickEntry(document, 3, {0, 63}), 0);
}

}  // namespace tilewerk
