// The commands on a tile in the editor: the tiles' context menu of the strip and of the overview
// (which select the tile first), their keys, and the dialogs of "Textur kopieren nach..." and
// "Texturen tauschen...", and "Eigene Palette für diese Textur", each command one step back and
// forth.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <functional>

#include "UiTestSupport.h"
#include "imaging/TileRendering.h"
#include "store/StyleStore.h"
#include "ui/GoToTileDialog.h"
#include "ui/OverviewWindow.h"
#include "ui/TileActions.h"
#include "ui/TileOverview.h"

namespace tilewerk {

namespace {

// Each test works on a window whose store holds a known pattern, starts a command through its
// action, a key or a menu, and compares the store with a tile worked out here. From builds that
// expected tile from a lambda naming the source pixel of each target pixel, and At reads the
// source. Commands that open a dialog go through Answering, which lays the answer ready before it
// triggers the action. The undo checks compare with copies taken beforehand, because TileOf refers
// to the live store.
uint8_t At(const Tile& tile, int x, int y) { return tile[static_cast<size_t>(x) * 64 + static_cast<size_t>(y)]; }

// The tile with every pixel (x, y) taken from where the command's words say it came from.
Tile From(const Tile& tile, const std::function<std::pair<int, int>(int x, int y)>& source) {
  // The mapping runs from target to source, so each of the 4096 target pixels is written exactly
  // once and none can stay empty. The source coordinates must lie in 0 to 63, since At does not
  // check them.
  Tile made{};
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) {
      const auto [sx, sy] = source(x, y);
      // Tiles lie column by column: pixel (2, 5) is at 2 * 64 + 5 = 133, and its right neighbour
      // 64 bytes further on.
      made[static_cast<size_t>(x) * 64 + static_cast<size_t>(y)] = At(tile, sx, sy);
    }
  return made;
}

// The position is in the widget's own coordinates. sendEvent delivers at once, so the handler has
// run when this returns, and the event may live on the stack.
void RightClick(QWidget* widget, QPoint at) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
  QApplication::sendEvent(widget, &event);
}

// A separator has no text and gives an empty string, so a comparison with this list also fixes how
// the menu is grouped.
QStringList Texts(const QMenu& menu) {
  QStringList texts;
  for (QAction* action : menu.actions()) texts << action->text();
  return texts;
}

class TileOperationsTest : public MainWindowFixture {
 protected:
  MainWindow& OpenActive() {
    // The settings are cleared before the window is made, so that nothing an earlier test left
    // there can reach it.
    QStandardPaths::setTestModeEnabled(true);
    QSettings(QStringLiteral("Tilewerk"), QStringLiteral("Tilewerk")).clear();
    MainWindow& w = Open();
    w.activateWindow();
    // Shortcuts are matched only in the active window, so the key tests depend on this wait. It is
    // an EXPECT because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    return w;
  }

  // The enlarged tile shows the selected tile as the store holds it now.
  ::testing::AssertionResult ShowsSelectedTile() {
    // Rendered afresh from the store, so a command that changes the tile without redrawing the
    // slot fails here.
    Image expected(64, 64, 24);
    RenderTile(WindowStore(), expected, window->SelectedTile());
    return SameImage(window->SlotImage(window->SelectedTileSlot())->Surface(), expected);
  }

  // Runs the dialog's command with the dialog answered by answer.
  void Answering(const std::function<void(GoToTileDialog&)>& answer, QAction* command) {
    // Stays false when no modal window came up or when it was of another type. An ASSERT in the
    // lambda leaves only the lambda, so the check after the trigger is needed as well.
    bool seen = false;
    WhenModalAppears([&](QWidget* modal) {
      auto* dialog = qobject_cast<GoToTileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      seen = true;
      answer(*dialog);
    });
    // Blocks until the dialog is closed, so the answer has to be armed before this call and must
    // itself accept or reject the dialog.
    command->trigger();
    EXPECT_TRUE(seen);
  }
};

TEST_F(TileOperationsTest, TheStripMenuMirrorsAndTurnsTheTileItWasOpenedOnAsOneStepEach) {
  MainWindow& w = OpenActive();
  const TileActions& actions = w.TileCommands();
  RightClick(w.TileSlots()[2], QPoint(5, 5));
  ASSERT_TRUE(w.TileMenu()->isVisible());
  w.TileMenu()->hide();
  // Slots count from 0, so slot 2 shows the third tile of the strip.
  const int32_t tile = w.FirstTile() + 2;
  ASSERT_EQ(w.SelectedTile(), tile) << "the right click selects the tile as a click does";

  // Each source gives, for a target pixel, the place in the old tile it came from.
  const struct {
    QAction* action;
    std::function<std::pair<int, int>(int x, int y)> source;
  } cases[] = {
      {actions.FlipHorizontal,
       [](int x, int y) {
         return std::pair{63 - x, y};
       }},
      {actions.FlipVertical,
       [](int x, int y) {
         return std::pair{x, 63 - y};
       }},
      // The new right column is the old top row.
      {actions.TurnRight,
       [](int x, int y) {
         // Target (63, 10) reads (10, 63 - 63) = (10, 0), a pixel of the old top row.
         return std::pair{y, 63 - x};
       }},
      {actions.TurnLeft,
       [](int x, int y) {
         // Target (0, 10) reads (63 - 10, 0) = (53, 0): the old top row becomes the left column,
         // its right end on top.
         return std::pair{63 - y, x};
       }},
      {actions.TurnHalf,
       [](int x, int y) {
         return std::pair{63 - x, 63 - y};
       }},
  };
  // Mirroring and turning move pixels only, so the palette index has to stay the same through
  // every case.
  const uint16_t palette = WindowStore().PalIndexOf(tile);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action->text().toStdString());
    const Tile before = WindowStore().TileOf(tile);
    c.action->trigger();
    EXPECT_EQ(WindowStore().TileOf(tile), From(before, c.source));
    EXPECT_EQ(WindowStore().PalIndexOf(tile), palette);
    EXPECT_TRUE(ShowsSelectedTile());
    EXPECT_TRUE(w.Changed());
    // Undoing returns the tile to its state before the case, so that the cases do not build on
    // each other. That nothing is left to undo afterwards proves the command was a single step.
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(WindowStore().TileOf(tile), before);
    EXPECT_TRUE(ShowsSelectedTile());
    EXPECT_FALSE(w.History().CanUndo());
  }
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(TileOperationsTest, ShiftHAndShiftVMirrorTheSelectedTileInTheWindowAndInTheOverview) {
  MainWindow& w = OpenActive();
  w.SelectTile(300);
  const Tile before = WindowStore().TileOf(300);
  QTest::keyClick(&w, Qt::Key_H, Qt::ShiftModifier);
  EXPECT_EQ(WindowStore().TileOf(300), From(before, [](int x, int y) { return std::pair{63 - x, y}; }));

  QTest::keyClick(&w, Qt::Key_U, Qt::ControlModifier);
  OverviewWindow& o = *w.Overview();
  // The next key goes to the overview, whose shortcuts need it to be the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&o));
  QTest::keyClick(&o, Qt::Key_V, Qt::ShiftModifier);
  // The vertical mirror acts on the tile already mirrored horizontally, so both coordinates are
  // reversed against the first copy: (0, 0) now comes from (63, 63).
  EXPECT_EQ(WindowStore().TileOf(300), From(before, [](int x, int y) { return std::pair{63 - x, 63 - y}; }));
  EXPECT_EQ(w.History().Steps(), 2u);
}

TEST_F(TileOperationsTest, TheOverviewMenuSelectsTheTileUnderItAndRunsTheSameCommands) {
  MainWindow& w = OpenActive();
  QTest::keyClick(&w, Qt::Key_U, Qt::ControlModifier);
  OverviewWindow& o = *w.Overview();
  TileOverview& tiles = *o.Tiles();
  // The cell's rectangle is used as a place in the viewport, so the cell has to be scrolled into
  // view before the click.
  tiles.ScrollTo(640);
  RightClick(tiles.viewport(), tiles.CellRect(640).center());
  EXPECT_EQ(w.SelectedTile(), 640);
  ASSERT_NE(o.TileMenu(), nullptr);
  ASSERT_TRUE(o.TileMenu()->isVisible());
  EXPECT_EQ(
      Texts(*o.TileMenu()),
      (QStringList{"Textur kopieren", "Textur einfügen", "Textur mit Palette einfügen", "", "Spiegeln (waagerecht)",
                   "Spiegeln (senkrecht)", "90° nach rechts drehen", "90° nach links drehen", "180° drehen", "",
                   "Textur kopieren nach...", "Texturen tauschen...", "", "Eigene Palette für diese Textur", ""}));
  // Hidden here so that the visibility checked at the end can only come from the second right
  // click.
  o.TileMenu()->hide();

  const Tile before = WindowStore().TileOf(640);
  w.TileCommands().TurnRight->trigger();
  EXPECT_EQ(WindowStore().TileOf(640), From(before, [](int x, int y) { return std::pair{y, 63 - x}; }));
  Image expected(64, 64, 24);
  RenderTile(WindowStore(), expected, 640);
  EXPECT_TRUE(SameImage(tiles.Picture(640), expected)) << "the overview draws the turned tile";

  // Beside the cells there is no tile, and no menu.
  RightClick(tiles.viewport(), QPoint(tiles.viewport()->width() - 1, tiles.viewport()->height() - 1));
  EXPECT_FALSE(o.TileMenu()->isVisible());
}

TEST_F(TileOperationsTest, CopyToAndSwapAskForTheOtherTile) {
  MainWindow& w = OpenActive();
  w.SelectTile(12);
  const Tile twelve = WindowStore().TileOf(12), forty = WindowStore().TileOf(40);
  const uint16_t twelvePalette = WindowStore().PalIndexOf(12), fortyPalette = WindowStore().PalIndexOf(40);
  // With equal palettes the checks below could not tell a copy with the palette from one without
  // it.
  ASSERT_NE(twelvePalette, fortyPalette);

  // Cancelled: nothing happens.
  Answering([](GoToTileDialog& d) { d.reject(); }, w.TileCommands().CopyTo);
  Answering([](GoToTileDialog& d) { d.reject(); }, w.TileCommands().Swap);
  EXPECT_FALSE(w.History().CanUndo());

  Answering(
      [](GoToTileDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Textur kopieren nach");
        EXPECT_EQ(d.NumberField->value(), 13) << "the next tile is proposed, never the tile itself";
        ASSERT_NE(d.OptionCheck, nullptr);
        EXPECT_FALSE(d.OptionCheck->isChecked());
        d.NumberField->setValue(40);
        d.accept();
      },
      w.TileCommands().CopyTo);
  EXPECT_EQ(WindowStore().TileOf(40), twelve);
  EXPECT_EQ(WindowStore().PalIndexOf(40), fortyPalette) << "without its palette";
  EXPECT_EQ(w.SelectedTile(), 12);
  w.Commands().Undo();
  EXPECT_EQ(WindowStore().TileOf(40), forty);
  EXPECT_EQ(w.SelectedTile(), 40) << "a step undone shows the tile it changed";
  // The undo moved the selection to tile 40, and the next copy starts from the selected tile.
  w.SelectTile(12);

  Answering(
      [](GoToTileDialog& d) {
        d.NumberField->setValue(40);
        d.OptionCheck->setChecked(true);
        d.accept();
      },
      w.TileCommands().CopyTo);
  EXPECT_EQ(WindowStore().PalIndexOf(40), twelvePalette);
  w.Commands().Undo();
  w.SelectTile(12);

  Answering(
      [](GoToTileDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Texturen tauschen");
        // A swap offers no choice about the palettes: they change places together with the pixels,
        // as checked below.
        EXPECT_EQ(d.OptionCheck, nullptr);
        d.NumberField->setValue(40);
        d.accept();
      },
      w.TileCommands().Swap);
  EXPECT_EQ(WindowStore().TileOf(12), forty);
  EXPECT_EQ(WindowStore().TileOf(40), twelve);
  EXPECT_EQ(WindowStore().PalIndexOf(12), fortyPalette);
  EXPECT_EQ(WindowStore().PalIndexOf(40), twelvePalette);
  EXPECT_TRUE(ShowsSelectedTile()) << "the selected tile shows what it got";
  EXPECT_EQ(w.History().Steps(), 1u) << "the two undone copies are gone, the swap is one step";
  w.Commands().Undo();
  EXPECT_EQ(WindowStore().TileOf(12), twelve);
  EXPECT_EQ(WindowStore().PalIndexOf(12), twelvePalette);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(TileOperationsTest, AnOwnPaletteGoesToTheSelectedTileAloneAndIsSelected) {
  MainWindow& w = OpenActive();
  w.SelectTile(78);
  // PalIndexOf counts from 0 and palette numbers from 1, so index 39 means palette 40.
  const int32_t shared = WindowStore().PalIndexOf(78) + 1;
  const int32_t count = WindowStore().PaletteCount;
  const Palette colours = WindowStore().PaletteOf(shared);
  w.TileCommands().OwnPalette->trigger();
  EXPECT_EQ(WindowStore().PaletteCount, count + 1);
  // The new palette is appended behind the used ones: with 40 in use, the tile moves to palette
  // 41.
  EXPECT_EQ(WindowStore().PalIndexOf(78) + 1, count + 1);
  EXPECT_EQ(WindowStore().PaletteOf(count + 1), colours);
  EXPECT_EQ(w.SelectedPalette(), count + 1) << "the palette strip follows the tile to its palette";
  EXPECT_TRUE(ShowsSelectedTile());
  EXPECT_EQ(w.History().UndoLabel(), "Eigene Palette für diese Textur");
  w.Commands().Undo();
  EXPECT_EQ(WindowStore().PaletteCount, count);
  EXPECT_EQ(WindowStore().PalIndexOf(78) + 1, shared);
  EXPECT_EQ(w.SelectedPalette(), shared);
  EXPECT_TRUE(host.messages.empty());

  // At the limit the box says so, and nothing changes.
  WindowStore().PaletteCount = MaxPalettes;
  w.TileCommands().OwnPalette->trigger();
  EXPECT_EQ(host.Informations(),
            std::vector<std::string>{"Tilewerk unterstützt nur 640 Paletten. Diese Zahl ist leider bereits erreicht!"});
  EXPECT_EQ(WindowStore().PalIndexOf(78) + 1, shared);
  // Steps still counts the undone command, which could be redone. The refused one has neither
  // added a step nor dropped that one.
  EXPECT_EQ(w.History().Steps(), 1u);
}

}  // namespace

}  // namespace tilewerk
