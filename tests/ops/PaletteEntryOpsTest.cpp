// Palette entries changed in place, a tile given a palette of its own, and the line that says whom
// a palette's change reaches.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ops/Operations.h"
#include "ops/StyleDocument.h"
#include "ops/Texts.h"
#include "support/DocumentSetUp.h"
#include "support/RecordingHost.h"
#include "support/StoreSnapshot.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// Runs colour changes, colour copies and the giving of an own palette on a loaded document and
// compares snapshots of the store, not just the bytes aimed at. A test takes a StoreSnapshot,
// edits a copy of it by hand into the expected state and passes both to ExpectOneStep, which
// checks outcome, undo label, undo and redo. Byte counts palettes from 1 and entries from 0, four
// bytes to an entry, so palette 38, entry 17, byte 2 is palettes[37][70]. Refused and failed calls
// must leave no step, and the last tests check how a palette's users are counted and worded.
uint8_t& Byte(StoreSnapshot& s, int palette, int entry, int b) {
  return s.palettes[static_cast<size_t>(palette - 1)][static_cast<size_t>(entry * 4 + b)];
}

class PaletteEntryOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 40 palettes in use, tile t in palette t % 40 + 1; their reserved bytes set, so that a write
    // that touches one shows.
    WriteFileBytes(path, StandardStyle());
    ASSERT_TRUE(LoadStyle(document, path).Done());
    // The values differ between neighbouring entries: entry 17 gets 0xA1 and entry 200 gets 0xA8.
    // A copy that took the fourth byte along would therefore show as well. These writes go past
    // the history, so a test still starts with nothing to undo.
    for (int p = 1; p <= 40; ++p)
      for (size_t e = 0; e < 256; ++e)
        StoreToSetUp(document).PaletteOf(p)[e * 4 + 3] = static_cast<uint8_t>(0xA0 + e % 16);
    // The cases below rest on this count: palette 640 must lie beyond it, and the first own
    // palette becomes number 41.
    ASSERT_EQ(document.Store().PaletteCount, 40);
  }

  // The command changed the store from before to expected as one step named label, which goes
  // back to before and forth again.
  void ExpectOneStep(const Outcome& outcome, const StoreSnapshot& before, const StoreSnapshot& expected,
                     const std::string& label) {
    EXPECT_TRUE(outcome.Done());
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_TRUE(outcome.changed);
    EXPECT_TRUE(StoreSnapshot::Take(document.Store()) == expected);
    EXPECT_EQ(document.History().UndoLabel(), label);
    // An ASSERT that fails here leaves this helper only; the calling test goes on with its next
    // case.
    ASSERT_TRUE(document.Undo());
    EXPECT_TRUE(StoreSnapshot::Take(document.Store()) == before);
    // The step stays in place afterwards, so a later case of the same test starts from this one's
    // result and has to take its own snapshot.
    ASSERT_TRUE(document.Redo());
    EXPECT_TRUE(StoreSnapshot::Take(document.Store()) == expected);
  }

  // Members are built in this order and destroyed in reverse: path needs dir, and document is
  // given host, which therefore has to be there first and go last.
  RecordingHost host;
  TempDir dir;
  std::string path = dir.File("style.sty");
  StyleDocument document{host};
};

TEST_F(PaletteEntryOpsTest, AColourChangedOrCopiedWritesItsThreeBytesAndKeepsTheReservedOne) {
  // Ignores the snapshot, for cases whose colour is known beforehand; the copied case reads its
  // colour out of the snapshot instead.
  const auto given = [](Rgb colour) { return [colour](StoreSnapshot&) { return colour; }; };
  const struct {
    const char* name;
    const char* label;
    std::function<Outcome(StyleDocument&)> run;
    int palette, entry;
    std::function<Rgb(StoreSnapshot&)> colour;  // what the entry holds afterwards
  } cases[] = {
      {"entry 0", "Farbe ändern",
       [](auto& d) {
         return SetColour(d, 1, 0, Rgb{1, 2, 3});
       },
       1, 0, given({1, 2, 3})},
      {"entry 255 of the last palette", "Farbe ändern",
       [](auto& d) {
         // Entry 255 sits in bytes 1020 to 1022, right before the palette's last reserved byte.
         return SetColour(d, 640, 255, Rgb{250, 128, 7});
       },
       640, 255, given({250, 128, 7})},
      {"copied", "Farbe kopieren", [](auto& d) { return CopyColour(d, 38, 200, 17); }, 38, 17,
       [](StoreSnapshot& s) {
         return Rgb{Byte(s, 38, 200, 0), Byte(s, 38, 200, 1), Byte(s, 38, 200, 2)};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StoreSnapshot before = StoreSnapshot::Take(document.Store());
    StoreSnapshot expected = before;
    // Read before the writes below, so that a copied colour is the source entry as it was before
    // the command.
    const Rgb colour = c.colour(expected);
    // An entry is stored blue, green, red. The fourth byte is left out here, so expected still
    // holds the reserved value from before.
    Byte(expected, c.palette, c.entry, 0) = colour.blue;
    Byte(expected, c.palette, c.entry, 1) = colour.green;
    Byte(expected, c.palette, c.entry, 2) = colour.red;
    // A palette beyond those in use comes into use with its first colour.
    if (c.palette > expected.count) expected.count = c.palette;
    ExpectOneStep(c.run(document), before, expected, c.label);
  }
}

TEST_F(PaletteEntryOpsTest, TheSameColourAgainMakesNoStep) {
  const Palette& palette = document.Store().PaletteOf(5);
  // Entry 10 starts at byte 10 * 4 = 40; its reserved byte 43 is no part of the colour.
  const Rgb colour{palette[40], palette[41], palette[42]};
  // Both calls run while the list is built, before the first check. The second copies entry 10
  // onto itself; writing what is there already counts as done, not as an error.
  for (const Outcome& outcome : {SetColour(document, 5, 10, colour), CopyColour(document, 5, 10, 10)}) {
    EXPECT_TRUE(outcome.Done());
    EXPECT_FALSE(outcome.changed);
  }
  EXPECT_FALSE(document.History().CanUndo());
}

TEST_F(PaletteEntryOpsTest, ANumberOutOfRangeChangesNothing) {
  // Each call oversteps one bound by one: palettes run from 1 to 640, entries from 0 to 255, tiles
  // from 1 to 991. CopyColour is tried with a bad source first, then with a bad target.
  const std::function<Outcome()> runs[] = {
      [&] { return SetColour(document, 0, 1, Rgb{}); },   [&] { return SetColour(document, 641, 1, Rgb{}); },
      [&] { return SetColour(document, 1, 256, Rgb{}); }, [&] { return SetColour(document, 1, -1, Rgb{}); },
      [&] { return CopyColour(document, 1, 256, 3); },    [&] { return CopyColour(document, 1, 3, 256); },
      [&] { return CopyColour(document, 641, 3, 4); },    [&] { return GiveTileOwnPalette(document, 0); },
      [&] { return GiveTileOwnPalette(document, 992); },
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

TEST_F(PaletteEntryOpsTest, AnOwnPaletteIsACopyAfterThoseInUseThatTheTileAloneUses) {
  // Tile 78 shares palette 39 with tiles 38, 118, ...; tile 5 uses an empty palette beyond the
  // count, whose copy holds only zero bytes and is counted all the same.
  StoreToSetUp(document).PalIndexOf(5) = 99;
  // The 99 above names palette 100, as an index entry is one less than the palette number.
  StoreToSetUp(document).PaletteOf(100).fill(0);
  const struct {
    int32_t tile;
    int oldPalette;
  } cases[] = {{78, 39}, {5, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tile);
    const StoreSnapshot before = StoreSnapshot::Take(document.Store());
    // The copy goes right behind the palettes in use, wherever the old one lies: 41 for tile 78,
    // then 42 for tile 5, because the first case's step is left in place.
    const int own = before.count + 1;
    StoreSnapshot expected = before;
    expected.palettes[static_cast<size_t>(own - 1)] = before.palettes[static_cast<size_t>(c.oldPalette - 1)];
    expected.palIndex[static_cast<size_t>(c.tile)] = static_cast<uint16_t>(own - 1);
    expected.count = own;
    ExpectOneStep(GiveTileOwnPalette(document, c.tile), before, expected, "Eigene Palette für diese Textur");
    EXPECT_EQ(ReachOfPalette(document.Store(), own).tiles, 1);
  }
}

TEST_F(PaletteEntryOpsTest, AnOwnPaletteIsRefusedAtTheLimitAndForAPaletteBeyondIt) {
  const StoreSnapshot before = StoreSnapshot::Take(document.Store());
  // Only the count is raised, so the refusal has to come from the number in use, not from what the
  // palettes hold.
  StoreToSetUp(document).PaletteCount = MaxPalettes;
  const Outcome refused = GiveTileOwnPalette(document, 3);
  EXPECT_EQ(refused.result, Result::Refused);
  EXPECT_EQ(refused.Texts(MessageKind::Information),
            std::vector<std::string>{"Tilewerk unterstützt nur 640 Paletten. Diese Zahl ist leider bereits erreicht!"});
  EXPECT_FALSE(refused.changed);

  // The index entry of a damaged file names palette 641: nothing to copy.
  StoreToSetUp(document).PaletteCount = before.count;
  // The count was set back first, so that the limit cannot answer in place of the bad number. This
  // is Failed, not Refused as above.
  StoreToSetUp(document).PalIndexOf(3) = 640;
  const Outcome failed = GiveTileOwnPalette(document, 3);
  EXPECT_EQ(failed.result, Result::Failed);
  EXPECT_FALSE(failed.changed);
  EXPECT_EQ(document.Store().PaletteCount, before.count);
  EXPECT_FALSE(document.History().CanUndo());
}

TEST_F(PaletteEntryOpsTest, TheUsersOfAPaletteAreTheTilesAndTheOtherIndexEntriesThatNameIt) {
  StyleStore& store = StoreToSetUp(document);
  // All entries name palette 1 until the lines below move seven of them away.
  store.PalIndex.fill(0);
  // Tiles are the entries 1..991; entry 0 and those from 992 on are the file's other pictures.
  for (int n : {1, 500, 991}) store.PalIndexOf(n) = 37;
  for (int n : {0, 992, 16383}) store.PalIndexOf(n) = 37;
  store.PalIndexOf(2) = 36;
  EXPECT_EQ(ReachOfPalette(store, 38), (PaletteReach{3, 3}));
  EXPECT_EQ(ReachOfPalette(store, 37), (PaletteReach{1, 0}));
  // Of the 991 tiles four were moved away (1, 2, 500 and 991), which leaves 987. Of the entries
  // that are no tiles, three were moved.
  EXPECT_EQ(ReachOfPalette(store, 1), (PaletteReach{987, PalIndexEntries - MaxTiles - 3}));
  EXPECT_EQ(ReachOfPalette(store, 640), (PaletteReach{0, 0}));
}

TEST_F(PaletteEntryOpsTest, TheUsageTextCountsInGerman) {
  // Each count is worded by itself: zero becomes a word, one takes the singular and more take the
  // plural, so the last case mixes two forms.
  const struct {
    PaletteReach users;
    const char* text;
  } cases[] = {
      {{14, 3}, "Palette 38 wird von 14 Texturen und 3 weiteren Einträgen benutzt."},
      {{1, 1}, "Palette 38 wird von 1 Textur und 1 weiteren Eintrag benutzt."},
      {{0, 0}, "Palette 38 wird von keiner Textur und keinem weiteren Eintrag benutzt."},
      {{2, 0}, "Palette 38 wird von 2 Texturen und keinem weiteren Eintrag benutzt."},
  };
  for (const auto& c : cases) EXPECT_EQ(PaletteUsageText(38, c.users), c.text);
}

}  // namespace

}  // namespace tilewerk
