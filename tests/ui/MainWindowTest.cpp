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
#include <iostream>

#include "UiTestSupport.h"
#include "imaging/UProc.h"
#include "store/UGlob.h"
#include "ui/UMultiImport.h"
#include "ui/UProgress.h"

namespace tilewerk {

namespace {

std::string Text(const QLabel* label) { return label->text().toStdString(); }
std::string Title(const QWidget& w) { return w.windowTitle().toStdString(); }

TImage Rendered(void (*render)(TImage&, int32_t), int width, int height, int32_t n) {
  TImage image(width, height, 24);
  render(image, n);
  return image;
}

void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5)); }

// Start-up -----------------------------------------------------------------------------------------

using StartupTest = MainWindowFixture;

TEST_F(StartupTest, LoadsTheFileNamedByTheFirstArgument) {
  TFMain& w = Create({stylePath, "ignored.sty"});
  EXPECT_TRUE(host.dialogs.empty());
  EXPECT_EQ(Store.StyleFileName, stylePath);
  EXPECT_EQ(Title(w), "Tilewerk 1.2 - " + stylePath);
  EXPECT_EQ(Store.PaletteCount, 40);
  EXPECT_EQ(Text(w.LbPalettesUsed), "Benutzte Paletten: 40");
  EXPECT_FALSE(w.QuitOnShow);
  EXPECT_TRUE(host.messages.empty());
  ASSERT_FALSE(host.progress.empty());
  EXPECT_EQ(host.progress.front(), "Show Lade Texturdatei... 3");
  EXPECT_EQ(host.progress.back(), "Close");
  EXPECT_EQ(TileOf(5)[3 * 64 + 7], PatternPixel(5, 3, 7)) << "the file's tiles are in the store";
}

TEST_F(StartupTest, MissingFileIsReportedAndNamedInTheCaption) {
  std::string missing = dir.File("fehlt.sty");
  TFMain& w = Create({missing});
  EXPECT_EQ(host.Errors(), std::vector<std::string>{"Fehler beim Laden der Texturdatei: \rDatei nicht gefunden"});
  EXPECT_EQ(Title(w), "Tilewerk 1.2 - " + missing);
  EXPECT_FALSE(w.QuitOnShow);
}

TEST_F(StartupTest, WithoutArgumentTheOpenDialogChoosesTheFile) {
  host.AnswerDialog(stylePath);
  TFMain& w = Create({});
  ASSERT_EQ(host.dialogs.size(), 1u);
  const FileDialogSpec& d = host.dialogs[0];
  EXPECT_EQ(d.name, "ODSty");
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
  EXPECT_EQ(Store.StyleFileName, stylePath);
  EXPECT_EQ(Title(w), "Tilewerk 1.2 - " + stylePath);
}

TEST_F(StartupTest, CancelledOpenDialogEndsTheProgramWhenShown) {
  host.AnswerDialog(std::nullopt);
  TFMain& w = Create({});
  EXPECT_TRUE(w.QuitOnShow);
  EXPECT_EQ(Title(w), "Tilewerk 1.2");
  EXPECT_TRUE(Store.StyleFileName.empty());
  EXPECT_TRUE(host.progress.empty()) << "nothing is loaded";
  EXPECT_TRUE(host.messages.empty());

  // The event loop ends with the main window, as it does in the program.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  guard.start(5000);
  w.show();
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.TextureStripDraws, 0);
  EXPECT_EQ(Store.Tiles, nullptr) << "closing releases the store";
}

TEST_F(StartupTest, ClosingReleasesTheStore) {
  TFMain& w = Open();
  EXPECT_TRUE(w.close());
  EXPECT_EQ(Store.Tiles, nullptr);
  EXPECT_EQ(Store.Palettes, nullptr);
}

// Layout ---------------------------------------------------------------------------------------------

using LayoutTest = MainWindowFixture;

TEST_F(LayoutTest, ControlsStandWhereTheWindowWasDesigned) {
  TFMain& w = Open();
  EXPECT_EQ(w.size(), QSize(544, 409));
  EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "not resizable";
  EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(w.pos(), QPoint(198, 110));

  struct Expected {
    QWidget* widget;
    QRect rect;
  };
  const Expected table[] = {
      {w.ShPalSelection, {282, (w.PalSlot - 1) * 24 + 112, 260, 24}},
      {w.ShTexSelection, {0, 0, 68, 68}},
      {w.ImT[0], {2, 2, 64, 64}},
      {w.ImT[7], {478, 2, 64, 64}},
      {w.ImP[0], {284, 114, 256, 20}},
      {w.ImP[9], {284, 330, 256, 20}},
      {w.LbCredit, {280, 396, 257, 13}},
      {w.SBTextures, {1, 72, 543, 16}},
      {w.SBPalettes, {262, 112, 16, 241}},
      {w.PaImTexture, {8, 112, 136, 136}},
      {w.ImTexture, {4, 4, 128, 128}},
      {w.CbSelectActPal, {8, 256, 225, 17}},
      {w.BtExport, {150, 112, 107, 25}},
      {w.BtChPalette, {150, 141, 107, 25}},
      {w.BtImportPal, {150, 166, 107, 25}},
      {w.BtExportPal, {150, 191, 107, 25}},
      {w.BtImportNewPal, {0, 281, 257, 25}},
      {w.BtImportExistingPal, {0, 306, 257, 25}},
      {w.BtImportRemapPal, {0, 331, 257, 25}},
      {w.BtImportRemapPal2, {0, 356, 257, 25}},
      {w.BtImportMixPal, {0, 384, 257, 25}},
      {w.BtLoadFile, {280, 360, 121, 25}},
      {w.BtSaveFile, {401, 360, 136, 25}},
  };
  for (const Expected& e : table) EXPECT_EQ(e.widget->geometry(), e.rect) << e.widget->objectName().toStdString();
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(w.ImT[k - 1]->pos(), QPoint(2 + 68 * (k - 1), 2));
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(w.ImP[k - 1]->pos(), QPoint(284, 114 + 24 * (k - 1)));
  EXPECT_EQ(w.LbTexture->pos(), QPoint(8, 96));
  EXPECT_EQ(w.LbPalette->pos(), QPoint(280, 96));
  EXPECT_EQ(w.LbPalettesUsed->pos(), QPoint(352, 96));

  // The highlight frames lie behind the images they frame.
  const QObjectList& children = w.children();
  EXPECT_LT(children.indexOf(w.ShTexSelection), children.indexOf(w.ImT[0]));
  EXPECT_LT(children.indexOf(w.ShPalSelection), children.indexOf(w.ImP[0]));
}

TEST_F(LayoutTest, CaptionsAndSettings) {
  TFMain& w = Create({stylePath});
  const std::pair<QPushButton*, const char*> buttons[] = {
      {w.BtExport, "Textur exportieren"},
      {w.BtChPalette, "<< Palette ändern <<"},
      {w.BtImportPal, "Palette importieren"},
      {w.BtExportPal, "Palette exportieren"},
      {w.BtImportNewPal, "Importieren und neue Palette einfügen"},
      {w.BtImportExistingPal, "Importieren und ausgewählte Palette verwenden"},
      {w.BtImportRemapPal, "Importieren und auf passende Palette umrechnen"},
      {w.BtImportRemapPal2, "Importieren und auf gewählte Palette umrechnen"},
      {w.BtImportMixPal, "Multiimport, neue Palette zusammenmischen"},
      {w.BtLoadFile, "Texturdatei laden..."},
      {w.BtSaveFile, "Texturdatei abspeichern"},
  };
  for (auto [button, caption] : buttons) {
    EXPECT_EQ(button->text().toStdString(), caption);
    // Every caption fits inside the button's frame.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), room) << caption;
  }
  EXPECT_EQ(w.CbSelectActPal->text().toStdString(), "Bildpalette automatisch rechts auswählen");
  EXPECT_TRUE(w.CbSelectActPal->isChecked());
  QStyleOptionButton box;
  box.initFrom(w.CbSelectActPal);
  int room = w.CbSelectActPal->style()->subElementRect(QStyle::SE_CheckBoxContents, &box, w.CbSelectActPal).width();
  EXPECT_LE(w.CbSelectActPal->fontMetrics().horizontalAdvance(w.CbSelectActPal->text()), room);
  EXPECT_EQ(w.font().pixelSize(), 11);

  EXPECT_EQ(w.SBTextures->orientation(), Qt::Horizontal);
  EXPECT_EQ(w.SBTextures->minimum(), 1);
  EXPECT_EQ(w.SBTextures->maximum(), 984);
  EXPECT_EQ(w.SBTextures->singleStep(), 1);
  EXPECT_EQ(w.SBTextures->pageStep(), 7);
  EXPECT_EQ(w.SBPalettes->orientation(), Qt::Vertical);
  EXPECT_EQ(w.SBPalettes->minimum(), 1);
  EXPECT_EQ(w.SBPalettes->maximum(), 631);
  EXPECT_EQ(w.SBPalettes->singleStep(), 1);
  EXPECT_EQ(w.SBPalettes->pageStep(), 9);

  EXPECT_EQ(w.PaImTexture->frameShadow(), QFrame::Sunken);
  EXPECT_EQ(w.PaImTexture->lineWidth(), 4);
  EXPECT_EQ(Text(w.LbTexture), "Textur 1");
  EXPECT_EQ(Text(w.LbPalette), "Palette 1");
  EXPECT_FALSE(w.LbCredit->text().isEmpty());
}

TEST_F(LayoutTest, EveryWindowIsMeasuredInTheEmbeddedFace) {
  // The captions above only fit in a face of Arial's widths; a machine's own fonts must not decide.
  ASSERT_EQ(DesignFontFamily().toStdString(), "Liberation Sans") << "embedded face not registered";
  TFMain& w = Create({stylePath});
  TFProgress progress(&w);
  TTargets targets{};
  TFMultiImport dialog(&w, {"a.bmp"}, targets);
  const std::pair<const QWidget*, bool> windows[] = {
      {w.BtImportExistingPal, false}, {w.CbSelectActPal, false}, {progress.LbCaption, true}, {dialog.BtOK, false}};
  for (auto [widget, bold] : windows) {
    const QFontInfo measured(widget->font());
    std::cout << "Layout measured in: " << measured.family().toStdString() << (bold ? " Bold" : "") << "\n";
    EXPECT_EQ(measured.family().toStdString(), "Liberation Sans") << widget->objectName().toStdString();
    EXPECT_EQ(measured.pixelSize(), 11);
    EXPECT_EQ(measured.bold(), bold);
  }
}

TEST_F(LayoutTest, FocusMovesInTheDesignedOrder) {
  TFMain& w = Open();
  const std::vector<QWidget*> order = {w.SBTextures,     w.BtExport,          w.BtImportNewPal, w.SBPalettes,
                                       w.BtChPalette,    w.BtLoadFile,        w.BtSaveFile,     w.BtImportExistingPal,
                                       w.CbSelectActPal, w.BtImportRemapPal,  w.BtImportPal,    w.BtExportPal,
                                       w.BtImportMixPal, w.BtImportRemapPal2, w.SBTextures};
  QWidget* at = order.front();
  for (size_t i = 1; i < order.size(); ++i) {
    do at = at->nextInFocusChain();
    while (!(at->focusPolicy() & Qt::TabFocus));
    EXPECT_EQ(at, order[i]) << "after " << order[i - 1]->metaObject()->className() << " " << i;
  }
}

// Browsing -------------------------------------------------------------------------------------------

class BrowsingTest : public MainWindowFixture {
 protected:
  // Each strip image holds exactly what the renderers draw for the numbers on view.
  void ExpectStripsShow(int32_t firstTexture, int32_t firstPalette) {
    for (int k = 1; k <= 8; ++k)
      EXPECT_TRUE(SameImage(window->SlotImage(k)->Surface(), Rendered(RenderTile, 64, 64, firstTexture + k - 1)))
          << "tile slot " << k;
    ExpectPaletteStripShows(firstPalette);
  }
  void ExpectPaletteStripShows(int32_t firstPalette) {
    for (int k = 1; k <= 10; ++k)
      EXPECT_TRUE(
          SameImage(window->SlotImage(8 + k)->Surface(), Rendered(RenderPalette, 256, 20, firstPalette + k - 1)))
          << "palette slot " << k;
  }
  void ExpectEnlargedShowsSlot(int slot) {
    const TImage& big = window->ImTexture->Surface();
    const TImage& small = window->SlotImage(slot)->Surface();
    ASSERT_EQ(big.Width(), 128);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) ASSERT_EQ(big.PixelColour(x, y), small.PixelColour(x / 2, y / 2)) << x << "," << y;
  }
  void ExpectSelection(int32_t selTexture, int32_t texSlot, int32_t selPalette, int32_t firstPalette) {
    TFMain& w = *window;
    EXPECT_EQ(w.SelTexture, selTexture);
    EXPECT_EQ(w.TexSlot, texSlot);
    EXPECT_EQ(w.SelTexture, w.FirstTexture + w.TexSlot - 1);
    EXPECT_EQ(w.FirstTexture, w.SBTextures->value());
    EXPECT_EQ(w.ShTexSelection->pos(), QPoint((texSlot - 1) * 68, 0));
    EXPECT_EQ(Text(w.LbTexture), "Textur " + std::to_string(selTexture));
    EXPECT_EQ(w.SelPalette, selPalette);
    EXPECT_EQ(w.FirstPalette, firstPalette);
    EXPECT_EQ(w.FirstPalette, w.SBPalettes->value());
    EXPECT_EQ(w.PalSlot, selPalette - firstPalette + 1);
    EXPECT_EQ(w.ShPalSelection->pos(), QPoint(282, (w.PalSlot - 1) * 24 + 112));
    EXPECT_EQ(Text(w.LbPalette), "Palette " + std::to_string(selPalette));
  }
};

TEST_F(BrowsingTest, ShowingDrawsBothStripsAndSelectsTileOne) {
  TFMain& w = Open();
  EXPECT_EQ(w.TextureStripDraws, 1);
  EXPECT_EQ(w.PaletteStripDraws, 1);
  EXPECT_EQ(w.DrawnTexture, 1);
  EXPECT_EQ(w.DrawnPalette, 1);
  ExpectStripsShow(1, 1);
  ExpectEnlargedShowsSlot(1);
  // Tile 1 has palette index 1, so palette 2 is selected.
  ExpectSelection(1, 1, 2, 1);
}

TEST_F(BrowsingTest, ClickingATileSelectsItAndItsPaletteWithoutRedrawingTheStrips) {
  TFMain& w = Open();
  Click(w.ImT[4]);
  ExpectSelection(5, 5, 6, 1);
  ExpectEnlargedShowsSlot(5);
  EXPECT_EQ(w.TextureStripDraws, 1);
  EXPECT_EQ(w.PaletteStripDraws, 1);

  Click(w.ImP[8]);
  EXPECT_EQ(w.SelPalette, 9);
  EXPECT_EQ(w.PalSlot, 9);
  EXPECT_EQ(w.ShPalSelection->pos(), QPoint(282, 8 * 24 + 112));
  EXPECT_EQ(Text(w.LbPalette), "Palette 9");
  EXPECT_EQ(w.SelTexture, 5) << "a palette click selects no tile";
  EXPECT_EQ(w.PaletteStripDraws, 1);
}

TEST_F(BrowsingTest, ScrollBarStepsMoveTheStripsAndKeepTheSlots) {
  TFMain& w = Open();
  Click(w.ImT[2]);  // slot 3
  w.SBTextures->setFocus();
  QTest::keyClick(w.SBTextures, Qt::Key_Right);
  QTest::keyClick(w.SBTextures, Qt::Key_Right);
  QTest::keyClick(w.SBTextures, Qt::Key_Left);
  EXPECT_EQ(w.FirstTexture, 2);
  QTest::keyClick(w.SBTextures, Qt::Key_PageDown);
  EXPECT_EQ(w.FirstTexture, 9) << "a page is seven tiles, so one stays on view";
  EXPECT_EQ(w.TextureStripDraws, 5);
  // Tile 11 has palette index 11: palette 12, not on view, so the palette strip starts at 7.
  ExpectSelection(11, 3, 12, 7);
  ExpectStripsShow(9, 7);
  ExpectEnlargedShowsSlot(3);

  Click(w.ImP[1]);  // palette slot 2: palette 8
  w.SBPalettes->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(w.FirstPalette, 16);
  EXPECT_EQ(w.SelPalette, 17);
  w.SBPalettes->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(w.FirstPalette, 15);
  EXPECT_EQ(w.SelPalette, 16);
  EXPECT_EQ(w.SelTexture, 11) << "scrolling palettes selects no tile";
  ExpectStripsShow(9, 15);
}

TEST_F(BrowsingTest, StripsStopAtTheirEnds) {
  TFMain& w = Open();
  w.SBTextures->setValue(5000);
  EXPECT_EQ(w.FirstTexture, 984);
  QTest::keyClick(w.SBTextures, Qt::Key_PageDown);
  EXPECT_EQ(w.FirstTexture, 984);
  Click(w.ImT[7]);
  EXPECT_EQ(w.SelTexture, 991) << "the last tile";
  // Tile 991 has palette index 31: palette 32.
  ExpectSelection(991, 8, 32, 27);
  ExpectStripsShow(984, 27);

  w.CbSelectActPal->setChecked(false);
  w.SBPalettes->setValue(700);
  EXPECT_EQ(w.FirstPalette, 631);
  Click(w.ImP[9]);
  EXPECT_EQ(w.SelPalette, 640);
  ExpectStripsShow(984, 631);
  w.SBPalettes->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(w.FirstPalette, 1);
  EXPECT_EQ(w.SelPalette, 10);
}

TEST_F(BrowsingTest, SettingAScrollBarToItsPositionRedrawsNothing) {
  TFMain& w = Open();
  QSignalSpy spy(w.SBTextures, &QScrollBar::valueChanged);
  w.SBTextures->setValue(1);
  w.SBPalettes->setValue(1);
  EXPECT_EQ(spy.count(), 0);
  w.AktualizeTextures();
  w.AktualizePalettes();
  EXPECT_EQ(w.TextureStripDraws, 1);
  EXPECT_EQ(w.PaletteStripDraws, 1);
  w.DrawnTexture = 0;
  w.AktualizeTextures();
  EXPECT_EQ(w.TextureStripDraws, 2) << "a command's stale marker draws the strip again";
  EXPECT_EQ(w.PaletteStripDraws, 1);
}

struct FollowCase {
  friend void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  int firstPaletteBefore;
  int paletteIndex;  // of tile 4, 0-based
  bool ticked;
  int selPalette, firstPalette, palSlot;
  bool paletteStripDrawn;
};

class FollowStepTest : public BrowsingTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowStepTest, SelectsTheTilesPalette) {
  const FollowCase& c = GetParam();
  TFMain& w = Open();
  w.CbSelectActPal->setChecked(c.ticked);
  w.SBPalettes->setValue(c.firstPaletteBefore);
  Click(w.ImP[0]);
  int drawsBefore = w.PaletteStripDraws;
  Store.PalIndex[4] = static_cast<uint16_t>(c.paletteIndex);

  Click(w.ImT[3]);
  EXPECT_EQ(w.SelTexture, 4);
  EXPECT_EQ(w.SelPalette, c.selPalette);
  EXPECT_EQ(w.FirstPalette, c.firstPalette);
  EXPECT_EQ(w.SBPalettes->value(), c.firstPalette);
  EXPECT_EQ(w.PalSlot, c.palSlot);
  EXPECT_EQ(w.ShPalSelection->pos(), QPoint(282, (c.palSlot - 1) * 24 + 112));
  EXPECT_EQ(Text(w.LbPalette), "Palette " + std::to_string(c.selPalette));
  EXPECT_EQ(w.PaletteStripDraws - drawsBefore, c.paletteStripDrawn ? 1 : 0);
  ExpectPaletteStripShows(c.firstPalette);
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowStepTest,
                         ::testing::Values(FollowCase{"PaletteThreeWhileStripStartsAt20", 20, 2, true, 3, 1, 3, true},
                                           FollowCase{"Palette638WhileStripShowsOneToTen", 1, 637, true, 638, 631, 8,
                                                      true},
                                           FollowCase{"PaletteAlreadyOnView", 5, 8, true, 9, 5, 5, false},
                                           FollowCase{"PaletteCentredWhenOffView", 100, 49, true, 50, 45, 6, true},
                                           FollowCase{"NotTicked", 20, 2, false, 20, 20, 1, false}),
                         [](const ::testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

TEST_F(BrowsingTest, FailedTileStripLeavesTheViewAndIsDrawnAgainNextTime) {
  TFMain& w = Open();
  Click(w.ImT[1]);
  host.messages.clear();
  Store.PalIndex[12] = 640;   // names no palette
  w.SBTextures->setValue(8);  // tiles 8..15, tile 12 among them

  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].kind, MessageKind::Stop);
  EXPECT_EQ(host.messages[0].caption, "Tilewerk");
  EXPECT_EQ(host.messages[0].text, "Fehler bei Bereichsprüfung.");
  EXPECT_EQ(w.FirstTexture, 8);
  EXPECT_EQ(w.SelTexture, 9);
  EXPECT_EQ(w.DrawnTexture, 1) << "the strip counts as not drawn";
  EXPECT_EQ(Text(w.LbTexture), "Textur 2") << "the view stays as it was";
  EXPECT_EQ(w.SelPalette, 3);

  Store.PalIndex[12] = 12;
  Click(w.ImT[0]);
  EXPECT_EQ(w.DrawnTexture, 8);
  ExpectSelection(8, 1, 9, 1);
  ExpectStripsShow(8, 1);
}

TEST_F(BrowsingTest, DamagedPaletteIndexShowsNoPaletteFrame) {
  TFMain& w = Open();
  // Drawn already, so the follow step meets the entry beyond the last palette.
  Store.PalIndex[2] = 700;
  w.SBPalettes->setValue(1);
  w.TexSlot = 2;
  w.SelTexture = 2;
  w.AktualizeTextures();
  EXPECT_EQ(w.SelPalette, 701);
  EXPECT_EQ(w.FirstPalette, 631);
  EXPECT_FALSE(w.ShPalSelection->isVisibleTo(&w));
  Click(w.ImP[2]);
  EXPECT_TRUE(w.ShPalSelection->isVisibleTo(&w));
  EXPECT_EQ(w.SelPalette, 633);
}

}  // namespace

}  // namespace tilewerk
