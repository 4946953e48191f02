// The palette clean-up in the editor: the palette strip's context menu, the question before it,
// and one undo step that gives every byte back.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>

#include "UiTestSupport.h"
#include "ops/Texts.h"
#include "store/StyleStore.h"
#include "support/StoreSnapshot.h"

namespace tilewerk {

namespace {

using PaletteTidyMenuTest = MainWindowFixture;

// Palette 12 repeats palette 5, and no index entry names palette 20: tile 20 and every 40th
// entry after it (0-based palette 19) move to palette 30.
void OneRepeatOneUnused() {
  WindowStore().PaletteOf(12) = WindowStore().PaletteOf(5);
  for (uint16_t& entry : WindowStore().PalIndex)
    if (entry == 19) entry = 29;
}

void OpenMenuOn(QWidget* image) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), image->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(image, &event);
}

TEST_F(PaletteTidyMenuTest, EveryPaletteSlotOpensTheMenu) {
  MainWindow& w = Open();
  for (QWidget* image : {w.PaletteSlots()[0], w.PaletteSlots()[9]}) {
    OpenMenuOn(image);
    ASSERT_TRUE(w.PaletteMenu()->isVisible());
    ASSERT_EQ(w.PaletteMenu()->actions().size(), 1);
    EXPECT_EQ(w.PaletteMenu()->actions()[0]->text().toStdString(), "Paletten aufräumen...");
    w.PaletteMenu()->hide();
  }
}

TEST_F(PaletteTidyMenuTest, NothingFoundSaysSoAndChangesNothing) {
  MainWindow& w = Open();
  const StoreSnapshot before = StoreSnapshot::Take(WindowStore());
  w.TidyPalettesAction()->trigger();
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(host.Informations(), std::vector<std::string>{NothingToTidyText});
  EXPECT_TRUE(StoreSnapshot::Take(WindowStore()) == before);
  EXPECT_FALSE(w.History().CanUndo());
}

TEST_F(PaletteTidyMenuTest, NeinChangesNothing) {
  MainWindow& w = Open();
  OneRepeatOneUnused();
  const StoreSnapshot before = StoreSnapshot::Take(WindowStore());
  host.AnswerQuestion(Answer::No);
  w.TidyPalettesAction()->trigger();
  EXPECT_EQ(host.questions, std::vector<std::string>{"1 doppelte und 1 unbenutzte Paletten gefunden. Sollen sie "
                                                     "entfernt werden? Danach sind 38 von 640 Paletten belegt."});
  EXPECT_TRUE(StoreSnapshot::Take(WindowStore()) == before);
  EXPECT_FALSE(w.History().CanUndo());
  EXPECT_FALSE(w.Changed());
}

TEST_F(PaletteTidyMenuTest, JaIsOneStepThatUndoGivesBackByteForByte) {
  MainWindow& w = Open();
  OneRepeatOneUnused();
  // Tile 11 names the repeat, tile 21 a palette that moves down: both are drawn as before.
  w.SelectTile(11);
  const StoreSnapshot before = StoreSnapshot::Take(WindowStore());
  host.AnswerQuestion(Answer::Yes);
  w.TidyPalettesAction()->trigger();
  ASSERT_TRUE(host.Errors().empty()) << host.Errors()[0];
  EXPECT_EQ(WindowStore().PaletteCount, 38);
  EXPECT_EQ(w.PalettesUsedLabel()->text().toStdString(), "Benutzte Paletten: 38");
  EXPECT_EQ(WindowStore().PalIndexOf(11), 4);
  EXPECT_EQ(w.SelectedPalette(), 5) << "the palette strip follows the selected tile";
  EXPECT_EQ(WindowStore().PalIndexOf(21), 19);
  EXPECT_EQ(w.History().Steps(), 1u);
  EXPECT_TRUE(w.Changed());

  w.Commands().Undo();
  EXPECT_TRUE(StoreSnapshot::Take(WindowStore()) == before);
  EXPECT_EQ(w.PalettesUsedLabel()->text().toStdString(), "Benutzte Paletten: 40");
  EXPECT_FALSE(w.Changed());
}

}  // namespace

}  // namespace tilewerk
