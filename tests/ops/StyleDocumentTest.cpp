// The document: what its observers are told of each change, undo and redo, the saved state, and
// two documents in one process that know nothing of each other, each with a host of its own.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ops/Operations.h"
#include "ops/OpsSupport.h"
#include "ops/StyleDocument.h"
#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// Follows a style document through changes, undo, saves and loads and checks what it tells its
// observers. Watcher keeps each DocumentChange in order; TilesOf and PalettesOf turn one into a
// list that is compared whole, so a tile too many fails as much as one too few. The fixture
// registers its watcher after the load, so heard starts empty. Open edits tell live through Show
// and end by Commit, Rollback, their destructor or the document's Release. The last test runs two
// documents with a host each and looks for traces in the one left alone.
struct Watcher : DocumentObserver {
  std::vector<DocumentChange> heard;
  // Runs after the change is recorded, so a hook that removes observers still leaves this change
  // counted. Empty unless a test sets it.
  std::function<void()> onChange;
  void DocumentChanged(const DocumentChange& change) override {
    heard.push_back(change);
    if (onChange) onChange();
  }
};

// Asks for 1 to MaxTiles in rising order, so expected lists have to be sorted, and index entries
// that belong to no tile do not appear.
std::vector<int> TilesOf(const DocumentChange& change) {
  std::vector<int> tiles;
  for (int t = 1; t <= MaxTiles; ++t)
    if (change.Tile(t)) tiles.push_back(t);
  return tiles;
}

// Goes up to MaxPalettes rather than to the count in use, so a palette that comes into use or
// drops out of it is seen too.
std::vector<int> PalettesOf(const DocumentChange& change) {
  std::vector<int> palettes;
  for (int p = 1; p <= MaxPalettes; ++p)
    if (change.Palette(p)) palettes.push_back(p);
  return palettes;
}

class StyleDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(path, StandardStyle());
    ASSERT_TRUE(LoadStyle(document, path).Done());
    document.AddObserver(watcher);
  }

  // The order matters: path needs dir, and document is given host, which has to be built before it
  // and destroyed after it.
  RecordingHost host;
  TempDir dir;
  std::string path = dir.File("style.sty");
  StyleDocument document{host};
  Watcher watcher;
};

TEST_F(StyleDocumentTest, EachChangeNamesTheTilesAndPalettesItTouched) {
  // A tile's palette index entry: the tile is drawn differently, no palette changed.
  ASSERT_TRUE(GivePalette(document, 17, 9).changed);
  ASSERT_EQ(watcher.heard.size(), 1u);
  EXPECT_EQ(TilesOf(watcher.heard[0]), std::vector<int>{17});
  EXPECT_TRUE(PalettesOf(watcher.heard[0]).empty());
  EXPECT_TRUE(watcher.heard[0].savedState) << "saved, then unsaved";
  EXPECT_FALSE(watcher.heard[0].everything);

  // Pixels of neighbouring tiles and the colours of two palettes, one of them taken into use.
  document.Change("Zeichnen", [&](StyleStore& store) {
    // The last byte of tile 3 and the first of tile 4 lie on either side of a tile border, where
    // an error of one in finding the touched tiles would show.
    store.TileOf(3)[4095] ^= 1;
    store.TileOf(4)[0] ^= 1;
    // Byte 1023 is the reserved byte of entry 255 (255 * 4 + 3). A change to it counts as a change
    // of the palette.
    store.PaletteOf(2)[1023] ^= 1;
    // The count goes from 40 to 41 and no byte of palette 41 is written, yet that palette is told
    // as touched.
    store.PaletteCount += 1;
    return true;
  });
  ASSERT_EQ(watcher.heard.size(), 2u);
  EXPECT_EQ(TilesOf(watcher.heard[1]), (std::vector<int>{3, 4}));
  EXPECT_EQ(PalettesOf(watcher.heard[1]), (std::vector<int>{2, 41}));
  EXPECT_FALSE(watcher.heard[1].savedState) << "unsaved already";

  // A change that writes what is there already tells nobody.
  EXPECT_FALSE(GivePalette(document, 17, 9).changed);
  EXPECT_EQ(watcher.heard.size(), 2u);
}

TEST_F(StyleDocumentTest, UndoAndRedoTellTheirStepAndTheSavedState) {
  ASSERT_TRUE(GivePalette(document, 5, 30).changed);
  ASSERT_TRUE(document.Unsaved());
  ASSERT_TRUE(document.Undo());
  EXPECT_FALSE(document.Unsaved()) << "back at the state the file holds";
  ASSERT_EQ(watcher.heard.size(), 2u);
  EXPECT_EQ(TilesOf(watcher.heard[1]), std::vector<int>{5});
  EXPECT_TRUE(watcher.heard[1].savedState);
  EXPECT_FALSE(document.Undo()) << "nothing left to undo";
  // An undo that finds no step tells nobody.
  EXPECT_EQ(watcher.heard.size(), 2u);

  ASSERT_TRUE(document.Redo());
  EXPECT_TRUE(document.Unsaved());
  EXPECT_EQ(TilesOf(watcher.heard[2]), std::vector<int>{5});

  // A save makes this state the saved one; undoing from it leaves the file behind.
  ASSERT_TRUE(SaveStyle(document, path).Done());
  EXPECT_FALSE(document.Unsaved());
  // The fourth change comes from the save: the saved state is new, the content is not.
  EXPECT_TRUE(watcher.heard[3].savedState && !watcher.heard[3].Content());
  ASSERT_TRUE(document.Undo());
  EXPECT_TRUE(document.Unsaved());
}

TEST_F(StyleDocumentTest, EachChangeSaysWhetherItsWorkWentToItsEnd) {
  struct Case {
    const char* name;
    std::function<void()> run;
    bool complete;
  };
  // Flips a bit instead of setting a value: a fixed value written again by a later case would
  // change nothing and so tell nobody.
  auto changeTile = [&](StyleStore& store) { store.TileOf(12)[0] ^= 1; };
  const Case cases[] = {
      {"an operation done", [&] { ASSERT_TRUE(GivePalette(document, 12, 7).Done()); }, true},
      {"an operation failed half-way",
       [&] {
         // The throw comes after the write. RunOperation turns it into a Failed outcome, but the
         // byte already written stays, so the change is told, marked as not complete.
         const Outcome failed = RunOperation(document, "Zeichnen", [&](Outcome&, StyleStore& store) {
           changeTile(store);
           throw Failure("kaputt");
         });
         ASSERT_EQ(failed.result, Result::Failed);
         ASSERT_TRUE(failed.changed);
       },
       false},
      {"a work that says it stopped short",
       [&] {
         // Returning false does not take the write back; it only marks the change as not complete.
         document.Change("Zeichnen", [&](StyleStore& store) {
           changeTile(store);
           return false;
         });
       },
       false},
      {"a work that throws",
       [&] {
         // Unlike RunOperation, Change lets the exception through. The observer has still been
         // told once by the time it is caught here.
         EXPECT_THROW(document.Change("Zeichnen",
                                      [&](StyleStore& store) -> bool {
                                        // Without a return statement the lambda's type would be
                                        // deduced as void, hence the bool written out.
                                        changeTile(store);
                                        throw Failure("kaputt");
                                      }),
                      Failure);
       },
       false},
      {"a step back", [&] { ASSERT_TRUE(document.Undo()); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the record is cleared. The document carries on from case to case, which gives the last
    // one a step to undo.
    watcher.heard.clear();
    c.run();
    ASSERT_EQ(watcher.heard.size(), 1u);
    EXPECT_EQ(TilesOf(watcher.heard[0]), std::vector<int>{12});
    EXPECT_EQ(watcher.heard[0].complete, c.complete);
  }
}

// A stroke: one edit open across many events, shown live as it goes, one step at its end.
TEST_F(StyleDocumentTest, AnOpenEditIsShownLiveAndBecomesOneLabelledStep) {
  const Tile before = document.Store().TileOf(30);
  DocumentEdit edit = document.Open();
  EXPECT_TRUE(document.Busy());
  EXPECT_FALSE(document.Undo()) << "no undo under the pen";
  edit.Store().TileOf(30)[0] ^= 1;
  edit.Show();
  edit.Store().TileOf(31)[0] ^= 1;
  edit.Store().TileOf(30)[0] ^= 1;  // back as it was: still drawn again once
  edit.Show();
  ASSERT_EQ(watcher.heard.size(), 2u);
  EXPECT_TRUE(watcher.heard[0].live);
  EXPECT_EQ(TilesOf(watcher.heard[0]), std::vector<int>{30});
  EXPECT_FALSE(watcher.heard[0].savedState) << "nothing is committed yet";
  EXPECT_EQ(TilesOf(watcher.heard[1]), (std::vector<int>{30, 31}));

  // A commit goes by the difference from the state at Open, so it can name fewer tiles than the
  // live changes before it.
  EXPECT_TRUE(edit.Commit("Zeichnen"));
  EXPECT_FALSE(edit.IsOpen());
  EXPECT_FALSE(document.Busy());
  ASSERT_EQ(watcher.heard.size(), 3u);
  EXPECT_FALSE(watcher.heard[2].live);
  EXPECT_EQ(TilesOf(watcher.heard[2]), std::vector<int>{31}) << "tile 30 is back as it was";
  EXPECT_TRUE(watcher.heard[2].savedState);
  EXPECT_EQ(document.History().Steps(), 1u);
  EXPECT_EQ(document.History().UndoLabel(), "Zeichnen");
  ASSERT_TRUE(document.Undo());
  EXPECT_EQ(document.Store().TileOf(30), before);
  EXPECT_EQ(document.History().RedoLabel(), "Zeichnen");
}

// An edit that names what it wrote since its last Show is told exactly as one compared whole: a
// tile shown before and written back is drawn once more, one still changed stays told.
TEST_F(StyleDocumentTest, AnEditNamingWhatItWroteIsShownAsOneComparedWhole) {
  using Write = std::function<void(StyleStore&)>;
  // Each move pairs a write with the tiles it touches. The writes flip bits, so the second move
  // takes back what the first did to tile 30.
  const std::vector<std::pair<Write, std::vector<int>>> moves = {
      {[](StyleStore& s) { s.TileOf(30)[0] ^= 1; }, {30}},
      {[](StyleStore& s) {
         s.TileOf(30)[0] ^= 1;
         s.TileOf(31)[0] ^= 1;
       },
       {30, 31}},
      {[](StyleStore& s) { s.PalIndex[31] ^= 1; }, {31}},
      {[](StyleStore&) {}, {}},
  };
  // The bool named serves as the index: told[0] is the run compared whole, told[1] the run that
  // names its tiles.
  std::vector<std::vector<int>> told[2];
  for (const bool named : {false, true}) {
    watcher.heard.clear();
    DocumentEdit edit = document.Open();
    for (const auto& [write, tiles] : moves) {
      write(edit.Store());
      if (!named) {
        edit.Show();
        continue;
      }
      // Names this move's tiles alone. The edit itself has to remember what it told before: the
      // last move names nothing, and tile 31 is still told.
      StepItems touched;
      for (const int t : tiles) touched.tiles.set(t);
      edit.Show(touched);
    }
    for (const DocumentChange& change : watcher.heard) {
      EXPECT_TRUE(change.live);
      told[named].push_back(TilesOf(change));
    }
    // Puts the bytes back so that the second round starts from the same state. The change this
    // tells comes after heard was read and is cleared at the top of the loop.
    EXPECT_TRUE(edit.Rollback());
  }
  // Show tells what differs from the state at Open, plus what was told before and is now back.
  // Move 1 changes 30; move 2 restores 30 and changes 31, so both are told; move 3 leaves 30 out,
  // as it was redrawn already; move 4 writes nothing, but 31 still differs.
  const std::vector<std::vector<int>> expected = {{30}, {30, 31}, {31}, {31}};
  EXPECT_EQ(told[0], expected);
  EXPECT_EQ(told[1], expected);
}

TEST_F(StyleDocumentTest, ARollbackPutsEveryByteBackAndKeepsNoStep) {
  // Leaves one undone step behind with the document at its saved state, so the cases can show that
  // a rollback disturbs neither.
  ASSERT_TRUE(GivePalette(document, 5, 30).changed);
  ASSERT_TRUE(document.Undo());
  const Bytes saved = ReadFileBytes(path);
  struct Case {
    const char* name;
    std::function<void(DocumentEdit&)> end;
  };
  // The second case moves the edit into a local that dies at once, so the destructor does the
  // rollback. The emptied edit then goes out of scope in the loop and must not tell a second time.
  const Case cases[] = {
      {"rolled back", [](DocumentEdit& edit) { EXPECT_TRUE(edit.Rollback()); }},
      {"gone while open", [](DocumentEdit& edit) { DocumentEdit gone = std::move(edit); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The store is held by reference and shows the rollback, while tile, palette and count are
    // copies from before the edit.
    const StyleStore& store = document.Store();
    const Tile tile = store.TileOf(40);
    const Palette palette = store.PaletteOf(3);
    const int32_t count = store.PaletteCount;
    watcher.heard.clear();
    {
      DocumentEdit edit = document.Open();
      edit.Store().TileOf(40).fill(9);
      edit.Store().PaletteOf(3).fill(9);
      edit.Store().PaletteCount += 1;
      edit.Show();
      c.end(edit);
    }
    EXPECT_FALSE(document.Busy());
    EXPECT_EQ(store.TileOf(40), tile);
    EXPECT_EQ(store.PaletteOf(3), palette);
    EXPECT_EQ(store.PaletteCount, count);
    EXPECT_FALSE(document.Unsaved());
    EXPECT_TRUE(document.History().CanRedo()) << "the undone step stays";
    EXPECT_FALSE(document.History().CanUndo());
    // Told live, then once more as it is again: the views draw the old pixels back.
    ASSERT_EQ(watcher.heard.size(), 2u);
    EXPECT_FALSE(watcher.heard[1].live);
    EXPECT_EQ(TilesOf(watcher.heard[1]), std::vector<int>{40});
    // Palette 3 is named for its bytes, palette 41 because the raised count went back to 40.
    EXPECT_EQ(PalettesOf(watcher.heard[1]), (std::vector<int>{3, count + 1}));
  }
  EXPECT_EQ(ReadFileBytes(path), saved);
}

TEST_F(StyleDocumentTest, AnEditLeftOpenIsRolledBackWhenTheDocumentLetsItsTablesGo) {
  DocumentEdit edit = document.Open();
  edit.Store().TileOf(2).fill(1);
  // The edit outlives the tables here. Release has to close it from the document's side, because
  // Commit and the edit's destructor still run afterwards.
  document.Release();
  EXPECT_FALSE(document.Busy());
  EXPECT_FALSE(edit.Commit("Zeichnen")) << "nothing left to commit to";
}

TEST_F(StyleDocumentTest, ALoadChangesEverythingAndForgetsTheHistory) {
  // Gives the load a step to forget and an unsaved state to clear.
  ASSERT_TRUE(GivePalette(document, 5, 30).changed);
  ASSERT_TRUE(LoadStyle(document, path).Done());
  ASSERT_EQ(watcher.heard.size(), 2u);
  EXPECT_TRUE(watcher.heard[1].everything);
  EXPECT_TRUE(watcher.heard[1].savedState);
  EXPECT_FALSE(document.Unsaved());
  EXPECT_FALSE(document.History().CanUndo());
}

TEST_F(StyleDocumentTest, AFailedSaveLeavesNoStateSaved) {
  ASSERT_TRUE(GivePalette(document, 5, 30).changed);
  ASSERT_TRUE(document.Undo());
  ASSERT_FALSE(document.Unsaved());
  EXPECT_FALSE(SaveStyle(document, dir.File("fehlt/style.sty")).Done());
  EXPECT_TRUE(document.Unsaved());
  // Going forth and back reaches the very state that counted as saved at first. Had the failed
  // save kept that mark, the document would now call itself saved.
  ASSERT_TRUE(document.Redo());
  ASSERT_TRUE(document.Undo());
  EXPECT_TRUE(document.Unsaved()) << "the file may hold either state, or neither";
}

// The save writes the palettes up to the count: an import onto a palette above those in use
// brings it, and every palette before it, into use, or the saved file would hold zeros there. The
// file here has 40 palettes on one page.
TEST_F(StyleDocumentTest, APaletteImportedAboveThoseInUseIsCountedAndSaved) {
  Palette colours{};
  // The cast keeps the low byte: b = 36 gives 253, b = 37 gives 260 - 256 = 4.
  for (size_t b = 0; b < colours.size(); ++b) colours[b] = static_cast<uint8_t>(b * 7 + 1);
  const std::string jasc = dir.File("farben.pal");
  WriteJascPalette(jasc, colours);
  for (int32_t palette : {64, 65, 193, 640}) {
    SCOPED_TRACE(palette);
    // Loaded anew for each number, so each import starts from 40 palettes in use. The saves below
    // go to another file and leave this one as it is.
    ASSERT_TRUE(LoadStyle(document, path).Done());
    watcher.heard.clear();
    ASSERT_TRUE(ImportPalette(document, jasc, palette).changed);
    EXPECT_EQ(document.Store().PaletteCount, palette);
    ASSERT_EQ(watcher.heard.size(), 1u);
    // Palette 41 is the first one brought into use merely by lying below the target; the import
    // itself writes to a higher one.
    EXPECT_TRUE(watcher.heard[0].Palette(41) && watcher.heard[0].Palette(palette));
    // Taken from the store and not from colours: a JASC file holds three values for each entry, so
    // the fourth byte does not travel through it.
    const Palette imported = document.Store().PaletteOf(palette);
    const std::string saved = dir.File("gespeichert.sty");
    // The target starts as a copy of the loaded file with its 40 palettes, so what the second load
    // finds above them was put there by the save.
    WriteFileBytes(saved, ReadFileBytes(path));
    ASSERT_TRUE(SaveStyle(document, saved).Done());

    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.Store().PaletteCount, 40);
    // A second document reads the file, so the checks cannot be met by what the first still holds
    // in memory.
    StyleDocument again(host);
    ASSERT_TRUE(LoadStyle(again, saved).Done());
    EXPECT_EQ(again.Store().PaletteCount, palette);
    EXPECT_EQ(again.Store().PaletteOf(palette), imported);
  }
}

TEST_F(StyleDocumentTest, ObserversAreToldUntilTheyGo) {
  Watcher second;
  document.AddObserver(second);
  // SetUp has registered this watcher already.
  document.AddObserver(watcher);
  ASSERT_TRUE(GivePalette(document, 1, 5).changed);
  EXPECT_EQ(watcher.heard.size(), 1u) << "registered twice, told once";
  EXPECT_EQ(second.heard.size(), 1u);

  document.RemoveObserver(watcher);
  // Removing an observer that is no longer registered does nothing.
  document.RemoveObserver(watcher);
  ASSERT_TRUE(GivePalette(document, 1, 6).changed);
  EXPECT_EQ(watcher.heard.size(), 1u);
  EXPECT_EQ(second.heard.size(), 2u);
}

TEST_F(StyleDocumentTest, AnObserverMayGoWhileTheDocumentTells) {
  document.RemoveObserver(watcher);
  Watcher closing, later;
  // Held on the heap so that it can be destroyed in the middle of a round, before its turn has
  // come.
  auto gone = std::make_unique<Watcher>();
  // The first one told closes itself and a view behind it, which is gone before its turn.
  closing.onChange = [&] {
    document.RemoveObserver(closing);
    // Has to come before the reset: afterwards there is no object left to name, and the document
    // would go on to call a destroyed one.
    document.RemoveObserver(*gone);
    gone.reset();
  };
  document.AddObserver(closing);
  document.AddObserver(*gone);
  document.AddObserver(later);

  ASSERT_TRUE(GivePalette(document, 1, 5).changed);
  // The second change shows that closing stays gone. Its hook must not run again, as gone is null
  // by now.
  ASSERT_TRUE(GivePalette(document, 1, 6).changed);
  EXPECT_EQ(closing.heard.size(), 1u);
  // This one stands behind the two that were removed. If the removal shifted the list under the
  // running round, it would be skipped there and have heard one change, not two.
  EXPECT_EQ(later.heard.size(), 2u);
}

TEST(TwoDocumentsTest, ChangingSavingAndAskingThroughOneLeavesTheOtherAndItsHostUntouched) {
  RecordingHost firstHost, secondHost;
  TempDir dir;
  const std::string firstPath = dir.File("first.sty"), secondPath = dir.File("second.sty");
  WriteFileBytes(firstPath, StandardStyle());
  // Asks for 50 palettes where the first file has 40, so the count checked at the end tells the
  // two documents apart.
  WriteFileBytes(secondPath, StandardStyle(1, 50));
  StyleDocument first{firstHost}, second{secondHost};
  ASSERT_TRUE(LoadStyle(first, firstPath).Done());
  ASSERT_TRUE(LoadStyle(second, secondPath).Done());
  ASSERT_FALSE(secondHost.progress.empty()) << "the second document's load shows its own progress";
  // Both hosts are cleared after the loads, so what they hold at the end comes from the work on
  // the first document alone.
  secondHost.Clear();
  firstHost.Clear();
  const Bytes secondFile = ReadFileBytes(secondPath);
  // The entry and the tile are copies, taken at the very numbers that the first document changes
  // below.
  const uint16_t secondEntry = second.Store().PalIndexOf(7);
  const Tile secondTile = second.Store().TileOf(8);
  Watcher watchingSecond;
  second.AddObserver(watchingSecond);

  ASSERT_TRUE(GivePalette(first, 7, 33).changed);
  first.Change("Zeichnen", [&](StyleStore& store) {
    store.TileOf(8).fill(3);
    return true;
  });
  ASSERT_TRUE(SaveStyle(first, firstPath).Done());
  // The first one's question, its progress window and the error box that cannot wait for the end of
  // its load all reach the first host alone. A palette that repeats another is what the clean-up
  // asks about.
  first.Change("Zeichnen", [&](StyleStore& store) {
    store.PaletteOf(2) = store.PaletteOf(1);
    return true;
  });
  // The answer is laid ready beforehand, because the question comes up inside TidyPalettes.
  firstHost.AnswerQuestion(Answer::No);
  EXPECT_EQ(TidyPalettes(first, TidyRun::AskFirst).result, Result::Declined);
  EXPECT_EQ(firstHost.questions.size(), 1u);
  const Outcome failedLoad = LoadStyle(first, dir.File("fehlt.sty"));
  EXPECT_FALSE(failedLoad.Done());
  EXPECT_EQ(firstHost.Errors().size(), 1u);
  EXPECT_FALSE(firstHost.progress.empty());
  EXPECT_TRUE(secondHost.messages.empty());
  EXPECT_TRUE(secondHost.questions.empty());
  EXPECT_TRUE(secondHost.progress.empty());
  // Brings the first document back to its saved file after the failed load. The doubled palette
  // came after that save, so it is gone again.
  ASSERT_TRUE(LoadStyle(first, firstPath).Done());

  // Palette 33 is stored as 32, as index entries count from 0.
  EXPECT_EQ(first.Store().PalIndexOf(7), 32);
  EXPECT_EQ(second.Store().PalIndexOf(7), secondEntry);
  EXPECT_EQ(second.Store().TileOf(8), secondTile);
  EXPECT_EQ(second.Store().PaletteCount, 50);
  EXPECT_EQ(second.FileName(), secondPath);
  EXPECT_FALSE(second.Unsaved());
  EXPECT_FALSE(second.History().CanUndo());
  EXPECT_TRUE(watchingSecond.heard.empty());
  EXPECT_EQ(ReadFileBytes(secondPath), secondFile);
  EXPECT_NE(ReadFileBytes(firstPath), ReadFileBytes(secondPath));

  // The first file, read back, holds what was changed in the first document.
  RecordingHost rereadHost;
  StyleDocument reread{rereadHost};
  ASSERT_TRUE(LoadStyle(reread, firstPath).Done());
  EXPECT_EQ(reread.Store().PalIndexOf(7), 32);
  EXPECT_EQ(reread.Store().TileOf(8), first.Store().TileOf(8));
}

}  // namespace

}  // namespace tilewerk
