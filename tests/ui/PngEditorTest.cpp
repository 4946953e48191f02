// PNG files in the editor's commands: the tile export writes one for a name ending in .png, and
// the palette import and export take PNG swatches and pictures as they take BMP ones.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "UiTestSupport.h"
#include "files/PictureFiles.h"
#include "imaging/TileRendering.h"
#include "ops/FileOperations.h"
#include "store/StyleStore.h"
#include "support/PngMaker.h"
#include "support/WrittenPictures.h"

namespace tilewerk {

namespace {

void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5)); }

std::vector<Rgb> Table() {
  std::vector<Rgb> table;
  for (int i = 0; i < 256; ++i)
    table.push_back({static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 5), static_cast<uint8_t>(i / 4)});
  return table;
}

class PngEditorTest : public MainWindowFixture {
 protected:
  void ExpectPalette7Is(const std::function<Rgb(int)>& colour) {
    for (int e = 0; e < 256; ++e) {
      const uint8_t* got = &WindowStore().PaletteOf(7)[4 * e];
      ASSERT_EQ((Rgb{got[0], got[1], got[2]}), colour(e)) << e;
    }
  }
};

TEST_F(PngEditorTest, TileExportAndPaletteCommandsTakePng) {
  MainWindow& w = Open();
  host.messages.clear();

  Click(w.TileSlots()[5]);
  host.AnswerDialog(dir.File("kachel.Png"));
  Click(w.ExportTileButton());
  ASSERT_EQ(ReadFileBytes(dir.File("kachel.Png"))[1], 'P');
  Image saved;
  saved = LoadWrittenPicture(dir.File("kachel.Png"));
  EXPECT_TRUE(SameImage(saved, w.TileSlots()[5]->Surface()));

  // Unticked, so that the refresh leaves palette 7 selected for the next import.
  w.AutoPaletteCheck()->setChecked(false);
  Click(w.TileSlots()[0]);
  Click(w.PaletteSlots()[6]);
  const std::vector<Rgb> palette3 = [] {
    std::vector<Rgb> colours;
    for (int e = 0; e < 256; ++e)
      colours.push_back({WindowStore().PaletteOf(3)[4 * e], WindowStore().PaletteOf(3)[4 * e + 1],
                         WindowStore().PaletteOf(3)[4 * e + 2]});
    return colours;
  }();
  Image swatch(16, 16, 24);
  PaletteToSwatch(swatch, WindowStore().PaletteOf(3));
  SavePicture(swatch, dir.File("drei.png"));
  host.AnswerDialog(dir.File("drei.png"), 1);
  Click(w.ImportPaletteButton());
  ExpectPalette7Is([&](int e) { return palette3[static_cast<size_t>(e)]; });

  // A picture of any other size gives its own table.
  PngSpec picture(40, 9, PNG_COLOR_TYPE_PALETTE, 8);
  picture.palette = Table();
  picture.sample = [](int x, int y, int) { return static_cast<unsigned>(x + y) % 256; };
  WriteFileBytes(dir.File("bild.PNG"), MakePng(picture));
  host.AnswerDialog(dir.File("bild.PNG"), 1);
  Click(w.ImportPaletteButton());
  ExpectPalette7Is([](int e) { return Table()[static_cast<size_t>(e)]; });
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(w.Changed());
}

}  // namespace

}  // namespace tilewerk
