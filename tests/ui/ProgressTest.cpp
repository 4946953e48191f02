// The progress window, and the main window while it is shown.

#include <gtest/gtest.h>

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "UiTestSupport.h"
#include "store/StyleStore.h"
#include "ui/ProgressWindow.h"
#include "ui/QtHost.h"

namespace tilewerk {

namespace {

// The main window made with a desktop host, whose progress window is a real one.
class ProgressTest : public MainWindowFixture {
 protected:
  // The window is built on the desktop member, so its progress calls end in a real ProgressWindow.
  // The returned reference points into window and is dead once a test resets that.
  MainWindow& OpenOnDesktop() {
    Create({stylePath}, &desktop);
    FillStoreWithPattern();
    window->show();
    return *window;
  }

  QtHost desktop;
};

// p stays valid through a reset of the progress but not past CloseProgress, so after that only the
// host's accessors are asked.
TEST_F(ProgressTest, ShowResetStepClose) {
  MainWindow& w = OpenOnDesktop();
  desktop.ShowProgress("Lade Texturdatei...", 3);
  ProgressWindow* p = desktop.CurrentProgress();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(desktop.ProgressShown());
  EXPECT_TRUE(p->isVisible());
  // A widget with a parent is normally drawn inside it. Here it must be a window of its own and
  // still have the main window as parent, which ties its lifetime to it.
  EXPECT_TRUE(p->isWindow());
  EXPECT_EQ(p->parentWidget(), &w) << "owned by the main window";
  EXPECT_TRUE(p->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(p->isModal()) << "the main window stays enabled";
  EXPECT_TRUE(w.isEnabled());
  EXPECT_EQ(p->size(), QSize(409, 80));
  // Both centres are rounded to whole pixels, and manhattanLength() adds the errors of x and y,
  // hence the tolerance of 2.
  EXPECT_LE((p->frameGeometry().center() - p->screen()->geometry().center()).manhattanLength(), 2);
  EXPECT_EQ(p->CaptionPanel->geometry(), QRect(0, 0, 409, 80));
  EXPECT_EQ(p->CaptionPanel->frameShadow(), QFrame::Raised);
  EXPECT_EQ(p->CaptionPanel->lineWidth(), 2);
  // Label and bar leave equal margins at the sides: 24 + 361 = 385, and 409 - 385 = 24.
  EXPECT_EQ(p->CaptionLabel->geometry(), QRect(24, 16, 361, 13));
  EXPECT_TRUE(p->CaptionLabel->font().bold());
  EXPECT_TRUE(p->CaptionLabel->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(p->CaptionLabel->text().toStdString(), "Lade Texturdatei...");
  EXPECT_EQ(p->ProgressBar->geometry(), QRect(24, 40, 361, 16));
  EXPECT_EQ(p->ProgressBar->minimum(), 0);
  EXPECT_EQ(p->ProgressBar->maximum(), 3);
  EXPECT_EQ(p->ProgressBar->value(), 0);

  desktop.StepProgress();
  desktop.StepProgress();
  EXPECT_EQ(p->ProgressBar->value(), 2);
  // The bar stands at 2 of 3 here. The reset must replace the maximum and also put the value back
  // to 0, or the second operation would start at 2 of 64.
  desktop.ResetProgress("Erzeuge Texturen...", 64);
  EXPECT_EQ(desktop.CurrentProgress(), p) << "the same window goes on";
  EXPECT_EQ(p->ProgressBar->maximum(), 64);
  EXPECT_EQ(p->ProgressBar->value(), 0);
  EXPECT_EQ(p->CaptionLabel->text().toStdString(), "Erzeuge Texturen...");
  desktop.StepProgress();
  EXPECT_EQ(p->ProgressBar->value(), 1);

  desktop.CloseProgress();
  EXPECT_EQ(desktop.CurrentProgress(), nullptr);
  EXPECT_FALSE(desktop.ProgressShown());
  desktop.CloseProgress();  // nothing left to close
}

// The main window is not disabled while progress is shown, so these events do reach it and it has
// to drop them itself. Tile 1, palette 2 and first tile 1 are the selection it opened with.
TEST_F(ProgressTest, MainWindowIgnoresInputAndStaysOpenWhileShown) {
  MainWindow& w = OpenOnDesktop();
  desktop.ShowProgress("Suche passende Palette...", 40);

  QTest::mouseClick(w.TileSlots()[3], Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(w.PaletteSlots()[3], Qt::LeftButton, {}, QPoint(5, 5));
  w.TileScrollBar()->setFocus();
  QTest::keyClick(w.TileScrollBar(), Qt::Key_PageDown);
  EXPECT_EQ(w.SelectedTile(), 1);
  EXPECT_EQ(w.SelectedPalette(), 2);
  EXPECT_EQ(w.FirstTile(), 1);

  // close() returns false when the close event is ignored. The window must still be visible then
  // and the store must still hold its tiles.
  EXPECT_FALSE(w.close()) << "a close request waits for the operation";
  EXPECT_TRUE(w.isVisible());
  EXPECT_NE(WindowStore().Tiles, nullptr);

  desktop.CloseProgress();
  // The same click as above now counts: slot index 3 with tile 1 first in the strip is tile 4.
  QTest::mouseClick(w.TileSlots()[3], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(w.SelectedTile(), 4);
  EXPECT_TRUE(w.close());
}

// Deleting the main window deletes the progress window as its child. The host outlives both, so it
// must forget both pointers or it would keep dangling ones.
TEST_F(ProgressTest, GoesWithTheMainWindow) {
  OpenOnDesktop();
  desktop.ShowProgress("Importiere Texturen...", 3);
  window.reset();
  EXPECT_EQ(desktop.CurrentProgress(), nullptr);
  EXPECT_EQ(desktop.Window(), nullptr);
}

// Each window has the progress window of its own host: one window's operation neither shows its
// window over the other nor holds back the other's input, and each closes its own.
TEST_F(ProgressTest, TwoWindowsWithTwoHostsShareNoProgressWindow) {
  // Declared before its window, so that it is destroyed after it.
  QtHost otherDesktop;
  MainWindow other(otherDesktop, {stylePath});
  other.show();
  MainWindow& w = OpenOnDesktop();
  EXPECT_EQ(desktop.Window(), &w);
  EXPECT_EQ(otherDesktop.Window(), &other);

  desktop.ShowProgress("Suche passende Palette...", 40);
  ASSERT_NE(desktop.CurrentProgress(), nullptr);
  EXPECT_EQ(desktop.CurrentProgress()->parentWidget(), &w);
  EXPECT_EQ(otherDesktop.CurrentProgress(), nullptr);
  EXPECT_FALSE(otherDesktop.ProgressShown());
  QTest::mouseClick(other.TileSlots()[3], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(other.SelectedTile(), 4) << "the other window takes its clicks";
  QTest::mouseClick(w.TileSlots()[3], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(w.SelectedTile(), 1);

  otherDesktop.ShowProgress("Speichere Texturdatei...", 3);
  ASSERT_NE(otherDesktop.CurrentProgress(), nullptr);
  EXPECT_NE(otherDesktop.CurrentProgress(), desktop.CurrentProgress());
  EXPECT_EQ(otherDesktop.CurrentProgress()->parentWidget(), &other);
  desktop.CloseProgress();
  EXPECT_EQ(desktop.CurrentProgress(), nullptr);
  ASSERT_NE(otherDesktop.CurrentProgress(), nullptr) << "closing one leaves the other";
  EXPECT_TRUE(otherDesktop.CurrentProgress()->isVisible());
  // Only the operation of w is over: w takes clicks again (slot index 4, tile 5), while the other
  // window refuses to close until its own host closes its progress.
  QTest::mouseClick(w.TileSlots()[4], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(w.SelectedTile(), 5);
  EXPECT_FALSE(other.close());
  otherDesktop.CloseProgress();
  EXPECT_TRUE(other.close());
}

}  // namespace

}  // namespace tilewerk
