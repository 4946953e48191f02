// The tile sheet in the editor: the context menu of the tile strip and the enlarged tile, its
// export, and an import that is one undo step.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <filesystem>

#include "UiTestSupport.h"
#include "files/PictureFiles.h"
#include "files/SheetRecord.h"
#include "imaging/TileRendering.h"
#include "imaging/TileSheet.h"
#include "ops/SheetImport.h"
#include "store/StyleStore.h"
#include "support/WrittenPictures.h"

namespace tilewerk {

namespace {

// The store's editable content; compared with == so that a failure does not print megabytes.
struct Content {
  std::vector<Tile> tiles;
  std::vector<Palette> palettes;
  std::array<uint16_t, PalIndexEntries> palIndex;
  int32_t paletteCount;
  bool operator==(const Content&) const = default;
};

Content Take() {
  return {{WindowStore().Tiles->begin(), WindowStore().Tiles->end()},
          {WindowStore().Palettes->begin(), WindowStore().Palettes->end()},
          WindowStore().PalIndex,
          WindowStore().PaletteCount};
}

void Paint(Image& sheet, int t, int x, int y, Rgb colour) {
  sheet.SetPixelColour((t - 1) % 32 * 64 + x, (t - 1) / 32 * 64 + y, colour);
}

// A sheet saved under a new name has no export record: the editor asks first, and after "Ja" the
// summary box says so too.
std::string RecordText(const std::string& record) {
  return "Zu diesem Texturbogen gibt es keine passenden Exportdaten (" + record +
         "); er wird mit dem jetzigen Stand der Texturdatei verglichen.";
}
std::string RecordQuestion(const std::string& record) {
  return RecordText(record) + "\r\rTrotzdem alle abweichenden Felder übernehmen?";
}
std::string NoRecordText(const std::string& picture) { return RecordText(picture + ".tilewerk"); }
std::string NoRecordQuestion(const std::string& picture) { return RecordQuestion(picture + ".tilewerk"); }

using SheetMenuTest = MainWindowFixture;

TEST_F(SheetMenuTest, TheTilesOpenAMenuWithTheSheetCommands) {
  MainWindow& w = Open();
  const QRect geometry = w.geometry();
  for (QWidget* image : {static_cast<QWidget*>(w.TileSlots()[0]), static_cast<QWidget*>(w.TileSlots()[7]),
                         static_cast<QWidget*>(w.EnlargedTile())}) {
    SCOPED_TRACE(image->objectName().toStdString());
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), image->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(image, &event);
    ASSERT_TRUE(w.TileMenu()->isVisible());
    QStringList texts;
    for (QAction* action : w.TileMenu()->actions()) texts << action->text();
    // Painting the tile, then the commands on the selected tile, in groups (a separator has no text).
    EXPECT_EQ(texts, (QStringList{"Textur bearbeiten...",
                                  "",
                                  "Textur kopieren",
                                  "Textur einfügen",
                                  "Textur mit Palette einfügen",
                                  "",
                                  "Spiegeln (waagerecht)",
                                  "Spiegeln (senkrecht)",
                                  "90° nach rechts drehen",
                                  "90° nach links drehen",
                                  "180° drehen",
                                  "",
                                  "Textur kopieren nach...",
                                  "Texturen tauschen...",
                                  "",
                                  "Eigene Palette für diese Textur",
                                  "",
                                  "Texturbogen exportieren...",
                                  "Texturbogen importieren...",
                                  "Texturbogen importieren (neue Mischpaletten)...",
                                  "Übersicht aller Texturen..."}));
    w.TileMenu()->hide();
  }
  // No other control gets the menu, and the window keeps its layout.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), w.PaletteSlots()[0]->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(w.PaletteSlots()[0], &event);
  EXPECT_FALSE(w.TileMenu()->isVisible());
  EXPECT_EQ(w.geometry(), geometry);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(SheetMenuTest, ExportWritesTheSheetOfThirtyTwoColumns) {
  MainWindow& w = Open();
  host.AnswerDialog(dir.File("sheet.png"));
  w.ExportSheetAction()->trigger();
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].title, "Texturbogen exportieren");
  EXPECT_TRUE(host.dialogs[0].save);
  Image written, expected;
  written = LoadWrittenPicture(dir.File("sheet.png"));
  DrawTileSheet(WindowStore(), expected, 32);
  EXPECT_TRUE(SameImage(written, expected));
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(w.Changed());
}

TEST_F(SheetMenuTest, ImportIsOneUndoStepThatRestoresEveryByte) {
  MainWindow& w = Open();
  // Tiles 3 and 5 are on the strip: one painted in a colour of its own cell, one in new colours.
  Image sheet;
  DrawTileSheet(WindowStore(), sheet, 32);
  Paint(sheet, 3, 0, 0, sheet.PixelColour(128 + 9, 9));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      Paint(sheet, 5, x, y, {static_cast<uint8_t>(x * 4 + 1), static_cast<uint8_t>(y * 4 + 1), 3});
  SavePicture(sheet, dir.File("edited.bmp"));
  const Content before = Take();
  host.progress.clear();
  host.steps = 0;

  host.AnswerDialog(dir.File("edited.bmp"));
  host.AnswerQuestion(Answer::Yes);
  w.ImportSheetAction()->trigger();
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].title, "Texturbogen importieren");
  EXPECT_EQ(host.questions, (std::vector<std::string>{NoRecordQuestion("edited.bmp")}));
  EXPECT_EQ(host.Informations(),
            (std::vector<std::string>{"Texturbogen importiert: 1 Textur mit ihrer Palette übernommen, 1 "
                                      "umgerechnet, 0 mit neuer Palette.\r\r" +
                                      NoRecordText("edited.bmp")}));
  EXPECT_EQ(host.progress.front(), "Show Importiere Texturbogen... 991");
  EXPECT_EQ(host.progress.back(), "Close");
  EXPECT_EQ(host.steps, 991);
  const Content after = Take();
  for (int t = 1; t <= MaxTiles; ++t) EXPECT_EQ(after.tiles[t - 1] != before.tiles[t - 1], t == 3 || t == 5) << t;
  EXPECT_TRUE(w.Changed());

  // Both strips show the store as it is now.
  for (int k : {3, 5}) {
    Image drawn(64, 64, 24);
    RenderTile(WindowStore(), drawn, k);
    EXPECT_TRUE(SameImage(w.SlotImage(k)->Surface(), drawn)) << k;
  }

  w.Commands().Undo();
  EXPECT_TRUE(Take() == before);
  EXPECT_FALSE(w.Changed());
  for (int k : {3, 5}) {
    Image drawn(64, 64, 24);
    RenderTile(WindowStore(), drawn, k);
    EXPECT_TRUE(SameImage(w.SlotImage(k)->Surface(), drawn)) << k;
  }
  w.Commands().Redo();
  EXPECT_TRUE(Take() == after);
}

TEST_F(SheetMenuTest, AnUnchangedSheetACancelledDialogOrNoChangesNothing) {
  MainWindow& w = Open();
  Image sheet;
  DrawTileSheet(WindowStore(), sheet, 32);
  SavePicture(sheet, dir.File("same.png"));
  host.AnswerDialog(dir.File("same.png"));
  host.AnswerQuestion(Answer::Yes);
  w.ImportSheetAction()->trigger();
  EXPECT_EQ(host.Informations(),
            (std::vector<std::string>{"Der Texturbogen enthält keine Änderungen.\r\r" + NoRecordText("same.png")}));
  host.AnswerDialog(std::nullopt);
  w.ImportSheetAction()->trigger();
  EXPECT_EQ(host.messages.size(), 1u);

  // Without a record, "Nein" (also the question's default) takes nothing of a changed sheet.
  Paint(sheet, 3, 0, 0, {1, 2, 3});
  SavePicture(sheet, dir.File("changed.png"));
  const Content before = Take();
  for (const std::optional<Answer> answer : {std::optional<Answer>(Answer::No), std::optional<Answer>()}) {
    host.questions.clear();
    host.AnswerDialog(dir.File("changed.png"));
    if (answer) host.AnswerQuestion(*answer);
    w.ImportSheetAction()->trigger();
    EXPECT_EQ(host.questions, (std::vector<std::string>{NoRecordQuestion("changed.png")}));
  }
  EXPECT_EQ(host.messages.size(), 1u) << "no box after the question";
  EXPECT_TRUE(Take() == before);
  EXPECT_FALSE(w.Changed());
  EXPECT_FALSE(w.History().CanUndo());
}

// The sheet with its record, exported through the menu, then edited as a paint program would.
class SheetRecordMenuTest : public MainWindowFixture {
 public:
  // Public: the table's cases act on the fixture.
  using MainWindowFixture::host;
  MainWindow& ExportThenEdit(const std::function<void(Image&)>& edit) {
    MainWindow& w = Open();
    host.AnswerDialog(sheetPath);
    w.ExportSheetAction()->trigger();
    exported = LoadSheetRecord(recordPath);
    EXPECT_TRUE(exported);
    Edit(edit);
    host.messages.clear();
    return w;
  }
  // A paint program's edit: the picture rewritten, the record left alone.
  void Edit(const std::function<void(Image&)>& edit) {
    Image sheet;
    sheet = LoadWrittenPicture(sheetPath);
    edit(sheet);
    SavePicture(sheet, sheetPath);
    edited = sheet;
  }
  void Import(MainWindow& w) {
    host.AnswerDialog(sheetPath);
    w.ImportSheetAction()->trigger();
  }
  std::string sheetPath = dir.File("sheet.png");
  std::string recordPath = dir.File("sheet.png.tilewerk");
  std::optional<SheetRecord> exported;
  Image edited;
};

// A stroke in a colour the cell already shows: the tile keeps its palette.
void PaintOwn(Image& sheet, int t, int row = 0) {
  const Rgb own = sheet.PixelColour((t - 1) % 32 * 64 + 40, (t - 1) / 32 * 64 + 40);
  for (int x = 0; x < 8; ++x) Paint(sheet, t, x, row, own);
}

TEST_F(SheetRecordMenuTest, TheRecordFollowsOnlyWhenTheImportIsSaved) {
  MainWindow& w = ExportThenEdit([](Image& sheet) { PaintOwn(sheet, 3); });
  const Bytes exportedBytes = ReadFileBytes(recordPath);
  Import(w);
  EXPECT_EQ(host.Informations(), (std::vector<std::string>{"Texturbogen importiert: 1 Textur mit ihrer Palette "
                                                           "übernommen, 0 umgerechnet, 0 mit neuer Palette."}));
  EXPECT_EQ(w.History().Steps(), 1u);

  // Imported again before a save: the record is seen as the import left it, nothing is taken twice.
  Import(w);
  EXPECT_EQ(host.Informations().back(), "Der Texturbogen enthält keine Änderungen.");

  // Undone before the save: the record stays as exported.
  w.Commands().Undo();
  w.Commands().SaveWithQuestions();
  EXPECT_EQ(ReadFileBytes(recordPath), exportedBytes);

  // Done again and saved: the record holds the cell as imported.
  w.Commands().Redo();
  w.Commands().SaveWithQuestions();
  const std::optional<SheetRecord> saved = LoadSheetRecord(recordPath);
  ASSERT_TRUE(saved);
  for (int t = 1; t <= MaxTiles; ++t) {
    if (t == 3) {
      EXPECT_EQ(saved->cells[t].picture, CellFingerprint(edited, 32, t));
      EXPECT_EQ(saved->cells[t].style, TileFingerprint(WindowStore(), t));
    } else {
      ASSERT_EQ(saved->cells[t], exported->cells[t]) << t;
    }
  }
  EXPECT_TRUE(host.Errors().empty());
}

// After an import and its save, the history moves on: each save writes the record of the state it
// saves, so that importing the painted sheet once more takes tile 3 exactly when the state saved
// does not hold its import.
struct AfterSaveCase {
  const char* name;
  std::function<void(SheetRecordMenuTest&, MainWindow&)> since;
  bool importKept;  // the state saved last holds the import of tile 3
};

class SheetRecordAfterSaveTest : public SheetRecordMenuTest, public ::testing::WithParamInterface<AfterSaveCase> {};

const std::string kTileThreeTaken =
    "Texturbogen importiert: 1 Textur mit ihrer Palette übernommen, 0 umgerechnet, 0 mit neuer Palette.";

TEST_P(SheetRecordAfterSaveTest, TheRecordBelongsToTheStateSaved) {
  MainWindow& w = ExportThenEdit([](Image& sheet) { PaintOwn(sheet, 3); });
  const Bytes exportedBytes = ReadFileBytes(recordPath);
  Import(w);
  w.Commands().SaveWithQuestions();
  const Bytes importedBytes = ReadFileBytes(recordPath);
  ASSERT_NE(importedBytes, exportedBytes);

  GetParam().since(*this, w);
  EXPECT_FALSE(w.Changed());
  EXPECT_EQ(ReadFileBytes(recordPath), GetParam().importKept ? importedBytes : exportedBytes);
  host.messages.clear();
  Import(w);
  EXPECT_EQ(host.Informations(),
            (std::vector<std::string>{GetParam().importKept ? "Der Texturbogen enthält keine Änderungen."
                                                            : kTileThreeTaken}));
  EXPECT_TRUE(host.Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SheetRecordAfterSaveTest,
    ::testing::Values(AfterSaveCase{"UndoneAndSaved",
                                    [](SheetRecordMenuTest&, MainWindow& w) {
                                      w.Commands().Undo();
                                      w.Commands().SaveWithQuestions();
                                    },
                                    false},
                      AfterSaveCase{"UndoneSavedRedoneSaved",
                                    [](SheetRecordMenuTest&, MainWindow& w) {
                                      w.Commands().Undo();
                                      w.Commands().SaveWithQuestions();
                                      w.Commands().Redo();
                                      w.Commands().SaveWithQuestions();
                                    },
                                    true},
                      // Before the save the import sees the record as the save will leave it: it takes again.
                      AfterSaveCase{"UndoneImportedAgainSaved",
                                    [](SheetRecordMenuTest& f, MainWindow& w) {
                                      w.Commands().Undo();
                                      f.Import(w);
                                      EXPECT_EQ(f.host.Informations().back(), kTileThreeTaken);
                                      w.Commands().SaveWithQuestions();
                                    },
                                    true},
                      // The undone import's step is dropped by a new one: it stays undone, and the save says so.
                      AfterSaveCase{"UndoneThenAnotherStepSaved",
                                    [](SheetRecordMenuTest&, MainWindow& w) {
                                      w.Commands().Undo();
                                      w.SelectTile(7);
                                      w.SelectPalette(9);
                                      w.ChangePaletteButton()->click();
                                      w.Commands().SaveWithQuestions();
                                    },
                                    false},
                      // Two imports over one cell, both undone: the later goes back first, then the earlier.
                      AfterSaveCase{"TwoImportsOfOneCellUndoneAndSaved",
                                    [](SheetRecordMenuTest& f, MainWindow& w) {
                                      f.Edit([](Image& sheet) { PaintOwn(sheet, 3, 9); });
                                      f.Import(w);
                                      EXPECT_EQ(f.host.Informations().back(), kTileThreeTaken);
                                      w.Commands().SaveWithQuestions();
                                      w.Commands().Undo();
                                      w.Commands().Undo();
                                      w.Commands().SaveWithQuestions();
                                    },
                                    false}),
    [](const ::testing::TestParamInfo<AfterSaveCase>& info) { return std::string(info.param.name); });

// A sheet saved under a new name: the question offers to choose its record. One that does not fit
// brings the question back, naming it and why, and so does a cancelled dialog; one that fits is
// used as the record beside the sheet is, and follows the save.
TEST_F(SheetRecordMenuTest, ARecordChosenInTheQuestionIsJudgedAndFollowed) {
  MainWindow& w = ExportThenEdit([](Image& sheet) { PaintOwn(sheet, 3); });
  const std::string renamed = dir.File("renamed.png");
  SavePicture(edited, renamed);
  // Later work on tile 4, whose cell the user left alone: without the record it would be undone.
  w.SelectTile(4);
  w.SelectPalette(7);
  w.ChangePaletteButton()->click();
  WriteFileBytes(dir.File("kaputt.tilewerk"), Bytes(500, 'x'));
  host.messages.clear();
  host.dialogs.clear();

  host.AnswerDialog(renamed);
  host.AnswerQuestion(Answer::ChooseRecord);
  host.AnswerDialog(dir.File("kaputt.tilewerk"));
  host.AnswerQuestion(Answer::ChooseRecord);
  host.AnswerDialog(std::nullopt);
  host.AnswerQuestion(Answer::ChooseRecord);
  host.AnswerDialog(recordPath);
  w.ImportSheetAction()->trigger();
  const std::string broken =
      RecordQuestion("kaputt.tilewerk: Die Exportdaten sind beschädigt oder von einer anderen Version von Tilewerk");
  EXPECT_EQ(host.questions, (std::vector<std::string>{NoRecordQuestion("renamed.png"), broken, broken}));
  ASSERT_EQ(host.dialogs.size(), 4u);
  for (size_t d : {1u, 2u, 3u}) {
    EXPECT_EQ(host.dialogs[d].title, "Exportdaten wählen");
    EXPECT_EQ(host.dialogs[d].filter.front().pattern, "*.tilewerk");
  }
  EXPECT_EQ(host.Informations(), (std::vector<std::string>{kTileThreeTaken}));
  EXPECT_EQ(WindowStore().PalIndex[4], 6);
  EXPECT_EQ(w.History().Steps(), 2u);

  w.Commands().SaveWithQuestions();
  const std::optional<SheetRecord> followed = LoadSheetRecord(recordPath);
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->cells[3].picture, CellFingerprint(edited, 32, 3));
  EXPECT_FALSE(std::filesystem::exists(renamed + ".tilewerk"));
  EXPECT_TRUE(host.Errors().empty());
}

TEST_F(SheetRecordMenuTest, AConflictIsNamedInTheSummaryAndLeftAlone) {
  MainWindow& w = ExportThenEdit([](Image& sheet) { PaintOwn(sheet, 3), PaintOwn(sheet, 4); });
  // Tile 4 gets another palette in the editor after the export.
  w.SelectTile(4);
  w.SelectPalette(7);
  w.ChangePaletteButton()->click();
  const Content before = Take();
  Import(w);
  EXPECT_EQ(host.Informations(),
            (std::vector<std::string>{
                "Texturbogen importiert: 1 Textur mit ihrer Palette übernommen, 0 umgerechnet, 0 mit neuer Palette; 1 "
                "Textur nicht übernommen, seit dem Export auch in der Texturdatei geändert.\r\rTextur 4: seit dem "
                "Export auch in der Texturdatei geändert, nicht übernommen."}));
  const Content after = Take();
  for (int t = 1; t <= MaxTiles; ++t) EXPECT_EQ(after.tiles[t - 1] != before.tiles[t - 1], t == 3) << t;
  EXPECT_EQ(WindowStore().PalIndex[4], 6);
  EXPECT_EQ(w.History().Steps(), 2u);
}

}  // namespace

}  // namespace tilewerk
