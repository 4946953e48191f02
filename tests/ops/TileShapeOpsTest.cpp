// Mirroring, turning, copying and swapping tiles, and pasting one: each against a plain reference
// that moves every pixel where the command's words say it goes, and each one step back and forth.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>

#include "ops/Operations.h"
#include "ops/StyleDocument.h"
#include "platform/FileAccess.h"
#include "support/RecordingHost.h"
#include "support/StoreSnapshot.h"
#include "support/StyleBuilder.h"
#include "support/DocumentSetUp.h"

namespace tilewerk {

namespace {

// Pixel (x, y) of a tile as the style file stores it: column by column.
uint8_t& Pixel(Tile& tile, int x, int y) { return tile[static_cast<size_t>(x) * 64 + static_cast<size_t>(y)]; }
uint8_t Pixel(const Tile& tile, int x, int y) { return tile[static_cast<size_t>(x) * 64 + static_cast<size_t>(y)]; }

// Where the pixel at (x, y) lands, in the words of each command.
struct Place {
  int x, y;
};
using Move = std::function<Place(int x, int y)>;

Tile Moved(const Tile& tile, const Move& move) {
  Tile made{};
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) {
      const Place to = move(x, y);
      Pixel(made, to.x, to.y) = Pixel(tile, x, y);
    }
  return made;
}

class TileShapeOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(path, StandardStyle());
    ASSERT_TRUE(LoadStyle(document, path).Done());
    // Every pixel of every tile its own noise, so that no move can pass for another by symmetry.
    std::mt19937 random(36);
    for (Tile& tile : *StoreToSetUp(document).Tiles)
      for (uint8_t& entry : tile) entry = static_cast<uint8_t>(random());
    for (int t = 1; t <= MaxTiles; ++t) StoreToSetUp(document).PalIndexOf(t) = static_cast<uint16_t>(t % 40);
  }

  // The command changed the store from before to expected, as one step of the history that goes
  // back to before and forth again.
  // The step is named as the menu names the command.
  void ExpectOneStep(const Outcome& outcome, const StoreSnapshot& before, const StoreSnapshot& expected,
                     const std::string& label) {
    EXPECT_TRUE(outcome.Done());
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_EQ(outcome.changed, !(before == expected));
    EXPECT_TRUE(StoreSnapshot::Take(document.Store()) == expected);
    if (!outcome.changed) return;
    EXPECT_EQ(document.History().UndoLabel(), label);
    ASSERT_TRUE(document.Undo());
    EXPECT_TRUE(StoreSnapshot::Take(document.Store()) == before);
    ASSERT_TRUE(document.Redo());
    EXPECT_TRUE(StoreSnapshot::Take(document.Store()) == expected);
    EXPECT_FALSE(document.Redo());
  }

  RecordingHost host;
  TempDir dir;
  std::string path = dir.File("style.sty");
  StyleDocument document{host};
};

TEST_F(TileShapeOpsTest, MirrorsAndTurnsMoveTheEntriesWhereTheirNamesSayAndKeepThePalette) {
  using Run = std::function<Outcome(StyleDocument&, int32_t)>;
  const struct {
    const char* name;
    const char* label;  // of the step; empty where nothing changes
    Run run;
    Move move;
  } cases[] = {
      {"horizontal", "Spiegeln (waagerecht)", [](auto& d, int32_t t) { return FlipTile(d, t, TileFlip::Horizontal); },
       [](int x, int y) {
         return Place{63 - x, y};
       }},
      {"vertical", "Spiegeln (senkrecht)", [](auto& d, int32_t t) { return FlipTile(d, t, TileFlip::Vertical); },
       [](int x, int y) {
         return Place{x, 63 - y};
       }},
      // Clockwise: the top row (y = 0) becomes the right column (x = 63), its left end on top.
      {"90", "90° nach rechts drehen", [](auto& d, int32_t t) { return RotateTile(d, t, 1); },
       [](int x, int y) {
         return Place{63 - y, x};
       }},
      {"180", "180° drehen", [](auto& d, int32_t t) { return RotateTile(d, t, 2); },
       [](int x, int y) {
         return Place{63 - x, 63 - y};
       }},
      {"270", "90° nach links drehen", [](auto& d, int32_t t) { return RotateTile(d, t, 3); },
       [](int x, int y) {
         return Place{y, 63 - x};
       }},
      {"-90", "90° nach links drehen", [](auto& d, int32_t t) { return RotateTile(d, t, -1); },
       [](int x, int y) {
         return Place{y, 63 - x};
       }},
      {"360", "", [](auto& d, int32_t t) { return RotateTile(d, t, 4); },
       [](int x, int y) {
         return Place{x, y};
       }},
  };
  for (const auto& c : cases)
    for (int32_t tile : {1, 500, 991}) {
      SCOPED_TRACE(std::string(c.name) + " tile " + std::to_string(tile));
      const StoreSnapshot before = StoreSnapshot::Take(document.Store());
      StoreSnapshot expected = before;
      expected.tiles[static_cast<size_t>(tile - 1)] = Moved(before.tiles[static_cast<size_t>(tile - 1)], c.move);
      ExpectOneStep(c.run(document, tile), before, expected, c.label);
    }
}

// The same words on a tile one can draw on paper: a bar along the top, a dot near the left end.
TEST_F(TileShapeOpsTest, AQuarterToTheRightPutsTheTopRowInTheRightColumn) {
  Tile& tile = StoreToSetUp(document).TileOf(7);
  tile.fill(0);
  for (int x = 0; x < 64; ++x) Pixel(tile, x, 0) = 1;
  Pixel(tile, 2, 1) = 2;
  ASSERT_TRUE(RotateTile(document, 7, 1).Done());
  for (int y = 0; y < 64; ++y) EXPECT_EQ(Pixel(tile, 63, y), 1) << y;
  EXPECT_EQ(Pixel(tile, 62, 2), 2);
  ASSERT_TRUE(RotateTile(document, 7, 3).Done());
  ASSERT_TRUE(FlipTile(document, 7, TileFlip::Horizontal).Done());
  EXPECT_EQ(Pixel(tile, 61, 1), 2);
  ASSERT_TRUE(FlipTile(document, 7, TileFlip::Vertical).Done());
  EXPECT_EQ(Pixel(tile, 61, 62), 2);
  EXPECT_EQ(Pixel(tile, 0, 63), 1);
}

TEST_F(TileShapeOpsTest, CopyAndSwapMoveEntriesAndPaletteIndexEntriesAsAsked) {
  const auto tileOf = [](StoreSnapshot& s, int t) -> Tile& { return s.tiles[static_cast<size_t>(t - 1)]; };
  const struct {
    const char* name;
    const char* label;
    std::function<Outcome(StyleDocument&)> run;
    std::function<void(StoreSnapshot&)> expect;
  } cases[] = {
      {"copy", "Textur kopieren", [](auto& d) { return CopyTile(d, 3, 900, false); },
       [&](StoreSnapshot& s) { tileOf(s, 900) = tileOf(s, 3); }},
      {"copy with palette", "Textur kopieren", [](auto& d) { return CopyTile(d, 3, 900, true); },
       [&](StoreSnapshot& s) {
         tileOf(s, 900) = tileOf(s, 3);
         s.palIndex[900] = s.palIndex[3];
       }},
      {"copy onto itself", "", [](auto& d) { return CopyTile(d, 3, 3, true); }, [](StoreSnapshot&) {}},
      {"swap", "Texturen tauschen", [](auto& d) { return SwapTiles(d, 991, 2); },
       [&](StoreSnapshot& s) {
         std::swap(tileOf(s, 991), tileOf(s, 2));
         std::swap(s.palIndex[991], s.palIndex[2]);
       }},
      {"swap with itself", "", [](auto& d) { return SwapTiles(d, 2, 2); }, [](StoreSnapshot&) {}},
      {"paste", "Textur einfügen", [](auto& d) { return PasteTile(d, 10, d.Store().TileOf(20), std::nullopt); },
       [&](StoreSnapshot& s) { tileOf(s, 10) = tileOf(s, 20); }},
      {"paste with palette", "Textur mit Palette einfügen",
       [](auto& d) { return PasteTile(d, 10, d.Store().TileOf(20), 33); },
       [&](StoreSnapshot& s) {
         tileOf(s, 10) = tileOf(s, 20);
         s.palIndex[10] = 32;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StoreSnapshot before = StoreSnapshot::Take(document.Store());
    StoreSnapshot expected = before;
    c.expect(expected);
    ExpectOneStep(c.run(document), before, expected, c.label);
  }
}

TEST_F(TileShapeOpsTest, ANumberOutOfRangeChangesNothing) {
  const std::function<Outcome()> runs[] = {
      [&] { return FlipTile(document, 0, TileFlip::Vertical); },
      [&] { return RotateTile(document, 992, 1); },
      [&] { return CopyTile(document, 5, 992, true); },
      [&] { return CopyTile(document, 0, 5, false); },
      [&] { return SwapTiles(document, 5, 992); },
      [&] { return SwapTiles(document, 0, 5); },
      [&] { return PasteTile(document, 5, Tile{}, 641); },
      [&] { return PasteTile(document, 992, Tile{}, std::nullopt); },
  };
  const StoreSnapshot before = StoreSnapshot::Take(document.Store());
  for (size_t i = 0; i < std::size(runs); ++i) {
    SCOPED_TRACE(i);
    const Outcome outcome = runs[i]();
    EXPECT_EQ(outcome.result, Result::Failed);
    EXPECT_FALSE(outcome.changed);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].text, "Fehler bei Bereichsprüfung.");
  }
  EXPECT_TRUE(StoreSnapshot::Take(document.Store()) == before);
  EXPECT_FALSE(document.History().CanUndo());
}

// A pasted palette that is empty here (a tile copied from a file with more palettes) would make
// the tile black: the editor asks, as for every palette given, and "Nein" changes nothing.
TEST_F(TileShapeOpsTest, PastingAnEmptyPaletteAsksFirst) {
  const StoreSnapshot before = StoreSnapshot::Take(document.Store());
  host.AnswerQuestion(Answer::No);
  const Outcome declined = PasteTile(document, 10, Tile{}, 45);
  EXPECT_EQ(declined.result, Result::Declined);
  EXPECT_TRUE(StoreSnapshot::Take(document.Store()) == before);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_NE(host.questions[0].find("Palette 45 ist leer"), std::string::npos);
  EXPECT_TRUE(PasteTile(document, 10, Tile{}, 45, EmptyPalette::Take).changed);
  EXPECT_EQ(document.Store().PalIndexOf(10), 44);
}

}  // namespace

}  // namespace tilewerk
