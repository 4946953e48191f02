// The undo history: the differing ranges against a byte-by-byte version, exact store content after
// undo and redo, the limits, and commands that fail part-way.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

#include "store/StyleStore.h"
#include "store/UndoHistory.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

// The plain way: look at every byte, and join a differing byte to the range before it when fewer
// than mergeGap equal bytes lie between them.
std::vector<ByteRange> PlainRanges(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t mergeGap) {
  std::vector<ByteRange> ranges;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (!ranges.empty()) {
      ByteRange& last = ranges.back();
      size_t end = last.Offset + last.Length;
      if (i - end < mergeGap) {
        last.Length = static_cast<uint32_t>(i + 1 - last.Offset);
        continue;
      }
    }
    ranges.push_back({static_cast<uint32_t>(i), 1});
  }
  return ranges;
}

TEST(DifferingRanges, AgreeWithTheBytewiseComparison) {
  std::mt19937 random(7);
  // Sizes around the word and block lengths; changes from single bytes to long runs, with gaps of
  // every length near the merge distance.
  for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{1023}, size_t{1024}, size_t{1025},
                   size_t{5000}, size_t{70000}}) {
    for (int density : {0, 1, 30, 500, 1000}) {  // changed bytes per thousand
      for (size_t gap : {size_t{1}, size_t{3}, UndoMergeGap}) {
        std::vector<uint8_t> a(n), b(n);
        for (size_t i = 0; i < n; ++i) a[i] = b[i] = static_cast<uint8_t>(random());
        for (size_t i = 0; i < n; ++i)
          if (static_cast<int>(random() % 1000) < density) b[i] = static_cast<uint8_t>(a[i] + 1 + random() % 255);
        // Runs that end exactly at the edges, and a changed run long enough for the word steps.
        if (n > 0 && density > 0) b[0] = static_cast<uint8_t>(~a[0]), b[n - 1] = static_cast<uint8_t>(~a[n - 1]);
        if (n > 100 && density == 1)
          for (size_t i = n / 3; i < n / 3 + 77; ++i) b[i] = static_cast<uint8_t>(~a[i]);
        std::vector<ByteRange> fast;
        AppendDifferingRanges(a.data(), b.data(), n, 0, fast, gap);
        ASSERT_EQ(fast, PlainRanges(a, b, gap)) << "n " << n << ", density " << density << ", gap " << gap;
      }
    }
  }
  // Gaps of exactly the merge distance and one less, at every alignment.
  for (size_t at = 0; at < 16; ++at) {
    std::vector<uint8_t> a(64, 0), b(64, 0);
    b[at] = 1;
    b[at + UndoMergeGap] = 1;          // UndoMergeGap - 1 equal bytes between: joined
    b[at + 2 * UndoMergeGap + 1] = 1;  // UndoMergeGap equal bytes between: apart
    std::vector<ByteRange> fast;
    AppendDifferingRanges(a.data(), b.data(), a.size(), 100, fast);
    std::vector<ByteRange> plain = PlainRanges(a, b, UndoMergeGap);
    for (ByteRange& r : plain) r.Offset += 100;
    ASSERT_EQ(fast, plain) << at;
    ASSERT_EQ(fast.size(), 2u);
  }
}

// The store's editable content as one block of bytes.
std::vector<uint8_t> Content() {
  std::vector<uint8_t> bytes;
  auto add = [&](const void* data, size_t size) {
    auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  };
  add(store.Tiles->data(), sizeof(*store.Tiles));
  add(store.Palettes->data(), sizeof(*store.Palettes));
  add(store.PalIndex.data(), sizeof(store.PalIndex));
  add(&store.PaletteCount, sizeof(store.PaletteCount));
  return bytes;
}

class UndoHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.Reset();
    store.CreateTables();
    for (int n = 1; n <= MaxTiles; ++n)
      for (int i = 0; i < 4096; ++i) store.TileOf(n)[i] = static_cast<uint8_t>(n * 7 + i);
    for (int p = 1; p <= MaxPalettes; ++p)
      for (int i = 0; i < 1024; ++i) store.PaletteOf(p)[i] = static_cast<uint8_t>(p * 3 + i * 5);
    for (int t = 0; t < PalIndexEntries; ++t) store.PalIndex[t] = static_cast<uint16_t>(t % 40);
    store.PaletteCount = 40;
  }
  void TearDown() override { store.Reset(); }

  // One step that changes a byte of tile n.
  bool ChangeTile(int n) {
    return history.Run([&] { store.TileOf(n)[100] ^= 0xFF; });
  }

  UndoHistory history{store};
};

TEST_F(UndoHistoryTest, UndoAndRedoGiveBackTheExactContent) {
  const std::vector<uint8_t> start = Content();
  const uint64_t startState = history.State();

  // One command that touches every part: tile bytes at both ends of the table, a palette, index
  // entries far apart and the count.
  EXPECT_TRUE(history.Run([] {
    store.TileOf(1)[0] ^= 0xFF;
    store.TileOf(MaxTiles)[4095] ^= 0xFF;
    for (int i = 0; i < 1024; ++i) store.PaletteOf(41)[i] = static_cast<uint8_t>(i);
    store.PalIndex[0] = 40;
    store.PalIndex[PalIndexEntries - 1] = 40;
    store.PaletteCount = 41;
  }));
  const std::vector<uint8_t> first = Content();
  const uint64_t firstState = history.State();
  EXPECT_TRUE(ChangeTile(500));
  const std::vector<uint8_t> second = Content();
  EXPECT_EQ(history.Steps(), 2u);
  EXPECT_LT(history.BytesHeld(), 4000u) << "only the changed bytes are kept";

  ASSERT_TRUE(history.Undo());
  EXPECT_TRUE(Content() == first);
  EXPECT_EQ(history.State(), firstState);
  ASSERT_TRUE(history.Undo());
  EXPECT_TRUE(Content() == start);
  EXPECT_EQ(history.State(), startState);
  EXPECT_FALSE(history.Undo());
  EXPECT_TRUE(Content() == start);

  ASSERT_TRUE(history.Redo());
  EXPECT_TRUE(Content() == first);
  ASSERT_TRUE(history.Redo());
  EXPECT_TRUE(Content() == second);
  EXPECT_FALSE(history.Redo());
  EXPECT_EQ(store.PaletteCount, 41);
}

TEST_F(UndoHistoryTest, AStepThatChangesNothingIsNotKept) {
  ChangeTile(3);
  ASSERT_TRUE(history.Undo());
  const uint64_t state = history.State();
  // Writing the same bytes again changes nothing: no step, and the undone step stays for redo.
  EXPECT_FALSE(history.Run([] { store.TileOf(4)[0] = store.TileOf(4)[0]; }));
  EXPECT_EQ(history.State(), state);
  EXPECT_EQ(history.Steps(), 1u);
  EXPECT_TRUE(history.CanRedo());
}

TEST_F(UndoHistoryTest, ANewStepDropsTheUndoneOnes) {
  ChangeTile(1);
  ChangeTile(2);
  ChangeTile(3);
  const uint64_t afterThird = history.State();
  history.Undo();
  history.Undo();
  const std::vector<uint8_t> afterFirst = Content();
  ChangeTile(10);
  EXPECT_EQ(history.Steps(), 2u);
  EXPECT_FALSE(history.CanRedo());
  EXPECT_NE(history.State(), afterThird);
  const std::vector<uint8_t> afterNew = Content();
  history.Undo();
  EXPECT_TRUE(Content() == afterFirst);
  EXPECT_TRUE(history.Redo());
  EXPECT_TRUE(Content() == afterNew);
}

TEST_F(UndoHistoryTest, AFailedCommandIsUndoneToTheStateBeforeIt) {
  const std::vector<uint8_t> before = Content();
  EXPECT_THROW(history.Run([] {
    store.PaletteCount = 41;
    store.PaletteOf(41)[0] = 1;
    store.TileOf(MaxTiles + 1);  // the range error, half-way through
    store.TileOf(1)[0] = 0;
  }),
               std::exception);
  EXPECT_FALSE(history.Recording());
  EXPECT_EQ(store.PaletteCount, 41);
  ASSERT_TRUE(history.Undo());
  EXPECT_TRUE(Content() == before);
  ASSERT_TRUE(history.Redo());
  EXPECT_EQ(store.PaletteCount, 41);
  EXPECT_EQ(store.PaletteOf(41)[0], 1);
}

TEST_F(UndoHistoryTest, KeepsThousandsOfSmallStepsAndNamesEach) {
  // A painting session: many one-pixel steps, far more than a count of a few hundred would keep.
  std::vector<uint8_t> afterFirst;
  constexpr int Strokes = 3000;
  for (int i = 1; i <= Strokes; ++i) {
    history.Run([&] { store.TileOf(1 + i % MaxTiles)[i % 4096] ^= 0x01; }, "Zeichnen " + std::to_string(i));
    if (i == 1) afterFirst = Content();
  }
  EXPECT_EQ(history.Steps(), static_cast<size_t>(Strokes));
  EXPECT_LT(history.BytesHeld(), size_t{2} << 20) << "a one-pixel step costs little";
  EXPECT_EQ(history.UndoLabel(), "Zeichnen 3000");
  EXPECT_EQ(history.RedoLabel(), "");
  history.Undo();
  EXPECT_EQ(history.UndoLabel(), "Zeichnen 2999");
  EXPECT_EQ(history.RedoLabel(), "Zeichnen 3000");
  int undone = 1;
  while (history.Undo()) ++undone;
  EXPECT_EQ(undone, Strokes);
  EXPECT_EQ(history.UndoLabel(), "");
  EXPECT_EQ(history.RedoLabel(), "Zeichnen 1");
  ASSERT_TRUE(history.Redo());
  EXPECT_TRUE(Content() == afterFirst);
}

TEST_F(UndoHistoryTest, KeepsAtMost256Megabytes) {
  // Every step rewrites the whole tile table: about 8 MB of old and new bytes each.
  const size_t perStep = 2 * sizeof(*store.Tiles);
  const size_t fit = UndoHistory::MaxBytes / perStep;
  std::vector<uint8_t> afterFirst;
  for (size_t i = 1; i <= fit + 1; ++i) {
    history.Run([] {
      for (Tile& tile : *store.Tiles)
        for (uint8_t& b : tile) b = static_cast<uint8_t>(b + 1);
    });
    EXPECT_LE(history.BytesHeld(), UndoHistory::MaxBytes);
    if (i == 1) afterFirst = Content();
  }
  EXPECT_EQ(history.Steps(), fit);  // the first went
  EXPECT_GT(history.BytesHeld() + perStep, UndoHistory::MaxBytes) << "no more were dropped than needed";
  while (history.Undo()) {
  }
  EXPECT_TRUE(Content() == afterFirst);
}

TEST_F(UndoHistoryTest, ARollbackPutsEveryByteBackAndKeepsNoStep) {
  ChangeTile(1);
  ASSERT_TRUE(history.Undo());
  const std::vector<uint8_t> before = Content();
  const uint64_t state = history.State();
  history.Begin();
  store.TileOf(700)[5] ^= 0xFF;
  store.PaletteOf(12)[0] ^= 0xFF;
  store.PalIndex[MaxTiles + 5] ^= 1;  // an entry of no tile the editor shows
  store.PaletteCount = 41;
  EXPECT_TRUE(history.Rollback());
  EXPECT_FALSE(history.Recording());
  EXPECT_TRUE(Content() == before);
  EXPECT_EQ(history.State(), state);
  EXPECT_TRUE(history.CanRedo()) << "nothing was kept, so the undone step stays";
  EXPECT_TRUE(history.LastItems().tiles.test(700));
  EXPECT_TRUE(history.LastItems().palettes.test(12));
  EXPECT_EQ(history.LastItems().tiles.count(), 1u);

  history.Begin();
  EXPECT_FALSE(history.Rollback()) << "an edit that changed nothing";
  EXPECT_FALSE(history.Rollback()) << "no edit open";
  EXPECT_TRUE(Content() == before);
}

TEST_F(UndoHistoryTest, ClearForgetsEverything) {
  ChangeTile(1);
  ChangeTile(2);
  history.Undo();
  const uint64_t before = history.State();
  history.Clear();
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.BytesHeld(), 0u);
  EXPECT_NE(history.State(), before);
  const std::vector<uint8_t> content = Content();
  EXPECT_FALSE(history.Undo());
  EXPECT_TRUE(Content() == content);
}

// Where a step lies: what the editor selects after it. The palette index holds entries of tiles
// the editor does not show (0 and above 991), and the merging of ranges bridges equal entries.
struct PlaceCase {
  const char* what;
  std::function<void()> change;
  StepPlace place;
};

TEST_F(UndoHistoryTest, AStepKnowsTheFirstTileAndPaletteItChanged) {
  const PlaceCase cases[] = {
      {"one tile's pixels", [] { store.TileOf(17)[4095] ^= 1; }, {17, 0}},
      {"a batch: pixels and index entries",
       [] {
         for (int t = 300; t < 330; ++t) {
           store.TileOf(t)[0] ^= 1;
           store.PalIndex[t] = 39;
         }
       },
       {300, 0}},
      {"an index entry below the first changed pixels",
       [] {
         store.TileOf(9)[7] ^= 1;
         store.PalIndex[4] = 39;
       },
       {4, 0}},
      {"entry 0 and entry 2 in one range",
       [] {
         store.PalIndex[0] = 39;
         store.PalIndex[2] = 39;
       },
       {2, 0}},
      {"only entries the editor does not show",
       [] {
         store.PalIndex[0] = 39;
         store.PalIndex[992] = 1;
       },
       {0, 0}},
      {"a palette",
       [] {
         store.PaletteOf(12)[1000] ^= 1;
         store.PaletteOf(30)[0] ^= 1;
       },
       {0, 12}},
      {"a new palette for a tile",
       [] {
         store.PaletteOf(41)[5] ^= 1;
         store.PalIndex[991] = 40;
         store.PaletteCount = 41;
       },
       {991, 41}},
      {"the count alone", [] { store.PaletteCount = 39; }, {0, 0}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    history.Begin();
    c.change();
    EXPECT_EQ(history.PendingPlace(), c.place);
    ASSERT_TRUE(history.End());
    EXPECT_EQ(history.LastPlace(), c.place);
    ChangeTile(800);
    EXPECT_EQ(history.LastPlace(), (StepPlace{800, 0}));
    history.Undo();
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(history.LastPlace(), c.place) << "undone";
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(history.LastPlace(), c.place) << "redone";
    history.Undo();
  }
  history.Clear();
  EXPECT_EQ(history.LastPlace(), StepPlace{});
}

TEST_F(UndoHistoryTest, PendingItemsAmongCandidatesLookOnlyThereAndAgreeWithTheWholeComparison) {
  history.Begin();
  store.TileOf(1)[0] ^= 1;
  store.TileOf(991)[4095] ^= 1;
  store.TileOf(18)[7] = store.TileOf(18)[7];  // written, but as it was
  store.PalIndex[5] = 39;
  store.PaletteOf(640)[1023] ^= 1;
  store.PaletteOf(12)[0] ^= 1;
  store.TileOf(300)[9] ^= 1;  // changed, but no candidate

  StepItems candidates;
  for (const int t : {1, 4, 5, 6, 17, 18, 991}) candidates.tiles.set(t);
  for (const int p : {11, 12, 13, 640}) candidates.palettes.set(p);
  StepItems expected;
  for (const int t : {1, 5, 991}) expected.tiles.set(t);
  for (const int p : {12, 640}) expected.palettes.set(p);
  EXPECT_EQ(history.PendingItemsAmong(candidates), expected);

  candidates.tiles.set();
  candidates.palettes.set();
  EXPECT_EQ(history.PendingItemsAmong(candidates), history.PendingItems());
  EXPECT_TRUE(history.PendingItems().tiles.test(300));
  history.Rollback();
  EXPECT_EQ(history.PendingItemsAmong(candidates), StepItems{}) << "no edit open";
}

}  // namespace

}  // namespace tilewerk
