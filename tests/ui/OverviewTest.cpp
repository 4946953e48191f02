// The overview of every tile: opened with Ctrl+U, a click selects as "Gehe zu Textur" does, the marks
// follow the selected palette, and it stays in step with edits, undo and loads; its "Paletten" view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <optional>

#include "UiTestSupport.h"
#include "imaging/TileRendering.h"
#include "store/StyleStore.h"
#include "support/BmpBuilder.h"
#include "support/StoreSnapshot.h"
#include "ui/OverviewWindow.h"
#include "ui/PaletteOverview.h"
#include "ui/TileOverview.h"

namespace tilewerk {

namespace {

// Tests the separate window that shows the tiles and palettes of the open style, by working it and
// the main window and comparing both with the store. A test either opens it at once with
// OpenOverview(), or calls Open(), changes the store and then opens it through OverviewClicked(),
// so that the first drawing already meets the changed tables. DrawsEveryTileAsTheStore() is the
// common yardstick, rendering from the store and comparing with the overview's pictures. The saved
// settings are shared state too: SetUp() clears them, and two tests use them to imitate a later
// start.
class OverviewTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // The remembered size and zoom go to a test place, and every test starts without them.
    QStandardPaths::setTestModeEnabled(true);
    // Has to come before the overview is opened: a zoom of 50 left by another test would make cell
    // 1 40 pixels wide where the size test expects 72.
    QSettings(QStringLiteral("Tilewerk"), QStringLiteral("Tilewerk")).clear();
  }

  // The main window, active, and its overview opened with Ctrl+U.
  OverviewWindow& OpenOverview() {
    MainWindow& w = Open();
    w.activateWindow();
    // A shortcut works only in the active window, so the key has to wait for the activation.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_U, Qt::ControlModifier);
    EXPECT_NE(w.Overview(), nullptr);
    return *w.Overview();
  }

  // Every tile picture as the strip would draw it now; crossed cells for entries of 640 and more.
  static ::testing::AssertionResult DrawsEveryTileAsTheStore(const TileOverview& tiles) {
    Image expected(64, 64, 24);
    for (int32_t tile = 1; tile <= MaxTiles; ++tile) {
      // The entries are 0-based, so with 640 palettes the last that can be drawn is 639. A higher
      // entry has no colours to render with, so the cross is checked and the rendering skipped.
      if (WindowStore().PalIndexOf(tile) >= MaxPalettes) {
        if (!tiles.Crossed(tile)) return ::testing::AssertionFailure() << "tile " << tile << " is not crossed";
        continue;
      }
      RenderTile(WindowStore(), expected, tile);
      ::testing::AssertionResult same = SameImage(tiles.Picture(tile), expected);
      if (!same) return ::testing::AssertionFailure() << "tile " << tile << ": " << same.message();
    }
    return ::testing::AssertionSuccess();
  }

  // Scrolls first, because the rectangle is in viewport coordinates: taken before the scroll, it
  // would no longer match the cell.
  static void ClickCell(TileOverview& tiles, int32_t tile) {
    tiles.ScrollTo(tile);
    QTest::mouseClick(tiles.viewport(), Qt::LeftButton, {}, tiles.CellRect(tile).center());
  }

  static std::string ToolTipAt(QWidget* widget, QPoint at) {
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  }
};

TEST_F(OverviewTest, CtrlUOpensAWindowOfItsOwnWithEveryTileAtItsOwnSize) {
  OverviewWindow& o = OpenOverview();
  EXPECT_TRUE(o.isVisible());
  EXPECT_TRUE(o.isWindow());
  EXPECT_EQ(o.windowModality(), Qt::NonModal);
  EXPECT_EQ(o.windowTitle().toStdString(), "Übersicht aller Texturen");
  EXPECT_EQ(o.Tiles()->Zoom(), 100);
  // The cell is the picture plus 8 pixels that do not shrink with the zoom: 72 at 100 %, and 32 +
  // 8 = 40 at 50 % in the zoom test below.
  EXPECT_EQ(o.Tiles()->CellRect(1).width(), 64 + 8);
  EXPECT_TRUE(DrawsEveryTileAsTheStore(*o.Tiles()));
  // The bound is 20,971,520 bytes. A 64x64 picture at four bytes a pixel takes 16,384, so 1,280 of
  // them would fit.
  EXPECT_LE(o.Tiles()->PictureBytes(), 20u << 20);
  EXPECT_EQ(o.Tiles()->Selected(), 1);

  // The tile strip's menu opens the same window again.
  window->OverviewAction()->trigger();
  EXPECT_EQ(window->Overview(), &o);

  // It draws from the tables the main window holds: it closes with it.
  window->close();
  EXPECT_FALSE(o.isVisible());
}

TEST_F(OverviewTest, AClickSelectsAsGoToDoesAndTheMarksFollowThePalette) {
  OverviewWindow& o = OpenOverview();
  MainWindow& w = *window;
  ClickCell(*o.Tiles(), 500);
  EXPECT_EQ(w.SelectedTile(), 500);
  EXPECT_EQ(w.FirstTile(), 497) << "the strip scrolls to it, the tile fourth";
  EXPECT_EQ(w.TileLabel()->text().toStdString(), "Textur 500");
  // The fixture's entry i names palette i % 40, 0-based: 500 % 40 is 20, shown as palette 21.
  EXPECT_EQ(w.SelectedPalette(), 21) << "the palette follows the tile";
  EXPECT_EQ(o.Tiles()->Selected(), 500);
  // Tiles 20, 60, ... 980 name palette 21.
  EXPECT_EQ(o.MarkLine()->text().toStdString(), "25 Texturen mit Palette 21");

  // Entry 0 is no tile of the editor: tiles 40, 80, ... 960 name palette 1.
  w.SelectPalette(1);
  EXPECT_EQ(o.MarkLine()->text().toStdString(), "24 Texturen mit Palette 1");
  EXPECT_EQ(o.Tiles()->MarkedCount(), 24);
}

TEST_F(OverviewTest, StaysInStepThroughAnEditUndoAndALoadDrawingOnlyWhatChanged) {
  OverviewWindow& o = OpenOverview();
  MainWindow& w = *window;
  w.AutoPaletteCheck()->setChecked(false);
  w.SelectTile(6);
  w.SelectPalette(30);
  const int64_t draws = o.Tiles()->TileDraws();
  QTest::mouseClick(w.ChangePaletteButton(), Qt::LeftButton);
  EXPECT_EQ(o.Tiles()->TileDraws(), draws + 1) << "one changed tile, one tile drawn";
  EXPECT_TRUE(DrawsEveryTileAsTheStore(*o.Tiles()));
  EXPECT_TRUE(o.Tiles()->ChangedSinceSaved(6));
  EXPECT_FALSE(o.Tiles()->ChangedSinceSaved(7));
  // Tiles 29, 69, ... 989 name palette 30 from the start, which makes 25; tile 6 is the 26th.
  EXPECT_EQ(o.MarkLine()->text().toStdString(), "26 Texturen mit Palette 30");

  w.Commands().Undo();
  EXPECT_EQ(o.Tiles()->TileDraws(), draws + 2) << "the undo draws its one tile again";
  EXPECT_TRUE(DrawsEveryTileAsTheStore(*o.Tiles()));
  EXPECT_FALSE(o.Tiles()->ChangedSinceSaved(6)) << "back to what the file holds";
  // Marks tile 6 as changed once more, so that the load below has a mark to clear.
  w.Commands().Redo();
  EXPECT_TRUE(o.Tiles()->ChangedSinceSaved(6));

  const std::string other = dir.File("andere.sty");
  WriteFileBytes(other, StandardStyle(2, 60));
  w.Commands().OpenStyleFile(other);
  EXPECT_TRUE(DrawsEveryTileAsTheStore(*o.Tiles()));
  EXPECT_FALSE(o.Tiles()->ChangedSinceSaved(6));
}

TEST_F(OverviewTest, AnEntryThatNamesNoPaletteIsACrossedCellThatSaysWhy) {
  Open();
  // Entries count from 0 and the window from 1, so 700 is shown as palette 701. It is set before
  // the overview opens, so the first drawing has to cope with it.
  WindowStore().PalIndexOf(7) = 700;
  window->OverviewClicked();
  OverviewWindow& o = *window->Overview();
  EXPECT_TRUE(o.Tiles()->Crossed(7));
  EXPECT_FALSE(o.Tiles()->Crossed(8));
  EXPECT_TRUE(DrawsEveryTileAsTheStore(*o.Tiles()));
  EXPECT_EQ(ToolTipAt(o.Tiles()->viewport(), o.Tiles()->CellRect(7).center()),
            "Textur 7 – Palette 701\nNicht darstellbar: es gibt nur die Paletten 1 bis 640.");
  EXPECT_EQ(ToolTipAt(o.Tiles()->viewport(), o.Tiles()->CellRect(8).center()), "Textur 8 – Palette 9");
  EXPECT_TRUE(host.messages.empty()) << "no box per tile";
}

TEST_F(OverviewTest, APictureDroppedOnACellIsADropOnThatTileOfTheStrip) {
  OverviewWindow& o = OpenOverview();
  MainWindow& w = *window;
  const StoreSnapshot before = StoreSnapshot::Take(WindowStore());
  BmpBuilder bmp(64, 64, 24);
  // x * 4 and y * 4 reach 252 at most, so neither spills out of its byte, and the picture has 64 *
  // 64 = 4096 different colours.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) bmp.Pixel(x, y, uint32_t(x * 4) << 16 | uint32_t(y * 4));
  const std::string picture = dir.File("bild.bmp");
  bmp.WriteTo(picture);

  TileOverview& tiles = *o.Tiles();
  tiles.ScrollTo(300);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(picture))});
  const QPoint at = tiles.CellRect(300).center();
  // Enter, move and drop follow in the order of a real drag, with the same point and data. Qt's
  // drag events do not own the data, so it has to stay alive until the drop is handled.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(tiles.viewport(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(tiles.viewport(), &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(tiles.viewport(), &drop);
  ASSERT_TRUE(drop.isAccepted());
  QCoreApplication::processEvents();

  EXPECT_EQ(w.SelectedTile(), 300);
  ASSERT_TRUE(host.Errors().empty()) << host.Errors()[0];
  EXPECT_EQ(host.Informations().size(), 1u) << "as the best-palette import's summary";
  EXPECT_TRUE(w.Changed());
  EXPECT_TRUE(DrawsEveryTileAsTheStore(tiles));
  EXPECT_TRUE(tiles.ChangedSinceSaved(300));
  w.Commands().Undo();
  EXPECT_TRUE(StoreSnapshot::Take(WindowStore()) == before) << "one step of the history";
}

TEST_F(OverviewTest, ZoomSizeAndPlaceAreRememberedBetweenStarts) {
  OverviewWindow& o = OpenOverview();
  QTest::keyClick(o.Tiles(), Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(o.Tiles()->Zoom(), 50);
  EXPECT_EQ(o.Tiles()->CellRect(1).width(), 32 + 8);
  o.resize(500, 420);
  o.close();

  // Destroys the main window, so the next OpenOverview() begins from the saved settings as a new
  // start does. The reference o must not be used after this.
  window.reset();
  OverviewWindow& again = OpenOverview();
  EXPECT_EQ(again.Tiles()->Zoom(), 50);
  EXPECT_EQ(again.size(), QSize(500, 420));
}

// The whole window lies in the free area of the main window's screen, wherever it was remembered
// (a screen that is gone, a place the desktop gave it half off the screen) and at its first opening;
// a place inside stays as it was.
TEST_F(OverviewTest, OpensInsideTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char* name;
    std::optional<QPoint> place;
    QSize size;
  } cases[] = {
      {"first opening", std::nullopt, QSize(780, 560)},
      {"left of the screen", QPoint(-108, 40), QSize(500, 420)},
      {"below and right of it", QPoint(area.right() - 100, area.bottom() - 50), QSize(500, 420)},
      {"larger than the screen", QPoint(10, 10), area.size() + QSize(300, 300)},
      {"inside", area.topLeft() + QPoint(30, 20), QSize(300, 240)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QSettings settings(QStringLiteral("Tilewerk"), QStringLiteral("Tilewerk"));
    settings.clear();
    settings.setValue(QStringLiteral("Overview/size"), c.size);
    if (c.place) settings.setValue(QStringLiteral("Overview/place"), *c.place);
    // Writes the values out before the new window reads them; the clear above dropped what the
    // round before had saved.
    settings.sync();
    window.reset();
    OverviewWindow& o = OpenOverview();
    // frameGeometry() includes the title bar and borders, so these have to fit too. The window
    // saved 300 pixels larger than the free area each way can pass only by being made smaller.
    EXPECT_TRUE(area.contains(o.frameGeometry())) << o.frameGeometry().x() << "," << o.frameGeometry().y() << " "
                                                  << o.frameGeometry().width() << "x" << o.frameGeometry().height();
    if (std::string(c.name) == "inside") {
      EXPECT_EQ(o.pos(), *c.place);
      EXPECT_EQ(o.size(), c.size);
    }
  }
}

TEST_F(OverviewTest, ThePalettesViewCountsUsersMarksRepeatsAndUnusedAndSelects) {
  Open();
  // Palette 12 becomes a copy of palette 5, and the loop moves the users of palette 20 (entry
  // value 19) to palette 30 (29), so palette 20 has none left.
  WindowStore().PaletteOf(12) = WindowStore().PaletteOf(5);
  for (uint16_t& entry : WindowStore().PalIndex)
    if (entry == 19) entry = 29;
  window->OverviewClicked();
  OverviewWindow& o = *window->Overview();
  o.Views()->setCurrentWidget(o.Palettes());
  PaletteOverview& palettes = *o.Palettes();
  EXPECT_EQ(palettes.Rows(), 40);
  // Entries 11, 51, ... 16371: 25 of them tiles.
  EXPECT_EQ(palettes.RowText(12).toStdString(),
            "Palette 12 – benutzt von 410 Einträgen: 25 Texturen, 385 andere – doppelt, gleich Palette 5");
  EXPECT_EQ(palettes.RowText(20).toStdString(),
            "Palette 20 – benutzt von 0 Einträgen: 0 Texturen, 0 andere – unbenutzt");
  // Entries 0, 40, ... 16360 are 410 in number. Entry 0 is no tile, so tiles 40 to 960 make 24,
  // and the other 386 include entry 0.
  EXPECT_EQ(palettes.RowText(1).toStdString(), "Palette 1 – benutzt von 410 Einträgen: 24 Texturen, 386 andere");

  QTest::mouseClick(palettes.viewport(), Qt::LeftButton, {}, palettes.RowRect(3).center());
  EXPECT_EQ(window->SelectedPalette(), 3);
}

}  // namespace

}  // namespace tilewerk
