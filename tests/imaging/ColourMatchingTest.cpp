/*
 * Checks how 64 x 64 images are turned into tiles: remapping to a given palette, choosing the
 * best-fitting palette in the store, and mixing one new palette for a batch of images. Small
 * hand-made images pin down ties, tolerances, messages and refusals, while seeded random input is
 * run through both the fast code and the Plain functions, which must agree. The ColourStore tests
 * share one global store that the fixture resets, and they compare snapshots of it before and
 * after a command. Imports take their image by non-const reference, so an image that is needed
 * again is copied first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "files/PictureFiles.h"
#include "imaging/ColourMatching.h"
#include "imaging/ColourSearch.h"
#include "ops/ColourImports.h"
#include "ops/Host.h"
#include "platform/Processor.h"
#include "support/BmpBuilder.h"
#include "support/PlainColour.h"
#include "support/RecordingHost.h"
#include "support/StoreSnapshot.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

// Calls pixel row by row from the top, left to right. Callbacks that draw from a random generator
// depend on this order to give the same image for the same seed.
Image ImageOf(const std::function<Rgb(int x, int y)>& pixel, int width = 64, int height = 64) {
  Image image(width, height, 24);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.Row(y);
    for (int x = 0; x < width; ++x) {
      Rgb c = pixel(x, y);
      row[3 * x] = c.blue, row[3 * x + 1] = c.green, row[3 * x + 2] = c.red;
    }
  }
  return image;
}

Image Uniform(Rgb colour) {
  return ImageOf([&](int, int) { return colour; });
}

Rgb Grey(int v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)}; }
// Rgb is initialised in the order blue, green, red, so the arguments are turned round here and the
// tests can write red first.
Rgb MakeRgb(int r, int g, int b) { return {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)}; }

// Entries given first, every other entry `rest`; reserved bytes 0x77 so that nothing relies on them.
Palette MakePalette(const std::vector<Rgb>& entries, Rgb rest = Grey(0)) {
  Palette p{};
  for (int e = 0; e < 256; ++e) {
    Rgb c = e < static_cast<int>(entries.size()) ? entries[e] : rest;
    p[4 * e] = c.blue, p[4 * e + 1] = c.green, p[4 * e + 2] = c.red, p[4 * e + 3] = 0x77;
  }
  return p;
}

Rgb RandomColour(std::mt19937& rng) {
  // The braces guarantee evaluation from left to right, so one seed yields the same colours with
  // every compiler. A function call with three rng() arguments would not.
  return {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
}

// Components from a few close values: many equal distances, repeated entries and colours that
// merge within the tolerances.
Rgb TieColour(std::mt19937& rng) {
  static const uint8_t values[] = {0, 1, 2, 3, 5, 250, 252, 255};
  return {values[rng() % 8], values[rng() % 8], values[rng() % 8]};
}

// Here distinct is an upper limit, since colours may repeat and some may not be drawn. With ties
// there are at most 8 x 8 x 8 = 512 different ones, even when 4096 are asked for.
Image RandomImage(std::mt19937& rng, bool ties, int distinct) {
  std::vector<Rgb> colours;
  for (int i = 0; i < distinct; ++i) colours.push_back(ties ? TieColour(rng) : RandomColour(rng));
  return ImageOf([&](int, int) { return colours[rng() % colours.size()]; });
}

Palette RandomPalette(std::mt19937& rng, bool ties) {
  Palette p;
  for (int e = 0; e < 256; ++e) {
    Rgb c = ties ? TieColour(rng) : RandomColour(rng);
    // The reserved byte is random too, so a search that let it into the distance would differ from
    // the plain one.
    p[4 * e] = c.blue, p[4 * e + 1] = c.green, p[4 * e + 2] = c.red, p[4 * e + 3] = static_cast<uint8_t>(rng());
  }
  return p;
}

// Tiles are stored column by column, unlike the rows of an image: pixel (5, 9) is byte 5 * 64 + 9
// = 329.
uint8_t At(const Tile& tile, int x, int y) { return tile[x * 64 + y]; }

using Snapshot = StoreSnapshot;

// Starts each test with no palettes in use, black palette data, tiles filled with 0xA5 and index
// entries n % 7. The fills are recognisable, so a tile or index entry that was written by mistake
// or left out can be told from one that was set.
class ColourStore : public ::testing::Test {
 protected:
  void SetUp() override {
    store.Reset();
    store.CreateTables();
    for (auto& p : *store.Palettes) p.fill(0);
    for (auto& t : *store.Tiles) t.fill(0xA5);
    for (size_t n = 0; n < store.PalIndex.size(); ++n) store.PalIndex[n] = static_cast<uint16_t>(n % 7);
  }
  void TearDown() override { store.Reset(); }

 public:
  // Palette numbers start at 1, so palettes[0] becomes palette 1. Palettes behind the new count
  // keep their old contents. It is public, like host, because ExpectBestSearchAsPlain is not a
  // member of the fixture.
  void SetPalettes(const std::vector<Palette>& palettes) {
    for (size_t p = 0; p < palettes.size(); ++p) store.PaletteOf(static_cast<int64_t>(p) + 1) = palettes[p];
    store.PaletteCount = static_cast<int32_t>(palettes.size());
  }

  // Gives a fixed text when nothing is thrown, so that a missing failure shows as a wrong message.
  // Exceptions other than Failure pass through and fail the test.
  std::string FailureOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const Failure& e) {
      return e.what();
    }
    return "(no failure)";
  }

  RecordingHost host;
};

// Runs a check on the given search paths; one the processor lacks runs as the next below it.
// The nearest-entry searches have two vector paths, the palette scoring three.
constexpr std::array kNearestPaths = {VectorPath::Avx2, VectorPath::Sse2};
constexpr std::array kScoringPaths = {VectorPath::Avx512, VectorPath::Avx2, VectorPath::Sse2};

template <size_t N>
void WithEverySearch(const std::array<VectorPath, N>& paths, const std::function<void()>& check) {
  for (VectorPath path : paths) {
    const ScopedVectorPath chosen(path);
    // Names the path really in use, which can differ from the requested one on a processor without
    // it.
    SCOPED_TRACE(std::string("search path ") + VectorPathName(ChosenVectorPath()));
    // A failed ASSERT inside check leaves just the lambda, so the remaining paths still run.
    check();
  }
}

std::function<void(size_t, Image&)> FromMemory(const std::vector<Image>& images) {
  // Captures the list by reference, so it must outlive the import; a temporary lasts to the end of
  // the call's full expression, which is enough. The image is assigned as a copy, so whatever the
  // import does to it leaves the list usable for a second run.
  return [&images](size_t i, Image& image) { image = images.at(i); };
}

// Image i of the batch, counted from 0, has its target in slot i + 1; slot 0 and unused slots stay
// 0. The list {7, 9} gives targets[1] = 7 and targets[2] = 9. It must not hold more than
// MaxBatchImages entries.
std::array<int32_t, MaxBatchImages + 1> Targets(std::vector<int32_t> list) {
  std::array<int32_t, MaxBatchImages + 1> targets{};
  for (size_t i = 0; i < list.size(); ++i) targets[i + 1] = list[i];
  return targets;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Nearest-colour remapping

TEST(RemapToPalette, TakesTheNearestEntryAndTheLowestAmongEquals) {
  WithEverySearch(kNearestPaths, [&] {
    // Entry 0 black, 1 and 2 the same red, 3 and 4 at equal distance from grey 100, 5 black again.
    Palette palette = MakePalette(
        {Grey(0), MakeRgb(200, 0, 0), MakeRgb(200, 0, 0), Grey(90), Grey(110), Grey(0), Grey(254)}, Grey(60));
    struct Case {
      Rgb pixel;
      uint8_t entry;
    } cases[] = {
        {MakeRgb(200, 0, 0), 1},  // exact, repeated: the lowest
        {MakeRgb(190, 5, 5), 1},  // nearest of a repeated colour
        {Grey(100), 3},           // tie between 3 and 4
        {Grey(0), 0},             // black entry 0 wins over the later black entries
        {Grey(255), 6},           // nearest
        {Grey(61), 7},            // the first of the many entries holding grey 60
        {MakeRgb(0, 255, 0), 0},  // black entry 0 (255 away) is nearer than grey 60 (315 away)
    };
    // The factor 3 makes x and y count differently: (1, 0) shows case 1 and (0, 1) shows case 3. A
    // tile with rows and columns exchanged would therefore fail.
    Image image = ImageOf([&](int x, int y) { return cases[(x + 3 * y) % std::size(cases)].pixel; });
    Tile tile;
    // 0xEE is none of the expected entries, so a pixel that the remapping skips is noticed.
    tile.fill(0xEE);
    RemapToPalette(image, palette, tile);
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 64; ++y)
        ASSERT_EQ(At(tile, x, y), cases[(x + 3 * y) % std::size(cases)].entry) << x << "," << y;
  });
}

TEST(RemapToPalette, ReadsTheTopLeftSquareColumnByColumnAndConvertsTheImage) {
  // A larger 8-bit image whose table equals the palette, grey 7 repeated at entries 7 and 9.
  std::vector<Rgb> table;
  for (int e = 0; e < 256; ++e) table.push_back(Grey(e == 9 ? 7 : e));
  Image image(80, 70, 8);
  image.SetColourTable(table);
  // Pixel (3, 0) has index 9, whose colour is grey 7, so the tile must hold 7 there. Copying
  // indices because table and palette are equal would leave 9.
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 80; ++x) image.Row(y)[x] = static_cast<uint8_t>((x * 3 + y * 5) % 256);
  Tile tile;
  RemapToPalette(image, MakePalette(table), tile);
  EXPECT_EQ(image.BitsPerPixel(), 24);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) {
      int own = (x * 3 + y * 5) % 256;
      ASSERT_EQ(At(tile, x, y), own == 9 ? 7 : own) << x << "," << y;
    }
}

TEST(RemapToPalette, RefusesShortAndNarrowImagesBeforeTouchingTheTile) {
  // The last case is both too short and too narrow and expects the row message, which fixes that
  // the height is checked before the width.
  struct Case {
    int width, height;
    const char* message;
  } cases[] = {{64, 63, "Bereichsüberschreitung bei Zeilenindex"},
               {63, 64, "Das Bild ist schmaler als 64 Pixel"},
               {10, 0, "Bereichsüberschreitung bei Zeilenindex"}};
  for (const auto& c : cases) {
    Image image = ImageOf([](int, int) { return Grey(128); }, c.width, c.height);
    Tile tile;
    tile.fill(0x33);
    try {
      RemapToPalette(image, MakePalette({}), tile);
      ADD_FAILURE() << c.width << "x" << c.height << " accepted";
    } catch (const Failure& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    Tile untouched;
    untouched.fill(0x33);
    // The refusal has to come before the first pixel is written, since a partly remapped tile
    // could not be restored by the caller.
    EXPECT_TRUE(tile == untouched) << c.width << "x" << c.height;
  }
}

TEST(RemapToPalette, EqualsThePlainSearchOnRandomAndTieHeavyInput) {
  WithEverySearch(kNearestPaths, [&] {
    std::mt19937 rng(11);
    for (int round = 0; round < 24; ++round) {
      bool ties = round % 2 == 1;
      Palette palette = RandomPalette(rng, ties);
      Image image = RandomImage(rng, ties, round < 8 ? 4096 : 40);
      // Palette components end up at most 63 and image components at least 192, so each distance
      // is at least 3 * 129 = 387. Such sums do not fit into one byte, which a vector search has
      // to cope with.
      if (round % 4 == 2) {
        // Dark palette, bright image: every pixel 255 or more away from every entry.
        for (auto& b : palette) b &= 0x3F;
        for (int y = 0; y < 64; ++y)
          for (int x = 0; x < 64 * 3; ++x) image.Row(y)[x] |= 0xC0;
      }
      // Taken before the fast call, so that both searches start from the same pixels even if the
      // first one alters its image.
      Image copy = image;
      Tile fast, plain;
      RemapToPalette(image, palette, fast);
      PlainRemapToPalette(copy, palette, plain);
      ASSERT_TRUE(fast == plain) << "round " << round;
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Best-fitting palette search

TEST(ChangeFigure, GeneralFormatWithFourSignificantDigits) {
  struct Case {
    int32_t cost;
    const char* comma;
  } cases[] = {{1, "0,0005106"},  {765, "0,3906"}, {1000, "0,5106"}, {97920, "50"},
               {195075, "99,61"}, {19584, "10"},   {196, "0,1001"},  {2, "0,001021"}};
  for (const auto& c : cases) {
    // 195840 is 256 * 765, where 765 is the largest distance between two colours. Cost 97920 is
    // exactly half of it and prints as 50 without decimals; cost 765 is 0.390625 percent and
    // prints as 0,3906.
    double figure = c.cost / 195840.0 * 100.0;
    std::string point = c.comma;
    std::replace(point.begin(), point.end(), ',', '.');
    EXPECT_EQ(FormatChangeFigure(figure, ','), c.comma) << c.cost;
    EXPECT_EQ(FormatChangeFigure(figure, '.'), point) << c.cost;
  }
  // 1234.5 and 9999.5 are exact in binary, so they are true ties; rounding to even would turn the
  // first into 1234.
  EXPECT_EQ(FormatChangeFigure(1234.5, ','), "1235");  // half away from zero
  // Rounding carries into a fifth digit, and the result must still be written out, where printf's
  // %g would switch to 1e+04.
  EXPECT_EQ(FormatChangeFigure(9999.5, ','), "10000");
  // Small figures also stay without an exponent; %g would give 1e-05.
  EXPECT_EQ(FormatChangeFigure(0.00001, ','), "0,00001");
}

TEST_F(ColourStore, BestSearchReportsTheChangeInTheRegionalFormat) {
  // One white pixel on black; every entry but 0 black: white costs 765.
  SetPalettes({MakePalette({Grey(255)}, Grey(0))});
  Image image = ImageOf([](int x, int y) { return x == 5 && y == 9 ? Grey(255) : Grey(0); });
  // Copied into a string, because a later setlocale call may overwrite the text its returned
  // pointer refers to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // Windows' C runtime (under Wine too) knows German regional settings by Windows' own name only.
#ifdef _WIN32
  const char *german = "German_Germany.1252", *lacking = "is unknown to the C runtime";
#else
  const char *german = "de_DE.UTF-8", *lacking = "is missing (scripts/setup generates it)";
#endif
  struct Case {
    const char* locale;
    const char* figure;
  } cases[] = {{"C", "0.3906"}, {german, "0,3906"}};
  for (const auto& c : cases) {
    // A locale that is not installed skips its own case, not the whole test.
    if (!std::setlocale(LC_ALL, c.locale)) {
      std::printf("[  SKIPPED ] locale %s %s\n", c.locale, lacking);
      continue;
    }
    Image copy = image;
    EXPECT_EQ(ImportBestPalette(host, store, copy, 3),
              "Bei der Übertragung wurde das Bild um " + std::string(c.figure) + "% verändert.")
        << c.locale;
  }
  // The locale belongs to the whole process, so it is put back before other tests format or parse
  // numbers.
  std::setlocale(LC_ALL, saved.c_str());
  // Entry 0 holds the white exactly but is no candidate; the pixel takes entry 1, black 0.
  EXPECT_EQ(At(store.TileOf(3), 5, 9), 1);
  // Entry 0 of this palette is white, yet black pixels get index 0: black is tied to that index
  // whatever the entry holds.
  EXPECT_EQ(At(store.TileOf(3), 0, 0), 0);
}

TEST_F(ColourStore, BestSearchOfANearBlackImageTakesPaletteOneWithoutChange) {
  SetPalettes({MakePalette({Grey(255)}, MakeRgb(0, 0, 200)), MakePalette({Grey(0)}, Grey(0))});
  // Components run from 0 to 2, so the whole image lies within the gathering tolerance of black
  // and counts as black. No colour is left to search for, both palettes cost 0 and the lower
  // number wins.
  Image image = ImageOf([](int x, int y) { return MakeRgb(x % 3, y % 3, (x + y) % 3); });
  const std::string box = ImportBestPalette(host, store, image, 17);
  Tile zero{};
  EXPECT_TRUE(store.TileOf(17) == zero);  // index 0 although entry 0 of palette 1 is white
  // The index table counts palettes from 0, so palette 1 is stored as 0.
  EXPECT_EQ(store.PalIndex[17], 0);
  EXPECT_EQ(box, "Das Bild konnte ohne Veränderungen übertragen werden!");
  EXPECT_EQ(host.progress,
            (std::vector<std::string>{"Show Suche passende Palette... 2", "Process", "Step", "Step", "Close"}));
}

TEST_F(ColourStore, BestSearchTakesTheLowestPaletteOfLeastCost) {
  WithEverySearch(kScoringPaths, [&] {
    const Rgb a = MakeRgb(200, 10, 10), b = MakeRgb(10, 200, 10);
    // In the first case palettes 2 and 3 both hold a exactly and miss b by 10 in green, so they
    // cost the same and 2 wins. In palette 4, b is 90 + 100 + 90 = 280 away from grey 100. In the
    // last case palette 1 has a in entry 0 alone, which is no candidate, while palette 2 repeats
    // it in entry 2.
    Image image = ImageOf([&](int x, int) { return x < 32 ? a : b; });
    struct Case {
      const char* what;
      std::vector<Palette> palettes;
      int chosen;
    } cases[] = {
        {"first of two equal costs",
         {MakePalette({}, Grey(128)), MakePalette({Grey(0), a, MakeRgb(10, 190, 10)}),
          MakePalette({Grey(0), MakeRgb(10, 190, 10), a}), MakePalette({Grey(0), a}, Grey(100))},
         2},
        {"first of cost 0",
         {MakePalette({}, Grey(128)), MakePalette({Grey(0), a, b}), MakePalette({Grey(0), b, a}),
          MakePalette({Grey(0), a, b})},
         2},
        {"colour only in entry 0", {MakePalette({a, b}, Grey(0)), MakePalette({a, b, a}, Grey(0))}, 2},
    };
    for (const auto& c : cases) {
      SetPalettes(c.palettes);
      // The host keeps adding to its list, so it is emptied before each case to count the steps of
      // one import.
      host.progress.clear();
      Image copy = image;
      ImportBestPalette(host, store, copy, 991);
      EXPECT_EQ(store.PalIndex[991], c.chosen - 1) << c.what;
      // Every palette counts on the bar, also those after the choice is settled.
      EXPECT_EQ(std::count(host.progress.begin(), host.progress.end(), "Step"), std::ssize(c.palettes)) << c.what;
    }
    // Ties inside the chosen palette: entries 3 and 4 equally near to colour b.
    SetPalettes({MakePalette({Grey(0), a, Grey(255), MakeRgb(10, 195, 10), MakeRgb(10, 205, 10)}, Grey(255))});
    ImportBestPalette(host, store, image, 1);
    EXPECT_EQ(At(store.TileOf(1), 0, 0), 1);
    // Greens 195 and 205 are both 5 away from 200, and the lower entry is taken.
    EXPECT_EQ(At(store.TileOf(1), 40, 0), 3);
  });
}

TEST_F(ColourStore, BestSearchGathersWithinTwoAndFoldsAFullTableIntoItsNearest) {
  // Pixel (1,0) lies within 2 of pixel (0,0)'s colour and takes its entry, though the palette
  // holds the pixel's own colour exactly.
  Image image = ImageOf([](int x, int y) {
    if (y == 0 && x == 0) return Grey(100);
    if (y == 0 && x == 1) return Grey(102);
    // Then 254 more colours far apart from each other (steps of 4 in red and green), which fill
    // the table; afterwards grey 20 finds no room and goes to its nearest table colour: black.
    int i = y * 64 + x - 2;
    // These 254 colours and grey 100 make 255, the room there is beside black. They end at pixel
    // (63, 3), so from (0, 4) on grey 20 meets a full table. It is 60 away from black but 12 + 20
    // + 180 = 212 from the nearest of the new colours, (8, 40, 200).
    if (i < 254) return MakeRgb(8 + 4 * (i % 60), 40 + 4 * (i / 60), 200);
    return Grey(20);
  });
  Palette palette = MakePalette({Grey(255), Grey(100), Grey(102), Grey(20)}, MakeRgb(8, 40, 200));
  SetPalettes({palette});
  Image plainImage = image;
  const std::string box = ImportBestPalette(host, store, image, 5);
  EXPECT_EQ(At(store.TileOf(5), 0, 0), 1);
  // Grey 102 differs from grey 100 by 2 in each component, so the tolerance applies to single
  // components and not to their sum of 6.
  EXPECT_EQ(At(store.TileOf(5), 1, 0), 1);
  EXPECT_EQ(At(store.TileOf(5), 63, 63), 0);  // grey 20 is in entry 3, yet it became image colour 0
  auto fast = Snapshot::Take(store);
  EXPECT_EQ(PlainImportBestPalette(host, store, plainImage, 5), box);
  EXPECT_TRUE(Snapshot::Take(store) == fast);
}

TEST_F(ColourStore, BestSearchRefusalsLeaveTheStoreAsItWas) {
  SetPalettes({MakePalette({}, Grey(9))});
  const auto before = Snapshot::Take(store);
  struct Case {
    Image image;
    int32_t tile;
    int32_t paletteCount;
    const char* message;
  } cases[] = {
      {ImageOf([](int, int) { return Grey(9); }, 64, 63), 4, 1, "Bereichsüberschreitung bei Zeilenindex"},
      {ImageOf([](int, int) { return Grey(9); }, 63, 64), 4, 1, "Das Bild ist schmaler als 64 Pixel"},
      {Uniform(Grey(9)), 4, 0, "Fehler bei Bereichsprüfung"},
      {Uniform(Grey(9)), 992, 1, "Fehler bei Bereichsprüfung"},
      {Uniform(Grey(9)), 0, 1, "Fehler bei Bereichsprüfung"},
  };
  for (auto& c : cases) {
    // The count is set for the call alone and put back to 1 before the comparison, because the
    // snapshot was taken with 1 and includes the count.
    store.PaletteCount = c.paletteCount;
    host.progress.clear();
    EXPECT_EQ(FailureOf([&] { ImportBestPalette(host, store, c.image, c.tile); }), c.message);
    store.PaletteCount = 1;
    EXPECT_TRUE(Snapshot::Take(store) == before) << c.message;
    // A refusal must close the progress display as well, or it would remain on screen after the
    // failure.
    EXPECT_FALSE(host.progressShown);
    EXPECT_EQ(host.progress.back(), "Close");
  }
  // Refusals reach the caller as exceptions; the import does not show them through the host
  // itself.
  EXPECT_TRUE(host.messages.empty());
}

namespace {

// The costs of every palette and the whole import (store, box, progress) against the plain search.
void ExpectBestSearchAsPlain(ColourStore& fixture, const Image& image, const std::vector<Palette>& palettes,
                             int32_t tile, const std::string& what) {
  SCOPED_TRACE(what);
  // Has to come first, because PlainPaletteCosts reads the palettes from the store while
  // PaletteCost is handed them one by one.
  fixture.SetPalettes(palettes);
  const auto start = Snapshot::Take(store);
  Image probe = image;
  const GatheredImage gathered = GatherImageColours(probe);
  std::vector<int32_t> costs;
  for (const auto& p : palettes) costs.push_back(PaletteCost(gathered, p));
  Image plainProbe = image;
  // Comparing the costs before the import tells a scoring error from one in choosing the palette
  // or placing the pixels. A failed ASSERT leaves this helper only; the caller goes on with its
  // next case.
  ASSERT_EQ(costs, PlainPaletteCosts(store, plainProbe));

  Image fastImage = image;
  fixture.host.messages.clear(), fixture.host.progress.clear();
  const std::string fastBox = ImportBestPalette(fixture.host, store, fastImage, tile);
  const auto fast = Snapshot::Take(store);
  const auto fastProgress = fixture.host.progress;

  // The plain import must start from the same store as the fast one, otherwise it could agree
  // merely because the fast result was already there.
  start.Restore(store);
  Image plainImage = image;
  fixture.host.messages.clear(), fixture.host.progress.clear();
  const std::string plainBox = PlainImportBestPalette(fixture.host, store, plainImage, tile);
  ASSERT_TRUE(Snapshot::Take(store) == fast);
  EXPECT_EQ(plainBox, fastBox);
  EXPECT_TRUE(fixture.host.messages.empty());
  EXPECT_EQ(fixture.host.progress, fastProgress);
}

}  // namespace

TEST_F(ColourStore, BestSearchEqualsThePlainSearchOnRandomAndTieHeavyInput) {
  WithEverySearch(kScoringPaths, [&] {
    std::mt19937 rng(5);
    for (int round = 0; round < 12; ++round) {
      bool ties = round % 2 == 1;
      std::vector<Palette> palettes;
      // Round 0 fills the store with 640 palettes, the most it takes. Later rounds have 1 to 60,
      // so the two that are inserted below cannot exceed the limit.
      int count = round == 0 ? 640 : 1 + static_cast<int>(rng() % 60);
      for (int p = 0; p < count; ++p) palettes.push_back(RandomPalette(rng, ties));
      Image image = RandomImage(rng, ties, round < 4 ? 4096 : 1 + static_cast<int>(rng() % 300));
      if (round % 3 == 2) {
        // Two palettes that hold every image colour: the first of them ends the choice.
        Image probe = image;
        const GatheredImage gathered = GatherImageColours(probe);
        Palette fit = MakePalette({}, Grey(77));
        // Starts at 1 because image colour 0 is black and palette entry 0 is no candidate. Each
        // gathered colour is placed in the entry of its own number, which gives the palette cost
        // 0.
        for (int j = 1; j <= gathered.n; ++j) {
          fit[4 * j] = static_cast<uint8_t>(BlueOf(gathered.colours[j]));
          fit[4 * j + 1] = static_cast<uint8_t>(GreenOf(gathered.colours[j]));
          fit[4 * j + 2] = static_cast<uint8_t>(RedOf(gathered.colours[j]));
        }
        // The position is below the old size, so at least one palette follows the pair and is
        // still passed over after a cost of 0 was found.
        palettes.insert(palettes.begin() + static_cast<long>(rng() % palettes.size()), 2, fit);
      }
      ExpectBestSearchAsPlain(*this, image, palettes, 1 + static_cast<int32_t>(rng() % 991),
                              "round " + std::to_string(round));
    }
  });
}

TEST_F(ColourStore, BestSearchEqualsThePlainSearchAtTheEdges) {
  std::mt19937 rng(6);
  // Components only 0 and 255: the largest distances (765) and many ties.
  auto extreme = [&] { return MakeRgb(rng() % 2 ? 255 : 0, rng() % 2 ? 255 : 0, rng() % 2 ? 255 : 0); };
  std::vector<Palette> extremes;
  for (int p = 0; p < 5; ++p) {
    std::vector<Rgb> entries;
    for (int e = 0; e < 256; ++e) entries.push_back(extreme());
    extremes.push_back(MakePalette(entries));
  }
  const Image extremeImage = ImageOf([&](int, int) { return extreme(); });
  const Image noisy = RandomImage(rng, false, 4096);
  const Palette random = RandomPalette(rng, false);
  // Every entry but 0 white; entry 0 holds the image's one colour.
  const Palette onlyInEntry0 = MakePalette({MakeRgb(10, 20, 30)}, Grey(255));
  // Least distances of 253 to 257 from a black palette, where a count in bytes would saturate.
  const Image around255 = ImageOf([](int x, int) {
    const Rgb near[] = {MakeRgb(85, 85, 83), MakeRgb(85, 85, 84), MakeRgb(85, 85, 85), MakeRgb(86, 85, 85),
                        MakeRgb(255, 0, 2)};
    return near[x % 5];
  });
  // Entries whose component sums are all alike, so that every block of them could hold the nearest.
  const Palette oneSum = [&] {
    std::vector<Rgb> entries;
    // The sum is e % 128 + (127 - e % 128) + 100 = 227 for each entry. Entries 5 and 133 are both
    // (5, 122, 100), so the lowest of two equal entries has to be found as well.
    for (int e = 0; e < 256; ++e) entries.push_back(MakeRgb(e % 128, 127 - e % 128, 100));
    return MakePalette(entries);
  }();
  struct Case {
    const char* what;
    Image image;
    std::vector<Palette> palettes;
  } cases[] = {
      {"black image, nothing gathered", Uniform(Grey(0)), {random, random}},
      {"one palette", noisy, {random}},
      {"640 equal palettes", noisy, std::vector<Palette>(640, random)},
      {"largest distances", extremeImage, extremes},
      {"colour only in entry 0", Uniform(MakeRgb(10, 20, 30)), {onlyInEntry0, random}},
      {"every entry alike", noisy, {MakePalette({}, Grey(128)), MakePalette({}, Grey(127))}},
      {"least distances about 255", around255, {MakePalette({}, Grey(0)), MakePalette({Grey(200)}, Grey(0))}},
      {"one component sum", noisy, {oneSum, random, oneSum}},
  };
  // The cases are built once outside the lambda, so each search path gets exactly the same images
  // and palettes.
  WithEverySearch(kScoringPaths, [&] {
    for (const auto& c : cases) ExpectBestSearchAsPlain(*this, c.image, c.palettes, 500, c.what);
  });
}

// ---------------------------------------------------------------------------------------------
// Palette mixing for multi-import

TEST_F(ColourStore, MixingAppendsColoursInOrderOfFirstOccurrence) {
  SetPalettes({MakePalette({}, Grey(1)), MakePalette({}, Grey(2))});
  const Rgb red = MakeRgb(200, 0, 0), green = MakeRgb(0, 200, 0), blue = MakeRgb(0, 0, 200),
            nearRed = MakeRgb(202, 1, 0);
  std::vector<Image> images = {
      ImageOf([&](int x, int) { return x < 10 ? green : Grey(0); }),
      ImageOf([&](int x, int y) { return y < 5    ? nearRed
                                         : x < 20 ? red
                                                  : blue; }),
  };
  // The first image contributes green and then black, the second near red and blue, in the order
  // their rows are read. Two palettes are in use, so the mixed one becomes palette 3, stored as 2
  // in the index table.
  ImportMixedImages(host, store, images.size(), FromMemory(images), Targets({7, 9}));
  EXPECT_EQ(store.PaletteCount, 3);
  // Black is gathered as colour 2, yet black pixels take entry 0.
  Palette expected = MakePalette({Grey(0), green, Grey(0), nearRed, blue}, Grey(0));
  // The mixed palette has 0 in its reserved bytes, where MakePalette puts 0x77.
  for (int e = 0; e < 256; ++e) expected[4 * e + 3] = 0;
  EXPECT_TRUE(store.PaletteOf(3) == expected);
  EXPECT_EQ(At(store.TileOf(7), 0, 0), 1);
  EXPECT_EQ(At(store.TileOf(7), 63, 0), 0);
  EXPECT_EQ(At(store.TileOf(9), 0, 0), 3);  // near red gathered first; red merged into it
  EXPECT_EQ(At(store.TileOf(9), 0, 10), 3);
  EXPECT_EQ(At(store.TileOf(9), 40, 10), 4);
  EXPECT_EQ(store.PalIndex[7], 2);
  EXPECT_EQ(store.PalIndex[9], 2);
  // Messages are processed once before the first image and once after each step, so two images
  // give three Process entries and an empty batch gives one.
  EXPECT_EQ(host.progress, (std::vector<std::string>{"Show Importiere Texturen... 2", "Process", "Step", "Process",
                                                     "Step", "Process", "Close"}));
}

TEST_F(ColourStore, MixingOfAnEmptyBatchAppendsABlackPalette) {
  SetPalettes({MakePalette({}, Grey(1))});
  auto before = Snapshot::Take(store);
  ImportMixedImages(host, store, 0, FromMemory({}), Targets({}));
  EXPECT_EQ(store.PaletteCount, 2);
  Palette black{};
  EXPECT_TRUE(store.PaletteOf(2) == black);
  // The snapshot counts palettes from 0, so this is palette 2. Entering the expected changes into
  // it lets one comparison show that nothing else in the store moved.
  before.palettes[1] = black;
  before.count = 2;
  EXPECT_TRUE(Snapshot::Take(store) == before);
  EXPECT_EQ(host.progress, (std::vector<std::string>{"Show Importiere Texturen... 0", "Process", "Close"}));
}

TEST_F(ColourStore, MixingImportsDoubledTargetsInListOrder) {
  std::vector<Image> images = {Uniform(MakeRgb(9, 90, 9)), Uniform(MakeRgb(90, 9, 9))};
  ImportMixedImages(host, store, images.size(), FromMemory(images), Targets({12, 12}));
  // Both colours were gathered, the second as entry 2. The second image is written last, so its
  // entry is the one that stays in the tile.
  EXPECT_EQ(At(store.TileOf(12), 5, 5), 2);
  EXPECT_EQ(host.steps, 2);
}

TEST_F(ColourStore, MixingRefusesBadImagesDuringTheGathering) {
  SetPalettes({MakePalette({}, Grey(1))});
  const auto before = Snapshot::Take(store);
  struct Case {
    Image second;
    const char* message;
  } cases[] = {
      {ImageOf([](int, int) { return Grey(5); }, 64, 63), "Bereichsüberschreitung bei Zeilenindex"},
      {ImageOf([](int, int) { return Grey(5); }, 63, 64), "Das Bild ist schmaler als 64 Pixel"},
  };
  for (auto& c : cases) {
    // The bad image is in the middle: the one before it has a valid target, and tile 1 must still
    // be unchanged. That holds because the whole batch is gathered before the first tile is
    // written.
    std::vector<Image> images = {Uniform(Grey(50)), c.second, Uniform(Grey(70))};
    host.progress.clear();
    EXPECT_EQ(FailureOf([&] {
                ImportMixedImages(host, store, images.size(), FromMemory(images), Targets({1, 2, 3}));
              }),
              c.message);
    EXPECT_TRUE(Snapshot::Take(store) == before) << c.message;
    EXPECT_EQ(host.progress.back(), "Close");
    EXPECT_FALSE(host.progressShown);
  }
  // A file that cannot be loaded.
  auto unreadable = [](size_t i, Image& image) {
    // The loader itself fails at the second image, and its exception must come through with its
    // own message after the first image was gathered.
    if (i == 1) throw FileError(2);
    image = Uniform(Grey(40));
  };
  EXPECT_EQ(FailureOf([&] { ImportMixedImages(host, store, 2, unreadable, Targets({1, 2})); }), "Datei nicht gefunden");
  EXPECT_TRUE(Snapshot::Take(store) == before);
  // More images than the command allows, or no room for a palette: refused before anything else.
  std::vector<Image> many(31, Uniform(Grey(3)));
  EXPECT_EQ(FailureOf([&] { ImportMixedImages(host, store, many.size(), FromMemory(many), Targets({})); }),
            "Fehler bei Bereichsprüfung");
  store.PaletteCount = 640;
  EXPECT_EQ(FailureOf([&] { ImportMixedImages(host, store, 1, FromMemory(many), Targets({1})); }),
            "Fehler bei Bereichsprüfung");
  // Restored before the comparison, since the snapshot holds a count of 1.
  store.PaletteCount = 1;
  EXPECT_TRUE(Snapshot::Take(store) == before);
}

TEST_F(ColourStore, MixingFailsAtATargetOutOfRangeWhenItsTurnComes) {
  std::vector<Image> images = {Uniform(Grey(50)), Uniform(Grey(60)), Uniform(Grey(70))};
  for (int32_t bad : {0, 992}) {
    // Called by hand because the first bad target leaves a palette and a tile behind; without it
    // the second round would find a count of 1 already.
    SetUp();
    EXPECT_EQ(FailureOf([&] {
                ImportMixedImages(host, store, images.size(), FromMemory(images), Targets({4, bad, 6}));
              }),
              "Fehler bei Bereichsprüfung");
    // Targets are checked while the tiles are written, after the palette was appended. Image 1 is
    // therefore complete, and the third image's tile still has its 0xA5 fill.
    EXPECT_EQ(store.PaletteCount, 1);
    EXPECT_EQ(At(store.TileOf(4), 0, 0), 1);
    EXPECT_EQ(store.PalIndex[4], 0);
    EXPECT_EQ(At(store.TileOf(6), 0, 0), 0xA5);
    EXPECT_EQ(host.progress.back(), "Close");
  }
}

TEST(ColourReduction, RemovesTheLaterColourOfTheFirstPairsAndStopsMidPass) {
  // 257 colours on a coarse grid (at least 8 apart), then near copies placed so that the pass
  // with tolerance 3 meets (1, 3) and (1, 5) before (2, 4).
  auto gridColour = [](int i) {
    return PackColour(static_cast<uint8_t>(8 * (i % 30)), static_cast<uint8_t>(8 * (i / 30)), 77);
  };
  std::vector<PackedColour> colours = {gridColour(0), gridColour(1), gridColour(0) + 1, gridColour(1) + 1,
                                       gridColour(0) + 2};
  for (int i = 2; colours.size() < 257; ++i) colours.push_back(gridColour(i));
  std::vector<PackedColour> expected = colours;
  // The later position is erased first, so that position 2 still means the same colour. Removing
  // two of 257 colours reaches 255, and the pair (2, 4) survives although it is within the
  // tolerance.
  expected.erase(expected.begin() + 4);
  expected.erase(expected.begin() + 2);
  auto plain = colours;
  ReduceColours(colours);
  PlainReduce(plain);
  EXPECT_EQ(colours, expected);
  EXPECT_EQ(plain, expected);

  // No pair within 3: the tolerance rises until the closest pairs (5 apart) meets, and the lowest
  // such pair loses its later colour only.
  std::vector<PackedColour> spread;
  for (int i = 0; i < 256; ++i)
    spread.push_back(PackColour(static_cast<uint8_t>(10 * (i % 16)), static_cast<uint8_t>(10 * (i / 16)), 0));
  // The lowest byte of a packed colour is blue and the next is green, so + 5 shifts blue and + 5 *
  // 256 shifts green. Colour 30 has blue 140 and colour 31 has 150, and 145 lies midway.
  spread[200] = spread[30] + 5;        // 5 from colours 30 and 31
  spread[100] = spread[20] + 5 * 256;  // 5 from colours 20 and 36: the pair (20, 100) comes first
  auto reduced = spread;
  ReduceColours(reduced);
  // Going from 256 to 255 colours takes one removal. Of the pairs 5 apart, (20, 100) has the
  // lowest first colour, so colour 100 goes and colour 200 stays.
  spread.erase(spread.begin() + 100);
  EXPECT_EQ(reduced, spread);
}

TEST(ColourReduction, EqualsThePlainPassesOnRandomAndTieHeavyTables) {
  std::mt19937 rng(3);
  // Kinds of tables: random colours; few values, with repeats and many pairs at equal distances;
  // a thin slab; a coarse lattice far apart, so that the tolerance climbs high.
  auto component = [&](int kind) {
    switch (kind) {
      case 0:
        return static_cast<uint8_t>(rng());
      case 1:
        return static_cast<uint8_t>(rng() % 12 * 3);
      default:
        return static_cast<uint8_t>(rng() % 8 * 36 + rng() % 3);
    }
  };
  for (int round = 0; round < 32; ++round) {
    // Gives sizes from 256, where one removal is enough, to 1024, the most that ColourMixer
    // gathers.
    size_t size = 256 + rng() % 769;
    std::vector<PackedColour> colours;
    while (colours.size() < size) {
      int kind = round % 4;
      colours.push_back(kind == 2 ? PackColour(component(0) % 40, component(0), static_cast<uint8_t>(128 + rng() % 5))
                                  : PackColour(component(kind), component(kind), component(kind)));
    }
    auto plain = colours;
    ReduceColours(colours);
    PlainReduce(plain);
    // 255 colours fill entries 1 to 255 of a palette and leave entry 0 to black.
    ASSERT_EQ(colours.size(), 255u);
    ASSERT_EQ(colours, plain) << "round " << round;
  }
}

TEST(ColourMixing, KeepsAtMost1024ColoursInOrder) {
  // 1100 colours, each 4 apart from every other: the table stops at the first 1024.
  auto colourOf = [](int i) { return MakeRgb(4 * (i % 50), 4 * (i / 50), 30); };
  // Each colour covers two neighbouring pixels, so colour 1023, the last that fits, ends at pixel
  // 2047, which is (63, 31). The colours after it, and the one of the second image, find the table
  // full.
  std::vector<Image> images = {ImageOf([&](int x, int y) { return colourOf(std::min(1099, (y * 64 + x) / 2)); }),
                               Uniform(MakeRgb(1, 2, 3))};
  ColourMixer mixer;
  for (auto& image : images) {
    Image copy = image;
    mixer.Gather(copy);
  }
  ASSERT_EQ(mixer.Colours().size(), 1024u);
  for (int i = 0; i < 1024; ++i) {
    Rgb c = colourOf(i);
    ASSERT_EQ(mixer.Colours()[i], PackColour(c.blue, c.green, c.red)) << i;
  }
  // PlainMixColours returns the finished list, so the gathered colours have to be reduced before
  // the two can be compared.
  EXPECT_EQ(PlainMixColours(images), [&] {
    auto reduced = mixer.Colours();
    ReduceColours(reduced);
    return reduced;
  }());
}

TEST(ColourMixing, TheOrderOfTheImagesDecidesWhichColourSurvives) {
  std::vector<Image> images = {Uniform(MakeRgb(100, 100, 100)), Uniform(MakeRgb(101, 102, 100))};
  for (int order = 0; order < 2; ++order) {
    ColourMixer mixer;
    for (auto& image : images) {
      Image copy = image;
      mixer.Gather(copy);
    }
    Rgb first = images[0].PixelColour(0, 0);
    EXPECT_EQ(mixer.Colours(), std::vector<PackedColour>{PackColour(first.blue, first.green, first.red)});
    // After the swap the other colour is gathered first. The colours differ by at most 2 in each
    // component, so one of them is kept in both orders, and it must be the first met.
    std::swap(images[0], images[1]);
  }
}

TEST_F(ColourStore, MixingEqualsThePlainImportOnRandomAndTieHeavyBatches) {
  WithEverySearch(kNearestPaths, [&] {
    std::mt19937 rng(8);
    for (int round = 0; round < 6; ++round) {
      bool ties = round % 2 == 1;
      size_t count = round == 0 ? 30 : 1 + rng() % 8;
      std::vector<Image> images;
      for (size_t i = 0; i < count; ++i)
        images.push_back(RandomImage(rng, ties, round < 2 ? 4096 : 1 + static_cast<int>(rng() % 120)));
      std::vector<int32_t> targets;
      // From round 2 on the targets lie between 1 and 4, so images often share a tile and the
      // order of writing shows in the result.
      for (size_t i = 0; i < count; ++i) targets.push_back(1 + static_cast<int32_t>(rng() % (round < 2 ? 991 : 4)));
      SetPalettes({RandomPalette(rng, false)});
      const auto start = Snapshot::Take(store);
      host.progress.clear();
      // The loader hands out copies, so the plain import below receives the same untouched images.
      ImportMixedImages(host, store, images.size(), FromMemory(images), Targets(targets));
      const auto fast = Snapshot::Take(store);
      const auto fastProgress = host.progress;
      start.Restore(store);
      host.progress.clear();
      PlainImportMixedImages(host, store, images, Targets(targets));
      ASSERT_TRUE(Snapshot::Take(store) == fast) << "round " << round;
      EXPECT_EQ(host.progress, fastProgress);
    }
  });
}

TEST_F(ColourStore, MixingReadsTheFilesInListOrder) {
  TempDir dir;
  // An 8-bit image (its table colours count, not its indices) and a 24-bit one.
  BmpBuilder indexed(64, 64, 8);
  indexed.Table({{0, 0, 0}, {10, 200, 30}, {200, 10, 30}});
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) indexed.Pixel(x, y, x < 16 ? 2 : 1);
  indexed.WriteTo(dir.File("indexed.bmp"));
  BmpBuilder rgb(70, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 70; ++x) rgb.Pixel(x, y, y < 8 ? 0x1E0AC8 : 0x000000);
  rgb.WriteTo(dir.File("rgb.bmp"));
  // The list is not in alphabetical order: rgb.bmp is read first and goes to tile 20, indexed.bmp
  // to tile 21.
  const std::vector<std::string> paths = {dir.File("rgb.bmp"), dir.File("indexed.bmp")};

  const auto start = Snapshot::Take(store);
  ImportMixedPalette(host, store, paths, Targets({20, 21}));
  const auto fromFiles = Snapshot::Take(store);
  EXPECT_EQ(store.PaletteCount, 1);
  // Byte 4 + 2 is the red component of entry 1. The colour 0x1E0AC8 has red 0x1E, green 0x0A and
  // blue 0xC8, the same as table entry 2 of the indexed file, so both files share this entry.
  EXPECT_EQ(store.PaletteOf(1)[4 + 2], 0x1E);  // rgb.bmp's first colour leads; the 8-bit red joins it
  EXPECT_EQ(At(store.TileOf(21), 0, 0), 1);
  EXPECT_EQ(At(store.TileOf(20), 0, 63), 0);  // black gathered as colour 2, yet entry 0 wins

  start.Restore(store);
  std::vector<Image> images(2);
  for (size_t i = 0; i < 2; ++i) images[i] = LoadPicture(paths[i]);
  // The same pictures, loaded beforehand and passed from memory, must give the same store, so
  // ImportMixedPalette adds nothing but the loading.
  ImportMixedImages(host, store, images.size(), FromMemory(images), Targets({20, 21}));
  EXPECT_TRUE(Snapshot::Take(store) == fromFiles);

  start.Restore(store);
  EXPECT_EQ(FailureOf([&] {
              ImportMixedPalette(host, store, {paths[0], dir.File("missing.bmp")}, Targets({1, 2}));
            }),
            "Datei nicht gefunden");
  // The first file was read and gathered before the missing one was reached, yet neither the
  // palette nor tile 1 has been written.
  EXPECT_TRUE(Snapshot::Take(store) == start);
  EXPECT_FALSE(host.progressShown);
}

}  // namespace tilewerk
