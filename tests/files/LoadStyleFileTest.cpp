#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/StyleFormat.h"
#include "files/TileLayout.h"
#include "ops/FileOperations.h"
#include "platform/FileFaults.h"
#include "store/StyleStore.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

constexpr int kRows = 256;  // rows of 256 bytes on a page
const std::string kPrefix = "Fehler beim Laden der Texturdatei: \r";
const std::string kReadError = "Lesefehler/Lesen hinter Dateiende!";

// The marks the store holds before each load, so that a test sees what the load kept.
constexpr uint8_t kOldTileByte = 0xDD;
constexpr uint8_t kOldPaletteByte = 0xEE;
constexpr uint16_t kOldPalIndexEntry = 0xABCD;
constexpr uint8_t kOldPalBaseByte = 0x77;
constexpr int kOldPaletteCount = 123;

uint16_t PalIndexPattern(int t) { return static_cast<uint16_t>((t * 37 + 5) % 700); }

const Bytes& FullTiles() {
  static const Bytes data = TileData(CompleteTilePages, PatternPixel);
  return data;
}
Bytes Palettes(int pages) { return PaletteData(pages, PatternPaletteByte); }
const Bytes& PalX() {
  static const Bytes data = PalIndexData(PalIndexPattern);
  return data;
}
Bytes PalB() {
  Bytes b(PalBaseBytes);
  for (int i = 0; i < PalBaseBytes; ++i) b[i] = static_cast<uint8_t>(0xA0 + i);
  return b;
}
Bytes Head(const Bytes& data, size_t n) { return Bytes(data.begin(), data.begin() + static_cast<long>(n)); }

// What a load left in the store, measured against the marks and the patterns of the file.
struct StoreState {
  int tileRows;     // TILE rows that reached the page buffer; tiles on later rows are black
  int paletteRows;  // PPAL rows stored; other palette entries are zero
  int paletteCount;
  int palIndexBytes;  // leading PalIndex bytes taken from PALX; the rest is zero, nothing of before
  int palBaseBytes;   // leading PalBase bytes taken from PALB; the rest is zero, nothing of before
};

constexpr StoreState kNothingRead{0, 0, 0, 0, 0};
constexpr StoreState kEverythingRead{CompleteTilePages * kRows, 2 * kRows, 128, PalIndexBytes, PalBaseBytes};

void ExpectTiles(int tileRows) {
  int wrong = 0;
  std::string first;
  for (int n = 1; n <= MaxTiles; ++n) {
    int page = n / 16, q = n % 16;
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 64; ++y) {
        int row = page * kRows + 64 * (q / 4) + y;
        uint8_t expected = row < tileRows ? PatternPixel(n, x, y) : 0;
        uint8_t actual = store.TileOf(n)[x * 64 + y];
        if (actual != expected && wrong++ == 0)
          first = "tile " + std::to_string(n) + " (" + std::to_string(x) + "," + std::to_string(y) +
                  "): " + std::to_string(actual) + " != " + std::to_string(expected);
      }
  }
  EXPECT_EQ(wrong, 0) << first;
}

void ExpectPalettes(int paletteRows) {
  int wrong = 0;
  std::string first;
  for (int p = 0; p < MaxPalettes; ++p)
    for (int e = 0; e < 256; ++e)
      for (int b = 0; b < 4; ++b) {
        bool stored = (p / PalettesPerPage) * kRows + e < paletteRows;
        uint8_t expected = stored ? PatternPaletteByte(p, e, b) : 0;
        uint8_t actual = store.PaletteOf(p + 1)[4 * e + b];
        if (actual != expected && wrong++ == 0)
          first = "palette " + std::to_string(p + 1) + " entry " + std::to_string(e);
      }
  EXPECT_EQ(wrong, 0) << first;
}

void ExpectStore(const StoreState& s) {
  ExpectTiles(s.tileRows);
  ExpectPalettes(s.paletteRows);
  EXPECT_EQ(store.PaletteCount, s.paletteCount);
  const auto* index = reinterpret_cast<const uint8_t*>(store.PalIndex.data());
  for (int i = 0; i < PalIndexBytes; ++i)
    ASSERT_EQ(index[i], i < s.palIndexBytes ? PalX()[i] : 0) << "PalIndex byte " << i;
  for (int i = 0; i < PalBaseBytes; ++i)
    EXPECT_EQ(store.PalBase[i], i < s.palBaseBytes ? PalB()[i] : 0) << "PalBase byte " << i;
}

class LoadStyleFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.Reset();
    store.CreateTables();
    for (auto& palette : *store.Palettes) palette.fill(kOldPaletteByte);
    for (auto& tile : *store.Tiles) tile.fill(kOldTileByte);
    store.PalIndex.fill(kOldPalIndexEntry);
    store.PalBase.fill(kOldPalBaseByte);
    store.PaletteCount = kOldPaletteCount;
    store.StyleFileName = "old.sty";
  }
  void TearDown() override { store.Reset(); }

  bool Load(const Bytes& bytes) {
    WriteFileBytes(path, bytes);
    return LoadStyleFile(host, store, path).Done();
  }

  TempDir dir;
  std::string path = dir.File("style.sty");
  RecordingHost host;
};

StyleBuilder WithTiles() {
  StyleBuilder builder;
  builder.Chunk("TILE", FullTiles());
  return builder;
}

StyleBuilder WithTilesAndPalettes(int ppalPages = 2) {
  StyleBuilder builder = WithTiles();
  builder.Chunk("PPAL", Palettes(ppalPages));
  return builder;
}

struct FailureCase {
  const char* name;
  Bytes bytes;
  std::string message;
  StoreState state;
};

std::vector<FailureCase> FailureCases() {
  const Bytes tiles = FullTiles();
  const int pageRows = kRows;
  return {
      {"file shorter than its header", Bytes(5, 'G'), kReadError, kNothingRead},
      {"header only", Bytes(6, 0xFF), kReadError, kNothingRead},
      {"chunk header cut", StyleBuilder().Raw({'T', 'I', 'L', 'E', 0, 0}).Data(), kReadError, kNothingRead},
      {"PALB missing",
       WithTilesAndPalettes().Chunk("PALX", PalX()).Chunk("SPRG", Bytes(40, 1)).Data(),
       kReadError,
       {CompleteTilePages * kRows, 2 * kRows, 128, PalIndexBytes, 0}},
      {"other chunk runs past the end",
       WithTilesAndPalettes().ChunkWithSize("DELX", 5000, Bytes(10, 1)).Data(),
       kReadError,
       {CompleteTilePages * kRows, 2 * kRows, 128, 0, 0}},
      {"TILE cut after 612 rows",
       StyleBuilder().ChunkWithSize("TILE", CompleteTilePages * StylePageBytes, Head(tiles, 612 * 256)).Data(),
       "Lesefehler/Lesen hinter Dateiende in TILE-Sektion!",
       {612, 0, 0, 0, 0}},
      {"TILE of size 0 reads on to the end",
       StyleBuilder().Chunk("PALX", PalX()).ChunkWithSize("TILE", 0, Head(tiles, 100 * 256)).Data(),
       "Lesefehler/Lesen hinter Dateiende in TILE-Sektion!",
       {100, 0, 0, PalIndexBytes, 0}},
      {"TILE one byte short of a row multiple reads through the next chunks",
       StyleBuilder()
           .ChunkWithSize("TILE", CompleteTilePages * StylePageBytes - 1, tiles)
           .Chunk("PPAL", Palettes(1))
           .Chunk("PALB", PalB())
           .Chunk("PALX", PalX())
           .Data(),
       "Lesefehler/Lesen hinter Dateiende in TILE-Sektion!",
       {CompleteTilePages * kRows, 0, 0, 0, 0}},
      {"PPAL cut in row 10 of page 2",
       StyleBuilder().ChunkWithSize("PPAL", 2 * StylePageBytes, Head(Palettes(2), (pageRows + 10) * 256 + 7)).Data(),
       "Lesefehler/Lesen hinter Dateiende in PPAL-Sektion!",
       {0, pageRows + 10, 128, 0, 0}},
      {"PPAL of 1000 bytes at the end: three rows, count trimmed",
       StyleBuilder().Chunk("PALB", PalB()).ChunkWithSize("PPAL", 1000, Head(Palettes(1), 1000)).Data(),
       "Lesefehler/Lesen hinter Dateiende in PPAL-Sektion!",
       {0, 3, 64, 0, PalBaseBytes}},
      {"PPAL of 11 pages",
       StyleBuilder().Chunk("PALB", PalB()).Chunk("PPAL", Palettes(11)).Data(),
       "Fehler bei Bereichsprüfung",
       {0, 10 * kRows, 640, 0, PalBaseBytes}},
      {"PPAL of 10 pages cut in the first row of the 11th",
       StyleBuilder().ChunkWithSize("PPAL", 11 * StylePageBytes, Head(Palettes(11), 10 * StylePageBytes + 255)).Data(),
       "Lesefehler/Lesen hinter Dateiende in PPAL-Sektion!",
       {0, 10 * kRows, 640, 0, 0}},
      {"PALB cut after 10 bytes",
       WithTilesAndPalettes().Chunk("PALX", PalX()).ChunkWithSize("PALB", 16, Head(PalB(), 10)).Data(),
       "Lesefehler/Lesen hinter Dateiende in PALB-Sektion!",
       {CompleteTilePages * kRows, 2 * kRows, 128, PalIndexBytes, 10}},
      {"PALX cut after 5000 bytes",
       WithTilesAndPalettes().Chunk("PALB", PalB()).ChunkWithSize("PALX", PalIndexBytes, Head(PalX(), 5000)).Data(),
       "Lesefehler/Lesen hinter Dateiende in PALX-Sektion!",
       {CompleteTilePages * kRows, 2 * kRows, 128, 5000, PalBaseBytes}},
      {"chunk end beyond 2147483647",
       StyleBuilder().Chunk("PALB", PalB()).ChunkWithSize("SPRG", INT32_MAX - 30, Bytes(8)).Data(),
       "Integerüberlauf",
       {0, 0, 0, 0, PalBaseBytes}},
      {"negative chunk size",
       StyleBuilder().Chunk("PALB", PalB()).ChunkWithSize("SPRG", -24, Bytes(8)).Chunk("PALX", PalX()).Data(),
       kReadError,
       {0, 0, 0, 0, PalBaseBytes}},
      {"negative TILE size", StyleBuilder().ChunkWithSize("TILE", -256, FullTiles()).Data(), kReadError, kNothingRead},
  };
}

TEST_F(LoadStyleFileTest, EachFailureGivesItsMessageAndLeavesTheStoreAsRead) {
  for (const auto& c : FailureCases()) {
    SCOPED_TRACE(c.name);
    SetUp();
    host.messages.clear();
    EXPECT_FALSE(Load(c.bytes));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(host.messages[0].caption, "Fehler");
    EXPECT_EQ(host.messages[0].text, kPrefix + c.message);
    ExpectStore(c.state);
    EXPECT_EQ(store.StyleFileName, path);
  }
}

TEST_F(LoadStyleFileTest, MissingFileReportsThePlatformTextAndStillRebuildsTheStore) {
  path = dir.File("missing.sty");
  EXPECT_FALSE(LoadStyleFile(host, store, path).Done());
  EXPECT_EQ(host.Errors(), std::vector<std::string>{kPrefix + "Datei nicht gefunden"});
  ExpectStore(kNothingRead);
  EXPECT_EQ(store.StyleFileName, path);
}

TEST_F(LoadStyleFileTest, CompleteFileFillsTheStoreWithProgressInTwoPhases) {
  EXPECT_TRUE(Load(WithTilesAndPalettes().Chunk("PALB", PalB()).Chunk("PALX", PalX()).Data()));
  EXPECT_TRUE(host.messages.empty());
  ExpectStore(kEverythingRead);
  EXPECT_EQ(store.StyleFileName, path);

  std::vector<std::string> expected = {"Show Lade Texturdatei... 3",   "Process", "Step", "Step", "Step",
                                       "Reset Erzeuge Texturen... 64", "Process"};
  expected.insert(expected.end(), 62, "Step");
  expected.push_back("Close");
  EXPECT_EQ(host.progress, expected);
}

// The error box comes while the progress window is up; the tile phase and the trimming follow.
TEST_F(LoadStyleFileTest, FailureIsShownInsideTheProgressWindowAndTheTilePhaseStillRuns) {
  host.onMessage = [&](const RecordedMessage&) {
    host.progress.push_back(host.progressShown ? "Box while shown" : "Box while closed");
  };
  EXPECT_FALSE(Load(StyleBuilder().Chunk("PPAL", Palettes(1)).Data()));
  std::vector<std::string> expected = {"Show Lade Texturdatei... 3",   "Process", "Step", "Box while shown",
                                       "Reset Erzeuge Texturen... 64", "Process"};
  expected.insert(expected.end(), 62, "Step");
  expected.push_back("Close");
  EXPECT_EQ(host.progress, expected);
  EXPECT_EQ(store.PaletteCount, 64);
}

// Tiles cut straight from known page offsets: tile 1 (page 0, place 1), tile 500 (page 31, place
// 4) and tile 991 (page 61, place 15); file tile 0 sits in the first 64 rows and columns.
TEST_F(LoadStyleFileTest, TilesAreTransposedFromTheirPagePlaces) {
  Bytes tiles(CompleteTilePages * StylePageBytes);
  for (size_t i = 0; i < tiles.size(); ++i) tiles[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  EXPECT_TRUE(Load(StyleBuilder()
                       .Chunk("TILE", tiles)
                       .Chunk("PPAL", Palettes(1))
                       .Chunk("PALB", PalB())
                       .Chunk("PALX", PalX())
                       .Data()));
  struct Place {
    int tile, page, firstRow, firstColumn;
  } places[] = {{1, 0, 0, 64}, {500, 31, 64, 0}, {991, 61, 192, 192}};
  for (const auto& p : places)
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 64; ++y)
        ASSERT_EQ(store.TileOf(p.tile)[x * 64 + y],
                  tiles[p.page * StylePageBytes + (p.firstRow + y) * 256 + p.firstColumn + x])
            << "tile " << p.tile << " x " << x << " y " << y;
}

TEST_F(LoadStyleFileTest, ChunksComeInAnyOrderAndNothingBehindTheFourIsRead) {
  Bytes file = StyleBuilder()
                   .Chunk("RECY", Bytes(300, 9))
                   .Chunk("PALX", PalX())
                   .Chunk("PPAL", Palettes(2))
                   .Chunk("PALB", PalB())
                   .Chunk("TILE", FullTiles())
                   .ChunkWithSize("TILE", -5, {1, 2})  // damage the reader must never reach
                   .Data();
  EXPECT_TRUE(Load(file));
  EXPECT_TRUE(host.messages.empty());
  ExpectStore(kEverythingRead);
}

// A repeated chunk is read again over the first: palettes beyond the second PPAL's pages keep what
// the first stored, and the count reaches them.
TEST_F(LoadStyleFileTest, RepeatedPaletteChunkOverwritesOnlyItsOwnPages) {
  Bytes secondPage = PaletteData(1, [](int p, int e, int b) { return PatternPaletteByte(p + 5, e, b); });
  EXPECT_TRUE(
      Load(WithTilesAndPalettes(3).Chunk("PPAL", secondPage).Chunk("PALB", PalB()).Chunk("PALX", PalX()).Data()));
  EXPECT_EQ(store.PaletteCount, 192);
  EXPECT_EQ(store.PaletteOf(1)[0], PatternPaletteByte(5, 0, 0));
  EXPECT_EQ(store.PaletteOf(64)[1023], PatternPaletteByte(68, 255, 3));
  EXPECT_EQ(store.PaletteOf(65)[0], PatternPaletteByte(64, 0, 0));
  EXPECT_EQ(store.PaletteOf(192)[1023], PatternPaletteByte(191, 255, 3));
}

TEST_F(LoadStyleFileTest, TrimmingDropsOnlyTrailingPalettesWithEveryByteZero) {
  struct Case {
    const char* name;
    int pages;
    int lastFilled;      // palettes 0..lastFilled-1 hold colours, the rest zero
    int reservedOnlyAt;  // -1, or a palette whose only non-zero byte is a reserved byte
    int expectedCount;
  } cases[] = {
      {"ten pages, last 64 zero", 10, 576, -1, 576},
      {"ten pages, all filled", 10, 640, -1, 640},
      {"trailing zero palettes on the last page", 3, 150, -1, 150},
      {"reserved byte stops the trimming", 3, 150, 170, 171},
      {"every palette zero", 2, 0, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Bytes ppal = PaletteData(c.pages, [&](int p, int e, int b) -> uint8_t {
      if (p == c.reservedOnlyAt) return e == 200 && b == 3 ? 1 : 0;
      return p < c.lastFilled ? static_cast<uint8_t>(PatternPaletteByte(p, e, b) | 1) : 0;
    });
    EXPECT_TRUE(Load(WithTiles().Chunk("PPAL", ppal).Chunk("PALB", PalB()).Chunk("PALX", PalX()).Data()));
    EXPECT_EQ(store.PaletteCount, c.expectedCount);
  }
}

TEST_F(LoadStyleFileTest, TileChunkSizes) {
  // 66 pages: pages 62 and 63 fill unseen buffer pages, 65 and 66 are read and dropped.
  Bytes longTiles = TileData(66, PatternPixel);
  EXPECT_TRUE(Load(StyleBuilder()
                       .Chunk("TILE", longTiles)
                       .Chunk("PPAL", Palettes(2))
                       .Chunk("PALB", PalB())
                       .Chunk("PALX", PalX())
                       .Data()));
  ExpectStore(kEverythingRead);

  // Two pages after a full load: the tiles of the pages not filled come out black.
  EXPECT_TRUE(Load(StyleBuilder()
                       .Chunk("TILE", TileData(2, PatternPixel))
                       .Chunk("PPAL", Palettes(2))
                       .Chunk("PALB", PalB())
                       .Chunk("PALX", PalX())
                       .Data()));
  ExpectStore({2 * kRows, 2 * kRows, 128, PalIndexBytes, PalBaseBytes});
  EXPECT_TRUE(host.messages.empty());
}

// The tiles against a model of the page buffer: each TILE chunk writes its bytes from the first
// row on, what no chunk wrote is zero, and every tile is cut from the final bytes. The reader cuts
// the tiles of a row of four as soon as it has read the row whole; chunks and cuts that end inside
// a row of tiles, or rewrite part of one, must not leave tiles of bytes that changed afterwards.
TEST_F(LoadStyleFileTest, TilesAreCutFromTheFinalBytesWhateverTheChunksAndCuts) {
  std::mt19937 rng(4);
  struct Case {
    const char* what;
    std::vector<int> chunkRows;  // TILE chunks in file order
    int cutBytes;                // bytes of the last chunk in the file (-1: whole, with the other chunks after)
  } cases[] = {
      {"one whole chunk", {CompleteTilePages * kRows}, -1},
      {"a second chunk ending inside a row of tiles", {CompleteTilePages * kRows, 100}, -1},
      {"a second chunk longer than the first", {300, 5000}, -1},
      {"cut inside a row of tiles", {CompleteTilePages * kRows}, 40 * kRows * 256 + 77},
      {"cut in a shorter second chunk", {2000, 1000}, 700 * 256 + 3},
      {"rows beyond the buffer", {66 * kRows}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes model(static_cast<size_t>(64) * StylePageBytes, 0);
    StyleBuilder file;
    for (size_t i = 0; i < c.chunkRows.size(); ++i) {
      Bytes rows(static_cast<size_t>(c.chunkRows[i]) * 256);
      for (auto& b : rows) b = static_cast<uint8_t>(rng());
      const bool last = i + 1 == c.chunkRows.size();
      if (last && c.cutBytes >= 0) {
        file.ChunkWithSize("TILE", static_cast<int32_t>(rows.size()), Head(rows, static_cast<size_t>(c.cutBytes)));
        rows.resize(static_cast<size_t>(c.cutBytes));
      } else {
        file.Chunk("TILE", rows);
      }
      std::copy(rows.begin(), rows.begin() + static_cast<long>(std::min(rows.size(), model.size())), model.begin());
    }
    if (c.cutBytes < 0) file.Chunk("PPAL", Palettes(1)).Chunk("PALB", PalB()).Chunk("PALX", PalX());
    EXPECT_EQ(Load(file.Data()), c.cutBytes < 0);
    for (int t = 1; t <= MaxTiles; ++t) {
      Tile expected;
      TransposeBlock64Plain(model.data() + static_cast<size_t>(t / 16) * StylePageBytes + TilePixelOffset(t % 16, 0, 0),
                            256, expected.data(), 64);
      ASSERT_TRUE(store.TileOf(t) == expected) << "tile " << t;
    }
  }
}

TEST_F(LoadStyleFileTest, PalIndexChunkSizes) {
  // Longer: the first 32,768 bytes are taken and the rest skipped.
  Bytes longPalX = PalX();
  longPalX.resize(PalIndexBytes + 100, 0x55);
  EXPECT_TRUE(Load(WithTilesAndPalettes().Chunk("PALX", longPalX).Chunk("PALB", PalB()).Data()));
  ExpectStore(kEverythingRead);

  // Shorter: 32,768 bytes are taken all the same, running into the following chunks, and reading
  // then goes on at the PALX chunk's end with the next chunk header.
  SetUp();
  Bytes file = StyleBuilder().Chunk("PALX", Head(PalX(), 100)).Chunk("PALB", PalB()).Data();
  Bytes rest = WithTilesAndPalettes().Data();
  file.insert(file.end(), rest.begin() + StyleHeaderBytes, rest.end());
  EXPECT_TRUE(Load(file));
  const auto* index = reinterpret_cast<const uint8_t*>(store.PalIndex.data());
  EXPECT_EQ(Bytes(index, index + 100), Head(PalX(), 100));
  EXPECT_EQ(Bytes(index + 100, index + PalIndexBytes),
            Bytes(file.begin() + 114, file.begin() + 114 + PalIndexBytes - 100));
  EXPECT_EQ(store.PalBase, (std::array<uint8_t, 16>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA,
                                                    0xAB, 0xAC, 0xAD, 0xAE, 0xAF}));
  EXPECT_EQ(store.PaletteCount, 128);
}

// A PALB chunk of another size than 16 gives its first bytes and the reader stays in step.
TEST_F(LoadStyleFileTest, PalBaseChunkOfAnotherSizeKeepsTheReaderInStep) {
  Bytes longPalB = PalB();
  longPalB.resize(40, 0x99);
  EXPECT_TRUE(Load(WithTilesAndPalettes().Chunk("PALB", longPalB).Chunk("PALX", PalX()).Data()));
  ExpectStore(kEverythingRead);

  SetUp();
  EXPECT_TRUE(Load(WithTilesAndPalettes().Chunk("PALB", Head(PalB(), 5)).Chunk("PALX", PalX()).Data()));
  EXPECT_EQ(store.PalBase, (std::array<uint8_t, 16>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4}));
  ExpectPalettes(2 * kRows);
  EXPECT_TRUE(host.messages.empty());
}

// A file larger than 2 GiB (sparse, so it costs nothing) is refused by its size before anything
// of it is read, even where its chunks would run past the 32-bit position only at its end.
TEST_F(LoadStyleFileTest, FileBeyond2GiBIsRefusedBeforeItIsRead) {
  int32_t skip = INT32_MAX - 14 - 8 - 100;  // TILE data start 100 bytes below the limit
  Bytes head = StyleBuilder().ChunkWithSize("SPRG", skip, {}).Data();
  WriteFileBytes(path, head);
  Bytes tileHeader = StyleBuilder("").ChunkWithSize("TILE", 0, {}).Data();
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, tileHeader.data(), tileHeader.size(), 14 + static_cast<off_t>(skip)), 8);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(INT32_MAX) + 1), 0);
  ::close(fd);
  FileFaults counting;
  {
    ScopedFileFaults scope(counting);
    EXPECT_FALSE(LoadStyleFile(host, store, path).Done());
  }
  EXPECT_EQ(counting.bytesRead, 0);
  EXPECT_EQ(host.Errors(), std::vector<std::string>{kPrefix + "Die Texturdatei ist zu groß."});
  ExpectStore(kNothingRead);

  // One byte less is read as before, up to the chunk that runs out of the file.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(INT32_MAX)), 0);
  EXPECT_FALSE(LoadStyleFile(host, store, path).Done());
  EXPECT_EQ(host.Errors().back(), kPrefix + "Lesefehler/Lesen hinter Dateiende in TILE-Sektion!");
}

}  // namespace

}  // namespace tilewerk
