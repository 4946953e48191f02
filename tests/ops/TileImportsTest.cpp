// The four imports of one picture as a tile: what they make of pictures with and without a colour
// table, of repeated colours and entry 0, and of pictures of the wrong size, and what their boxes
// say about it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/PictureFiles.h"
#include "imaging/TileRendering.h"
#include "ops/Operations.h"
#include "ops/StyleDocument.h"
#include "platform/Image.h"
#include "store/StyleStore.h"
#include "support/BmpBuilder.h"
#include "support/DocumentSetUp.h"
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
  StyleStore& Store() { return StoreToSetUp(document); }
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
  WriteColourPicture(dir.File("narrow24.bmp"), 40, 64, ColoursOfPalette3(Store()));
  const std::string tooFewRows = "Bereichsüberschreitung bei Zeilenindex.\r";
  const struct Case {
    const char* picture;
    std::string text;
  } cases[] = {
      {"small8.bmp", tooFewRows + "Das Bild ist 32 x 32 Pixel groß; eine Textur ist 64 x 64."},
      {"small24.bmp", tooFewRows + "Das Bild ist 32 x 32 Pixel groß; eine Textur ist 64 x 64."},
      {"short24.bmp", tooFewRows + "Das Bild ist 64 x 40 Pixel groß; eine Textur ist 64 x 64."},
      {"narrow24.bmp",
       "Das Bild ist schmaler als 64 Pixel.\rDas Bild ist 40 x 64 Pixel groß; eine Textur ist 64 x 64."},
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

// Tile 9 as the editor exports it, drawn in palette 3 whose entry 5 repeats entry 9's colour: its
// pixels lie on entries 5, 9 and (x + y) % 256, and pixel (1, 0) shows the colour of entry 20.
class ExactImportTest : public TileImportsTest {
 protected:
  void SetUp() override {
    TileImportsTest::SetUp();
    Palette& p3 = Store().PaletteOf(3);
    for (int b = 0; b < 3; ++b) p3[4 * 5 + b] = p3[4 * 9 + b];
    Store().PalIndexOf(9) = 2;
    Tile& tile = Store().TileOf(9);
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 64; ++y) tile[x * 64 + y] = static_cast<uint8_t>(y < 10 ? 5 : y < 20 ? 9 : (x + y) % 256);
    before = tile;
    WriteColourPicture(dir.File("export.bmp"), 64, 64, [&](int x, int y) {
      return x == 1 && y == 0 ? EntryColour(p3, 20) : EntryColour(p3, before[x * 64 + y]);
    });
  }
  Tile before{};
};

TEST_F(ExactImportTest, APictureWithoutColourTableIsTakenByItsColoursKeepingRepeatedEntries) {
  Store().PalIndexOf(9) = 0;  // the palette comes with the import
  ASSERT_TRUE(Import("export.bmp", 9, TileImportMode::Existing).Done());
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(Store().PalIndexOf(9), 2);
  Tile want = before;
  want[1 * 64 + 0] = 20;
  EXPECT_EQ(Store().TileOf(9), want);

  // Where the old entry shows another colour, the lowest entry of the pixel's colour: a pixel on 9
  // painted in the colour it had keeps 9, one on 30 painted in that colour takes 5.
  Store().TileOf(9)[2 * 64 + 30] = 30;
  WriteColourPicture(dir.File("again.bmp"), 64, 64, [&](int x, int y) {
    return x == 2 && y == 30 ? EntryColour(Store().PaletteOf(3), 9) : Shown(9, x, y);
  });
  ASSERT_TRUE(Import("again.bmp", 9, TileImportMode::Existing).Done());
  want[2 * 64 + 30] = 5;
  EXPECT_EQ(Store().TileOf(9), want);
}

TEST_F(ExactImportTest, APictureWithColoursThePaletteLacksChangesNothingAndNamesTheRemappingImports) {
  WriteColourPicture(dir.File("other.bmp"), 64, 64, [&](int x, int y) {
    return x < 3 && y == 7 ? Rgb{1, 2, 3} : EntryColour(Store().PaletteOf(3), before[x * 64 + y]);
  });
  Store().PalIndexOf(9) = 0;
  const Outcome outcome = Import("other.bmp", 9, TileImportMode::Existing);
  EXPECT_EQ(outcome.result, Result::Failed);
  EXPECT_FALSE(outcome.changed);
  EXPECT_EQ(host.Errors(),
            std::vector<std::string>{
                "Das Bild hat Farben, die Palette 3 nicht enthält (3 von 4096 Pixeln), und wurde nicht übernommen. Auf "
                "die Farben dieser Palette umrechnen lässt es sich mit „Importieren und auf gewählte Palette "
                "umrechnen“ (import-tile ... remap), auf die passendste der benutzten Paletten mit „Importieren und "
                "auf passende Palette umrechnen“ (import-tile ... best)."});
  EXPECT_EQ(Store().PalIndexOf(9), 0);
  EXPECT_EQ(Store().TileOf(9), before);
}

// Only 8-bit pixels are entries: a picture of 4 bits (with a table of 16 colours) or of 32 bits is
// taken by its colours as a 24-bit one is.
TEST_F(TileImportsTest, PicturesOfOtherDepthsAreTakenByTheirColoursToo) {
  const Palette& p3 = Store().PaletteOf(3);
  std::vector<Rgb> table;
  for (int i = 0; i < 16; ++i) table.push_back(EntryColour(p3, 20 + i));
  auto index = [](int x, int y) { return static_cast<uint32_t>((x + 3 * y) % 16); };
  BmpBuilder four(64, 64, 4);
  four.Table(table);
  BmpBuilder thirtyTwo(64, 64, 32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      four.Pixel(x, y, index(x, y));
      const Rgb c = table[index(x, y)];
      thirtyTwo.Pixel(x, y, uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue);
    }
  four.WriteTo(dir.File("four.bmp"));
  thirtyTwo.WriteTo(dir.File("32.bmp"));
  for (const char* picture : {"four.bmp", "32.bmp"}) {
    SCOPED_TRACE(picture);
    ASSERT_TRUE(Import(picture, 9, TileImportMode::Existing).Done());
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(Store().TileOf(9)[x * 64 + y], 20 + index(x, y)) << x << "," << y;
    // A new palette of its 16 colours, in the order met, from entry 1.
    ASSERT_TRUE(Import(picture, 10, TileImportMode::New).Done());
    for (int i = 0; i < 16; ++i)
      ASSERT_EQ(EntryColour(Store().PaletteOf(Store().PaletteCount), 1 + i), table[index(i, 0)]) << i;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(Shown(10, x, y), table[index(x, y)]) << x << "," << y;
  }
}

// Pixel (x, y) of a 64x64 picture of many colours: no two within 2 of each other in every component.
Rgb ManyColours(int x, int y) { return {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 200}; }

TEST_F(TileImportsTest, ANewPaletteHoldsExactlyThePicturesColoursBlackFirst) {
  const Rgb red{0, 0, 255}, green{0, 255, 0}, black{0, 0, 0};
  // In scan order red comes first, then black, then green.
  WriteColourPicture(dir.File("three.bmp"), 64, 64, [&](int x, int y) { return y > 0 ? green : x == 0 ? red : black; });
  int nowOnEntry0 = 0;  // the black pixels, where the tile had another entry
  for (int x = 1; x < 64; ++x) nowOnEntry0 += Store().TileOf(9)[x * 64] != 0;
  ASSERT_GT(nowOnEntry0, 1);
  ASSERT_TRUE(Import("three.bmp", 9, TileImportMode::New).Done());
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::to_string(nowOnEntry0) +
                                              " Pixel liegen jetzt auf Farbe 0, die das Spiel durchsichtig zeigt."});
  EXPECT_EQ(Store().PaletteCount, 41);
  EXPECT_EQ(Store().PalIndexOf(9), 40);
  const Palette& made = Store().PaletteOf(41);
  EXPECT_EQ(EntryColour(made, 0), black);
  EXPECT_EQ(EntryColour(made, 1), red);
  EXPECT_EQ(EntryColour(made, 2), green);
  for (int e = 3; e < 256; ++e) ASSERT_EQ(EntryColour(made, e), black) << e;
  EXPECT_EQ(Store().TileOf(9)[0], 1);
  EXPECT_EQ(Store().TileOf(9)[64], 0);
  EXPECT_EQ(Store().TileOf(9)[1], 2);

  // 256 colours without black: entries 0..255 in the order met, every pixel as it was.
  auto colour = [](int x, int y) { return Rgb{static_cast<uint8_t>(1 + (x + 64 * y) % 256), 9, 9}; };
  WriteColourPicture(dir.File("256.bmp"), 64, 64, colour);
  ASSERT_TRUE(Import("256.bmp", 10, TileImportMode::New).Done());
  EXPECT_EQ(EntryColour(Store().PaletteOf(42), 0), colour(0, 0));
  EXPECT_EQ(EntryColour(Store().PaletteOf(42), 255), colour(255 % 64, 255 / 64));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(Shown(10, x, y), colour(x, y)) << x << "," << y;
}

TEST_F(TileImportsTest, APictureOfMoreColoursGetsTheBatchImportsPaletteAndTheBoxSaysHowMuchChanged) {
  WriteColourPicture(dir.File("many.bmp"), 64, 64, ManyColours);
  ASSERT_TRUE(Import("many.bmp", 9, TileImportMode::New).Done());
  ASSERT_EQ(host.Informations().size(), 1u);
  const std::string box = host.Informations()[0];
  EXPECT_EQ(box.rfind("Bei der Übertragung wurde das Bild um ", 0), 0u) << box;
  int moved = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) moved += Shown(9, x, y) != ManyColours(x, y);
  EXPECT_GT(moved, 4096 - 256);
  EXPECT_NE(box.find("% verändert.\rDas Bild hat mehr Farben, als eine Palette fasst (256): " + std::to_string(moved) +
                     " von 4096 Pixeln zeigen jetzt eine ähnliche Farbe der neuen Palette."),
            std::string::npos)
      << box;

  // The batch import of the one picture makes the same palette and the same tile.
  ASSERT_TRUE(ImportBatch(document, {dir.File("many.bmp")}, ListedTargets({10})).Done());
  EXPECT_EQ(Store().PaletteOf(42), Store().PaletteOf(41));
  EXPECT_EQ(Store().TileOf(10), Store().TileOf(9));
}

TEST_F(TileImportsTest, PaletteImportFromAPictureWithoutColourTableTakesThePaletteTheTileImportMakes) {
  WriteColourPicture(dir.File("three.bmp"), 64, 64, [](int x, int y) {
    return Rgb{0, static_cast<uint8_t>((x + y) % 3), 7};
  });
  WriteColourPicture(dir.File("many.bmp"), 64, 64, ManyColours);
  const struct Case {
    const char* picture;
    std::vector<std::string> boxes;
  } cases[] = {
      {"three.bmp", {}},
      {"many.bmp", {"Das Bild hat mehr Farben, als eine Palette fasst (256): die Palette wurde aus ihnen gemischt."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    ASSERT_TRUE(Import(c.picture, 9, TileImportMode::New).Done());
    const Palette made = Store().PaletteOf(Store().PaletteCount);
    const Palette before = Store().PaletteOf(5);
    host.messages.clear();
    const Outcome outcome = host.Show(ImportPalette(document, dir.File(c.picture), 5));
    EXPECT_EQ(Boxes(), c.boxes);
    ASSERT_TRUE(outcome.Done());
    for (int e = 0; e < 256; ++e) {
      ASSERT_EQ(EntryColour(Store().PaletteOf(5), e), EntryColour(made, e)) << e;
      ASSERT_EQ(Store().PaletteOf(5)[4 * e + 3], before[4 * e + 3]) << "reserved byte of entry " << e;
    }
  }
  // Any size but the swatch's: every pixel counts, in rows from the top.
  WriteColourPicture(dir.File("small.bmp"), 20, 10, [](int x, int y) {
    return Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 50};
  });
  ASSERT_TRUE(ImportPalette(document, dir.File("small.bmp"), 5).Done());
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(EntryColour(Store().PaletteOf(5), 1 + x + 20 * y),
                (Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 50}));
  EXPECT_EQ(EntryColour(Store().PaletteOf(5), 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(EntryColour(Store().PaletteOf(5), 201), (Rgb{0, 0, 0}));
}

// Tile 40 drawn in a palette whose entries 0 and 5 are both black: 128 pixels on entry 0, onFive
// on entry 5, the rest on entries 10..85, which lie too far apart to be taken for one another.
// The tile exported as the editor exports it, into export.bmp.
void PrepareTileWithTwoBlacks(StyleStore& store, const TempDir& dir, int32_t palette, int onFive) {
  for (int b = 0; b < 3; ++b) store.PaletteOf(palette)[b] = store.PaletteOf(palette)[4 * 5 + b] = 0;
  store.PalIndexOf(40) = static_cast<uint16_t>(palette - 1);
  Tile& tile = store.TileOf(40);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int i = y * 64 + x;
      tile[x * 64 + y] = static_cast<uint8_t>(i < 128 ? 0 : i < 128 + onFive ? 5 : 10 + (x * 5 + y * 11) % 76);
    }
  Image exported(64, 64, 24);
  RenderTile(store, exported, 40);
  SavePicture(exported, dir.File("export.bmp"));
}

TEST_F(TileImportsTest, AnExportedTileComesBackOnItsOwnPaletteWithItsRepeatedColoursAndEntry0IsTold) {
  const std::string unchanged = "Das Bild konnte ohne Veränderungen übertragen werden!";
  const std::string hundred = "100 Pixel liegen jetzt auf Farbe 0, die das Spiel durchsichtig zeigt.";
  const struct Case {
    const char* name;
    int32_t palette;  // the tile's own
    int onFive;
    TileImportMode mode;
    int32_t target;  // for the remap
    std::vector<std::string> boxes;
    bool exact;  // the tile keeps every entry
  } cases[] = {
      // Palette 1 is the first that shows the picture unchanged, so the best-palette search takes it.
      {"best, own palette", 1, 100, TileImportMode::Best, 0, {unchanged}, true},
      {"remap, own palette", 1, 100, TileImportMode::Remap, 1, {}, true},
      // Every standard palette holds the same colours: palette 1 shows the picture as well as 38
      // does, and its entry 0 takes the black pixels.
      {"best, another palette chosen", 38, 100, TileImportMode::Best, 0, {unchanged + "\r" + hundred}, false},
      {"remap onto another palette", 1, 100, TileImportMode::Remap, 2, {hundred}, false},
      {"one pixel",
       1,
       1,
       TileImportMode::Remap,
       2,
       {"1 Pixel liegt jetzt auf Farbe 0, die das Spiel durchsichtig zeigt."},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadStyle(document, dir.File("style.sty")).Done());
    for (int b = 0; b < 3; ++b) Store().PaletteOf(2)[b] = 0;  // black entry 0 in palette 2 too
    PrepareTileWithTwoBlacks(Store(), dir, c.palette, c.onFive);
    const Tile before = Store().TileOf(40);
    ASSERT_TRUE(Import("export.bmp", 40, c.mode, c.target).Done());
    EXPECT_EQ(Boxes(), c.boxes);
    if (c.exact) {
      EXPECT_EQ(Store().TileOf(40), before);
      EXPECT_EQ(Store().PalIndexOf(40), c.palette - 1);
    }
  }
}

}  // namespace

}  // namespace tilewerk
