// Files dropped onto the main window: each drop does what its button does after the dialog, as one
// step of the history, and drops the window cannot take are refused before they land.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "UiTestSupport.h"
#include "files/PictureFiles.h"
#include "ops/FileOperations.h"
#include "store/StyleStore.h"
#include "support/BmpBuilder.h"
#include "ui/BatchTargetsDialog.h"

namespace tilewerk {

namespace {

// A value copy of the parts of the store the tests compare: tile pixels, palettes, the
// tile-to-palette index and the palette count. The defaulted comparison covers the arrays in full,
// so a stray write beyond paletteCount shows up too. Selection, file name and the changed flag are
// not in it and need their own checks.
struct StoreState {
  std::array<Tile, MaxTiles> tiles;
  std::array<Palette, MaxPalettes> palettes;
  std::array<uint16_t, PalIndexEntries> palIndex;
  int32_t paletteCount;
  bool operator==(const StoreState&) const = default;
};

// The copy sits on the heap because the arrays are large. Compare the results through the
// pointers, as in *Snapshot() == *before; comparing the pointers themselves would only compare
// addresses.
std::unique_ptr<StoreState> Snapshot() {
  auto s = std::make_unique<StoreState>();
  s->tiles = *WindowStore().Tiles;
  s->palettes = *WindowStore().Palettes;
  s->palIndex = WindowStore().PalIndex;
  s->paletteCount = WindowStore().PaletteCount;
  return s;
}

// A 64x64 picture whose pixels are the entries (x * 7 + y) % 256 of palette p, or all entry 17.
std::string WritePaletteTile(const std::string& path, int p, bool flat = false) {
  BmpBuilder bmp(64, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // A palette entry takes 4 bytes, so entry 17 starts at byte 68. In the varied picture, x =
      // 10 and y = 5 give entry 75 at byte 300, and x = 63 and y = 63 give 504 % 256 = 248.
      const uint8_t* e = &WindowStore().PaletteOf(p)[4 * (flat ? 17 : (x * 7 + y) % 256)];
      // Byte 0 goes lowest and the fourth byte is left out: bytes 0x10, 0x20, 0x30 become
      // 0x302010.
      bmp.Pixel(x, y, uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0]);
    }
  bmp.WriteTo(path);
  return path;
}

// Returns an object without a parent, which the receiver must delete; SendDrop does so. Pass the
// result of one call to one drop only.
QMimeData* FilesData(const std::vector<std::string>& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
  data->setUrls(urls);
  return data;
}

class DropTest : public MainWindowFixture {
 protected:
  // Empties what opening the window put into the message and progress lists, so that tests can
  // count messages and read the first progress entry from the drop onwards. Questions and dialogs
  // are not emptied.
  MainWindow& OpenClean() {
    MainWindow& w = Open();
    host.messages.clear();
    host.progress.clear();
    return w;
  }
  void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5)); }

  // Drags data over the middle of target and lets go there, as the desktop does: enter, move,
  // drop. True when the drop was taken; its command has not run yet.
  bool SendDrop(QWidget* target, QMimeData* data, Qt::KeyboardModifiers modifiers = {}) {
    // Takes ownership, so the data is gone when this function returns. The command runs later,
    // from the event loop, and must therefore work from paths copied while the drop event was
    // handled.
    std::unique_ptr<QMimeData> owned(data);
    // The events go to the window and not to the target, so the position has to be in window
    // coordinates; the window finds the widget under it. The target must be a descendant of the
    // window.
    const QPoint pos = target->mapTo(window.get(), target->rect().center());
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, modifiers);
    // sendEvent returns once the event has been handled. All three events are sent even if an
    // earlier one was refused, so a refused drag also shows whether the drop handler would act on
    // its own.
    QCoreApplication::sendEvent(window.get(), &enter);
    QDragMoveEvent move(pos, actions, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(window.get(), &move);
    QDropEvent drop(QPointF(pos), actions, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(window.get(), &drop);
    // Only a drag whose enter was taken sees moves and its drop; the move is what the cursor shows.
    bool taken = enter.isAccepted() && move.isAccepted() && drop.isAccepted();
    if (taken) {
      // Moving is among the actions offered, and a drag source told that its files were moved may
      // delete them.
      EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "the files stay where they are";
    }
    return taken;
  }
  // The drop and the command it runs.
  bool DropOn(QWidget* target, const std::vector<std::string>& paths, Qt::KeyboardModifiers modifiers = {}) {
    bool taken = SendDrop(target, FilesData(paths), modifiers);
    // Runs the command that the drop left in the event queue. The result below speaks for the drop
    // alone: it stays true when the command is cancelled or fails.
    QCoreApplication::processEvents();
    return taken;
  }
};

// Style files ----------------------------------------------------------------------------------------

TEST_F(DropTest, StyleFileOpensAnywhereAfterTheUnsavedChangesQuestion) {
  MainWindow& w = OpenClean();
  const std::string other = dir.File("ANDERE.STY");
  WriteFileBytes(other, StandardStyle(2, 60));
  Click(w.PaletteSlots()[4]);
  // Without a change there would be no question to answer. Slots count from 0, so slot 4 is
  // palette 5.
  Click(w.ChangePaletteButton());  // an unsaved change
  ASSERT_TRUE(w.Changed());

  // The answer has to be ready before the drop, because the question comes up inside DropOn while
  // it processes events.
  host.AnswerQuestion(Answer::Cancel);
  EXPECT_TRUE(DropOn(w.ExportTileButton(), {other}));
  EXPECT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(WindowStore().StyleFileName, stylePath) << "cancelled: nothing loaded";

  // Onto a tile too: a style file is never a picture.
  host.AnswerQuestion(Answer::No);
  EXPECT_TRUE(DropOn(w.TileSlots()[4], {other}));
  // The list keeps growing: the first question plus this one. Cancelling left the change unsaved,
  // so the second drop has to ask again.
  EXPECT_EQ(host.questions.size(), 2u);
  EXPECT_EQ(WindowStore().StyleFileName, other);
  EXPECT_EQ(WindowStore().PaletteCount, 60);
  EXPECT_EQ(w.windowTitle().toStdString(), "Tilewerk 1.2 - " + other);
  EXPECT_EQ(w.PalettesUsedLabel()->text().toStdString(), "Benutzte Paletten: 60");
  EXPECT_FALSE(w.Changed());
  EXPECT_EQ(w.SelectedTile(), 1) << "the selection stays, as after \"Texturdatei laden...\"";
  // The path comes from the drop, so no file dialog may open.
  EXPECT_TRUE(host.dialogs.empty());
}

// Pictures onto tiles ----------------------------------------------------------------------------------

TEST_F(DropTest, PictureOntoAStripTileSelectsItAndImportsAsTheBestPaletteButtonDoes) {
  MainWindow& w = OpenClean();
  const std::string picture = WritePaletteTile(dir.File("bunt.bmp"), 12);
  Click(w.PaletteSlots()[4]);
  auto before = Snapshot();

  ASSERT_TRUE(DropOn(w.TileSlots()[3], {picture}));
  EXPECT_EQ(w.SelectedTile(), 4) << "selected as a click selects it";
  EXPECT_EQ(w.TileLabel()->text().toStdString(), "Textur 4");
  ASSERT_EQ(host.Informations().size(), 1u);
  EXPECT_EQ(host.progress.front(), "Show Suche passende Palette... 40");
  // PalIndex is addressed by tile number from 1 but holds palette numbers from 0, hence the + 1
  // against the selected palette.
  EXPECT_EQ(w.SelectedPalette(), WindowStore().PalIndex[4] + 1) << "the palette strip follows, as after the button";
  EXPECT_TRUE(w.Changed());
  auto dropped = Snapshot();

  w.Commands().Undo();
  EXPECT_TRUE(*Snapshot() == *before) << "one step of the history";
  EXPECT_FALSE(w.Changed());

  // Undo restored the store, so the button starts from the same contents as the drop did. It
  // writes into the selected tile, which must still be tile 4 for the snapshots to agree.
  host.AnswerDialog(picture);
  Click(w.ImportOntoBestPaletteButton());
  EXPECT_TRUE(*Snapshot() == *dropped) << "the button on the same tile does the same";
}

// The enlarged view stands for whichever tile is selected, so the drop must go into tile 7 (slot
// 6) and leave the selection there.
TEST_F(DropTest, PictureOntoTheEnlargedTileImportsIntoTheSelectedTile) {
  MainWindow& w = OpenClean();
  Click(w.TileSlots()[6]);
  ASSERT_TRUE(DropOn(w.EnlargedTile(), {WritePaletteTile(dir.File("bunt.bmp"), 9)}));
  EXPECT_EQ(w.SelectedTile(), 7);
  EXPECT_EQ(host.Informations().size(), 1u);
  EXPECT_EQ(host.progress.front(), "Show Suche passende Palette... 40");
}

// Selecting the target tile lets the palette strip follow to that tile's palette, so the chosen
// palette has to be read before the tile is selected. Read afterwards, it would be palette 4 and
// PalIndex[3] would end as 3 instead of 8.
TEST_F(DropTest, WithCtrlThePaletteSelectedBeforeTheDropIsUsed) {
  MainWindow& w = OpenClean();
  Click(w.PaletteSlots()[8]);  // palette 9; tile 3, the target, has palette 4
  ASSERT_EQ(w.SelectedPalette(), 9);
  const std::string picture = WritePaletteTile(dir.File("flach.bmp"), 9, true);
  auto before = Snapshot();

  ASSERT_TRUE(DropOn(w.TileSlots()[2], {picture}, Qt::ControlModifier));
  EXPECT_EQ(w.SelectedTile(), 3);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(WindowStore().PalIndex[3], 8);
  EXPECT_EQ(WindowStore().TileOf(3)[0], 17);
  // A tile has 64 * 64 = 4096 entries, so this is the last one. The picture is flat, and both ends
  // must hold entry 17.
  EXPECT_EQ(WindowStore().TileOf(3)[4095], 17);
  EXPECT_EQ(w.SelectedPalette(), 9);
  auto dropped = Snapshot();

  w.Commands().Undo();
  EXPECT_TRUE(*Snapshot() == *before);
  // The button uses the palette selected at that moment, so palette 9 is chosen again instead of
  // relying on what the undo left selected.
  Click(w.PaletteSlots()[8]);
  host.AnswerDialog(picture);
  Click(w.ImportOntoChosenPaletteButton());
  EXPECT_TRUE(*Snapshot() == *dropped);
}

// Tile 4 by its entries, with its palette (5) as the table, as "Textur exportieren" writes it: a
// drop, with Ctrl onto palette 5 or onto the best palette, takes the entries unchanged.
TEST_F(DropTest, APictureWhoseTableAgreesIsTakenByItsEntries) {
  MainWindow& w = OpenClean();
  const Palette& palette = WindowStore().PaletteOf(5);
  // Index 4 means palette 5, the one the table below is built from. If the tile used another
  // palette, the picture would not show the tile's colours.
  ASSERT_EQ(WindowStore().PalIndex[4], 4);
  std::vector<Rgb> table(256);
  for (size_t e = 0; e < 256; ++e) table[e] = {palette[4 * e], palette[4 * e + 1], palette[4 * e + 2]};
  Image picture(64, 64, 8);
  picture.SetColourTable(table);
  const Tile entries = WindowStore().TileOf(4);
  // Tiles are stored column by column and pictures row by row: the pixel at x = 2, y = 3 comes
  // from entry 2 * 64 + 3 = 131.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) picture.Row(y)[x] = entries[x * 64 + y];
  SaveIndexedPicture(picture, dir.File("textur-004.png"));
  for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
    SCOPED_TRACE(modifiers == Qt::ControlModifier ? "Ctrl" : "best");
    // Ctrl uses the selected palette, and the drop and the undo of the previous round may have
    // moved the selection.
    Click(w.PaletteSlots()[4]);
    host.messages.clear();
    ASSERT_TRUE(DropOn(w.TileSlots()[6], {dir.File("textur-004.png")}, modifiers));
    EXPECT_EQ(host.Informations(), std::vector<std::string>{"Die Einträge des Bildes wurden unverändert übernommen."});
    EXPECT_EQ(WindowStore().TileOf(7), entries);
    w.Commands().Undo();
    // Tile 7 must differ again before the next round, or that round could pass on the entries left
    // by this one.
    EXPECT_NE(WindowStore().TileOf(7), entries);
  }
}

TEST_F(DropTest, SeveralPicturesOntoATileRunTheBatchImportFromIt) {
  MainWindow& w = OpenClean();
  std::vector<std::string> pictures;
  for (int i = 0; i < 3; ++i)
    pictures.push_back(WritePaletteTile(dir.File("bild" + std::to_string(i) + ".bmp"), 5 + i));
  std::vector<std::string> lines;
  // Set up before the drop, since the modal dialog holds DropOn until it is closed. An ASSERT in
  // here leaves only the lambda, not the test.
  WhenModalAppears([&](QWidget* modal) {
    auto* d = qobject_cast<BatchTargetsDialog*>(modal);
    ASSERT_NE(d, nullptr);
    for (int row = 0; row < d->FileList->count(); ++row) lines.push_back(d->FileList->item(row)->text().toStdString());
    QTest::mouseClick(d->OkButton, Qt::LeftButton);
  });
  ASSERT_TRUE(DropOn(w.TileSlots()[5], pictures));
  EXPECT_EQ(lines, pictures);
  EXPECT_EQ(w.SelectedTile(), 6);
  EXPECT_EQ(WindowStore().PaletteCount, 41);
  // The batch added one palette, number 41, which is index 40, and its three pictures share it.
  // Tile 9, just past the last picture, keeps its own index.
  for (int tile : {6, 7, 8}) EXPECT_EQ(WindowStore().PalIndex[tile], 40) << tile;
  EXPECT_EQ(WindowStore().PalIndex[9], 9);

  w.Commands().Undo();
  EXPECT_EQ(WindowStore().PaletteCount, 40) << "the whole batch is one step";
  EXPECT_EQ(WindowStore().PalIndex[6], 6);

  // The batch's limit, with no target dialog.
  std::vector<std::string> many(31, pictures[0]);
  ASSERT_TRUE(DropOn(w.TileSlots()[0], many));
  // The messages were not emptied after the first batch, so this exact match also shows that the
  // batch announced nothing.
  EXPECT_EQ(host.Informations(),
            std::vector<std::string>{"Es können nur maximal 30 Texturen auf einmal importiert werden!"});
  EXPECT_EQ(WindowStore().PaletteCount, 40);

  // And the palettes' limit, as the button announces it before its dialog.
  host.messages.clear();
  // Set directly in the store, past the history, so no undo brings the old count back. Steps that
  // need a normal store have to come before this.
  WindowStore().PaletteCount = MaxPalettes;
  ASSERT_TRUE(DropOn(w.TileSlots()[0], {pictures[0], pictures[1]}));
  EXPECT_EQ(host.Informations(),
            std::vector<std::string>{"Tilewerk unterstützt nur 640 Paletten. Diese Zahl ist leider bereits erreicht!"});
  EXPECT_EQ(WindowStore().PalIndex[1], 1);
}

// Files onto palettes ------------------------------------------------------------------------------------

TEST_F(DropTest, FileOntoAPaletteIsImportedAsThatPalette) {
  MainWindow& w = OpenClean();
  SaveJascPalette(dir.File("drei.pal"), WindowStore().PaletteOf(3));
  WriteFileBytes(dir.File("notiz.txt"), {'h', 'i'});
  auto before = Snapshot();

  // The drop is taken although the file cannot be read: the type is judged when the command runs.
  // The palette is selected even so, but the store stays as it was.
  ASSERT_TRUE(DropOn(w.PaletteSlots()[6], {dir.File("notiz.txt")}));
  EXPECT_EQ(w.SelectedPalette(), 7);
  EXPECT_EQ(host.Errors(), std::vector<std::string>{"Dateien dieses Typs können nicht gelesen werden!"});
  EXPECT_TRUE(*Snapshot() == *before);
  EXPECT_FALSE(w.Changed());

  ASSERT_TRUE(DropOn(w.PaletteSlots()[6], {dir.File("drei.pal")}));
  // The fourth byte of an entry is not compared, because a JASC palette file stores three
  // components per colour.
  for (int e = 0; e < 256; ++e)
    for (int b = 0; b < 3; ++b)
      ASSERT_EQ(WindowStore().PaletteOf(7)[4 * e + b], WindowStore().PaletteOf(3)[4 * e + b]) << e;
  EXPECT_TRUE(w.Changed());
  // The row the file went onto stays selected, though the refresh let the strip follow the tile.
  EXPECT_EQ(w.SelectedPalette(), 7);
  EXPECT_EQ(w.SelectedPaletteSlot(), 7);
  EXPECT_EQ(w.PaletteLabel()->text().toStdString(), "Palette 7");
  w.Commands().Undo();
  EXPECT_TRUE(*Snapshot() == *before);
}

// Drops that are refused ----------------------------------------------------------------------------------

TEST_F(DropTest, RefusedDropsChangeNothing) {
  MainWindow& w = OpenClean();
  const std::string picture = WritePaletteTile(dir.File("bild.bmp"), 3);
  const std::string folder = dir.File("ordner");
  std::filesystem::create_directory(folder);
  auto before = Snapshot();

  // The data pointers are handed over to SendDrop in the loop, so a case can be sent once only and
  // two cases must not share one object.
  struct Case {
    const char* what;
    QWidget* target;
    QMimeData* data;
  };
  auto* remote = new QMimeData;
  remote->setUrls({QUrl(QStringLiteral("https://example.org/bild.bmp"))});
  auto* text = new QMimeData;
  text->setText(QString::fromStdString(picture));
  const Case cases[] = {
      {"a folder", w.TileSlots()[1], FilesData({folder})},
      {"a picture and a folder", w.TileSlots()[1], FilesData({picture, folder})},
      {"a file that is not local", w.TileSlots()[1], remote},
      {"text, not files", w.TileSlots()[1], text},
      {"a picture onto a button", w.ImportOntoBestPaletteButton(), FilesData({picture})},
      {"two files onto a palette", w.PaletteSlots()[1], FilesData({picture, picture})},
      {"a style file among pictures", w.TileSlots()[1], FilesData({stylePath, picture})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(SendDrop(c.target, c.data)) << c.what;
    // Gives a command that was queued despite the refusal the chance to run, so that the checks
    // after the loop would see its effect.
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(*Snapshot() == *before);
  EXPECT_TRUE(host.messages.empty());
  // The tile used in the cases is slot 1, tile 2, so a drop wrongly taken there would have moved
  // the selection.
  EXPECT_EQ(w.SelectedTile(), 1);
}

TEST_F(DropTest, DropsWaitForTheProgressWindowLikeClicks) {
  MainWindow& w = OpenClean();
  const std::string picture = WritePaletteTile(dir.File("bunt.bmp"), 12);
  auto before = Snapshot();

  // No operation is running; the open progress window alone must be enough to refuse a tile, a
  // palette and a style file drop.
  host.ShowProgress("Suche passende Palette...", 40);
  EXPECT_FALSE(DropOn(w.TileSlots()[3], {picture}));
  EXPECT_FALSE(DropOn(w.PaletteSlots()[3], {picture}));
  EXPECT_FALSE(DropOn(w.SaveButton(), {stylePath}));
  host.CloseProgress();
  EXPECT_EQ(w.SelectedTile(), 1);
  EXPECT_TRUE(*Snapshot() == *before);

  // Taken, but an operation started before its command came round: the command does not run.
  ASSERT_TRUE(SendDrop(w.TileSlots()[3], FilesData({picture})));
  host.ShowProgress("Suche passende Palette...", 40);
  // SendDrop left the command in the queue, and it comes round here while the progress window is
  // open. It is used up without effect.
  QCoreApplication::processEvents();
  host.CloseProgress();
  EXPECT_EQ(w.SelectedTile(), 1);
  EXPECT_TRUE(*Snapshot() == *before);

  // The same picture on the same tile works once the progress window is closed, so the refusals
  // above were not due to the file or the target.
  ASSERT_TRUE(DropOn(w.TileSlots()[3], {picture}));
  EXPECT_EQ(w.SelectedTile(), 4);
  EXPECT_FALSE(*Snapshot() == *before);
}

}  // namespace

}  // namespace tilewerk
