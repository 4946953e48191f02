// The four imports of one picture as a tile: what they make of pictures with and without a colour
// table, of repeated colours and entry 0, and of pictures of the wrong size, and what their boxes
// say about it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/PictureFiles.h"
#include "ops/Operations.h"
#include "ops/StyleDocument.h"
#include "platform/Image.h"
#include "store/StyleStore.h"
#include "support/BmpBuilder.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

Rgb EntryColour(const Palette& palette, int e) { return {palette[4 * e], palette[4 * e + 1], palette[4 * e + 2]}; }

// A 24-bit picture whose pixel (x, y) has colour(x, y).
void WriteColourPicture(const std::string& path, int width, int height,
                        const std::function<Rgb(int x, int y)>& colour) {
  Image image(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.SetPixelColour(x, y, colour(x, y));
  SavePicture(image, path);
}

const char* ModeName(TileImportMode mode) {
  switch (mode) {
    case TileImportMode::New:
      return "new";
    case TileImportMode::Existing:
      return "existing";
    case TileImportMode::Best:
      return "best";
    case TileImportMode::Remap:
      return "remap";
  }
  return "?";
}

constexpr TileImportMode kAllModes[] = {TileImportMode::New, TileImportMode::Existing, TileImportMode::Best,
                                        TileImportMode::Remap};

class TileImportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir.File("style.sty"), StandardStyle());
    ASSERT_TRUE(LoadStyle(document, dir.File("style.sty")).Done());
    host.messages.clear();
  }
  StyleStore& Store() { return document.Store(); }
  // Pixel (x, y) of the tile as the game would draw it: the colour of its entry.
  Rgb Shown(int32_t tile, int x, int y) {
    return EntryColour(Store().PaletteOf(Store().PalIndexOf(tile) + 1), Store().TileOf(tile)[x * 64 + y]);
  }
  // Imports, shows the outcome's boxes to the host and hands the outcome on.
  Outcome Import(const std::string& name, int32_t tile, TileImportMode mode, int32_t palette = 3) {
    host.messages.clear();
    return host.Show(ImportTile(document, dir.File(name), tile, mode, palette));
  }
  // The texts of every box, one string each.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const RecordedMessage& m : host.messages) texts.push_back(m.text);
    return texts;
  }

  TempDir dir;
  RecordingHost host;
  StyleDocument document{host};
};

// Entries 1..85 of palette 3: far enough apart that the best-palette search keeps them apart.
std::function<Rgb(int, int)> ColoursOfPalette3(const StyleStore& store) {
  return [&store](int x, int y) { return EntryColour(store.PaletteOf(3), 1 + (x * 5 + y * 11) % 85); };
}

TEST_F(TileImportsTest, APictureTooSmallIsRefusedWithItsSize) {
  WriteIndexedPicture(dir.File("small8.bmp"), 32, 32);
  WriteColourPicture(dir.File("small24.bmp"), 32, 32, ColoursOfPalette3(Store()));
  WriteColourPicture(dir.File("short24.bmp"), 64, 40, ColoursOfPalette3(Store()));
  const std::string tooFewRows = "Bereichsüberschreitung bei Zeilenindex.\r";
  const struct Case {
    const char* picture;
    std::string text;
  } cases[] = {
      {"small8.bmp", tooFewRows + "Das Bild ist 32 x 32 Pixel groß; eine Textur ist 64 x 64."},
      {"small24.bmp", tooFewRows + "Das Bild ist 32 x 32 Pixel groß; eine Textur ist 64 x 64."},
      {"short24.bmp", tooFewRows + "Das Bild ist 64 x 40 Pixel groß; eine Textur ist 64 x 64."},
  };
  const Tile before = Store().TileOf(9);
  for (const Case& c : cases)
    for (TileImportMode mode : kAllModes) {
      SCOPED_TRACE(std::string(c.picture) + " " + ModeName(mode));
      const Outcome outcome = Import(c.picture, 9, mode);
      EXPECT_EQ(outcome.result, Result::Failed);
      EXPECT_FALSE(outcome.changed);
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_EQ(host.messages[0].kind, MessageKind::Stop);
      EXPECT_EQ(host.messages[0].text, c.text);
    }
  EXPECT_EQ(Store().TileOf(9), before);
  EXPECT_EQ(Store().PaletteCount, 40);
}

TEST_F(TileImportsTest, ALargerPictureIsCutToItsTopLeftAndTheBoxSaysSo) {
  WriteIndexedPicture(dir.File("large8.bmp"), 128, 100);
  WriteColourPicture(dir.File("large24.bmp"), 128, 100, ColoursOfPalette3(Store()));
  const std::string cut = "Das Bild ist 128 x 100 Pixel groß; übernommen wurden seine oberen linken 64 x 64 Pixel.";
  const struct Case {
    const char* picture;
    TileImportMode mode;
    std::string text;
  } cases[] = {
      {"large8.bmp", TileImportMode::New, cut},
      {"large8.bmp", TileImportMode::Existing, cut},
      {"large24.bmp", TileImportMode::Best, "Das Bild konnte ohne Veränderungen übertragen werden!\r" + cut},
      {"large24.bmp", TileImportMode::Remap, cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ModeName(c.mode));
    const Outcome outcome = Import(c.picture, 9, c.mode);
    EXPECT_TRUE(outcome.Done());
    ASSERT_EQ(Boxes(), std::vector<std::string>{c.text});
    EXPECT_EQ(host.messages[0].kind, MessageKind::Information);
  }
}

}  // namespace

}  // namespace tilewerk
