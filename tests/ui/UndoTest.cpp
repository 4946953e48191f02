// Undo and redo in the main window: every command that changes the store comes back byte for byte,
// failed commands included; the keys; the unsaved-changes flag.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <functional>

#include "UiTestSupport.h"
#include "imaging/TileRendering.h"
#include "ops/FileOperations.h"
#include "ops/Operations.h"
#include "platform/FileAccess.h"
#include "store/StyleStore.h"
#include "support/BmpBuilder.h"

namespace tilewerk {

namespace {

// Compares full copies of the store taken before and after a command, so a single byte left behind
// by an undo is noticed. OpenClean selects a known tile and palette and empties the recording
// host; a test then lays files and dialog answers ready and clicks a button, and the order matters
// because the command runs inside the click. One parameterised suite expects a single step that
// can be undone and redone exactly, the other expects no step. The remaining tests cover failures
// part way, keys, tooltips and the saved position.
void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5)); }

// The store's editable content; compared with == so that a failure does not print megabytes.
struct Content {
  std::vector<uint8_t> tiles, palettes;
  std::array<uint16_t, PalIndexEntries> palIndex;
  int32_t paletteCount;
  // Compares every member, so a field added here takes part in all the checks without further
  // work.
  bool operator==(const Content&) const = default;
};

// Copies everything by value, so that later commands cannot change a state already taken.
Content Take() {
  Content c;
  auto* t = reinterpret_cast<const uint8_t*>(WindowStore().Tiles->data());
  // The size is that of the whole table, not of a pointer or a single tile, so tiles and palettes
  // that are not in use are compared as well.
  c.tiles.assign(t, t + sizeof(*WindowStore().Tiles));
  auto* p = reinterpret_cast<const uint8_t*>(WindowStore().Palettes->data());
  c.palettes.assign(p, p + sizeof(*WindowStore().Palettes));
  c.palIndex = WindowStore().PalIndex;
  c.paletteCount = WindowStore().PaletteCount;
  return c;
}

// A 64x64 picture in the colours of a store palette.
void WriteColoursOf(const std::string& path, int palette, uint32_t shift = 0) {
  const Palette& p = WindowStore().PaletteOf(palette);
  BmpBuilder bmp(64, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Pixel (10, 5) takes entry (10 * 7 + 5) % 256 = 75, which starts at byte 300. The sum runs
      // from 0 to 504 without gaps, so all 256 entries occur in the picture.
      const uint8_t* e = &p[4 * ((x * 7 + y) % 256)];
      // With shift 0 the colours are exactly those of the palette. A shift of 0x030303 flips the
      // two lowest bits of each channel, so 0x10 becomes 0x13 and each channel is off by 1 or 3.
      bmp.Pixel(x, y, (uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0]) ^ shift);
    }
  bmp.WriteTo(path);
}

class UndoTest : public MainWindowFixture {
 protected:
  MainWindow& OpenClean() {
    MainWindow& w = Open();
    // Tile 3 and palette 9, and the strip left where the click put it.
    w.AutoPaletteCheck()->setChecked(false);
    // Slots count from 0, hence index 2 for tile 3 and 8 for palette 9. The automatic palette
    // choice is switched off before this, as it would make the click on the tile change the
    // selected palette.
    Click(w.TileSlots()[2]);
    Click(w.PaletteSlots()[8]);
    // What opening and selecting reported is dropped, so the counts of messages in the tests
    // concern only their own commands.
    host.messages.clear();
    host.dialogs.clear();
    return w;
  }
  std::string Title() const { return window->windowTitle().toStdString(); }
  std::string PalettesUsed() const { return window->PalettesUsedLabel()->text().toStdString(); }
};

// The command gets the fixture's host and directory handed in, because the lambdas in the list
// below are not members of the test class.
struct StoreCommand {
  const char* name;
  // Prepares the files and dialog answers, then starts the command as a user does.
  std::function<void(MainWindow&, RecordingHost&, TempDir&)> run;
};

class StoreCommandTest : public UndoTest, public ::testing::WithParamInterface<StoreCommand> {};

TEST_P(StoreCommandTest, UndoAndRedoGiveBackTheExactStore) {
  MainWindow& w = OpenClean();
  const Content before = Take();
  GetParam().run(w, host, dir);
  // The message after the assertion is evaluated only when it fails, so the index never touches an
  // empty list.
  ASSERT_TRUE(host.Errors().empty()) << host.Errors()[0];
  const Content after = Take();
  // A command that changed nothing would pass the undo check without proving anything, so the test
  // stops here.
  ASSERT_FALSE(after == before);
  EXPECT_EQ(w.History().Steps(), 1u) << "one command, one step";
  EXPECT_TRUE(w.Changed());

  // Read just before the undo, so that the drawing done by the command itself is not counted.
  int tileDraws = w.TileStripDraws(), paletteDraws = w.PaletteStripDraws();
  w.Commands().Undo();
  EXPECT_TRUE(Take() == before);
  // Commands that add a palette end at 41; undoing them takes it away, and a selection left on it
  // would point past the used palettes.
  EXPECT_LE(w.SelectedPalette(), 40) << "no palette the step took away stays selected";
  EXPECT_EQ(PalettesUsed(), "Benutzte Paletten: 40");
  EXPECT_FALSE(w.Changed());
  EXPECT_EQ(Title(), "Tilewerk 1.2 - " + stylePath);
  // The tile strip must be drawn exactly once for one undo. The palette strip may be drawn more
  // often, so only a lower bound is checked for it.
  EXPECT_EQ(w.TileStripDraws(), tileDraws + 1);
  EXPECT_GE(w.PaletteStripDraws(), paletteDraws + 1);
  Image expected(64, 64, 24);
  RenderTile(WindowStore(), expected, 3);
  EXPECT_TRUE(SameImage(w.TileSlots()[2]->Surface(), expected)) << "the strip shows the content undone";

  w.Commands().Redo();
  // Redo must restore the result of the command itself, including a new palette, and not merely
  // something that differs from the start.
  EXPECT_TRUE(Take() == after);
  EXPECT_EQ(PalettesUsed(), "Benutzte Paletten: " + std::to_string(after.paletteCount));
  EXPECT_TRUE(w.Changed());
  RenderTile(WindowStore(), expected, 3);
  EXPECT_TRUE(SameImage(w.TileSlots()[2]->Surface(), expected));
}

// The names become part of the test names, so they must be unique and consist of letters, digits
// and underscores. Each command starts with tile 3 and palette 9 selected.
INSTANTIATE_TEST_SUITE_P(
    Commands, StoreCommandTest,
    ::testing::Values(StoreCommand{"ChangePalette",
                                   [](MainWindow& w, RecordingHost&, TempDir&) { Click(w.ChangePaletteButton()); }},
                      StoreCommand{"DoubleClickPalette",
                                   [](MainWindow& w, RecordingHost&, TempDir&) {
                                     // Slot 5 is palette 6, not the selected palette 9: the double
                                     // click works on the palette under it.
                                     QTest::mouseDClick(w.PaletteSlots()[5], Qt::LeftButton, {}, QPoint(5, 5));
                                   }},
                      StoreCommand{"ImportPalette",
                                   [](MainWindow& w, RecordingHost& host, TempDir& dir) {
                                     // Palette 3 is saved to a file and read back into palette 9.
                                     // A copy of palette 9 itself would leave the store unchanged
                                     // and fail the test.
                                     SaveJascPalette(dir.File("drei.pal"), WindowStore().PaletteOf(3));
                                     host.AnswerDialog(dir.File("drei.pal"));
                                     Click(w.ImportPaletteButton());
                                   }},
                      StoreCommand{"ImportNewPalette",
                                   [](MainWindow& w, RecordingHost& host, TempDir& dir) {
                                     WriteIndexedPicture(dir.File("bild.bmp"));
                                     host.AnswerDialog(dir.File("bild.bmp"));
                                     Click(w.ImportNewPaletteButton());
                                     // The picture brings its own palette, which is appended to
                                     // the 40 in use.
                                     EXPECT_EQ(WindowStore().PaletteCount, 41);
                                   }},
                      StoreCommand{"ImportExistingPalette",
                                   [](MainWindow& w, RecordingHost& host, TempDir& dir) {
                                     WriteIndexedPicture(dir.File("bild.bmp"));
                                     host.AnswerDialog(dir.File("bild.bmp"));
                                     Click(w.ImportExistingPaletteButton());
                                   }},
                      StoreCommand{"ImportBestPalette",
                                   [](MainWindow& w, RecordingHost& host, TempDir& dir) {
                                     // The picture uses exactly the colours of palette 12, so one
                                     // palette matches it without any difference.
                                     WriteColoursOf(dir.File("bunt.bmp"), 12);
                                     host.AnswerDialog(dir.File("bunt.bmp"));
                                     Click(w.ImportOntoBestPaletteButton());
                                   }},
                      StoreCommand{"ImportChosenPalette",
                                   [](MainWindow& w, RecordingHost& host, TempDir& dir) {
                                     // The shifted colours lie near those of palette 12 but differ
                                     // from them in each channel, while the import goes onto the
                                     // selected palette.
                                     WriteColoursOf(dir.File("bunt.bmp"), 12, 0x030303);
                                     host.AnswerDialog(dir.File("bunt.bmp"));
                                     Click(w.ImportOntoChosenPaletteButton());
                                   }},
                      StoreCommand{"BatchImport",
                                   [](MainWindow& w, RecordingHost& host, TempDir& dir) {
                                     WriteIndexedPicture(dir.File("a.bmp"));
                                     WriteColoursOf(dir.File("b.bmp"), 5);
                                     host.AnswerDialog(FileDialogResult{{dir.File("a.bmp"), dir.File("b.bmp")}, 1});
                                     // The import asks in a modal dialog while the click is still
                                     // running, so the answer has to be armed before the click.
                                     WhenModalAppears([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
                                     Click(w.BatchImportButton());
                                     // Only the indexed picture adds a palette, 40 + 1 = 41; the
                                     // picture in the colours of palette 5 gets by with an
                                     // existing one.
                                     EXPECT_EQ(WindowStore().PaletteCount, 41);
                                   }}),
    [](const ::testing::TestParamInfo<StoreCommand>& info) { return std::string(info.param.name); });

TEST_F(UndoTest, APaletteImportThatFailsPartWayIsUndoneCompletely) {
  MainWindow& w = OpenClean();
  const Content before = Take();
  // A palette file cut after 100 of its 256 entries: those 100 are in palette 9 when the error shows.
  std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
  // The header announces 256 entries, but only 100 lines follow, so reading runs out in the middle
  // of the palette.
  for (int i = 0; i < 100; ++i) text += "1 2 3\r\n";
  WriteFileBytes(dir.File("kurz.pal"), Bytes(text.begin(), text.end()));
  host.AnswerDialog(dir.File("kurz.pal"));
  Click(w.ImportPaletteButton());
  ASSERT_EQ(host.Errors().size(), 1u);
  // Makes sure that the failed import really left something behind; otherwise the undo below would
  // have nothing to prove.
  ASSERT_FALSE(Take() == before);
  EXPECT_TRUE(w.Changed());

  w.Commands().Undo();
  EXPECT_TRUE(Take() == before);
  EXPECT_FALSE(w.Changed());
}

TEST_F(UndoTest, ABatchImportThatFailsPartWayIsUndoneCompletely) {
  MainWindow& w = OpenClean();
  const Content before = Take();
  WriteIndexedPicture(dir.File("a.bmp"));
  WriteColoursOf(dir.File("b.bmp"), 5);
  Content failed;
  {
    // The second picture goes once the import has written its first tile, so that the import fails
    // in the middle of changing the store.
    std::string vanishing = dir.File("b.bmp");
    host.onProgress = [&](const std::string& line) {
      // The exchange empties the name on the first step, so the file is removed once and later
      // steps do nothing. The string it returns lives until the end of the statement, long enough
      // for the call.
      if (line == "Step" && !vanishing.empty()) std::remove(std::exchange(vanishing, std::string()).c_str());
    };
    host.messages.clear();
    host.AnswerDialog(FileDialogResult{{dir.File("a.bmp"), dir.File("b.bmp")}, 1});
    WhenModalAppears([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    Click(w.BatchImportButton());
    // The handler refers to a local of this block, so it is taken off before the block ends.
    host.onProgress = nullptr;
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].kind, MessageKind::Stop);
    failed = Take();
  }
  ASSERT_EQ(WindowStore().PaletteCount, 41) << "the import failed after the store changed";
  // The entry counts from 0, so 40 means palette 41, the one just imported. The pattern had put 3
  // here.
  EXPECT_EQ(WindowStore().PalIndex[3], 40);
  EXPECT_TRUE(w.Changed());

  w.Commands().Undo();
  EXPECT_TRUE(Take() == before);
  EXPECT_LE(w.SelectedPalette(), 40) << "no palette the step took away stays selected";
  EXPECT_EQ(PalettesUsed(), "Benutzte Paletten: 40");
  w.Commands().Redo();
  // Redo returns to the half-finished state the failure left, because the step records what really
  // changed.
  EXPECT_TRUE(Take() == failed);
}

TEST_F(UndoTest, KeysWorkAnywhereInTheWindowButNotWhileAnOperationRuns) {
  MainWindow& w = OpenClean();
  w.activateWindow();
  // The keys reach the undo and redo shortcuts only while this window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  const Content start = Take();
  Click(w.ChangePaletteButton());
  const Content changed = Take();

  struct Key {
    QWidget* target;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool undoes;
  };
  // The keys alternate between undo and redo, and each builds on the state the one before it left,
  // so their order matters. The focus moves to another widget each time, to show that none of them
  // keeps the key for itself.
  for (const Key& k : {Key{w.TileScrollBar(), Qt::Key_Z, Qt::ControlModifier, true},
                       Key{w.ImportPaletteButton(), Qt::Key_Y, Qt::ControlModifier, false},
                       Key{w.PaletteScrollBar(), Qt::Key_Z, Qt::ControlModifier, true},
                       Key{&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false}}) {
    k.target->setFocus();
    QTest::keyClick(k.target, k.key, k.modifiers);
    EXPECT_TRUE(Take() == (k.undoes ? start : changed)) << k.key << " on " << k.target->objectName().toStdString();
  }

  // The last key above was a redo, so a step is there to undo; only the progress window can keep
  // this Ctrl+Z from working.
  host.ShowProgress("Bitte warten...", 10);
  QTest::keyClick(w.TileScrollBar(), Qt::Key_Z, Qt::ControlModifier);
  host.CloseProgress();
  EXPECT_TRUE(Take() == changed) << "no undo under the progress window";

  EXPECT_EQ(w.BatchImportButton()->toolTip(), w.ImportNewPaletteButton()->toolTip());
}

TEST_F(UndoTest, TheButtonsTooltipsNameTheStepsOfUndoAndRedo) {
  MainWindow& w = OpenClean();
  // Reads the tooltip anew on each call, so every check sees the text as it stands after the last
  // command.
  auto tip = [&] { return w.ChangePaletteButton()->toolTip().toStdString(); };
  EXPECT_EQ(tip(), "Rückgängig: Strg+Z, Wiederherstellen: Strg+Y");
  Click(w.ChangePaletteButton());
  EXPECT_EQ(tip(), "Rückgängig: Palette ändern (Strg+Z), Wiederherstellen: Strg+Y");
  w.Commands().Undo();
  EXPECT_EQ(tip(), "Rückgängig: Strg+Z, Wiederherstellen: Palette ändern (Strg+Y)");
  EXPECT_EQ(w.BatchImportButton()->toolTip().toStdString(), tip());
  w.Commands().Redo();
  EXPECT_EQ(tip(), "Rückgängig: Palette ändern (Strg+Z), Wiederherstellen: Strg+Y");
  // Loads straight into the document, without the window's button; the tooltip has to follow the
  // history all the same.
  ASSERT_TRUE(LoadStyle(w.Document(), stylePath).Done());
  EXPECT_EQ(tip(), "Rückgängig: Strg+Z, Wiederherstellen: Strg+Y") << "a load forgets the steps";
}

TEST_F(UndoTest, TheFlagFollowsTheSavedPosition) {
  MainWindow& w = OpenClean();
  // Takes the palette number counted from 1 and gives that palette to the selected tile 3, as one
  // step.
  auto changeTo = [&](int paletteSlot) {
    Click(w.PaletteSlots()[paletteSlot - 1]);
    Click(w.ChangePaletteButton());
  };
  changeTo(1);  // A
  changeTo(2);  // B
  Click(w.SaveButton());
  ASSERT_TRUE(host.Errors().empty());
  EXPECT_FALSE(w.Changed());

  w.Commands().Undo();  // at A: not what the file holds
  EXPECT_TRUE(w.Changed());
  EXPECT_EQ(Title(), "Tilewerk 1.2 - " + stylePath + "*");
  w.Commands().Redo();  // back at the saved B
  EXPECT_FALSE(w.Changed());
  EXPECT_EQ(Title(), "Tilewerk 1.2 - " + stylePath);

  // A new command after undoing drops the way back to B: the saved content is out of reach.
  w.Commands().Undo();
  changeTo(4);
  EXPECT_FALSE(w.History().CanRedo());
  // Back at A, which was never saved, so the flag stays set.
  w.Commands().Undo();
  EXPECT_TRUE(w.Changed()) << "at A";
  // The history is two steps deep again, as it was at the save, but the second step now leads to
  // palette 4 and not to B. The depth alone must therefore not clear the flag.
  w.Commands().Redo();
  EXPECT_TRUE(w.Changed());

  // Loading starts the history afresh at the loaded content.
  host.AnswerQuestion(Answer::No);
  // Both answers are laid ready before the click, because the load asks about the unsaved changes
  // and for the file while the click is still running.
  host.AnswerDialog(stylePath);
  Click(w.LoadButton());
  EXPECT_FALSE(w.History().CanUndo());
  EXPECT_FALSE(w.Changed());
  // Taken anew because the window now holds what was saved at B, not the pattern it was opened
  // with.
  const Content loaded = Take();
  changeTo(6);
  w.Commands().Undo();
  EXPECT_FALSE(w.Changed());
  EXPECT_TRUE(Take() == loaded);
  // There is nothing left to undo, so this call must have no effect.
  w.Commands().Undo();
  EXPECT_TRUE(Take() == loaded) << "nothing from before the load";
}

// A command whose undo step is empty leaves the flag and the caption alone: closing would otherwise
// ask about changes that do not exist.
struct UnchangingCommand {
  const char* name;
  std::function<void(MainWindow&, RecordingHost&, TempDir&)> run;
  size_t boxes;  // shown by the command: it ran and failed, rather than never starting
};

class UnchangingCommandTest : public UndoTest, public ::testing::WithParamInterface<UnchangingCommand> {};

TEST_P(UnchangingCommandTest, LeavesTheFlagUnset) {
  MainWindow& w = OpenClean();
  const Content before = Take();
  GetParam().run(w, host, dir);
  // The number of boxes tells a command that was refused from one that never ran, which would
  // leave the store alone as well.
  EXPECT_EQ(host.messages.size(), GetParam().boxes);
  // The flag is only meaningful together with this: it has to stay unset because the content is
  // really the same.
  EXPECT_TRUE(Take() == before);
  EXPECT_FALSE(w.Changed());
  EXPECT_EQ(Title(), "Tilewerk 1.2 - " + stylePath);
  EXPECT_FALSE(w.History().CanUndo());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UnchangingCommandTest,
    ::testing::Values(UnchangingCommand{"SamePalette",
                                        [](MainWindow& w, RecordingHost&, TempDir&) {
                                          // Selecting the tile selects the palette it has.
                                          w.AutoPaletteCheck()->setChecked(true);
                                          Click(w.TileSlots()[2]);
                                          // PalIndexOf counts from 0 and the selection from 1. The
                                          // equality is the point of the case: the tile is given
                                          // the palette it already has.
                                          ASSERT_EQ(w.SelectedPalette(), WindowStore().PalIndexOf(3) + 1);
                                          Click(w.ChangePaletteButton());
                                        },
                                        0},
                      UnchangingCommand{"PaletteOfWrongFormat",
                                        [](MainWindow& w, RecordingHost& host, TempDir& dir) {
                                          // The file does not begin with the JASC-PAL line, so it
                                          // is refused before an entry reaches palette 9. The
                                          // palette cut short in the test above fails later and
                                          // does leave a step.
                                          WriteFileBytes(dir.File("falsch.pal"), {'G', 'I', 'F', '\r', '\n'});
                                          host.AnswerDialog(dir.File("falsch.pal"));
                                          Click(w.ImportPaletteButton());
                                        },
                                        1},
                      UnchangingCommand{"PictureTooSmallForTheChosenPalette",
                                        [](MainWindow& w, RecordingHost& host, TempDir& dir) {
                                          // A tile needs 64 by 64 pixels, so this picture is
                                          // refused with a box before the store changes.
                                          BmpBuilder(32, 32, 24).WriteTo(dir.File("klein.bmp"));
                                          host.AnswerDialog(dir.File("klein.bmp"));
                                          Click(w.ImportOntoChosenPaletteButton());
                                        },
                                        1},
                      UnchangingCommand{
                          "BatchWithAnUnreadablePicture",
                          [](MainWindow& w, RecordingHost& host, TempDir& dir) {
                            WriteIndexedPicture(dir.File("bild.bmp"));
                            // Only the two signature bytes of a bitmap, with no header behind
                            // them. The first picture is good, yet its tile must not be written
                            // either: the unreadable one has to be noticed before the store is
                            // touched.
                            WriteFileBytes(dir.File("kaputt.bmp"), {'B', 'M'});
                            host.AnswerDialog(FileDialogResult{{dir.File("bild.bmp"), dir.File("kaputt.bmp")}, 1});
                            WhenModalAppears([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
                            Click(w.BatchImportButton());
                          },
                          1}),
    [](const ::testing::TestParamInfo<UnchangingCommand>& info) { return std::string(info.param.name); });

TEST_F(UndoTest, AFailedSaveLeavesNoPositionThatClearsTheFlag) {
  MainWindow& w = OpenClean();
  Click(w.ChangePaletteButton());
  // With the file gone, the save that follows ends in an error.
  DeleteFile(stylePath);
  Click(w.SaveButton());
  ASSERT_EQ(host.Errors().size(), 1u);
  // This is the content the window was opened with, and without the failed save the undo would
  // clear the flag, as the first suite shows. The failure has to give up that saved position too.
  w.Commands().Undo();
  EXPECT_TRUE(w.Changed()) << "the file now holds neither state";
  // Nor may the state at which the save was tried count as saved.
  w.Commands().Redo();
  EXPECT_TRUE(w.Changed());
}

}  // namespace

}  // namespace tilewerk
