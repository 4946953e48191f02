// The batch import: the start tile, the target dialog, its number field, and the import that follows;
// and the picture preview of the texture open dialog.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "UiTestSupport.h"
#include "files/PictureFiles.h"
#include "imaging/TileRendering.h"
#include "store/StyleStore.h"
#include "support/BmpBuilder.h"
#include "support/WrittenPictures.h"
#include "ui/BatchTargetsDialog.h"
#include "ui/PicturePreview.h"
#include "ui/QtHost.h"

namespace tilewerk {

namespace {

// Drives the batch import through the real main window, and tests the number field and the picture
// preview by themselves. An import test selects a start tile, queues the file dialog's answer,
// registers a handler for the target dialog and then clicks the import button. The handler has to
// be registered first, because the click returns only when the modal dialog is gone. What the
// handler recorded is compared afterwards with the store and with the messages, dialogs and
// progress entries the host collected. The expected numbers count from the 40 palettes the
// fixture's store starts with.
class MultiImportTest : public MainWindowFixture {
 protected:
  MainWindow& OpenAt(int32_t tile) {
    MainWindow& w = Open();
    // The strip is not scrolled past 984, so a higher tile is found in a later slot: tile 990
    // would be slot 6 of a strip starting at 984. The slot is therefore counted from FirstTile().
    w.TileScrollBar()->setValue(std::min(tile, 984));
    QTest::mouseClick(w.TileSlots()[tile - w.FirstTile()], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w.SelectedTile(), tile);
    // Forgets what opening and selecting recorded, so that the tests can count from zero.
    host.messages.clear();
    host.dialogs.clear();
    host.progress.clear();
    return w;
  }

  // n pictures of 64x64, each of one colour of its own.
  std::vector<std::string> Pictures(int n) {
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i) {
      BmpBuilder bmp(64, 64, 24);
      // The factor keeps the colours apart: picture 1 gets 0x102030, picture 2 gets 0x204060. From
      // picture 16 on the product passes 24 bits (0x1020300) and the mask cuts it to 0x020300,
      // which is still a new colour.
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) bmp.Pixel(x, y, static_cast<uint32_t>(0x102030 * (i + 1)) & 0xFFFFFF);
      paths.push_back(dir.File("bild" + std::to_string(i + 1) + ".bmp"));
      bmp.WriteTo(paths.back());
    }
    return paths;
  }

  // What the dialog shows for each line, read by selecting the lines in turn.
  static std::vector<int> ShownTargets(BatchTargetsDialog* d) {
    std::vector<int> shown;
    for (int row = 0; row < d->FileList->count(); ++row) {
      d->FileList->setCurrentRow(row);
      shown.push_back(d->TargetField->Value());
    }
    return shown;
  }

  // Clicks with the mouse instead of calling setCurrentRow, which moves no focus: a typed number
  // is limited when its field is left, as a user's click does it. visualItemRect answers in
  // viewport coordinates, so the click goes to the viewport and not to the list.
  static void ClickLine(BatchTargetsDialog* d, int row) {
    QRect r = d->FileList->visualItemRect(d->FileList->item(row));
    QTest::mouseClick(d->FileList->viewport(), Qt::LeftButton, {}, r.center());
  }

  // The images of one import share one new palette: the count goes from 40 to 41, and the targets
  // hold its 0-based index 40. The window shows the same palette as number 41.
  void ExpectImportedInto(const std::vector<int>& tiles) {
    EXPECT_EQ(WindowStore().PaletteCount, 41);
    for (int t : tiles) EXPECT_EQ(WindowStore().PalIndex[t], 40) << "tile " << t;
  }
};

// A start position and the first target expected for it. The targets may not pass 991, so first is
// the smaller of selected and 992 - images: 20 images from tile 980 fill 972 to 991, while 30
// images from tile 961 start there and end at 990.
struct StartCase {
  friend void PrintTo(const StartCase& c, std::ostream* os) {
    *os << "tile " << c.selected << ", " << c.images << " images";
  }
  int32_t selected;
  int images;
  int32_t first;
};

class StartTileTest : public MultiImportTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTileTest, ProposesConsecutiveTargetsEndingAt991AtMost) {
  const StartCase& c = GetParam();
  MainWindow& w = OpenAt(c.selected);
  std::vector<std::string> paths = Pictures(c.images);
  host.AnswerDialog(FileDialogResult{paths, 1});

  std::vector<int> shown;
  bool hiddenAtStart = false;
  std::string title;
  QSize size;
  std::vector<std::string> lines;
  WhenModalAppears([&](QWidget* modal) {
    auto* d = qobject_cast<BatchTargetsDialog*>(modal);
    ASSERT_NE(d, nullptr);
    title = d->windowTitle().toStdString();
    size = d->size();
    // Has to be read before ShownTargets selects a line, because a selected line brings the field
    // up.
    hiddenAtStart = !d->TargetField->isVisible();
    for (int row = 0; row < d->FileList->count(); ++row) lines.push_back(d->FileList->item(row)->text().toStdString());
    shown = ShownTargets(d);
    QTest::mouseClick(d->OkButton, Qt::LeftButton);
  });
  int paletteDraws = w.PaletteStripDraws(), tileDraws = w.TileStripDraws();
  QTest::mouseClick(w.BatchImportButton(), Qt::LeftButton);

  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].name, "TileOpen");
  EXPECT_TRUE(host.dialogs[0].multiSelect);
  EXPECT_EQ(title, "Multiimport - Zielnummern bestimmen");
  EXPECT_EQ(size, QSize(430, 134));
  EXPECT_TRUE(hiddenAtStart);
  EXPECT_EQ(lines, paths);
  std::vector<int> expected;
  for (int i = 0; i < c.images; ++i) expected.push_back(c.first + i);
  EXPECT_EQ(shown, expected);

  ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
  ExpectImportedInto(expected);
  EXPECT_EQ(w.PalettesUsedLabel()->text().toStdString(), "Benutzte Paletten: 41");
  // Drawn for the new palette, then once more where the follow step moves the strip to it.
  EXPECT_EQ(w.PaletteStripDraws() - paletteDraws, 2);
  EXPECT_EQ(w.TileStripDraws() - tileDraws, 1);
  EXPECT_EQ(w.SelectedPalette(), 41) << "the selected tile is among the targets and follows to the new palette";
  EXPECT_TRUE(w.Changed());
}

INSTANTIATE_TEST_SUITE_P(Cases, StartTileTest,
                         ::testing::Values(StartCase{5, 3, 5}, StartCase{980, 20, 972}, StartCase{962, 30, 962},
                                           StartCase{961, 30, 961}));

TEST_F(MultiImportTest, MoreThanThirtyImagesAreRefused) {
  MainWindow& w = OpenAt(5);
  // One more than the 30 that the cases above accept. No file is written under this name, so the
  // refusal has to come from the count and not from reading a picture.
  std::vector<std::string> paths(31, dir.File("gibt-es-nicht.bmp"));
  host.AnswerDialog(FileDialogResult{paths, 1});
  QTest::mouseClick(w.BatchImportButton(), Qt::LeftButton);
  EXPECT_EQ(host.Informations(),
            std::vector<std::string>{"Es können nur maximal 30 Texturen auf einmal importiert werden!"});
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(WindowStore().PaletteCount, 40);
  EXPECT_FALSE(w.Changed());

  // The open dialog chooses one file again.
  host.AnswerDialog(std::nullopt);
  QTest::mouseClick(w.ImportExistingPaletteButton(), Qt::LeftButton);
  EXPECT_FALSE(host.dialogs.back().multiSelect);
}

TEST_F(MultiImportTest, PaletteLimitAndCancelChangeNothing) {
  MainWindow& w = OpenAt(5);
  host.AnswerDialog(std::nullopt);
  QTest::mouseClick(w.BatchImportButton(), Qt::LeftButton);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(w.Changed());

  // Written straight into the store after the cancelled attempt. The dialog count below stays at
  // 1, from that attempt, which shows that the limit is checked before a file dialog opens.
  WindowStore().PaletteCount = 640;
  QTest::mouseClick(w.BatchImportButton(), Qt::LeftButton);
  EXPECT_EQ(host.Informations(),
            std::vector<std::string>{"Tilewerk unterstützt nur 640 Paletten. Diese Zahl ist leider bereits erreicht!"});
  EXPECT_EQ(host.dialogs.size(), 1u);
}

// The targets start as 5, 6 and 7. The first is typed to 5000 and becomes 991 when left, the
// second stays 6, and the third goes to 17 and then to 0, which leaving turns into 1.
TEST_F(MultiImportTest, EditedTargetsAreLimitedWhenTheFieldIsLeft) {
  MainWindow& w = OpenAt(5);
  std::vector<std::string> paths = Pictures(3);
  host.AnswerDialog(FileDialogResult{paths, 1});
  std::vector<int> afterEdit;
  WhenModalAppears([&](QWidget* modal) {
    auto* d = qobject_cast<BatchTargetsDialog*>(modal);
    ASSERT_NE(d, nullptr);
    ClickLine(d, 0);
    EXPECT_TRUE(d->TargetField->isVisible());
    EXPECT_EQ(d->TargetField->Value(), 5);
    d->TargetField->lineEdit()->selectAll();
    QTest::keyClicks(d->TargetField, "5000");
    EXPECT_EQ(d->TargetField->Value(), 5000) << "typed numbers are not limited while typing";
    ClickLine(d, 1);  // leaves the field: line 1 gets 991
    EXPECT_EQ(d->TargetField->Value(), 6);
    ClickLine(d, 2);
    d->TargetField->lineEdit()->selectAll();
    QTest::keyClicks(d->TargetField, "17");
    afterEdit = ShownTargets(d);
    ClickLine(d, 2);
    d->TargetField->lineEdit()->selectAll();
    QTest::keyClicks(d->TargetField, "0");
    QTest::mouseClick(d->OkButton, Qt::LeftButton);  // leaving the field limits 0 to 1
  });
  QTest::mouseClick(w.BatchImportButton(), Qt::LeftButton);
  EXPECT_EQ(afterEdit, (std::vector<int>{991, 6, 17}));
  ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
  ExpectImportedInto({991, 6, 1});
}

// Every way out of the target dialog but "OK" leaves the file as it was, also with a number edited.
TEST_F(MultiImportTest, CancelEscapeAndTheCloseBoxImportNothing) {
  const std::pair<const char*, std::function<void(BatchTargetsDialog*)>> ways[] = {
      {"Abbrechen", [](BatchTargetsDialog* d) { QTest::mouseClick(d->CancelButton, Qt::LeftButton); }},
      {"Escape in the list", [](BatchTargetsDialog* d) { QTest::keyClick(d->FileList, Qt::Key_Escape); }},
      {"Escape in the field", [](BatchTargetsDialog* d) { QTest::keyClick(d->TargetField, Qt::Key_Escape); }},
      {"close box", [](BatchTargetsDialog* d) { d->close(); }},
  };
  MainWindow& w = OpenAt(5);
  const std::vector<std::string> paths = Pictures(2);
  for (const auto& [way, leave] : ways) {
    SCOPED_TRACE(way);
    host.AnswerDialog(FileDialogResult{paths, 1});
    QRect cancelPlace;
    bool closed = false;
    // The init-capture copies leave, because C++17 does not let a lambda capture a structured
    // binding through a plain [&].
    WhenModalAppears([&, leave = leave](QWidget* modal) {
      auto* d = qobject_cast<BatchTargetsDialog*>(modal);
      ASSERT_NE(d, nullptr);
      cancelPlace = d->CancelButton->geometry();
      EXPECT_EQ(d->CancelButton->text().toStdString(), "Abbrechen");
      // Moves the second picture from 6 to 20, so that an import started by mistake would show in
      // tile 20.
      ClickLine(d, 1);
      d->TargetField->lineEdit()->selectAll();
      QTest::keyClicks(d->TargetField, "20");
      leave(d);
      closed = !d->isVisible();
    });
    QTest::mouseClick(w.BatchImportButton(), Qt::LeftButton);
    EXPECT_TRUE(closed);
    EXPECT_EQ(cancelPlace, QRect(312, 74, 113, 25));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.progress.empty()) << "no import started";
    EXPECT_EQ(WindowStore().PaletteCount, 40);
    // The fixture's entry i names palette i % 40, so tile 20 still holds 20; an import would have
    // put 40 there.
    EXPECT_EQ(WindowStore().PalIndex[20], 20 % 40);
    EXPECT_FALSE(w.Changed());
    EXPECT_FALSE(w.Document().History().CanUndo());
  }
}

TEST_F(MultiImportTest, EnterImports) {
  MainWindow& w = OpenAt(5);
  host.AnswerDialog(FileDialogResult{Pictures(2), 1});
  WhenModalAppears([&](QWidget* modal) {
    auto* d = qobject_cast<BatchTargetsDialog*>(modal);
    ASSERT_NE(d, nullptr);
    QTest::keyClick(d->FileList, Qt::Key_Return);
  });
  QTest::mouseClick(w.BatchImportButton(), Qt::LeftButton);
  ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
  ExpectImportedInto({5, 6});
}

TEST_F(MultiImportTest, DoubledTargetGetsTheLaterImage) {
  MainWindow& w = OpenAt(5);
  std::vector<std::string> paths = Pictures(2);
  host.AnswerDialog(FileDialogResult{paths, 1});
  WhenModalAppears([&](QWidget* modal) {
    auto* d = qobject_cast<BatchTargetsDialog*>(modal);
    ASSERT_NE(d, nullptr);
    d->FileList->setCurrentRow(1);
    d->TargetField->SetValue(5);
    QTest::keyClick(d, Qt::Key_Return);  // the default button
  });
  QTest::mouseClick(w.BatchImportButton(), Qt::LeftButton);
  ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
  ExpectImportedInto({5});
  EXPECT_NE(WindowStore().PalIndex[6], 40) << "nothing went into tile 6";
  // Tile 5 shows the second picture's one colour.
  Image tile(64, 64, 24);
  RenderTile(WindowStore(), tile, 5);
  Image second;
  second = LoadWrittenPicture(paths[1]);
  // The first picture is 0x102030 and the second 0x204060, so one pixel is enough to tell which of
  // them the tile holds.
  EXPECT_EQ(tile.PixelColour(10, 10), second.PixelColour(10, 10));
}

TEST_F(MultiImportTest, FailedImportIsReportedWithoutRefresh) {
  MainWindow& w = OpenAt(5);
  std::vector<std::string> paths = Pictures(2);
  // Cuts the second file down to the two signature bytes, with no header behind them, while the
  // first stays a valid picture. The unchanged document below thus shows that the good picture was
  // not imported either.
  WriteFileBytes(paths[1], {'B', 'M'});
  host.AnswerDialog(FileDialogResult{paths, 1});
  WhenModalAppears([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
  int tileDraws = w.TileStripDraws();
  QTest::mouseClick(w.BatchImportButton(), Qt::LeftButton);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].kind, MessageKind::Stop);
  EXPECT_EQ(w.TileStripDraws(), tileDraws);
  EXPECT_EQ(host.progress.back(), "Close") << "the progress window went with the failure";
  EXPECT_FALSE(w.Changed()) << "the first pass refused the picture before anything changed";
}

// The number field on its own -------------------------------------------------------------------------

TEST(SpinEdit, LimitsOnlyWhenLeft) {
  SpinEdit edit(nullptr, 1, 991);
  EXPECT_EQ(edit.Value(), 1);
  int changes = 0;
  QObject::connect(&edit, &SpinEdit::changed, [&] { ++changes; });
  edit.lineEdit()->setText(QStringLiteral("-40"));
  EXPECT_EQ(edit.Value(), -40);
  edit.CommitValue();
  EXPECT_EQ(edit.Value(), 1);
  EXPECT_EQ(edit.text().toStdString(), "1");
  edit.SetValue(990);
  edit.stepBy(5);
  EXPECT_EQ(edit.Value(), 991);
  edit.lineEdit()->setText(QString());
  EXPECT_EQ(edit.Value(), 1) << "no whole number reads as 1";
  EXPECT_GE(changes, 4);
}

// The picture preview ---------------------------------------------------------------------------------

TEST(PicturePreview, ShowsTheCodecsPictureWithSizeAndDepth) {
  TempDir dir;
  BmpBuilder(64, 64, 8).Table({{0, 0, 0}, {255, 255, 255}}).Pixel(3, 3, 1).WriteTo(dir.File("klein.bmp"));
  BmpBuilder(320, 200, 24).WriteTo(dir.File("gross.bmp"));
  WriteFileBytes(dir.File("text.bmp"), {'k', 'e', 'i', 'n'});

  PicturePreview preview(nullptr);
  preview.ShowFile(QString::fromStdString(dir.File("klein.bmp")));
  EXPECT_EQ(preview.Info->text().toStdString(), "64 × 64 Pixel, 8 Bit");
  // A picture that fits keeps its size; the 320x200 one below is halved on both sides, so its
  // proportions stay.
  EXPECT_EQ(preview.Picture->pixmap().size(), QSize(64, 64));
  EXPECT_EQ(preview.Picture->pixmap().toImage().pixelColor(3, 3), QColor(255, 255, 255));

  preview.ShowFile(QString::fromStdString(dir.File("gross.bmp")));
  EXPECT_EQ(preview.Info->text().toStdString(), "320 × 200 Pixel, 24 Bit");
  EXPECT_EQ(preview.Picture->pixmap().size(), QSize(160, 100)) << "scaled down to fit";

  preview.ShowFile(QString::fromStdString(dir.File("text.bmp")));
  EXPECT_EQ(preview.Info->text().toStdString(), "(keine Bitmap)");
  EXPECT_TRUE(preview.Picture->pixmap().isNull());

  // A folder leaves the line empty, unlike a file that is not a bitmap.
  preview.ShowFile(QString::fromStdString(dir.Path()));
  EXPECT_TRUE(preview.Info->text().isEmpty());
}

TEST(PicturePreview, JoinsTheTileOpenDialogOnly) {
  QtHost host;
  FileDialogSpec spec;
  spec.name = "TileOpen";
  spec.filter = FilterFromText("Bitmaps|*.bmp|Alle Dateien|*.*");
  spec.picturePreview = true;
  QFileDialog withPreview;
  host.PrepareFileDialog(withPreview, spec);
  auto* preview = withPreview.findChild<PicturePreview*>();
  ASSERT_NE(preview, nullptr);
  // A typed name is shown too.
  TempDir dir;
  BmpBuilder(64, 64, 4).Table({{0, 0, 0}}).WriteTo(dir.File("vier.bmp"));
  // This is the object name of the name field in Qt's own widget-based file dialog; a native
  // dialog has no such child.
  auto* nameEdit = withPreview.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(nameEdit, nullptr);
  QTest::keyClicks(nameEdit, QString::fromStdString(dir.File("vier.bmp")));
  EXPECT_EQ(preview->Info->text().toStdString(), "64 × 64 Pixel, 4 Bit");

  // The name stays TileOpen, so the flag alone decides about the preview.
  spec.picturePreview = false;
  QFileDialog without;
  host.PrepareFileDialog(without, spec);
  EXPECT_EQ(without.findChild<PicturePreview*>(), nullptr);
}

}  // namespace

}  // namespace tilewerk
