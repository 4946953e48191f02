// The clipboard through Qt's own (the offscreen platform's, in this process): Ctrl+C in the window
// and the overview, Ctrl+V and Ctrl+Shift+V of a Tilewerk tile and of another program's picture,
// and a paste that is not possible.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include "UiTestSupport.h"
#include "imaging/TileRendering.h"
#include "store/StyleStore.h"
#include "ui/OverviewWindow.h"
#include "ui/TileActions.h"
#include "ui/TileClipboard.h"

namespace tilewerk {

namespace {

// Blue comes first in the image's bytes, which is what Format_BGR888 expects. The QImage made here
// only borrows those bytes, so copy() is needed: the result must outlive the Image, which in
// Drawn() is a local. The row length is passed along because Qt would otherwise assume its own.
QImage Wrapped(const Image& drawn) {
  return QImage(drawn.Row(0), drawn.Width(), drawn.Height(), drawn.RowBytes(), QImage::Format_BGR888).copy();
}

// Renders from the store as it is at the moment of the call, so a test must call it after the
// change whose result it wants to compare. The 24 bits match the format that Wrapped() gives to
// Qt.
QImage Drawn(int32_t tile) {
  Image drawn(64, 64, 24);
  RenderTile(WindowStore(), drawn, tile);
  return Wrapped(drawn);
}

class ClipboardTest : public MainWindowFixture {
 protected:
  // The clipboard belongs to the process and would carry one test's content into the next, so it
  // is emptied before the window opens. Test mode comes before QSettings, so that where Qt takes
  // the settings path from QStandardPaths, clear() works on a test location. The wait is needed
  // because shortcuts act in the active window.
  MainWindow& OpenActive() {
    QStandardPaths::setTestModeEnabled(true);
    QSettings(QStringLiteral("Tilewerk"), QStringLiteral("Tilewerk")).clear();
    QApplication::clipboard()->clear();
    MainWindow& w = Open();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    return w;
  }
};

TEST_F(ClipboardTest, CtrlCGivesOtherProgramsAPalettePngAndAColourImageAndTilewerkTheEntries) {
  MainWindow& w = OpenActive();
  w.SelectTile(77);
  QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);

  const QImage colours = qvariant_cast<QImage>(data->imageData());
  // QImage's comparison also compares the pixel format, so both sides are brought to the same one
  // first.
  EXPECT_EQ(colours.convertToFormat(QImage::Format_RGB32), Drawn(77).convertToFormat(QImage::Format_RGB32));

  // The PNG: entry numbers as pixels, the palette in its order as the table, entry 0 transparent.
  QImage indexed;
  ASSERT_TRUE(indexed.loadFromData(data->data(QStringLiteral("image/png")), "PNG"));
  ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);
  ASSERT_EQ(indexed.colorCount(), 256);
  const Tile& tile = WindowStore().TileOf(77);
  // Palette indexes in the store count from 0 and PaletteOf() counts from 1, hence the + 1: index
  // 37 is palette 38.
  const Palette& palette = WindowStore().PaletteOf(WindowStore().PalIndexOf(77) + 1);
  for (int e = 0; e < 256; ++e) {
    const QRgb c = indexed.color(e);
    // A palette entry takes four bytes in the order blue, green, red and one more, so red is at
    // offset 2.
    EXPECT_EQ(qRed(c), palette[4 * e + 2]) << e;
    EXPECT_EQ(qGreen(c), palette[4 * e + 1]) << e;
    EXPECT_EQ(qBlue(c), palette[4 * e]) << e;
    EXPECT_EQ(qAlpha(c), e == 0 ? 0 : 255) << e;
  }
  // The store keeps a tile column by column: pixel (2, 5) is byte 2 * 64 + 5 = 133. Reading it row
  // by row would give a mirrored tile.
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) ASSERT_EQ(indexed.pixelIndex(x, y), tile[x * 64 + y]) << x << "," << y;

  const std::optional<CopiedTile> copied = CopiedTileOf(data);
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->entries, tile);
  // The copied palette number counts from 1, unlike the store's index.
  EXPECT_EQ(copied->palette, WindowStore().PalIndexOf(77) + 1);
  EXPECT_FALSE(w.History().CanUndo()) << "a copy changes nothing";
}

TEST_F(ClipboardTest, CtrlVPastesTheEntriesKeepingThePaletteAndCtrlShiftVTakesThePaletteToo) {
  MainWindow& w = OpenActive();
  w.SelectTile(77);
  QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
  const Tile copied = WindowStore().TileOf(77);
  const uint16_t copiedPalette = WindowStore().PalIndexOf(77);
  w.SelectTile(5);
  const Tile before = WindowStore().TileOf(5);
  const uint16_t ownPalette = WindowStore().PalIndexOf(5);
  // If both tiles had the same palette, keeping it and taking it over could not be told apart
  // below.
  ASSERT_NE(ownPalette, copiedPalette);

  QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(WindowStore().TileOf(5), copied);
  EXPECT_EQ(WindowStore().PalIndexOf(5), ownPalette);
  EXPECT_EQ(w.History().UndoLabel(), "Textur einfügen");
  // Besides testing the undo, this brings tile 5 back to its own pixels, so the second paste has
  // to write them again.
  w.Commands().Undo();
  EXPECT_EQ(WindowStore().TileOf(5), before);

  QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(WindowStore().TileOf(5), copied);
  EXPECT_EQ(WindowStore().PalIndexOf(5), copiedPalette);
  // The strip's picture is compared with a fresh rendering from the store, so a strip that was not
  // redrawn would show.
  EXPECT_EQ(Wrapped(w.SlotImage(w.SelectedTileSlot())->Surface()), Drawn(5)) << "the strip shows the paste";
  w.Commands().Undo();
  EXPECT_EQ(WindowStore().TileOf(5), before);
  EXPECT_EQ(WindowStore().PalIndexOf(5), ownPalette);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ClipboardTest, TheOverviewCopiesAndPastesTheSelectedTileToo) {
  MainWindow& w = OpenActive();
  w.SelectTile(300);
  QTest::keyClick(&w, Qt::Key_U, Qt::ControlModifier);
  OverviewWindow& o = *w.Overview();
  // The keys below go to the overview, whose shortcuts need it to be the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&o));
  QTest::keyClick(&o, Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(CopiedTileOf(QApplication::clipboard()->mimeData()));
  w.SelectTile(301);
  // The tile was selected in the main window but the key goes to the overview, so this also shows
  // that both work on one selection.
  QTest::keyClick(&o, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(WindowStore().TileOf(301), WindowStore().TileOf(300));
}

// Another program's picture is taken as the same picture in a file dropped on the tile is: the
// same tile, palette and box, one step.
TEST_F(ClipboardTest, APictureOfAnotherProgramIsImportedAsADropOnTheTile) {
  MainWindow& w = OpenActive();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(Drawn(50).save(&buffer, "PNG"));
  const std::string file = dir.File("bild.png");
  WriteFileBytes(file, Bytes(png.begin(), png.end()));
  w.SelectTile(7);
  // The drop supplies the expected result: tile, palette and boxes are noted here and then undone,
  // so that each paste below has to produce them itself.
  w.Commands().ImportDroppedPictures(7, {file}, false);
  const Tile dropped = WindowStore().TileOf(7);
  const uint16_t droppedPalette = WindowStore().PalIndexOf(7);
  const std::vector<RecordedMessage> boxes = host.messages;
  w.Commands().Undo();
  ASSERT_NE(WindowStore().TileOf(7), dropped);

  for (const bool asPng : {false, true}) {
    SCOPED_TRACE(asPng ? "image/png" : "image");
    // Not deleted here: setMimeData() hands the object to the clipboard.
    auto* data = new QMimeData;
    if (asPng)
      data->setData(QStringLiteral("image/png"), png);
    else
      data->setImageData(Drawn(50));
    QApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(w.TileCommands().Paste->isEnabled());
    host.messages.clear();
    w.SelectTile(7);
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(WindowStore().TileOf(7), dropped);
    EXPECT_EQ(WindowStore().PalIndexOf(7), droppedPalette);
    // An assertion, because the loop below indexes both lists up to the same length.
    ASSERT_EQ(host.messages.size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(host.messages[i].text, boxes[i].text);
    EXPECT_EQ(w.History().UndoLabel(), "Importieren und auf passende Palette umrechnen");
    w.Commands().Undo();
  }
}

// A paint program that copies the palette PNG back as it got it: its table agrees with the tile's
// palette, so the drop's import takes its entries as they are, repeated colours and entry 0 too.
TEST_F(ClipboardTest, ThePalettePngComesBackByItsEntriesOntoATileOfThatPalette) {
  MainWindow& w = OpenActive();
  w.SelectTile(77);
  QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
  auto* data = new QMimeData;
  // The new object carries the PNG alone, without Tilewerk's own type, so the paste must go
  // through the picture. The bytes are fetched before setMimeData(), which discards the old
  // content.
  data->setData(QStringLiteral("image/png"), QApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")));
  QApplication::clipboard()->setMimeData(data);
  ASSERT_EQ(WindowStore().PalIndexOf(117), WindowStore().PalIndexOf(77));
  w.SelectTile(117);
  QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(WindowStore().TileOf(117), WindowStore().TileOf(77));
  EXPECT_EQ(WindowStore().PalIndexOf(117), WindowStore().PalIndexOf(77));
}

TEST_F(ClipboardTest, WithNothingAPastePossiblyTakesThePasteIsDisabledAndChangesNothing) {
  MainWindow& w = OpenActive();
  const TileActions& actions = w.TileCommands();
  const std::function<void()> contents[] = {
      [] { QApplication::clipboard()->clear(); },
      [] { QApplication::clipboard()->setText(QStringLiteral("Textur 5")); },
      // Tilewerk's type, cut short: no tile.
      [] {
        auto* data = new QMimeData;
        // The eight bytes are the seven characters and the literal's closing zero, with no tile
        // entries after them.
        data->setData(QString::fromLatin1(TileMimeType), QByteArray("TWTILE1", 8));
        QApplication::clipboard()->setMimeData(data);
      },
  };
  for (size_t i = 0; i < std::size(contents); ++i) {
    SCOPED_TRACE(i);
    // A fresh copy enables the paste first, so that the disabled state below comes from the new
    // content and is not left over from the round before.
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(actions.Paste->isEnabled());
    contents[i]();
    EXPECT_FALSE(actions.Paste->isEnabled());
    EXPECT_FALSE(actions.PasteWithPalette->isEnabled());
    // The keys are sent although the actions are disabled, to show that the shortcuts do not get
    // past that.
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(w.History().CanUndo());
  }
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace

}  // namespace tilewerk
