// Seeing what a command changed: the change drawn before the command's information box, the tile
// sheet summary with a line per tile in its details, the selection after undo and redo, and the
// names and patterns of the file dialogs.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <sstream>

#include "UiTestSupport.h"
#include "files/PictureFiles.h"
#include "imaging/TileRendering.h"
#include "imaging/TileSheet.h"
#include "ops/FileOperations.h"
#include "store/StyleStore.h"
#include "support/BmpBuilder.h"

namespace tilewerk {

namespace {

void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5)); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A 64x64 picture in the colours of palette p, entry (x * 7 + y) % 256 at (x, y).
void WriteColoursOf(const std::string& path, int p) {
  BmpBuilder bmp(64, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint8_t* e = &WindowStore().PaletteOf(p)[4 * ((x * 7 + y) % 256)];
      bmp.Pixel(x, y, uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0]);
    }
  bmp.WriteTo(path);
}

// The sheet as exported, with tile t painted over in colours of no palette (shade tells two such
// tiles apart).
void PaintNewColours(Image& sheet, int t, uint8_t shade) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      sheet.SetPixelColour((t - 1) % 32 * 64 + x, (t - 1) / 32 * 64 + y,
                           {static_cast<uint8_t>(x * 4 + 1), static_cast<uint8_t>(y * 4 + 1), shade});
}

std::string WriteEditedSheet(const std::string& path, std::initializer_list<int> tiles) {
  Image sheet;
  DrawTileSheet(WindowStore(), sheet, 32);
  uint8_t shade = 3;
  for (int t : tiles) PaintNewColours(sheet, t, shade += 40);
  SavePicture(sheet, path);
  return path;
}

// What the window showed at the moment a box appeared.
struct Seen {
  std::string details;
  int32_t selectedTile = 0, selectedPalette = 0;
  bool slotShowsStore = false, enlargedShowsStore = false;
};

class SeeingChangesTest : public MainWindowFixture {
 protected:
  MainWindow& OpenClean() {
    MainWindow& w = Open();
    host.messages.clear();
    host.dialogs.clear();
    return w;
  }

  // Records, for every information box, what the window showed while it waited for "OK".
  void WatchBoxes() {
    host.onMessage = [this](const RecordedMessage& m) {
      if (m.kind != MessageKind::Information) return;
      MainWindow& w = *window;
      Seen s;
      s.details = m.details;
      s.selectedTile = w.SelectedTile();
      s.selectedPalette = w.SelectedPalette();
      Image drawn(64, 64, 24), big(128, 128, 24);
      RenderTile(WindowStore(), drawn, w.SelectedTile());
      big.DrawScaled(drawn, 0, 0, 128, 128);
      s.slotShowsStore = SameImage(w.SlotImage(w.SelectedTileSlot())->Surface(), drawn);
      s.enlargedShowsStore = SameImage(w.EnlargedTile()->Surface(), big);
      seen.push_back(s);
    };
  }

  std::vector<Seen> seen;
};

// Drawn before the box -----------------------------------------------------------------------------------

TEST_F(SeeingChangesTest, TheBestPaletteImportDrawsTheTileBeforeItsBox) {
  MainWindow& w = OpenClean();
  Click(w.TileSlots()[2]);  // tile 3, palette 4
  WriteColoursOf(dir.File("bunt.bmp"), 12);
  WatchBoxes();
  host.AnswerDialog(dir.File("bunt.bmp"));
  Click(w.ImportOntoBestPaletteButton());

  ASSERT_EQ(host.Informations().size(), 1u);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].selectedTile, 3);
  EXPECT_TRUE(seen[0].slotShowsStore) << "the strip shows the imported tile while the box is up";
  EXPECT_TRUE(seen[0].enlargedShowsStore);
  EXPECT_NE(WindowStore().PalIndex[3], 3) << "the import moved the tile to another palette";
  EXPECT_EQ(seen[0].selectedPalette, WindowStore().PalIndex[3] + 1) << "which the palette strip shows already";
  EXPECT_EQ(seen[0].details, "") << "the box as it always was";
}

TEST_F(SeeingChangesTest, ABoxBeforeAnyChangeRedrawsNothing) {
  MainWindow& w = OpenClean();
  WindowStore().PaletteCount = MaxPalettes;
  WatchBoxes();
  const int tileDraws = w.TileStripDraws(), paletteDraws = w.PaletteStripDraws();
  Click(w.ImportNewPaletteButton());
  ASSERT_EQ(host.Informations().size(), 1u);
  EXPECT_EQ(w.TileStripDraws(), tileDraws);
  EXPECT_EQ(w.PaletteStripDraws(), paletteDraws);
}

// The tile sheet ------------------------------------------------------------------------------------------

TEST_F(SeeingChangesTest, TheSheetSummaryListsEachTileAndShowsTheFirstBeforeAndAfterOk) {
  MainWindow& w = OpenClean();
  Click(w.TileSlots()[1]);  // tile 2: the changed tiles are far from it
  WatchBoxes();
  host.AnswerDialog(WriteEditedSheet(dir.File("bogen.png"), {40, 700}));
  host.AnswerQuestion(Answer::Yes);  // the sheet came without its record
  w.ImportSheetAction()->trigger();

  ASSERT_EQ(host.Informations().size(), 1u);
  ASSERT_EQ(seen.size(), 1u);
  const std::vector<std::string> details = Lines(seen[0].details);
  ASSERT_EQ(details.size(), 3u) << seen[0].details;
  EXPECT_EQ(details[0].rfind("Textur 40: auf Palette ", 0), 0u) << details[0];
  EXPECT_EQ(details[1].rfind("Textur 700: auf Palette ", 0), 0u) << details[1];
  // Then the warnings, as the command-line tool prints them: this sheet came without its record.
  ASSERT_EQ(details[2].rfind("Warnung: ", 0), 0u) << details[2];
  EXPECT_NE(host.Informations()[0].find(details[2].substr(9)), std::string::npos) << "the box names it too";
  EXPECT_EQ(seen[0].selectedTile, 40) << "the first changed tile is on view while the box is up";
  EXPECT_TRUE(seen[0].slotShowsStore);
  EXPECT_TRUE(seen[0].enlargedShowsStore);

  EXPECT_EQ(w.SelectedTile(), 40) << "and stays selected after OK";
  EXPECT_EQ(w.SelectedTile(), w.FirstTile() + w.SelectedTileSlot() - 1);
  EXPECT_EQ(w.SelectedPalette(), WindowStore().PalIndex[40] + 1);

  // A sheet without a change has no tile's line; its warning alone stays.
  Image same;
  DrawTileSheet(WindowStore(), same, 32);
  SavePicture(same, dir.File("gleich.png"));
  host.AnswerDialog(dir.File("gleich.png"));
  host.AnswerQuestion(Answer::Yes);
  w.ImportSheetAction()->trigger();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(Lines(seen[1].details).size(), 1u) << seen[1].details;
  EXPECT_EQ(seen[1].details.rfind("Warnung: ", 0), 0u) << seen[1].details;
  EXPECT_EQ(w.SelectedTile(), 40);
}

TEST_F(SeeingChangesTest, TheMixedSheetImportIsInTheMenu) {
  MainWindow& w = OpenClean();
  EXPECT_EQ(w.ImportMixedSheetAction()->text().toStdString(), "Texturbogen importieren (neue Mischpaletten)...");
  WatchBoxes();
  host.AnswerDialog(WriteEditedSheet(dir.File("bogen.bmp"), {5, 6}));
  host.AnswerQuestion(Answer::Yes);
  w.ImportMixedSheetAction()->trigger();

  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].title, "Texturbogen importieren");
  ASSERT_EQ(seen.size(), 1u);
  const std::vector<std::string> details = Lines(seen[0].details);
  ASSERT_EQ(details.size(), 3u) << seen[0].details;
  EXPECT_EQ(details[0], "Textur 5: neue Palette 41");
  EXPECT_EQ(details[1], "Textur 6: neue Palette 41");
  EXPECT_EQ(details[2].rfind("Warnung: ", 0), 0u) << "the sheet came without its record";
  EXPECT_EQ(WindowStore().PaletteCount, 41);
  EXPECT_EQ(WindowStore().PalIndex[5], 40);
  EXPECT_EQ(w.SelectedTile(), 5);
  EXPECT_EQ(w.SelectedPalette(), 41);
  w.Commands().Undo();
  EXPECT_EQ(WindowStore().PaletteCount, 40) << "one step";
}

// The selection after undo and redo ---------------------------------------------------------------------

struct SelectionCase {
  const char* name;
  // Runs the command as a user does, from tile 3 and palette 9 selected.
  std::function<void(MainWindow&, RecordingHost&, TempDir&)> run;
  int32_t tile;     // selected after undo and redo; 0: the selection stays
  int32_t palette;  // likewise
  // The undo takes the step's palette away: it is not selected then, and the selection stays.
  bool undoTakesThePalette = false;
};

class UndoSelectionTest : public SeeingChangesTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(UndoSelectionTest, UndoAndRedoSelectWhatTheStepChanged) {
  const SelectionCase& c = GetParam();
  MainWindow& w = OpenClean();
  // The palette strip follows no tile here, so that every palette selection comes from the step.
  w.AutoPaletteCheck()->setChecked(false);
  Click(w.TileSlots()[2]);
  Click(w.PaletteSlots()[8]);
  c.run(w, host, dir);
  ASSERT_TRUE(host.Errors().empty());
  ASSERT_TRUE(w.History().CanUndo());

  for (void (EditorCommands::*move)() : {&EditorCommands::Undo, &EditorCommands::Redo}) {
    SCOPED_TRACE(move == &EditorCommands::Undo ? "undo" : "redo");
    // The user has looked elsewhere in the meantime.
    w.TileScrollBar()->setValue(700);
    Click(w.TileSlots()[0]);
    w.PaletteScrollBar()->setValue(30);
    Click(w.PaletteSlots()[0]);
    (w.Commands().*move)();
    EXPECT_EQ(w.SelectedTile(), c.tile ? c.tile : 700);
    const bool undone = move == &EditorCommands::Undo;
    EXPECT_EQ(w.SelectedPalette(), c.palette && !(undone && c.undoTakesThePalette) ? c.palette : 30);
    // In view, framed and enlarged.
    EXPECT_EQ(w.SelectedTile(), w.FirstTile() + w.SelectedTileSlot() - 1);
    EXPECT_EQ(w.SelectedPalette(), w.FirstPalette() + w.SelectedPaletteSlot() - 1);
    EXPECT_EQ(w.TileSelectionFrame()->pos(), QPoint((w.SelectedTileSlot() - 1) * 68, 0));
    Image drawn(64, 64, 24), big(128, 128, 24);
    RenderTile(WindowStore(), drawn, w.SelectedTile());
    big.DrawScaled(drawn, 0, 0, 128, 128);
    EXPECT_TRUE(SameImage(w.EnlargedTile()->Surface(), big));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, UndoSelectionTest,
    ::testing::Values(SelectionCase{"ChangePalette",
                                    [](MainWindow& w, RecordingHost&, TempDir&) {
                                      Click(w.PaletteSlots()[4]);
                                      Click(w.ChangePaletteButton());
                                    },
                                    3, 0},
                      SelectionCase{"ImportPalette",
                                    [](MainWindow& w, RecordingHost& host, TempDir& dir) {
                                      SaveJascPalette(dir.File("drei.pal"), WindowStore().PaletteOf(3));
                                      host.AnswerDialog(dir.File("drei.pal"));
                                      Click(w.ImportPaletteButton());
                                    },
                                    0, 9},
                      SelectionCase{"ImportBestPalette",
                                    [](MainWindow& w, RecordingHost& host, TempDir& dir) {
                                      WriteColoursOf(dir.File("bunt.bmp"), 12);
                                      host.AnswerDialog(dir.File("bunt.bmp"));
                                      Click(w.ImportOntoBestPaletteButton());
                                    },
                                    3, 0},
                      SelectionCase{"ImportNewPalette",
                                    [](MainWindow& w, RecordingHost& host, TempDir& dir) {
                                      WriteColoursOf(dir.File("bunt.bmp"), 12);
                                      host.AnswerDialog(dir.File("bunt.bmp"));
                                      Click(w.ImportNewPaletteButton());
                                    },
                                    3, 41, true},
                      SelectionCase{"BatchImport",
                                    [](MainWindow& w, RecordingHost& host, TempDir& dir) {
                                      WriteColoursOf(dir.File("a.bmp"), 12);
                                      WriteColoursOf(dir.File("b.bmp"), 5);
                                      host.AnswerDialog(FileDialogResult{{dir.File("a.bmp"), dir.File("b.bmp")}, 1});
                                      WhenModalAppears([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
                                      Click(w.BatchImportButton());
                                    },
                                    3, 41, true},
                      SelectionCase{"SheetImport",
                                    [](MainWindow& w, RecordingHost& host, TempDir& dir) {
                                      host.AnswerDialog(WriteEditedSheet(dir.File("bogen.png"), {500, 40}));
                                      host.AnswerQuestion(Answer::Yes);
                                      w.ImportSheetAction()->trigger();
                                    },
                                    40, 0}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// No palette beyond those in use stays selected after a step back or forth, also one the user
// scrolled to: a command on it would make a tile black. The tile's own palette takes its place, or
// the last one in use where the tile's own lies beyond them too (a damaged index).
TEST_F(SeeingChangesTest, NoPaletteBeyondThoseInUseStaysSelectedAfterAStep) {
  MainWindow& w = OpenClean();
  w.AutoPaletteCheck()->setChecked(false);
  Click(w.TileSlots()[2]);
  const std::pair<uint16_t, int32_t> cases[] = {{3, 4}, {599, 40}};
  for (const auto& [entry, afterUndo] : cases) {
    SCOPED_TRACE(entry);
    WindowStore().PalIndex[3] = entry;
    w.SelectPalette(5);
    Click(w.ChangePaletteButton());
    ASSERT_EQ(WindowStore().PalIndex[3], 4);
    w.PaletteScrollBar()->setValue(300);
    Click(w.PaletteSlots()[0]);
    w.Commands().Undo();
    EXPECT_EQ(WindowStore().PalIndex[3], entry);
    EXPECT_EQ(w.SelectedPalette(), afterUndo);
    EXPECT_EQ(w.SelectedPalette(), w.FirstPalette() + w.SelectedPaletteSlot() - 1) << "in view";
    w.PaletteScrollBar()->setValue(300);
    Click(w.PaletteSlots()[0]);
    w.Commands().Redo();
    EXPECT_EQ(w.SelectedPalette(), 5);
  }
}

// File dialogs ------------------------------------------------------------------------------------------------

TEST_F(SeeingChangesTest, PictureOpenDialogsShowPngUnderTheirBitmapEntry) {
  MainWindow& w = OpenClean();
  struct Case {
    QWidget* button;
    const char* dialog;
    std::vector<FilterEntry> filter;
  };
  const std::vector<FilterEntry> pictures = {{"Bitmaps", "*.bmp *.png"}, {"Alle Dateien", "*.*"}};
  const Case cases[] = {
      {w.ImportNewPaletteButton(), "TileOpen", pictures},
      {w.ImportExistingPaletteButton(), "TileOpen", pictures},
      {w.ImportOntoBestPaletteButton(), "TileOpen", pictures},
      {w.ImportOntoChosenPaletteButton(), "TileOpen", pictures},
      {w.BatchImportButton(), "TileOpen", pictures},
      {w.ImportPaletteButton(),
       "PaletteOpen",
       {{"JASC-Paletten", "*.pal"}, {"Bitmaps", "*.bmp *.png"}, {"Alle Dateien", "*.*"}}},
  };
  for (const Case& c : cases) {
    host.dialogs.clear();
    host.AnswerDialog(std::nullopt);
    Click(c.button);
    ASSERT_EQ(host.dialogs.size(), 1u);
    const FileDialogSpec& d = host.dialogs[0];
    EXPECT_EQ(d.name, c.dialog);
    ASSERT_EQ(d.filter.size(), c.filter.size()) << d.name;
    for (size_t i = 0; i < d.filter.size(); ++i) {
      EXPECT_EQ(d.filter[i].caption, c.filter[i].caption) << d.name;
      EXPECT_EQ(d.filter[i].pattern, c.filter[i].pattern) << d.name;
    }
    EXPECT_EQ(d.proposedName, "") << "an open dialog proposes nothing";
  }
  // The sheet's open dialog has shown PNG and BMP under its first entry from the start.
  host.dialogs.clear();
  host.AnswerDialog(std::nullopt);
  w.ImportSheetAction()->trigger();
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].filter[0].pattern, "*.png;*.bmp");
}

TEST_F(SeeingChangesTest, ExportDialogsProposeANameWithTheNumberShown) {
  MainWindow& w = OpenClean();
  w.TileScrollBar()->setValue(11);
  Click(w.TileSlots()[6]);  // tile 17
  w.PaletteScrollBar()->setValue(11);
  Click(w.PaletteSlots()[1]);  // palette 12
  ASSERT_EQ(w.SelectedTile(), 17);
  struct Case {
    std::function<void()> start;
    const char* dialog;
    const char* name;
  };
  const Case cases[] = {
      {[&] { Click(w.ExportTileButton()); }, "TileSave", "textur-017.bmp"},
      {[&] { Click(w.ExportPaletteButton()); }, "PaletteSave", "palette-012.pal"},
      {[&] { w.ExportSheetAction()->trigger(); }, "SheetSave", "texturbogen.png"},
  };
  for (const Case& c : cases) {
    host.dialogs.clear();
    host.AnswerDialog(std::nullopt);
    c.start();
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].name, c.dialog);
    EXPECT_EQ(host.dialogs[0].proposedName, c.name);
  }
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace

}  // namespace tilewerk
