// Tiles out by their entries and back: every tile of a style file, exported as an 8-bit PNG and
// BMP, comes back through each import that ends on its palette entry for entry, repeated colours
// and entry 0 included; and which pictures are taken by their entries at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/PictureFiles.h"
#include "files/SampleStyle.h"
#include "ops/Operations.h"
#include "ops/StyleDocument.h"
#include "platform/Image.h"
#include "store/StyleStore.h"
#include "support/DocumentSetUp.h"
#include "support/PngMaker.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

const std::string kEntriesTaken = "Die Einträge des Bildes wurden unverändert übernommen.";

std::string Numbered(const char* stem, int n, const char* ext) {
  char name[32];
  std::snprintf(name, sizeof name, "%s-%03d%s", stem, n, ext);
  return name;
}

// Palettes that repeat colours, each twice in a row (2 and 3 alike, 4 and 5, ...), and whose
// entry 0 is black like entries 16, 32, ...: only entries tell such a tile's pixels apart, and a
// best-palette import must keep the tile's own of two equal palettes.
void RepeatColours(StyleStore& store) {
  for (int32_t p = 1; p <= store.PaletteCount; ++p)
    for (int e = 0; e < 256; ++e) {
      const int shade = e % 16 == 0 ? 0 : 40 + (e % 16) * 12 + (p / 2) % 7;
      store.PaletteOf(p)[4 * e] = static_cast<uint8_t>(shade);
      store.PaletteOf(p)[4 * e + 1] = static_cast<uint8_t>(shade / (1 + e / 128));
      store.PaletteOf(p)[4 * e + 2] = static_cast<uint8_t>(p);
    }
}

class IndexedRoundTrip : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "demo") {
      WriteFileBytes(dir.File("style.sty"), SampleStyleBytes());
    } else {
      WriteFileBytes(dir.File("style.sty"), StandardStyle());
    }
    ASSERT_TRUE(LoadStyle(document, dir.File("style.sty")).Done());
    if (std::string(GetParam()) == "repeated") RepeatColours(Store());
  }
  StyleStore& Store() { return StoreToSetUp(document); }

  // Two thousand exports and twelve thousand imports: where their writes cost little.
  TempDir dir{std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string()};
  RecordingHost host;
  StyleDocument document{host};
};

TEST_P(IndexedRoundTrip, EveryTileComesBackEntryForEntryThroughEveryImportThatEndsOnItsPalette) {
  // On the heap: four megabytes would overflow the main thread's stack on Windows.
  const auto saved = std::make_unique<TileTable>(*Store().Tiles);
  const TileTable& tiles = *saved;
  const PalIndexTable index = Store().PalIndex;
  ASSERT_TRUE(ExportAll(document, dir.File("bmp"), TilePicture::Entries).Done());
  for (int32_t t = 1; t <= MaxTiles; ++t)
    ASSERT_TRUE(ExportTile(document, t, dir.File(Numbered("tile", t, ".png")), TilePicture::Entries).Done()) << t;
  int sawEntry0 = 0;
  for (const Tile& tile : tiles)
    for (uint8_t entry : tile) sawEntry0 += entry == 0;
  ASSERT_GT(sawEntry0, 0) << "the fixture's tiles use entry 0";

  const struct Way {
    const char* name;
    TileImportMode mode;
    bool ownPalette;  // the import is given the tile's own palette
  } ways[] = {
      {"existing", TileImportMode::Existing, true},
      {"remap", TileImportMode::Remap, true},
      {"best", TileImportMode::Best, false},
  };
  for (const char* format : {"png", "bmp"})
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(format) + " " + way.name);
      for (int32_t t = 1; t <= MaxTiles; ++t) {
        const std::string path = std::string(format) == "png" ? dir.File(Numbered("tile", t, ".png"))
                                                              : dir.File("bmp/" + Numbered("tile", t, ".bmp"));
        const int32_t own = index[static_cast<size_t>(t)] + 1;  // PalIndex entry t is tile t's
        // The tile comes back where it was wiped out: reversed, and on another palette for the
        // best-palette search to leave.
        Tile& tile = Store().TileOf(t);
        tile = tiles[static_cast<size_t>(t - 1)];
        std::reverse(tile.begin(), tile.end());
        host.messages.clear();
        const Outcome outcome =
            host.Show(ImportTile(document, path, t, way.mode, way.ownPalette ? own : 0, EmptyPalette::Take));
        ASSERT_TRUE(outcome.Done()) << "tile " << t;
        ASSERT_EQ(Store().TileOf(t), tiles[static_cast<size_t>(t - 1)]) << "tile " << t;
        ASSERT_EQ(Store().PalIndexOf(t), own - 1) << "tile " << t;
        ASSERT_EQ(host.messages.size(), 1u) << "tile " << t;
        ASSERT_EQ(host.messages[0].text, kEntriesTaken) << "tile " << t;
      }
    }
  EXPECT_EQ(Store().PalIndex, index);
}

INSTANTIATE_TEST_SUITE_P(StyleFiles, IndexedRoundTrip, ::testing::Values("demo", "repeated"));

// Palettes 2 and 3 alike and the tile on palette 3: the indexed export of tile 40 and pictures
// made from it.
class AgreeingTables : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir.File("style.sty"), StandardStyle());
    ASSERT_TRUE(LoadStyle(document, dir.File("style.sty")).Done());
    Store().PaletteOf(3) = Store().PaletteOf(2);
    Store().PalIndexOf(40) = 2;
    tile = Store().TileOf(40);
    ASSERT_TRUE(ExportTile(document, 40, dir.File("tile.png"), TilePicture::Entries).Done());
  }
  StyleStore& Store() { return StoreToSetUp(document); }
  // The export with its table cut to entries entries and every pixel brought into it, as a
  // paint program writes a picture of few colours; change may then alter the table or pixels.
  std::string Shortened(int entries, const std::function<void(Image&)>& change = {}) {
    Image image = LoadPicture(dir.File("tile.png"));
    std::vector<Rgb> table = image.ColourTable();
    table.resize(static_cast<size_t>(entries));
    image.SetColourTable(table);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) image.Row(y)[x] = static_cast<uint8_t>(image.Row(y)[x] % entries);
    if (change) change(image);
    const std::string path = dir.File("short-" + std::to_string(++made) + ".bmp");
    SaveIndexedPicture(image, path);
    return path;
  }
  // The tile the shortened picture stands for.
  Tile ShortenedTile(int entries) const {
    Tile want = tile;
    for (uint8_t& e : want) e = static_cast<uint8_t>(e % entries);
    return want;
  }
  std::vector<std::string> Import(const std::string& path, TileImportMode mode, int32_t palette = 0) {
    host.messages.clear();
    EXPECT_TRUE(host.Show(ImportTile(document, path, 40, mode, palette, EmptyPalette::Take)).Done());
    std::vector<std::string> texts;
    for (const RecordedMessage& m : host.messages) texts.push_back(m.text);
    return texts;
  }

  TempDir dir;
  RecordingHost host;
  StyleDocument document{host};
  Tile tile{};
  int made = 0;
};

TEST_F(AgreeingTables, AShorterTableThatAgreesIsTakenByItsEntriesOntoThePaletteItAgreesWith) {
  for (int entries : {1, 16, 255}) {
    SCOPED_TRACE(entries);
    const std::string path = Shortened(entries);
    for (TileImportMode mode : {TileImportMode::Existing, TileImportMode::Remap, TileImportMode::Best}) {
      Store().TileOf(40).fill(9);
      EXPECT_EQ(Import(path, mode, 3), std::vector<std::string>{kEntriesTaken});
      EXPECT_EQ(Store().TileOf(40), ShortenedTile(entries));
      EXPECT_EQ(Store().PalIndexOf(40), 2);
    }
  }
}

TEST_F(AgreeingTables, TheBestPaletteImportTakesTheTilesOwnPaletteFirstElseTheLowestThatAgrees) {
  const std::string path = Shortened(16);
  const struct Case {
    const char* what;
    uint16_t own;   // the tile's index entry before the import
    uint16_t ends;  // and after it
  } cases[] = {
      {"own palette 3 though 2 agrees too", 2, 2},
      {"own palette 2", 1, 1},
      {"own palette disagrees: the lowest that agrees", 6, 1},
      {"own palette beyond those in use: the lowest that agrees", 45, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store().PalIndexOf(40) = c.own;
    Store().TileOf(40).fill(9);
    EXPECT_EQ(Import(path, TileImportMode::Best), std::vector<std::string>{kEntriesTaken});
    EXPECT_EQ(Store().PalIndexOf(40), c.ends);
    EXPECT_EQ(Store().TileOf(40), ShortenedTile(16));
  }
}

TEST_F(AgreeingTables, ATableThatDisagreesIsMatchedByColourAsBefore) {
  const std::string otherColour = Shortened(16, [](Image& image) {
    std::vector<Rgb> table = image.ColourTable();
    table[5].red ^= 1;
    image.SetColourTable(table);
  });
  // A pixel beyond the table shows black in the picture, whatever the palette holds there.
  const std::string beyondTable = Shortened(16, [](Image& image) { image.Row(3)[7] = 200; });
  for (const std::string& path : {otherColour, beyondTable}) {
    SCOPED_TRACE(path);
    // Onto the palette of the same colours, each pixel as the colour-matching import takes it: the
    // same tile as a 24-bit picture of those colours gives.
    Image colours = LoadPicture(path);
    colours.ConvertTo24();
    SavePicture(colours, dir.File("colours.bmp"));
    for (TileImportMode mode : {TileImportMode::Remap, TileImportMode::Best}) {
      SCOPED_TRACE(mode == TileImportMode::Remap ? "remap" : "best");
      Store().TileOf(40).fill(9);
      Store().PalIndexOf(40) = 2;
      const std::vector<std::string> boxes = Import(dir.File("colours.bmp"), mode, 3);
      const Tile matched = Store().TileOf(40);
      const uint16_t matchedPalette = Store().PalIndexOf(40);
      Store().TileOf(40).fill(9);
      Store().PalIndexOf(40) = 2;
      EXPECT_EQ(Import(path, mode, 3), boxes);
      EXPECT_EQ(Store().TileOf(40), matched);
      EXPECT_EQ(Store().PalIndexOf(40), matchedPalette);
    }
    // "ausgewählte Palette verwenden" takes an 8-bit picture's entries whatever its table, as
    // ever, and without the box of a table that agrees.
    Store().TileOf(40).fill(9);
    EXPECT_TRUE(Import(path, TileImportMode::Existing, 3).empty());
  }
  // Agreeing with palette 3 but remapped onto palette 5: matched by colour onto 5.
  const std::string agrees = Shortened(16);
  const std::vector<std::string> boxes = Import(agrees, TileImportMode::Remap, 5);
  EXPECT_EQ(Store().PalIndexOf(40), 4);
  EXPECT_TRUE(boxes.empty() || boxes[0] != kEntriesTaken);
}

TEST_F(AgreeingTables, TheNewPaletteImportStillAddsThePicturesTable) {
  const int32_t count = Store().PaletteCount;
  EXPECT_TRUE(Import(dir.File("tile.png"), TileImportMode::New).empty());
  EXPECT_EQ(Store().PaletteCount, count + 1);
  EXPECT_EQ(Store().PalIndexOf(40), count);
  EXPECT_EQ(Store().TileOf(40), tile);
}

}  // namespace

}  // namespace tilewerk
