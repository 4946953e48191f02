// Finding a tile and working from the keyboard: the wheel and the tooltips over the strips,
// "Gehe zu Textur", the keys of loading and saving, Enter on a button, and a scroll bar that shows
// its focus.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "UiTestSupport.h"
#include "imaging/TileRendering.h"
#include "store/StyleStore.h"
#include "ui/GoToTileDialog.h"

namespace tilewerk {

namespace {

void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5)); }

// One notch of the wheel, turned towards the user (down the strip), over a widget.
void TurnWheel(QWidget* over, int notches = -1) {
  const QPointF at(5, 5);
  QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(over, &wheel);
}

// The tooltip a widget shows when the mouse rests on it.
std::string ToolTipOver(QWidget* widget) {
  QToolTip::hideText();
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(widget, &help);
  return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
}

class FindingTest : public MainWindowFixture {
 protected:
  MainWindow& OpenActive() {
    MainWindow& w = Open();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    host.messages.clear();
    host.dialogs.clear();
    return w;
  }

  // Ctrl+G, with the dialog answered by action.
  void GoTo(std::function<void(GoToTileDialog*)> action) {
    bool seen = false;
    WhenModalAppears([&](QWidget* modal) {
      auto* dialog = qobject_cast<GoToTileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      seen = true;
      action(dialog);
    });
    // A closed dialog gives the activation back to the window, as a desktop does.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(seen);
  }

  void ExpectSelectedInView(int32_t tile) {
    MainWindow& w = *window;
    EXPECT_EQ(w.SelectedTile(), tile);
    EXPECT_EQ(w.SelectedTile(), w.FirstTile() + w.SelectedTileSlot() - 1);
    EXPECT_EQ(w.TileScrollBar()->value(), w.FirstTile());
    EXPECT_EQ(w.TileSelectionFrame()->pos(), QPoint((w.SelectedTileSlot() - 1) * 68, 0));
    Image drawn(64, 64, 24), big(128, 128, 24);
    RenderTile(WindowStore(), drawn, tile);
    big.DrawScaled(drawn, 0, 0, 128, 128);
    EXPECT_TRUE(SameImage(w.SlotImage(w.SelectedTileSlot())->Surface(), drawn));
    EXPECT_TRUE(SameImage(w.EnlargedTile()->Surface(), big));
    EXPECT_EQ(w.TileLabel()->text().toStdString(), "Textur " + std::to_string(tile));
  }
};

// The wheel ------------------------------------------------------------------------------------------

TEST_F(FindingTest, TheWheelOverAStripMovesItAsOverItsScrollBar) {
  MainWindow& w = Open();
  struct Case {
    QWidget* over;
    QScrollBar* moves;
  };
  for (const Case& c : {Case{w.TileSlots()[0], w.TileScrollBar()}, Case{w.TileSlots()[7], w.TileScrollBar()},
                        Case{w.EnlargedTile(), w.TileScrollBar()}, Case{w.PaletteSlots()[4], w.PaletteScrollBar()}}) {
    SCOPED_TRACE(c.over->objectName().toStdString());
    c.moves->setValue(20);
    TurnWheel(c.moves);
    const int overScrollBar = c.moves->value();
    ASSERT_GT(overScrollBar, 20) << "the wheel moves the scroll bar down the strip";
    TurnWheel(c.moves, 1);
    ASSERT_EQ(c.moves->value(), 20);

    TurnWheel(c.over);
    EXPECT_EQ(c.moves->value(), overScrollBar);
    TurnWheel(c.over, 1);
    EXPECT_EQ(c.moves->value(), 20);
  }
  // The strips follow their scroll bars as ever.
  EXPECT_EQ(w.FirstTile(), 20);
  EXPECT_EQ(w.FirstPalette(), 20);
}

// Tooltips -------------------------------------------------------------------------------------------

TEST_F(FindingTest, TooltipsNameTheTileItsPaletteAndHowManyTilesUseAPalette) {
  MainWindow& w = Open();
  // Tile t has palette t % 40 + 1 in the pattern; palette 45 goes to tile 7 alone. Entries of
  // tiles the editor does not show count for nothing.
  WindowStore().PalIndex[7] = 44;
  WindowStore().PalIndex[0] = 44;
  WindowStore().PalIndex[992] = 44;
  Click(w.TileSlots()[2]);

  EXPECT_EQ(ToolTipOver(w.TileSlots()[0]), "Textur 1 \u2013 Palette 2\nÜbersicht aller Texturen: Strg+U");
  EXPECT_EQ(ToolTipOver(w.TileSlots()[6]), "Textur 7 \u2013 Palette 45\nÜbersicht aller Texturen: Strg+U");
  EXPECT_EQ(ToolTipOver(w.EnlargedTile()), "Textur 3 \u2013 Palette 4\nÜbersicht aller Texturen: Strg+U");
  EXPECT_EQ(ToolTipOver(w.PaletteSlots()[0]), "Palette 1 \u2013 benutzt von 24 Texturen");  // 40, 80, .., 960
  EXPECT_EQ(ToolTipOver(w.PaletteSlots()[7]), "Palette 8 \u2013 benutzt von 24 Texturen") << "tile 7 went away";

  w.TileScrollBar()->setValue(500);
  EXPECT_EQ(ToolTipOver(w.TileSlots()[3]), "Textur 503 \u2013 Palette 24\nÜbersicht aller Texturen: Strg+U");
  EXPECT_EQ(ToolTipOver(w.EnlargedTile()), "Textur 502 \u2013 Palette 23\nÜbersicht aller Texturen: Strg+U");
  w.PaletteScrollBar()->setValue(41);
  EXPECT_EQ(ToolTipOver(w.PaletteSlots()[0]), "Palette 41 \u2013 benutzt von 0 Texturen");
  EXPECT_EQ(ToolTipOver(w.PaletteSlots()[4]), "Palette 45 \u2013 benutzt von 1 Textur");
}

// Gehe zu Textur --------------------------------------------------------------------------------------

TEST_F(FindingTest, CtrlGSelectsTheTileAsAClickWouldAndBringsItIntoView) {
  MainWindow& w = OpenActive();
  GoTo([](GoToTileDialog* d) {
    EXPECT_EQ(d->windowTitle().toStdString(), "Gehe zu Textur");
    EXPECT_EQ(d->NumberField->minimum(), 1);
    EXPECT_EQ(d->NumberField->maximum(), 991);
    EXPECT_EQ(d->NumberField->value(), 1) << "the selected tile";
    EXPECT_EQ(d->OkButton->text().toStdString(), "OK");
    EXPECT_EQ(d->CancelButton->text().toStdString(), "Abbrechen");
    QTest::keyClicks(d->NumberField, "500");
    QTest::keyClick(d->NumberField, Qt::Key_Return);
  });
  ExpectSelectedInView(500);
  EXPECT_EQ(w.FirstTile(), 497);
  EXPECT_EQ(w.SelectedPalette(), 500 % 40 + 1) << "the palette follows, as after a click";
  EXPECT_EQ(w.PaletteLabel()->text().toStdString(), "Palette 21");

  // A tile in view keeps the strip where it is.
  GoTo([](GoToTileDialog* d) {
    d->NumberField->setValue(503);
    Click(d->OkButton);
  });
  ExpectSelectedInView(503);
  EXPECT_EQ(w.FirstTile(), 497);

  w.AutoPaletteCheck()->setChecked(false);
  Click(w.PaletteSlots()[1]);
  const int32_t palette = w.SelectedPalette();
  GoTo([](GoToTileDialog* d) {
    d->NumberField->setValue(991);
    Click(d->OkButton);
  });
  ExpectSelectedInView(991);
  EXPECT_EQ(w.FirstTile(), 984);
  EXPECT_EQ(w.SelectedTileSlot(), 8);
  EXPECT_EQ(w.SelectedPalette(), palette) << "unticked, the palette stays";

  GoTo([](GoToTileDialog* d) {
    d->NumberField->setValue(2);
    Click(d->CancelButton);
  });
  ExpectSelectedInView(991);
  GoTo([](GoToTileDialog* d) { d->reject(); });  // Escape or the close box
  ExpectSelectedInView(991);

  // A number out of range stays as typed, is named as out of range, and is not taken.
  GoTo([](GoToTileDialog* d) {
    d->NumberField->selectAll();
    QTest::keyClicks(d->NumberField, "992");
    EXPECT_EQ(d->NumberField->text().toStdString(), "992");
    EXPECT_TRUE(d->RangeHint->isVisible());
    EXPECT_EQ(d->RangeHint->text().toStdString(), "Keine Textur: 992 liegt nicht zwischen 1 und 991.");
    EXPECT_FALSE(d->OkButton->isEnabled());
    QTest::keyClick(d->NumberField, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible()) << "the number out of range was taken";
    EXPECT_EQ(d->NumberField->text().toStdString(), "992");
    d->accept();
    EXPECT_TRUE(d->isVisible());
    QTest::keyClick(d->NumberField, Qt::Key_Backspace);
    EXPECT_FALSE(d->RangeHint->isVisible());
    EXPECT_TRUE(d->OkButton->isEnabled());
    d->reject();
  });
  ExpectSelectedInView(991);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(w.Changed());
}

// Keys of the commands ----------------------------------------------------------------------------------

TEST_F(FindingTest, CtrlOAndCtrlSRunLoadAndSaveWithTheirQuestions) {
  // A file that is not loaded whole, so that saving asks before it writes.
  Bytes damaged = StandardStyle();
  damaged.resize(damaged.size() - 100);
  WriteFileBytes(stylePath, damaged);
  MainWindow& w = OpenActive();
  ASSERT_TRUE(w.Commands().LoadIncomplete());
  EXPECT_EQ(w.LoadButton()->toolTip().toStdString(), "Texturdatei laden: Strg+O");
  EXPECT_EQ(w.SaveButton()->toolTip().toStdString(), "Texturdatei abspeichern: Strg+S");
  Click(w.PaletteSlots()[4]);
  Click(w.ChangePaletteButton());
  ASSERT_TRUE(w.Changed());

  // Loading asks about the unsaved change first; "Abbrechen" keeps everything.
  host.AnswerQuestion(Answer::Cancel);
  QTest::keyClick(w.TileScrollBar(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(host.questions, std::vector<std::string>{"Die Texturdatei wurde geändert. Änderungen speichern?"});
  EXPECT_TRUE(host.dialogs.empty());
  EXPECT_TRUE(w.Changed());

  // Saving a file that was not loaded whole asks before it writes.
  host.questions.clear();
  host.AnswerQuestion(Answer::No);
  QTest::keyClick(w.PaletteSlots()[0], Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(host.questions,
            std::vector<std::string>{"Die Texturdatei wurde nicht vollständig geladen. Trotzdem speichern?"});
  EXPECT_TRUE(w.Changed());
  host.AnswerQuestion(Answer::Yes);
  QTest::keyClick(w.PaletteSlots()[0], Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(w.Changed());
  EXPECT_TRUE(host.Errors().empty());

  // Nothing unsaved now: the open dialog comes at once.
  host.questions.clear();
  host.AnswerDialog(stylePath);
  QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].name, "StyleOpen");
  EXPECT_TRUE(host.questions.empty());
}

// Each save makes the file it replaces the backup: saving what the file already holds, or again
// at every repeat of a held key, would leave the state before the edits nowhere.
TEST_F(FindingTest, SavingWhatTheFileHoldsOrAHeldCtrlSKeepsTheBackup) {
  MainWindow& w = OpenActive();
  const Bytes before = ReadFileBytes(stylePath);
  const std::string backup = WithExtension(stylePath, ".$$$");
  Click(w.PaletteSlots()[4]);
  Click(w.ChangePaletteButton());
  QTest::keyClick(w.PaletteSlots()[0], Qt::Key_S, Qt::ControlModifier);
  ASSERT_FALSE(w.Changed());
  ASSERT_EQ(ReadFileBytes(backup), before);
  const Bytes saved = ReadFileBytes(stylePath);

  QTest::keyClick(w.PaletteSlots()[0], Qt::Key_S, Qt::ControlModifier);
  Click(w.SaveButton());
  EXPECT_EQ(ReadFileBytes(backup), before);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(host.questions.empty());

  Click(w.PaletteSlots()[5]);
  Click(w.ChangePaletteButton());
  for (int repeat = 0; repeat < 3; ++repeat)
    QTest::simulateEvent(w.PaletteSlots()[0], true, Qt::Key_S, Qt::ControlModifier, QString(), true);
  EXPECT_TRUE(w.Changed());
  EXPECT_EQ(ReadFileBytes(stylePath), saved);
  EXPECT_EQ(ReadFileBytes(backup), before);
}

TEST_F(FindingTest, EnterPressesTheFocusedButtonAsSpaceDoes) {
  MainWindow& w = OpenActive();
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    host.dialogs.clear();
    host.AnswerDialog(std::nullopt);
    w.ExportTileButton()->setFocus();
    QTest::keyClick(w.ExportTileButton(), key);
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].name, "TileSave");
  }
  // Enter on the check box or a scroll bar presses nothing.
  host.dialogs.clear();
  w.AutoPaletteCheck()->setFocus();
  QTest::keyClick(w.AutoPaletteCheck(), Qt::Key_Return);
  w.TileScrollBar()->setFocus();
  QTest::keyClick(w.TileScrollBar(), Qt::Key_Return);
  EXPECT_TRUE(host.dialogs.empty());
  EXPECT_TRUE(w.AutoPaletteCheck()->isChecked());
}

TEST_F(FindingTest, AFocusedScrollBarShowsItsFocus) {
  MainWindow& w = OpenActive();
  for (QScrollBar* bar : {w.TileScrollBar(), w.PaletteScrollBar()}) {
    SCOPED_TRACE(bar->objectName().toStdString());
    w.LoadButton()->setFocus();
    const QImage plain = bar->grab().toImage();
    // The way a user gets there: the Tab key, which also tells the style to show focus.
    for (int i = 0; i < 20 && QApplication::focusWidget() != bar; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), bar);
    const QImage focused = bar->grab().toImage();
    EXPECT_NE(focused, plain);
    w.LoadButton()->setFocus();
    EXPECT_EQ(bar->grab().toImage(), plain) << "the mark goes with the focus";
  }
}

}  // namespace

}  // namespace tilewerk
