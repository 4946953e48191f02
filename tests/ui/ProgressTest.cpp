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

namespace tilewerk {

namespace {

using ProgressTest = MainWindowFixture;

TEST_F(ProgressTest, ShowResetStepClose) {
  MainWindow& w = Open();
  ShowProgressWindow("Lade Texturdatei...", 3);
  ProgressWindow* p = CurrentProgress();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->isVisible());
  EXPECT_TRUE(p->isWindow());
  EXPECT_EQ(p->parentWidget(), &w) << "owned by the main window";
  EXPECT_TRUE(p->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(p->isModal()) << "the main window stays enabled";
  EXPECT_TRUE(w.isEnabled());
  EXPECT_EQ(p->size(), QSize(409, 80));
  EXPECT_LE((p->frameGeometry().center() - p->screen()->geometry().center()).manhattanLength(), 2);
  EXPECT_EQ(p->CaptionPanel->geometry(), QRect(0, 0, 409, 80));
  EXPECT_EQ(p->CaptionPanel->frameShadow(), QFrame::Raised);
  EXPECT_EQ(p->CaptionPanel->lineWidth(), 2);
  EXPECT_EQ(p->CaptionLabel->geometry(), QRect(24, 16, 361, 13));
  EXPECT_TRUE(p->CaptionLabel->font().bold());
  EXPECT_TRUE(p->CaptionLabel->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(p->CaptionLabel->text().toStdString(), "Lade Texturdatei...");
  EXPECT_EQ(p->ProgressBar->geometry(), QRect(24, 40, 361, 16));
  EXPECT_EQ(p->ProgressBar->minimum(), 0);
  EXPECT_EQ(p->ProgressBar->maximum(), 3);
  EXPECT_EQ(p->ProgressBar->value(), 0);

  StepProgressWindow();
  StepProgressWindow();
  EXPECT_EQ(p->ProgressBar->value(), 2);
  ResetProgressWindow("Erzeuge Texturen...", 64);
  EXPECT_EQ(CurrentProgress(), p) << "the same window goes on";
  EXPECT_EQ(p->ProgressBar->maximum(), 64);
  EXPECT_EQ(p->ProgressBar->value(), 0);
  EXPECT_EQ(p->CaptionLabel->text().toStdString(), "Erzeuge Texturen...");
  StepProgressWindow();
  EXPECT_EQ(p->ProgressBar->value(), 1);

  CloseProgressWindow();
  EXPECT_EQ(CurrentProgress(), nullptr);
  CloseProgressWindow();  // nothing left to close
}

TEST_F(ProgressTest, MainWindowIgnoresInputAndStaysOpenWhileShown) {
  MainWindow& w = Open();
  ShowProgressWindow("Suche passende Palette...", 40);

  QTest::mouseClick(w.TileSlots()[3], Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(w.PaletteSlots()[3], Qt::LeftButton, {}, QPoint(5, 5));
  w.TileScrollBar()->setFocus();
  QTest::keyClick(w.TileScrollBar(), Qt::Key_PageDown);
  EXPECT_EQ(w.SelectedTile(), 1);
  EXPECT_EQ(w.SelectedPalette(), 2);
  EXPECT_EQ(w.FirstTile(), 1);

  EXPECT_FALSE(w.close()) << "a close request waits for the operation";
  EXPECT_TRUE(w.isVisible());
  EXPECT_NE(WindowStore().Tiles, nullptr);

  CloseProgressWindow();
  QTest::mouseClick(w.TileSlots()[3], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(w.SelectedTile(), 4);
  EXPECT_TRUE(w.close());
}

TEST_F(ProgressTest, GoesWithTheMainWindow) {
  Open();
  ShowProgressWindow("Importiere Texturen...", 3);
  window.reset();
  EXPECT_EQ(CurrentProgress(), nullptr);
  EXPECT_EQ(ProgressOwner(), nullptr);
}

}  // namespace

}  // namespace tilewerk
