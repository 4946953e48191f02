// The main window: start-up, layout, and browsing the two strips.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QEventLoop>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <iostream>

#include "UiTestSupport.h"
#include "imaging/TileRendering.h"
#include "store/StyleStore.h"
#include "ui/BatchTargetsDialog.h"
#include "ui/ProgressWindow.h"

namespace tilewerk {

namespace {

std::string Text(const QLabel* label) { return label->text().toStdString(); }
std::string Title(const QWidget& w) { return w.windowTitle().toStdString(); }

// The renderer comes in as a function pointer, so one helper serves tiles and palettes alike. The
// picture is drawn from the window's store at the moment of the call, so an expectation made after
// a test has altered the store follows that alteration.
Image Rendered(void (*render)(const StyleStore&, Image&, int32_t), int width, int height, int32_t n) {
  Image image(width, height, 24);
  render(WindowStore(), image, n);
  return image;
}

// The point is in the widget's own coordinates and has to lie inside it. (5, 5) does so even for
// the palette slots, which are 20 pixels high.
void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5)); }

// Start-up -----------------------------------------------------------------------------------------

using StartupTest = MainWindowFixture;

TEST_F(StartupTest, LoadsTheFileNamedByTheFirstArgument) {
  // The second name is there to be passed over: were it taken, the file name and the caption
  // checked below would differ.
  MainWindow& w = Create({stylePath, "ignored.sty"});
  EXPECT_TRUE(host.dialogs.empty());
  EXPECT_EQ(WindowStore().StyleFileName, stylePath);
  EXPECT_EQ(Title(w), "Tilewerk 1.2 - " + stylePath);
  EXPECT_EQ(WindowStore().PaletteCount, 40);
  EXPECT_EQ(Text(w.PalettesUsedLabel()), "Benutzte Paletten: 40");
  EXPECT_FALSE(w.QuitOnShow());
  EXPECT_TRUE(host.messages.empty());
  // An assertion that ends the test, because front() and back() need at least one entry. The steps
  // between the first and the last are left unchecked, so their number may change.
  ASSERT_FALSE(host.progress.empty());
  EXPECT_EQ(host.progress.front(), "Show Lade Texturdatei... 3");
  EXPECT_EQ(host.progress.back(), "Close");
  // A tile's pixels lie row after row, 64 to a row, so row 3, column 7 is entry 3 * 64 + 7 = 199.
  EXPECT_EQ(WindowStore().TileOf(5)[3 * 64 + 7], PatternPixel(5, 3, 7)) << "the file's tiles are in the store";
}

TEST_F(StartupTest, MissingFileIsReportedAndNamedInTheCaption) {
  std::string missing = dir.File("fehlt.sty");
  MainWindow& w = Create({missing});
  // Comparing the whole list also pins the count: exactly one error is shown. The window comes up
  // all the same, with the name of the file that failed in its caption.
  EXPECT_EQ(host.Errors(), std::vector<std::string>{"Fehler beim Laden der Texturdatei: \rDatei nicht gefunden"});
  EXPECT_EQ(Title(w), "Tilewerk 1.2 - " + missing);
  EXPECT_FALSE(w.QuitOnShow());
}

TEST_F(StartupTest, WithoutArgumentTheOpenDialogChoosesTheFile) {
  // The answer has to be waiting before the window is created, since the dialog is asked for
  // during Create.
  host.AnswerDialog(stylePath);
  MainWindow& w = Create({});
  ASSERT_EQ(host.dialogs.size(), 1u);
  const FileDialogSpec& d = host.dialogs[0];
  EXPECT_EQ(d.name, "StyleOpen");
  EXPECT_FALSE(d.save);
  EXPECT_EQ(d.title, "Texturdatei öffnen");
  ASSERT_EQ(d.filter.size(), 2u);
  EXPECT_EQ(d.filter[0].caption, "GTA2-Texturdateien");
  EXPECT_EQ(d.filter[0].pattern, "*.sty");
  EXPECT_EQ(d.filter[1].caption, "Alle Dateien");
  EXPECT_EQ(d.filter[1].pattern, "*.*");
  EXPECT_EQ(d.defaultExt, "sty");
  EXPECT_TRUE(d.pathMustExist);
  EXPECT_TRUE(d.fileMustExist);
  EXPECT_FALSE(d.multiSelect);
  EXPECT_EQ(WindowStore().StyleFileName, stylePath);
  EXPECT_EQ(Title(w), "Tilewerk 1.2 - " + stylePath);
}

TEST_F(StartupTest, CancelledOpenDialogEndsTheProgramWhenShown) {
  // An empty optional stands for a dialog closed without a choice.
  host.AnswerDialog(std::nullopt);
  MainWindow& w = Create({});
  EXPECT_TRUE(w.QuitOnShow());
  EXPECT_EQ(Title(w), "Tilewerk 1.2");
  EXPECT_TRUE(WindowStore().StyleFileName.empty());
  EXPECT_TRUE(host.progress.empty()) << "nothing is loaded";
  EXPECT_TRUE(host.messages.empty());

  // The event loop ends with the main window, as it does in the program.
  QTimer guard;
  // Should the window fail to end the event loop, the guard ends it after five seconds with code
  // 2. The comparison with 0 then fails instead of the test hanging.
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  guard.start(5000);
  w.show();
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.TileStripDraws(), 0);
  EXPECT_EQ(WindowStore().Tiles, nullptr) << "closing releases the store";
}

TEST_F(StartupTest, ClosingReleasesTheStore) {
  MainWindow& w = Open();
  // QWidget::close() returns true when the close was accepted. The released store shows as null
  // pointers.
  EXPECT_TRUE(w.close());
  EXPECT_EQ(WindowStore().Tiles, nullptr);
  EXPECT_EQ(WindowStore().Palettes, nullptr);
}

// Layout ---------------------------------------------------------------------------------------------

using LayoutTest = MainWindowFixture;

TEST_F(LayoutTest, ControlsStandWhereTheWindowWasDesigned) {
  MainWindow& w = Open();
  EXPECT_EQ(w.size(), QSize(544, 409));
  EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "not resizable";
  EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(w.pos(), QPoint(198, 110));

  struct Expected {
    QWidget* widget;
    QRect rect;
  };
  // Geometry is relative to the parent widget, so the enlarged tile's (4, 4) is counted from
  // inside its frame: 4 + 128 + 4 gives the frame's 136. The selection frames stand out 2 pixels
  // on every side, 68 around 64 and 260 by 24 around 256 by 20. The palette frame's row is worked
  // out from the selected slot, because the selection follows tile 1 to its palette: slot 2 puts
  // it at y = 136.
  const Expected table[] = {
      {w.PaletteSelectionFrame(), {282, (w.SelectedPaletteSlot() - 1) * 24 + 112, 260, 24}},
      {w.TileSelectionFrame(), {0, 0, 68, 68}},
      {w.TileSlots()[0], {2, 2, 64, 64}},
      {w.TileSlots()[7], {478, 2, 64, 64}},
      {w.PaletteSlots()[0], {284, 114, 256, 20}},
      {w.PaletteSlots()[9], {284, 330, 256, 20}},
      {w.CreditLabel(), {280, 396, 257, 13}},
      {w.TileScrollBar(), {1, 72, 543, 16}},
      {w.PaletteScrollBar(), {262, 112, 16, 241}},
      {w.EnlargedTileFrame(), {8, 112, 136, 136}},
      {w.EnlargedTile(), {4, 4, 128, 128}},
      {w.AutoPaletteCheck(), {8, 256, 225, 17}},
      {w.ExportTileButton(), {150, 112, 107, 25}},
      {w.ChangePaletteButton(), {150, 141, 107, 25}},
      {w.ImportPaletteButton(), {150, 166, 107, 25}},
      {w.ExportPaletteButton(), {150, 191, 107, 25}},
      {w.ImportNewPaletteButton(), {0, 281, 257, 25}},
      {w.ImportExistingPaletteButton(), {0, 306, 257, 25}},
      {w.ImportOntoBestPaletteButton(), {0, 331, 257, 25}},
      {w.ImportOntoChosenPaletteButton(), {0, 356, 257, 25}},
      {w.BatchImportButton(), {0, 384, 257, 25}},
      {w.LoadButton(), {280, 360, 121, 25}},
      {w.SaveButton(), {401, 360, 136, 25}},
  };
  for (const Expected& e : table) EXPECT_EQ(e.widget->geometry(), e.rect) << e.widget->objectName().toStdString();
  // Slots are numbered from 1 while the arrays start at 0. Slot 8 stands at 2 + 68 * 7 = 478 and
  // palette slot 10 at 114 + 24 * 9 = 330, in step with the table.
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(w.TileSlots()[k - 1]->pos(), QPoint(2 + 68 * (k - 1), 2));
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(w.PaletteSlots()[k - 1]->pos(), QPoint(284, 114 + 24 * (k - 1)));
  // For these three labels the position alone is pinned; their size is left open.
  EXPECT_EQ(w.TileLabel()->pos(), QPoint(8, 96));
  EXPECT_EQ(w.PaletteLabel()->pos(), QPoint(280, 96));
  EXPECT_EQ(w.PalettesUsedLabel()->pos(), QPoint(352, 96));

  // The highlight frames lie behind the images they frame.
  const QObjectList& children = w.children();
  // Qt paints overlapping siblings in the order of children(), so the lower index lies underneath.
  // Created the other way round, a frame would be painted over the images it is meant to surround.
  EXPECT_LT(children.indexOf(w.TileSelectionFrame()), children.indexOf(w.TileSlots()[0]));
  EXPECT_LT(children.indexOf(w.PaletteSelectionFrame()), children.indexOf(w.PaletteSlots()[0]));
}

TEST_F(LayoutTest, CaptionsAndSettings) {
  MainWindow& w = Create({stylePath});
  const std::pair<QPushButton*, const char*> buttons[] = {
      {w.ExportTileButton(), "Textur exportieren"},
      {w.ChangePaletteButton(), "<< Palette ändern <<"},
      {w.ImportPaletteButton(), "Palette importieren"},
      {w.ExportPaletteButton(), "Palette exportieren"},
      {w.ImportNewPaletteButton(), "Importieren und neue Palette einfügen"},
      {w.ImportExistingPaletteButton(), "Importieren und ausgewählte Palette verwenden"},
      {w.ImportOntoBestPaletteButton(), "Importieren und auf passende Palette umrechnen"},
      {w.ImportOntoChosenPaletteButton(), "Importieren und auf gewählte Palette umrechnen"},
      {w.BatchImportButton(), "Multiimport, neue Palette zusammenmischen"},
      {w.LoadButton(), "Texturdatei laden..."},
      {w.SaveButton(), "Texturdatei abspeichern"},
  };
  for (auto [button, caption] : buttons) {
    EXPECT_EQ(button->text().toStdString(), caption);
    // Every caption fits inside the button's frame.
    QStyleOptionButton option;
    // initFrom copies the button's rectangle, state and font metrics into the option. The style
    // works out the contents rectangle from these, so this has to come before subElementRect.
    option.initFrom(button);
    option.text = button->text();
    // The width left for text once the style has taken its own frame and margins. It is compared
    // with the caption's width in the button's own font, so a longer caption or a wider font fails
    // here.
    int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), room) << caption;
  }
  EXPECT_EQ(w.AutoPaletteCheck()->text().toStdString(), "Bildpalette automatisch rechts auswählen");
  EXPECT_TRUE(w.AutoPaletteCheck()->isChecked());
  // The check box is measured by its own sub-element, because its indicator takes part of the
  // width before the text begins.
  QStyleOptionButton box;
  box.initFrom(w.AutoPaletteCheck());
  int room =
      w.AutoPaletteCheck()->style()->subElementRect(QStyle::SE_CheckBoxContents, &box, w.AutoPaletteCheck()).width();
  EXPECT_LE(w.AutoPaletteCheck()->fontMetrics().horizontalAdvance(w.AutoPaletteCheck()->text()), room);
  // A size in pixels, not points, keeps the text in step with the fixed pixel layout whatever the
  // screen's resolution.
  EXPECT_EQ(w.font().pixelSize(), 11);

  EXPECT_EQ(w.TileScrollBar()->orientation(), Qt::Horizontal);
  EXPECT_EQ(w.TileScrollBar()->minimum(), 1);
  // The bar's value is the tile in slot 1, so the last position is 991 - 8 + 1 = 984, which puts
  // tile 991 in slot 8. A page is one less than the eight slots, so one tile stays on view across
  // a page step.
  EXPECT_EQ(w.TileScrollBar()->maximum(), 984);
  EXPECT_EQ(w.TileScrollBar()->singleStep(), 1);
  EXPECT_EQ(w.TileScrollBar()->pageStep(), 7);
  EXPECT_EQ(w.PaletteScrollBar()->orientation(), Qt::Vertical);
  EXPECT_EQ(w.PaletteScrollBar()->minimum(), 1);
  // The same reckoning for ten slots and 640 palettes: 640 - 10 + 1 = 631, with a page of 9.
  EXPECT_EQ(w.PaletteScrollBar()->maximum(), 631);
  EXPECT_EQ(w.PaletteScrollBar()->singleStep(), 1);
  EXPECT_EQ(w.PaletteScrollBar()->pageStep(), 9);

  EXPECT_EQ(w.EnlargedTileFrame()->frameShadow(), QFrame::Sunken);
  EXPECT_EQ(w.EnlargedTileFrame()->lineWidth(), 4);
  EXPECT_EQ(Text(w.TileLabel()), "Textur 1");
  EXPECT_EQ(Text(w.PaletteLabel()), "Palette 1");
  EXPECT_FALSE(w.CreditLabel()->text().isEmpty());
}

TEST_F(LayoutTest, EveryWindowIsMeasuredInTheEmbeddedFace) {
  // The captions above only fit in a face of Arial's widths; a machine's own fonts must not decide.
  ASSERT_EQ(DesignFontFamily().toStdString(), "Liberation Sans") << "embedded face not registered";
  MainWindow& w = Create({stylePath});
  ProgressWindow progress(&w);
  // Declared before the dialog that receives it, and therefore destroyed after it.
  TargetTiles targets{};
  BatchTargetsDialog dialog(&w, {"a.bmp"}, targets);
  // The flag tells whether the widget is expected to be bold.
  const std::pair<const QWidget*, bool> windows[] = {{w.ImportExistingPaletteButton(), false},
                                                     {w.AutoPaletteCheck(), false},
                                                     {progress.CaptionLabel, true},
                                                     {dialog.OkButton, false}};
  for (auto [widget, bold] : windows) {
    // QFontInfo describes the font that was really matched, whereas QFont would only repeat what
    // was asked for. A silent fallback to a font of the machine shows up here.
    const QFontInfo measured(widget->font());
    std::cout << "Layout measured in: " << measured.family().toStdString() << (bold ? " Bold" : "") << "\n";
    EXPECT_EQ(measured.family().toStdString(), "Liberation Sans") << widget->objectName().toStdString();
    EXPECT_EQ(measured.pixelSize(), 11);
    EXPECT_EQ(measured.bold(), bold);
  }
}

TEST_F(LayoutTest, FocusMovesInTheOrderOfTheScreen) {
  MainWindow& w = Open();
  // The first widget stands at the end again, so the walk also proves that the chain closes into a
  // ring.
  const std::vector<QWidget*> order = {w.TileScrollBar(),
                                       w.ExportTileButton(),
                                       w.ChangePaletteButton(),
                                       w.ImportPaletteButton(),
                                       w.ExportPaletteButton(),
                                       w.AutoPaletteCheck(),
                                       w.ImportNewPaletteButton(),
                                       w.ImportExistingPaletteButton(),
                                       w.ImportOntoBestPaletteButton(),
                                       w.ImportOntoChosenPaletteButton(),
                                       w.BatchImportButton(),
                                       w.PaletteScrollBar(),
                                       w.LoadButton(),
                                       w.SaveButton(),
                                       w.TileScrollBar()};
  QWidget* at = order.front();
  for (size_t i = 1; i < order.size(); ++i) {
    // The focus chain also holds widgets that Tab passes over, so the walk goes on until the focus
    // policy has the Tab bit. The step comes before the test; otherwise the walk would stop at
    // once on the widget it starts from.
    do at = at->nextInFocusChain();
    while (!(at->focusPolicy() & Qt::TabFocus));
    // The walk goes on from the widget it found, not from the one expected, so one widget out of
    // place can make several later steps fail too. The first failure is the one to look at.
    EXPECT_EQ(at, order[i]) << "after " << order[i - 1]->metaObject()->className() << " " << i;
  }
}

// Browsing -------------------------------------------------------------------------------------------

class BrowsingTest : public MainWindowFixture {
 protected:
  // Each strip image holds exactly what the renderers draw for the numbers on view.
  void ExpectStripsShow(int32_t firstTile, int32_t firstPalette) {
    // Slot k shows number firstTile + k - 1: with the strip at 984, slot 8 has to show tile 991.
    for (int k = 1; k <= 8; ++k)
      EXPECT_TRUE(SameImage(window->SlotImage(k)->Surface(), Rendered(RenderTile, 64, 64, firstTile + k - 1)))
          << "tile slot " << k;
    ExpectPaletteStripShows(firstPalette);
  }
  void ExpectPaletteStripShows(int32_t firstPalette) {
    // SlotImage numbers both strips in one run: 1 to 8 are the tiles and 9 to 18 the palettes,
    // hence 8 + k.
    for (int k = 1; k <= 10; ++k)
      EXPECT_TRUE(
          SameImage(window->SlotImage(8 + k)->Surface(), Rendered(RenderPalette, 256, 20, firstPalette + k - 1)))
          << "palette slot " << k;
  }
  // The enlarged picture is compared with the slot's picture, not with a fresh rendering, so it
  // proves no more than that the two agree. ExpectStripsShow is what ties the slots to the store.
  void ExpectEnlargedShowsSlot(int slot) {
    const Image& big = window->EnlargedTile()->Surface();
    const Image& small = window->SlotImage(slot)->Surface();
    ASSERT_EQ(big.Width(), 128);
    // Each source pixel covers a block of two by two: (5, 3) in the large picture comes from (2,
    // 1) in the small one. ASSERT leaves the helper at the first difference, which spares the log
    // up to 16384 failures.
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) ASSERT_EQ(big.PixelColour(x, y), small.PixelColour(x / 2, y / 2)) << x << "," << y;
  }
  // Checks that the numbers, the scroll bars, the frames and the labels all tell the same story.
  // It suits a selected palette that is on view, since the slot is reckoned from the strip's first
  // palette.
  void ExpectSelection(int32_t selectedTile, int32_t selectedTileSlot, int32_t selectedPalette, int32_t firstPalette) {
    MainWindow& w = *window;
    EXPECT_EQ(w.SelectedTile(), selectedTile);
    EXPECT_EQ(w.SelectedTileSlot(), selectedTileSlot);
    // The rule that ties selection to scrolling: the slot stays and the tile follows from it. With
    // the strip at 9 and slot 3 selected, the tile is 9 + 3 - 1 = 11.
    EXPECT_EQ(w.SelectedTile(), w.FirstTile() + w.SelectedTileSlot() - 1);
    EXPECT_EQ(w.FirstTile(), w.TileScrollBar()->value());
    EXPECT_EQ(w.TileSelectionFrame()->pos(), QPoint((selectedTileSlot - 1) * 68, 0));
    EXPECT_EQ(Text(w.TileLabel()), "Textur " + std::to_string(selectedTile));
    EXPECT_EQ(w.SelectedPalette(), selectedPalette);
    EXPECT_EQ(w.FirstPalette(), firstPalette);
    EXPECT_EQ(w.FirstPalette(), w.PaletteScrollBar()->value());
    EXPECT_EQ(w.SelectedPaletteSlot(), selectedPalette - firstPalette + 1);
    EXPECT_EQ(w.PaletteSelectionFrame()->pos(), QPoint(282, (w.SelectedPaletteSlot() - 1) * 24 + 112));
    EXPECT_EQ(Text(w.PaletteLabel()), "Palette " + std::to_string(selectedPalette));
  }
};

TEST_F(BrowsingTest, ShowingDrawsBothStripsAndSelectsTileOne) {
  MainWindow& w = Open();
  // Drawing counts are compared throughout these tests: selecting tile 1 and its palette while the
  // window opens must not cost a second drawing.
  EXPECT_EQ(w.TileStripDraws(), 1);
  EXPECT_EQ(w.PaletteStripDraws(), 1);
  EXPECT_EQ(w.DrawnTile(), 1);
  EXPECT_EQ(w.DrawnPalette(), 1);
  ExpectStripsShow(1, 1);
  ExpectEnlargedShowsSlot(1);
  // Tile 1 has palette index 1, so palette 2 is selected.
  ExpectSelection(1, 1, 2, 1);
}

TEST_F(BrowsingTest, ClickingATileSelectsItAndItsPaletteWithoutRedrawingTheStrips) {
  MainWindow& w = Open();
  Click(w.TileSlots()[4]);
  // Tile 5 has palette index 5, thus palette 6, which is already among 1 to 10, so the palette
  // strip has no need to move.
  ExpectSelection(5, 5, 6, 1);
  ExpectEnlargedShowsSlot(5);
  EXPECT_EQ(w.TileStripDraws(), 1);
  EXPECT_EQ(w.PaletteStripDraws(), 1);

  Click(w.PaletteSlots()[8]);
  EXPECT_EQ(w.SelectedPalette(), 9);
  EXPECT_EQ(w.SelectedPaletteSlot(), 9);
  EXPECT_EQ(w.PaletteSelectionFrame()->pos(), QPoint(282, 8 * 24 + 112));
  EXPECT_EQ(Text(w.PaletteLabel()), "Palette 9");
  EXPECT_EQ(w.SelectedTile(), 5) << "a palette click selects no tile";
  EXPECT_EQ(w.PaletteStripDraws(), 1);
}

TEST_F(BrowsingTest, ScrollBarStepsMoveTheStripsAndKeepTheSlots) {
  MainWindow& w = Open();
  Click(w.TileSlots()[2]);  // slot 3
  w.TileScrollBar()->setFocus();
  // Two steps right and one left take the strip from 1 over 2 and 3 back to 2.
  QTest::keyClick(w.TileScrollBar(), Qt::Key_Right);
  QTest::keyClick(w.TileScrollBar(), Qt::Key_Right);
  QTest::keyClick(w.TileScrollBar(), Qt::Key_Left);
  EXPECT_EQ(w.FirstTile(), 2);
  QTest::keyClick(w.TileScrollBar(), Qt::Key_PageDown);
  EXPECT_EQ(w.FirstTile(), 9) << "a page is seven tiles, so one stays on view";
  // One drawing on opening, three for the arrow keys and one for the page.
  EXPECT_EQ(w.TileStripDraws(), 5);
  // Tile 11 has palette index 11: palette 12, not on view, so the palette strip starts at 7.
  ExpectSelection(11, 3, 12, 7);
  ExpectStripsShow(9, 7);
  ExpectEnlargedShowsSlot(3);

  Click(w.PaletteSlots()[1]);  // palette slot 2: palette 8
  // A page step moves the strip from 7 to 7 + 9 = 16. Slot 2 stays selected, so the palette
  // becomes 17 without a click.
  w.PaletteScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(w.FirstPalette(), 16);
  EXPECT_EQ(w.SelectedPalette(), 17);
  w.PaletteScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(w.FirstPalette(), 15);
  EXPECT_EQ(w.SelectedPalette(), 16);
  EXPECT_EQ(w.SelectedTile(), 11) << "scrolling palettes selects no tile";
  ExpectStripsShow(9, 15);
}

TEST_F(BrowsingTest, StripsStopAtTheirEnds) {
  MainWindow& w = Open();
  // The bar clamps a value beyond its range, so 5000 lands on 984.
  w.TileScrollBar()->setValue(5000);
  EXPECT_EQ(w.FirstTile(), 984);
  QTest::keyClick(w.TileScrollBar(), Qt::Key_PageDown);
  EXPECT_EQ(w.FirstTile(), 984);
  Click(w.TileSlots()[7]);
  EXPECT_EQ(w.SelectedTile(), 991) << "the last tile";
  // Tile 991 has palette index 31: palette 32.
  ExpectSelection(991, 8, 32, 27);
  ExpectStripsShow(984, 27);

  w.AutoPaletteCheck()->setChecked(false);
  // Clamped to 631, so that slot 10 holds the last palette, 640. Going back to the start keeps
  // slot 10, which then means palette 10.
  w.PaletteScrollBar()->setValue(700);
  EXPECT_EQ(w.FirstPalette(), 631);
  Click(w.PaletteSlots()[9]);
  EXPECT_EQ(w.SelectedPalette(), 640);
  ExpectStripsShow(984, 631);
  w.PaletteScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(w.FirstPalette(), 1);
  EXPECT_EQ(w.SelectedPalette(), 10);
}

TEST_F(BrowsingTest, SettingAScrollBarToItsPositionRedrawsNothing) {
  MainWindow& w = Open();
  // QScrollBar emits valueChanged only when the value really differs, so a repeated setValue never
  // reaches the window.
  QSignalSpy spy(w.TileScrollBar(), &QScrollBar::valueChanged);
  w.TileScrollBar()->setValue(1);
  w.PaletteScrollBar()->setValue(1);
  EXPECT_EQ(spy.count(), 0);
  // Asked for directly, a refresh still draws nothing while the strip on view is up to date.
  w.RefreshTileStrip();
  w.RefreshPaletteStrip();
  EXPECT_EQ(w.TileStripDraws(), 1);
  EXPECT_EQ(w.PaletteStripDraws(), 1);
  // A change reported by the document makes the strip stale at an unchanged position. The bits are
  // numbered like the tiles, from 1, so bit 3 is the tile in slot 3.
  DocumentChange change;
  change.tiles.set(3);
  w.Document().Tell(change);
  EXPECT_EQ(w.TileStripDraws(), 2) << "a change of a tile on view draws the strip again";
  EXPECT_EQ(w.PaletteStripDraws(), 1);
}

// What the document tells the views: each draws again only what the change touched on view.
TEST_F(BrowsingTest, ViewsRedrawWhatTheDocumentSaysChanged) {
  MainWindow& w = Open();  // tiles 1..8 (tile 1 selected, palette 2), palettes 1..10
  struct Case {
    const char* name;
    // Marks a fresh DocumentChange with what this case touches.
    std::function<void(DocumentChange&)> mark;
    // How many drawings the change adds, not totals. A palette can cost a tile drawing as well:
    // palette 2 is on view itself and also colours tile 1.
    int tileDraws, paletteDraws;
    bool enlargedAgain;
  };
  // The rows share one window and their order matters. The last three belong together: an
  // incomplete change draws nothing but is remembered, the next complete one draws what was owed,
  // and the one after that shows that the debt is cleared.
  const Case cases[] = {
      {"tile off view", [](DocumentChange& c) { c.tiles.set(9); }, 0, 0, false},
      {"palette off view", [](DocumentChange& c) { c.palettes.set(11); }, 0, 0, false},
      {"tile on view", [](DocumentChange& c) { c.tiles.set(5); }, 1, 0, false},
      {"the selected tile", [](DocumentChange& c) { c.tiles.set(1); }, 1, 0, true},
      {"the selected tile's palette", [](DocumentChange& c) { c.palettes.set(WindowStore().PalIndex[1] + 1); }, 1, 1,
       true},
      {"a file loaded", [](DocumentChange& c) { c.everything = true; }, 1, 1, true},
      // Not drawn while the failure's box is up; the next change that goes to its end draws it
      // with its own, even where that one touched nothing on view.
      {"what a failure left half done",
       [](DocumentChange& c) {
         c.tiles.set(1);
         c.palettes.set(2);
         c.complete = false;
       },
       0, 0, false},
      {"a tile off view after the failure", [](DocumentChange& c) { c.tiles.set(9); }, 1, 1, true},
      {"a tile off view once that is drawn", [](DocumentChange& c) { c.tiles.set(9); }, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drawn over, so that a drawing shows as the store's picture again.
    w.EnlargedTile()->Surface().Fill(Rgb{1, 2, 3});
    // Taken anew for each case, since the counters run on through the whole loop.
    const int tileDraws = w.TileStripDraws(), paletteDraws = w.PaletteStripDraws();
    DocumentChange change;
    c.mark(change);
    w.Document().Tell(change);
    EXPECT_EQ(w.TileStripDraws() - tileDraws, c.tileDraws);
    EXPECT_EQ(w.PaletteStripDraws() - paletteDraws, c.paletteDraws);
    // Any colour other than the fill means the picture was drawn again. This works as long as the
    // top left pixel of tile 1 is not itself that colour.
    EXPECT_EQ(w.EnlargedTile()->Surface().PixelColour(0, 0) != (Rgb{1, 2, 3}), c.enlargedAgain);
    if (c.enlargedAgain) ExpectEnlargedShowsSlot(1);
  }
}

// One click on tile 4 with the palette strip at a given place, and where strip and selection
// should end up. A palette off view is brought to slot 6, held within 1 to 631: for 50 the strip
// starts at 45, for 3 it stops at 1, and for 638 it stops at 631, which leaves slot 8.
struct FollowCase {
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure in
  // place of the raw bytes of the struct.
  friend void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  int firstPaletteBefore;
  int paletteIndex;  // of tile 4, 0-based
  bool ticked;
  int selectedPalette, firstPalette, selectedPaletteSlot;
  bool paletteStripDrawn;
};

class FollowStepTest : public BrowsingTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowStepTest, SelectsTheTilesPalette) {
  const FollowCase& c = GetParam();
  MainWindow& w = Open();
  w.AutoPaletteCheck()->setChecked(c.ticked);
  w.PaletteScrollBar()->setValue(c.firstPaletteBefore);
  // Gives a known selection to start from: slot 1, and so the palette numbered firstPaletteBefore.
  // The unticked case expects exactly this, palette 20 in slot 1, to survive the click.
  Click(w.PaletteSlots()[0]);
  // Read after the strip has been put in place, so that only drawings caused by the click on the
  // tile are counted.
  int drawsBefore = w.PaletteStripDraws();
  // Written straight into the store without telling the document, so nothing is drawn until the
  // click reads it.
  WindowStore().PalIndex[4] = static_cast<uint16_t>(c.paletteIndex);

  Click(w.TileSlots()[3]);
  EXPECT_EQ(w.SelectedTile(), 4);
  EXPECT_EQ(w.SelectedPalette(), c.selectedPalette);
  EXPECT_EQ(w.FirstPalette(), c.firstPalette);
  EXPECT_EQ(w.PaletteScrollBar()->value(), c.firstPalette);
  EXPECT_EQ(w.SelectedPaletteSlot(), c.selectedPaletteSlot);
  EXPECT_EQ(w.PaletteSelectionFrame()->pos(), QPoint(282, (c.selectedPaletteSlot - 1) * 24 + 112));
  EXPECT_EQ(Text(w.PaletteLabel()), "Palette " + std::to_string(c.selectedPalette));
  EXPECT_EQ(w.PaletteStripDraws() - drawsBefore, c.paletteStripDrawn ? 1 : 0);
  ExpectPaletteStripShows(c.firstPalette);
}

// The last argument turns the case's name into the test's name. GoogleTest requires these names to
// be unique and made of letters, digits and underscores, so a new case must not have spaces in its
// name.
INSTANTIATE_TEST_SUITE_P(Cases, FollowStepTest,
                         ::testing::Values(FollowCase{"PaletteThreeWhileStripStartsAt20", 20, 2, true, 3, 1, 3, true},
                                           FollowCase{"Palette638WhileStripShowsOneToTen", 1, 637, true, 638, 631, 8,
                                                      true},
                                           FollowCase{"PaletteAlreadyOnView", 5, 8, true, 9, 5, 5, false},
                                           FollowCase{"PaletteCentredWhenOffView", 100, 49, true, 50, 45, 6, true},
                                           FollowCase{"NotTicked", 20, 2, false, 20, 20, 1, false}),
                         [](const ::testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

TEST_F(BrowsingTest, FailedTileStripLeavesTheViewAndIsDrawnAgainNextTime) {
  MainWindow& w = Open();
  // Tile 2 in slot 2, with palette 3: the view that has to survive the failure.
  Click(w.TileSlots()[1]);
  host.messages.clear();
  // The index counts from 0, so 639 is the last one that names a palette.
  WindowStore().PalIndex[12] = 640;  // names no palette
  w.TileScrollBar()->setValue(8);    // tiles 8..15, tile 12 among them

  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].kind, MessageKind::Stop);
  EXPECT_EQ(host.messages[0].caption, "Tilewerk");
  EXPECT_EQ(host.messages[0].text, "Fehler bei Bereichsprüfung.");
  EXPECT_EQ(w.FirstTile(), 8);
  // The position and the selected number have moved on, 8 + 2 - 1 = 9, while the label and the
  // palette still belong to tile 2. The two halves stay apart until a drawing succeeds.
  EXPECT_EQ(w.SelectedTile(), 9);
  EXPECT_EQ(w.DrawnTile(), 1) << "the strip counts as not drawn";
  EXPECT_EQ(Text(w.TileLabel()), "Textur 2") << "the view stays as it was";
  EXPECT_EQ(w.SelectedPalette(), 3);

  // Puts back the value the pattern gives tile 12. The next click then finds the strip marked as
  // not drawn and draws it, although the scroll bar has not moved.
  WindowStore().PalIndex[12] = 12;
  Click(w.TileSlots()[0]);
  EXPECT_EQ(w.DrawnTile(), 8);
  ExpectSelection(8, 1, 9, 1);
  ExpectStripsShow(8, 1);
}

// The slots drawn before the failure show tiles of the new range: going back to the range drawn
// last must draw it again too.
TEST_F(BrowsingTest, StripHalfDrawnByAFailureIsDrawnAgainAtItsOldPlace) {
  MainWindow& w = Open();
  WindowStore().PalIndex[12] = 640;
  // Tile 12 falls in slot 5 of the range 8 to 15, so there are slots before it that can already
  // hold new pictures when the drawing stops.
  w.TileScrollBar()->setValue(8);
  ASSERT_EQ(host.messages.size(), 1u) << "the strip failed part-way";
  WindowStore().PalIndex[12] = 12;
  const int draws = w.TileStripDraws();
  // Position 1 is where the strip was last drawn whole. Going by that number alone, the window
  // would take the strip for up to date and leave tiles of the other range in it.
  w.TileScrollBar()->setValue(1);
  EXPECT_EQ(w.TileStripDraws(), draws + 1);
  ExpectStripsShow(1, w.FirstPalette());
}

TEST_F(BrowsingTest, DamagedPaletteIndexShowsNoPaletteFrame) {
  MainWindow& w = Open();
  // Drawn already, so the follow step meets the entry beyond the last palette.
  WindowStore().PalIndex[2] = 700;
  w.PaletteScrollBar()->setValue(1);
  w.TileSlotClicked(2);
  EXPECT_EQ(w.SelectedPalette(), 701);
  // Bringing palette 701 into slot 6 would need a strip starting at 696, which is held at 631. The
  // palette would then stand in slot 71, where there is no row to frame, so the frame is hidden.
  EXPECT_EQ(w.FirstPalette(), 631);
  // isVisibleTo asks whether the frame itself is hidden within the window, whatever the state of
  // the window on the screen.
  EXPECT_FALSE(w.PaletteSelectionFrame()->isVisibleTo(&w));
  // Slot 3 of a strip starting at 631 is palette 633. A valid choice brings the frame back.
  Click(w.PaletteSlots()[2]);
  EXPECT_TRUE(w.PaletteSelectionFrame()->isVisibleTo(&w));
  EXPECT_EQ(w.SelectedPalette(), 633);
}

}  // namespace

}  // namespace tilewerk
