// The style file writer: what it writes, and that the style file is never lost or half written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "files/StyleFormat.h"
#include "ops/FileOperations.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "support/ProcessSync.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

namespace fs = std::filesystem;

const std::string Prefix = "Fehler beim Speichern der Texturdatei: \r";

// Remembers whether the progress window was still up when each error box came.
class SaveHost : public RecordingHost {
 public:
  void ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) override {
    boxDuringProgress.push_back(progressShown);
    RecordingHost::ShowMessage(kind, caption, text);
  }
  std::vector<bool> boxDuringProgress;
};

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Filled(size_t n, uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i * 7);
  return b;
}

Bytes Head(const Bytes& data, size_t n) { return Bytes(data.begin(), data.begin() + static_cast<long>(n)); }

Bytes PalbData() {
  Bytes palb(PalBaseBytes);
  for (int i = 0; i < PalBaseBytes; ++i) palb[i] = static_cast<uint8_t>(0xA0 + i);
  return palb;
}

Bytes PatternPalettes(int pages, int paletteCount) {
  return PaletteData(pages,
                     [&](int p, int e, int b) { return p < paletteCount ? PatternPaletteByte(p, e, b) : uint8_t{0}; });
}

Bytes PatternPalIndex(int paletteCount) {
  return PalIndexData([&](int t) { return static_cast<uint16_t>(paletteCount ? t % paletteCount : 0); });
}

// A style file as the game has them: other chunks before, between and behind the four.
Bytes FullStyle(int ppalPages = 1, int paletteCount = 40) {
  return StyleBuilder()
      .Chunk("PALB", PalbData())
      .Chunk("SPRG", Filled(70000, 3))
      .Chunk("TILE", TileData(CompleteTilePages, PatternPixel))
      .Chunk("PPAL", PatternPalettes(ppalPages, paletteCount))
      .Chunk("PALX", PatternPalIndex(paletteCount))
      .Chunk("DELX", Filled(33, 9))
      .Chunk(std::string("\x01\xff\x00z", 4), Bytes{})
      .Data();
}

// The store as a load of a pattern file leaves it.
void FillStore(int paletteCount) {
  store.Reset();
  store.CreateTables();
  for (int t = 1; t <= MaxTiles; ++t)
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 64; ++y) store.TileOf(t)[x * 64 + y] = PatternPixel(t, x, y);
  for (int p = 0; p < MaxPalettes; ++p)
    for (int e = 0; e < 256; ++e)
      for (int b = 0; b < 4; ++b)
        (*store.Palettes)[p][4 * e + b] = p < paletteCount ? PatternPaletteByte(p, e, b) : uint8_t{0};
  for (int t = 0; t < PalIndexEntries; ++t) store.PalIndex[t] = static_cast<uint16_t>(t % std::max(paletteCount, 1));
  store.PaletteCount = paletteCount;
}

struct ChunkAt {
  std::string type;
  size_t offset;  // of the header
  int32_t size;
};

std::vector<ChunkAt> Chunks(const Bytes& file) {
  std::vector<ChunkAt> out;
  size_t at = StyleHeaderBytes;
  while (at + 8 <= file.size()) {
    int32_t size;
    std::memcpy(&size, file.data() + at + 4, 4);
    out.push_back({std::string(file.begin() + at, file.begin() + at + 4), at, size});
    at += 8 + static_cast<size_t>(size);
  }
  return out;
}

// Whether a save left a temporary file ("NAME.xxxxxx.ST$") in the folder.
bool TemporaryLeftIn(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".ST$") return true;
  return false;
}

Bytes ChunkData(const Bytes& file, const ChunkAt& c) {
  return Bytes(file.begin() + c.offset + 8, file.begin() + c.offset + 8 + c.size);
}

class SaveStyleFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    style = dir.File("demo.sty");
    temp = dir.File("demo.ST$");
    backup = dir.File("demo.$$$");
  }

  bool Save() { return SaveStyleFile(host, store, style).Done(); }

  // After a failure before the replacement: the style file exactly as it was, no temporary file.
  void ExpectUntouched(const Bytes& old, const std::string& what) {
    EXPECT_EQ(ReadFileBytes(style), old) << what;
    EXPECT_FALSE(TemporaryLeftIn(dir.Path())) << what;
  }

  SaveHost host;
  TempDir dir;
  std::string style, temp, backup;
};

TEST_F(SaveStyleFileTest, UnchangedStoreGivesTheSameBytesAndTheOldFileAsBackup) {
  Bytes old = FullStyle();
  WriteFileBytes(style, old);
  WriteFileBytes(backup, Bytes{1, 2, 3});
  FillStore(40);

  ASSERT_TRUE(Save());
  EXPECT_TRUE(host.Errors().empty());
  EXPECT_EQ(ReadFileBytes(style), old);
  EXPECT_EQ(ReadFileBytes(backup), old);
  EXPECT_FALSE(TemporaryLeftIn(dir.Path()));

  std::vector<std::string> expected{"Show Konvertiere Texturen... 64"};
  expected.insert(expected.end(), 62, "Step");
  expected.push_back("Reset Speichere Texturdatei... 3");
  expected.insert(expected.end(), 3, "Step");
  expected.push_back("Close");
  std::erase(host.progress, "Process");
  EXPECT_EQ(host.progress, expected);
}

// The fuzz targets save with the file contents in memory: the save must write there, byte for
// byte, what it writes on the disk, and the load read it back from there.
TEST_F(SaveStyleFileTest, WithTheContentsInMemoryASaveWritesWhatItWritesOnTheDisk) {
  const Bytes old = FullStyle();
  auto edit = [] {
    FillStore(40);
    store.TileOf(991)[63 * 64] = 0x11;
    store.PaletteOf(3)[4 * 200 + 3] = 0x33;
    store.PalIndex[16383] = 0x4455;
  };
  WriteFileBytes(style, old);
  edit();
  ASSERT_TRUE(Save());
  const Bytes onDisk = ReadFileBytes(style);
  ASSERT_NE(onDisk, old);

  MemoryContents contents;
  FileFaults faults;
  faults.contents = &contents;
  ScopedFileFaults plan(faults);
  auto read = [](const std::string& path) {
    BinaryFile file = BinaryFile::OpenForReading(path);
    Bytes bytes(static_cast<size_t>(file.Size()));
    EXPECT_EQ(file.Read(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    return bytes;
  };
  BinaryFile file = BinaryFile::Create(style);
  ASSERT_EQ(file.Write(old.data(), static_cast<int>(old.size())), static_cast<int>(old.size()));
  file.Close();
  edit();
  ASSERT_TRUE(Save());
  EXPECT_TRUE(host.Errors().empty());
  EXPECT_EQ(read(style), onDisk);
  EXPECT_EQ(read(backup), old);
  EXPECT_EQ(fs::file_size(style), 0u);
  EXPECT_FALSE(TemporaryLeftIn(dir.Path()));

  store.TileOf(991)[63 * 64] = 0;
  store.PaletteOf(3)[4 * 200 + 3] = 0;
  store.PalIndex[16383] = 0;
  ASSERT_TRUE(LoadStyleFile(host, store, style).Done());
  EXPECT_EQ(store.TileOf(991)[63 * 64], 0x11);
  EXPECT_EQ(store.PaletteOf(3)[4 * 200 + 3], 0x33);
  EXPECT_EQ(store.PalIndex[16383], 0x4455);
}

TEST_F(SaveStyleFileTest, EditsLandOnTheirBytesAndNothingElseChanges) {
  Bytes old = FullStyle();
  WriteFileBytes(style, old);
  FillStore(40);
  store.StyleFileName = "unchanged";
  store.TileOf(991)[63 * 64 + 0] = 0x11;   // tile 991: page 61, grid place 15, column 63, row 0
  store.TileOf(17)[2 * 64 + 5] = 0x22;     // tile 17: page 1, grid place 1, column 2, row 5
  store.PaletteOf(3)[4 * 200 + 3] = 0x33;  // reserved byte of entry 200 of palette 3
  store.PalIndex[16383] = 0x4455;
  store.PalBase.fill(0xEE);  // never written: the file's own PALB stays

  ASSERT_TRUE(Save());
  Bytes expected = old;
  auto chunks = Chunks(old);
  size_t tile = chunks[2].offset + 8, ppal = chunks[3].offset + 8, palx = chunks[4].offset + 8;
  expected[tile + 61 * 65536 + TilePixelOffset(15, 63, 0)] = 0x11;
  expected[tile + 1 * 65536 + TilePixelOffset(1, 2, 5)] = 0x22;
  expected[ppal + PaletteByteOffset(2, 200, 3)] = 0x33;
  expected[palx + 2 * 16383] = 0x55;
  expected[palx + 2 * 16383 + 1] = 0x44;
  EXPECT_EQ(ReadFileBytes(style), expected);
  EXPECT_EQ(store.StyleFileName, "unchanged");
  EXPECT_EQ(store.TileOf(17)[2 * 64 + 5], 0x22);
}

TEST_F(SaveStyleFileTest, FileTileZeroComesFromTheOldFile) {
  // Tile 0 of the old file differs from anything the store could produce.
  Bytes tiles = TileData(CompleteTilePages, [](int t, int x, int y) {
    return t == 0 ? static_cast<uint8_t>(200 + (x ^ y) % 50) : PatternPixel(t, x, y);
  });
  Bytes old = StyleBuilder().Chunk("TILE", tiles).Data();
  WriteFileBytes(style, old);
  FillStore(40);
  ASSERT_TRUE(Save());
  EXPECT_EQ(ReadFileBytes(style), old);
}

// TILE and PALX chunks of other sizes than the store fills: the header tells the truth about what
// follows, and bytes beyond the store's part survive.
TEST_F(SaveStyleFileTest, OddSizedTileAndPalIndexChunksGetTheirRealSize) {
  struct Case {
    const char* name;
    Bytes tile, palx;
    int32_t tileSize, palxSize;
  };
  Bytes fullTiles = TileData(CompleteTilePages, PatternPixel);
  Bytes longTiles = TileData(CompleteTilePages + 1, PatternPixel);
  longTiles.push_back(0x5A);
  Bytes shortTiles(300, 0x77);  // row 0 of tile 0 and 44 bytes of row 1
  Bytes longPalx = PatternPalIndex(40);
  longPalx.insert(longPalx.end(), {9, 8, 7});
  const Case cases[] = {
      {"short", shortTiles, Bytes(100, 1), 62 * 65536, 32768},
      {"long", longTiles, longPalx, 63 * 65536 + 1, 32771},
  };
  for (const auto& c : cases) {
    WriteFileBytes(style, StyleBuilder().Chunk("TILE", c.tile).Chunk("PALX", c.palx).Chunk("ENDE", {1}).Data());
    FillStore(40);
    ASSERT_TRUE(Save()) << c.name;
    Bytes now = ReadFileBytes(style);
    auto chunks = Chunks(now);
    ASSERT_EQ(chunks.size(), 3u) << c.name;
    EXPECT_EQ(chunks[0].size, c.tileSize) << c.name;
    EXPECT_EQ(chunks[1].size, c.palxSize) << c.name;
    EXPECT_EQ(chunks[2].type, "ENDE") << c.name;
    Bytes tile = ChunkData(now, chunks[0]);
    Bytes palx = ChunkData(now, chunks[1]);
    // The store's part.
    EXPECT_TRUE(std::equal(fullTiles.begin() + 65536, fullTiles.end(), tile.begin() + 65536)) << c.name;
    EXPECT_EQ(tile[TilePixelOffset(1, 0, 0)], PatternPixel(1, 0, 0)) << c.name;
    EXPECT_EQ(Bytes(palx.begin(), palx.begin() + 32768), PatternPalIndex(40)) << c.name;
    // Tile 0 from the old chunk, zero where the old chunk had no bytes for it.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        size_t at = TilePixelOffset(0, x, y);
        uint8_t want = at < c.tile.size() ? c.tile[at] : 0;
        ASSERT_EQ(tile[at], want) << c.name << " " << x << "," << y;
      }
    // The old chunk's extra bytes behind the store's part.
    if (c.tile.size() > fullTiles.size()) {
      EXPECT_TRUE(std::equal(c.tile.begin() + fullTiles.size(), c.tile.end(), tile.begin() + fullTiles.size()));
    }
    if (c.palx.size() > 32768) {
      EXPECT_EQ(Bytes(palx.begin() + 32768, palx.end()), (Bytes{9, 8, 7}));
    }
  }
}

// The pages follow the count, whatever the old chunk's size, and keep every page of the old chunk
// that holds a palette an index entry names: one beyond the count (the palette clean-up leaves
// those where they are) must stay in the file.
TEST_F(SaveStyleFileTest, PalettePagesFollowThePaletteCountAndTheNamedPalettes) {
  const struct {
    int count, named, oldPages, pages;  // named: a 0-based palette one index entry names, or -1
  } cases[] = {{0, -1, 3, 1},     {63, -1, 3, 1},   {64, -1, 3, 2},  {639, -1, 3, 10},
               {640, -1, 3, 10},  {10, 200, 10, 4}, {10, 63, 10, 1}, {10, 64, 10, 2},
               {70, 639, 10, 10}, {10, 640, 10, 1}, {10, 200, 3, 3}, {10, 200, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.named << " " << c.oldPages);
    WriteFileBytes(style, StyleBuilder().Chunk("PPAL", PatternPalettes(c.oldPages, 100)).Data());
    FillStore(c.count);
    if (c.named >= 0) store.PalIndex[9000] = static_cast<uint16_t>(c.named);
    // Palettes above the count on the last page go out as the table holds them.
    if (c.count < MaxPalettes) (*store.Palettes)[c.count][5] = 0x99;
    ASSERT_TRUE(Save()) << c.count;
    Bytes now = ReadFileBytes(style);
    auto chunks = Chunks(now);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].size, c.pages * 65536) << c.count;
    Bytes data = ChunkData(now, chunks[0]);
    Bytes expected = PaletteData(c.pages, [&](int p, int e, int b) { return (*store.Palettes)[p][4 * e + b]; });
    EXPECT_EQ(data, expected) << c.count;
  }
}

// Each table goes back into the one chunk the load took it from; every other chunk of its type is
// copied as it is: a second TILE behind the four or before them, a PALX of no size before the real
// one, a second PPAL.
TEST_F(SaveStyleFileTest, RepeatedChunksKeepTheirBytesAndOnlyTheChunkReadIsWritten) {
  const Bytes otherTiles = TileData(CompleteTilePages, [](int t, int x, int y) { return PatternPixel(t + 3, y, x); });
  const Bytes otherPalettes = PatternPalettes(1, 20);
  const Bytes tiles = TileData(CompleteTilePages, PatternPixel);
  const struct {
    const char* name;
    Bytes file;
    size_t kept;  // the chunk, counted from 0, that must keep its bytes
  } cases[] = {
      {"a second TILE behind the four",
       StyleBuilder()
           .Chunk("TILE", tiles)
           .Chunk("PPAL", PatternPalettes(1, 40))
           .Chunk("PALB", PalbData())
           .Chunk("PALX", PatternPalIndex(40))
           .Chunk("TILE", otherTiles)
           .Data(),
       4},
      {"a TILE read over by the second before the four were read",
       StyleBuilder()
           .Chunk("TILE", otherTiles)
           .Chunk("TILE", tiles)
           .Chunk("PPAL", PatternPalettes(1, 40))
           .Chunk("PALB", PalbData())
           .Chunk("PALX", PatternPalIndex(40))
           .Data(),
       0},
      {"a PALX of no size before the real one",
       StyleBuilder()
           .Chunk("TILE", tiles)
           .Chunk("PPAL", PatternPalettes(1, 40))
           .Chunk("PALB", PalbData())
           .Chunk("PALX", Bytes{})
           .Chunk("PALX", PatternPalIndex(40))
           .Data(),
       3},
      {"a second PPAL behind the four",
       StyleBuilder()
           .Chunk("TILE", tiles)
           .Chunk("PPAL", PatternPalettes(1, 40))
           .Chunk("PALB", PalbData())
           .Chunk("PALX", PatternPalIndex(40))
           .Chunk("PPAL", otherPalettes)
           .Data(),
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(style, c.file);
    store.Reset();
    store.CreateTables();
    ASSERT_TRUE(LoadStyleFile(host, store, style).Done());
    store.TileOf(1)[0] ^= 0x55;
    store.PaletteOf(2)[4] ^= 0x55;
    store.PalIndexOf(7) = 30;
    const StyleStore edited = [] {
      StyleStore copy;
      copy.CreateTables();
      *copy.Tiles = *store.Tiles;
      *copy.Palettes = *store.Palettes;
      copy.PalIndex = store.PalIndex;
      return copy;
    }();
    ASSERT_TRUE(Save());
    const Bytes now = ReadFileBytes(style);
    const std::vector<ChunkAt> before = Chunks(c.file), after = Chunks(now);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(ChunkData(now, after[c.kept]), ChunkData(c.file, before[c.kept]));
    ASSERT_TRUE(LoadStyleFile(host, store, style).Done());
    EXPECT_EQ(*store.Tiles, *edited.Tiles);
    EXPECT_EQ(*store.Palettes, *edited.Palettes);
    EXPECT_EQ(store.PalIndex, edited.PalIndex);
  }
}

// A damaged file opened after another keeps nothing of the other: its PPAL chunk's size runs the
// reading to the end of the file, so its whole PALX is never read, and the save copies that chunk
// as it is instead of writing the palette index of the file before over it. A change to a table
// whose chunk the load never reached has no place in the file: the save refuses it.
TEST_F(SaveStyleFileTest, ADamagedFileOpenedAfterAnotherGetsNothingOfIt) {
  const std::string first = dir.File("a.sty");
  WriteFileBytes(first, FullStyle(1, 40));
  store.Reset();
  store.CreateTables();
  ASSERT_TRUE(LoadStyleFile(host, store, first).Done());

  const Bytes palx = PalIndexData([](int t) { return static_cast<uint16_t>(t % 7 + 3); });
  const Bytes damaged = StyleBuilder()
                            .Chunk("TILE", TileData(CompleteTilePages, PatternPixel))
                            .ChunkWithSize("PPAL", 1000, Head(PatternPalettes(1, 40), 1000))
                            .Chunk("PALB", PalbData())
                            .Chunk("PALX", palx)
                            .Data();
  WriteFileBytes(style, damaged);
  EXPECT_FALSE(LoadStyleFile(host, store, style).Done());
  EXPECT_EQ(store.PalIndex, PalIndexTable{});
  EXPECT_EQ(store.PaletteCount, store.LastPaletteWithContent());

  store.TileOf(1)[0] ^= 0x55;
  host.messages.clear();
  ASSERT_TRUE(Save());
  Bytes now = ReadFileBytes(style);
  std::vector<ChunkAt> chunks = Chunks(now);
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[3].type, "PALX");
  EXPECT_EQ(ChunkData(now, chunks[3]), palx);
  EXPECT_EQ(ChunkData(now, chunks[2]), PalbData());

  store.PalIndexOf(5) = 2;
  EXPECT_FALSE(Save());
  EXPECT_EQ(host.Errors(), std::vector<std::string>{
                               Prefix + "Der geänderte Palettenindex kann nicht gespeichert werden, denn das Laden hat "
                                        "keinen PALX-Abschnitt der Datei erreicht."});
  ExpectUntouched(now, "a changed table without its chunk");
}

TEST_F(SaveStyleFileTest, FileWithoutTheFourChunksSavesAsItWas) {
  Bytes old = StyleBuilder().Chunk("PALB", PalbData()).Chunk("XXXX", Filled(5000, 1)).Data();
  WriteFileBytes(style, old);
  FillStore(3);
  ASSERT_TRUE(Save());
  EXPECT_EQ(ReadFileBytes(style), old);
  EXPECT_EQ(host.steps, 62);  // packing only: no TILE, PPAL or PALX chunk to count
}

// Old files that cannot be walked to their end: the style file stays as it was.
TEST_F(SaveStyleFileTest, BrokenOldFilesFailWithTheirMessage) {
  Bytes complete = FullStyle();
  Bytes cutInTile =
      StyleBuilder().Chunk("PALB", PalbData()).Chunk("TILE", TileData(CompleteTilePages, PatternPixel)).Data();
  const struct {
    const char* name;
    Bytes file;
    const char* message;  // nullptr: the save succeeds
  } cases[] = {
      {"five bytes", Bytes{1, 2, 3, 4, 5}, "Lesefehler/Lesen hinter Dateiende!"},
      {"header only", StyleBuilder().Data(), "Lesefehler/Lesen hinter Dateiende!"},
      {"seven bytes behind the last chunk", Concat(complete, Bytes(7, 0)), "Lesefehler/Lesen hinter Dateiende!"},
      {"copied chunk cut short", StyleBuilder().ChunkWithSize("SPRG", 5000, Bytes(4999, 1)).Data(),
       "Lesefehler/Lesen hinter Dateiende!"},
      {"negative size", StyleBuilder().ChunkWithSize("SPRG", -8, Bytes(16, 1)).Data(),
       "Lesefehler/Lesen hinter Dateiende!"},
      {"negative TILE size", StyleBuilder().ChunkWithSize("TILE", -1, {}).Data(), "Lesefehler/Lesen hinter Dateiende!"},
      {"chunk end beyond 2^31", StyleBuilder().ChunkWithSize("SPRG", INT32_MAX, Bytes(10, 1)).Data(),
       "Integerüberlauf"},
      // The four chunks are rebuilt from the store whole even where the old file ends inside them.
      {"TILE cut short", Bytes(cutInTile.begin(), cutInTile.end() - 1000), nullptr},
      {"PPAL cut short", StyleBuilder().ChunkWithSize("PPAL", 65536, Bytes(10, 0)).Data(), nullptr},
      {"PALX cut short", StyleBuilder().ChunkWithSize("PALX", 32768, Bytes(10, 0)).Data(), nullptr},
  };
  for (const auto& c : cases) {
    WriteFileBytes(style, c.file);
    std::filesystem::remove(backup);
    FillStore(40);
    host.messages.clear();
    bool saved = Save();
    if (!c.message) {
      EXPECT_TRUE(saved) << c.name;
      EXPECT_TRUE(host.Errors().empty()) << c.name;
      EXPECT_EQ(ReadFileBytes(backup), c.file) << c.name;
      continue;
    }
    EXPECT_FALSE(saved) << c.name;
    EXPECT_EQ(host.Errors(), std::vector<std::string>{Prefix + c.message}) << c.name;
    ExpectUntouched(c.file, c.name);
    EXPECT_FALSE(fs::exists(backup)) << c.name;
  }
  EXPECT_FALSE(host.progressShown);
  for (bool shown : host.boxDuringProgress) EXPECT_TRUE(shown);
}

TEST_F(SaveStyleFileTest, AStyleFileCutInsideTileIsCompletedFromTheStore) {
  Bytes tiles = TileData(CompleteTilePages, PatternPixel);
  Bytes full = StyleBuilder().Chunk("TILE", tiles).Data();
  WriteFileBytes(style, Bytes(full.begin(), full.end() - 1000));
  FillStore(40);
  ASSERT_TRUE(Save());
  EXPECT_EQ(ReadFileBytes(style), full);
}

TEST_F(SaveStyleFileTest, MissingStyleFile) {
  FillStore(40);
  EXPECT_FALSE(Save());
  EXPECT_EQ(host.Errors(), std::vector<std::string>{Prefix + "Datei nicht gefunden"});
  EXPECT_FALSE(TemporaryLeftIn(dir.Path()));
  EXPECT_FALSE(fs::exists(style));
}

// Every write of the save made to come short in turn: each with its own message, and the style
// file never touched.
TEST_F(SaveStyleFileTest, EveryShortWriteNamesItsSectionAndKeepsTheStyleFile) {
  Bytes old = FullStyle();
  WriteFileBytes(style, old);
  Bytes oldBackup{4, 5, 6};
  const std::vector<std::string> messages{
      "Fehler beim Schreiben!",                  // file header
      "Fehler beim Schreiben!",                  // PALB header
      "Fehler beim Schreiben!",                  // PALB data
      "Fehler beim Schreiben!",                  // SPRG header
      "Fehler beim Schreiben!",                  // SPRG, first block
      "Fehler beim Schreiben!",                  // SPRG, second block
      "Fehler beim Schreiben in TILE-Sektion!",  // header
      "Fehler beim Schreiben in TILE-Sektion!",  // data
      "Fehler beim Schreiben in PPAL-Sektion!",
      "Fehler beim Schreiben in PPAL-Sektion!",
      "Fehler beim Schreiben in PALX-Sektion!",
      "Fehler beim Schreiben in PALX-Sektion!",
      "Fehler beim Schreiben!",  // DELX header
      "Fehler beim Schreiben!",  // DELX data
      "Fehler beim Schreiben!",  // the empty chunk's header
  };
  FillStore(40);
  for (size_t n = 1; n <= messages.size() + 1; ++n) {
    WriteFileBytes(backup, oldBackup);
    host.messages.clear();
    FileFaults faults;
    faults.shortWrite = static_cast<int>(n);
    bool saved;
    {
      ScopedFileFaults plan(faults);
      saved = Save();
    }
    if (n > messages.size()) {
      EXPECT_TRUE(saved);
      EXPECT_EQ(faults.writes, static_cast<int>(messages.size()));
      break;
    }
    EXPECT_FALSE(saved) << n;
    EXPECT_EQ(host.Errors(), std::vector<std::string>{Prefix + messages[n - 1]}) << n;
    ExpectUntouched(old, "write " + std::to_string(n));
    EXPECT_EQ(ReadFileBytes(backup), oldBackup) << n;
  }
  EXPECT_EQ(ReadFileBytes(style), old);
  EXPECT_EQ(ReadFileBytes(backup), old);
}

TEST_F(SaveStyleFileTest, FullDiskStopsInTheSectionItFillsUp) {
  Bytes old = FullStyle();
  WriteFileBytes(style, old);
  FillStore(40);
  FileFaults faults;
  faults.spaceLeft = 100000;  // header, PALB, SPRG; not TILE
  ScopedFileFaults plan(faults);
  EXPECT_FALSE(Save());
  EXPECT_EQ(host.Errors(), std::vector<std::string>{Prefix + "Fehler beim Schreiben in TILE-Sektion!"});
  ExpectUntouched(old, "disk full");
}

// Opens, flushes, the backup link and the renames failing, and what the disk holds after each. A
// failed save leaves the style file and its backup as they were. Once the new file is in its place
// the save is done: a backup or a folder that cannot be put in order afterwards must not make the
// user believe the file unchanged.
TEST_F(SaveStyleFileTest, FailuresAroundTheReplacement) {
  // What the backup name holds afterwards: the earlier backup, or the old style file.
  enum class Backup { Earlier, Old };
  const struct {
    const char* name;
    int FileFaults::*call;
    int nth;  // which call of its kind fails
    int error;
    const char* message;
    bool replaced;  // the style file holds the new content, and the save says it is done
    Backup backup;
  } cases[] = {
      {"opening the style file", &FileFaults::failOpen, 1, EACCES, "Dateizugriff verweigert", false, Backup::Earlier},
      {"creating the temporary file", &FileFaults::failOpen, 2, EMFILE, "Zu viele geöffnete Dateien", false,
       Backup::Earlier},
      {"flushing the temporary file", &FileFaults::failSync, 1, EIO, "E/A-Fehler 5", false, Backup::Earlier},
      {"making the backup", &FileFaults::failLink, 1, ENOSPC, "Zu wenig Speicherplatz", false, Backup::Earlier},
      {"the rename", &FileFaults::failRename, 1, EACCES, "Dateizugriff verweigert", false, Backup::Earlier},
      {"the backup's rename", &FileFaults::failRename, 2, EACCES, "", true, Backup::Earlier},
      {"flushing the folder", &FileFaults::failSync, 2, EIO, "", true, Backup::Old},
  };
  Bytes old = FullStyle();
  FillStore(40);
  store.PaletteOf(1)[0] ^= 0xFF;
  Bytes changed = old;
  changed[Chunks(old)[3].offset + 8] ^= 0xFF;
  const Bytes earlier{7};
  for (const auto& c : cases) {
    fs::remove(backup);  // may be a second name of the style file after a failed rename
    WriteFileBytes(style, old);
    WriteFileBytes(backup, earlier);
    host.messages.clear();
    FileFaults faults;
    faults.*c.call = c.nth;
    faults.errorNumber = c.error;
    {
      ScopedFileFaults plan(faults);
      EXPECT_EQ(Save(), c.replaced) << c.name;
    }
    EXPECT_EQ(host.Errors(), c.replaced ? std::vector<std::string>{} : std::vector<std::string>{Prefix + c.message})
        << c.name;
    EXPECT_FALSE(TemporaryLeftIn(dir.Path())) << c.name;
    EXPECT_EQ(ReadFileBytes(style), c.replaced ? changed : old) << c.name;
    switch (c.backup) {
      case Backup::Earlier:
        EXPECT_EQ(ReadFileBytes(backup), earlier) << c.name;
        break;
      case Backup::Old:
        EXPECT_EQ(ReadFileBytes(backup), old) << c.name;
        break;
    }
  }
}

// The backup takes its name after the new file took the style file's: a folder of that name has
// to fail the save before, or the save would end with no backup at all.
TEST_F(SaveStyleFileTest, AFolderUnderTheBackupNameFailsTheSaveBeforeAnythingChanges) {
  Bytes old = FullStyle();
  WriteFileBytes(style, old);
  fs::create_directory(backup);
  WriteFileBytes(backup + "/inside", Bytes{1, 2});
  FillStore(40);
  store.PaletteOf(1)[0] ^= 0xFF;
  EXPECT_FALSE(Save());
  EXPECT_EQ(host.Errors(), std::vector<std::string>{Prefix + "Dateizugriff verweigert"});
  ExpectUntouched(old, "backup name is a folder");
  EXPECT_EQ(ReadFileBytes(backup + "/inside"), (Bytes{1, 2}));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"demo.$$$", "demo.sty"}));
}

TEST_F(SaveStyleFileTest, BackupIsACopyWhereLinksAreRefused) {
  Bytes old = FullStyle();
  WriteFileBytes(style, old);
  FillStore(40);
  FileFaults faults;
  faults.failLink = 1;
  faults.errorNumber = EPERM;
  ScopedFileFaults plan(faults);
  ASSERT_TRUE(Save());
  EXPECT_EQ(ReadFileBytes(backup), old);
  EXPECT_EQ(ReadFileBytes(style), old);
}

TEST_F(SaveStyleFileTest, BackupCopyThatRunsOutOfSpaceLeavesNoHalfCopy) {
  Bytes old = FullStyle();
  WriteFileBytes(style, old);
  FillStore(40);
  FileFaults faults;
  faults.failLink = 1;
  faults.errorNumber = EPERM;
  faults.spaceLeft = static_cast<int64_t>(old.size()) + 1000;  // the new file fits, the copy does not
  ScopedFileFaults plan(faults);
  EXPECT_FALSE(Save());
  EXPECT_EQ(host.Errors(), std::vector<std::string>{Prefix + "Zu wenig Speicherplatz"});
  ExpectUntouched(old, "copy");
  EXPECT_FALSE(fs::exists(backup));
}

// A process killed at any point of the save leaves the style file complete: old or new.
TEST_F(SaveStyleFileTest, KilledAtAnyPointTheStyleFileIsComplete) {
  Bytes old = FullStyle();
  FillStore(40);
  store.PaletteOf(1)[0] ^= 0xFF;
  const FilePoint points[] = {FilePoint::AfterWrite, FilePoint::BeforeSync, FilePoint::AfterSync,
                              FilePoint::BeforeLink, FilePoint::AfterLink,  FilePoint::BeforeRename,
                              FilePoint::AfterRename};
  for (FilePoint point : points) {
    WriteFileBytes(style, old);
    fs::remove(backup);
    ChildProcess child = ForkChild();
    if (child.Pid() == 0) {
      FileFaults faults;
      faults.hook = [&](FilePoint at, const std::string&) {
        if (at == point) _exit(42);
      };
      ScopedFileFaults plan(faults);
      SaveStyleFile(host, store, style).Done();
      _exit(0);
    }
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42) << FilePointName(point);
    Bytes now = ReadFileBytes(style);
    ASSERT_EQ(now.size(), old.size()) << FilePointName(point);
    bool isOld = now == old;
    bool afterRename = point == FilePoint::AfterRename;
    EXPECT_EQ(isOld, !afterRename) << FilePointName(point);
    if (fs::exists(backup)) {
      EXPECT_EQ(ReadFileBytes(backup), old) << FilePointName(point);
    }
    fs::remove(temp);
  }
}

TEST_F(SaveStyleFileTest, RefusesToSaveUnderATemporaryOrBackupName) {
  Bytes content = FullStyle();
  FillStore(40);
  for (const char* name : {"demo.$$$", "demo.ST$", ".$$$", "link-to-backup.sty"}) {
    std::string path = dir.File(name);
    WriteFileBytes(backup, content);
    WriteFileBytes(temp, content);
    if (std::string(name) == "link-to-backup.sty") fs::create_symlink(backup, path);
    if (!fs::exists(path)) WriteFileBytes(path, content);
    host.messages.clear();
    host.progress.clear();
    EXPECT_FALSE(SaveStyleFile(host, store, path).Done()) << name;
    EXPECT_EQ(host.Errors(),
              std::vector<std::string>{Prefix + "Die Datei kann nicht unter ihrem Sicherungsnamen gespeichert werden."})
        << name;
    EXPECT_TRUE(host.progress.empty()) << name;
    EXPECT_EQ(ReadFileBytes(path), content) << name;
    EXPECT_EQ(ReadFileBytes(backup), content) << name;
    EXPECT_EQ(ReadFileBytes(temp), content) << name;
  }
}

TEST_F(SaveStyleFileTest, KeepsPermissionsAndSavesThroughALinkAtItsTarget) {
  TempDir elsewhere;
  std::string target = elsewhere.File("real.sty");
  Bytes old = FullStyle();
  WriteFileBytes(target, old);
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  fs::create_symlink(target, style);
  FillStore(40);
  store.PaletteOf(2)[1] ^= 0xFF;

  ASSERT_TRUE(SaveStyleFile(host, store, style).Done());
  EXPECT_TRUE(fs::is_symlink(style));
  EXPECT_NE(ReadFileBytes(target), old);
  EXPECT_EQ(ReadFileBytes(elsewhere.File("real.$$$")), old);
  EXPECT_FALSE(TemporaryLeftIn(elsewhere.Path()));
  EXPECT_FALSE(fs::exists(backup));
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A leftover temporary name that is another name of the style file itself must not truncate it.
TEST_F(SaveStyleFileTest, LeftoverTemporaryLinkToTheStyleFileIsNotWrittenThrough) {
  Bytes old = FullStyle();
  WriteFileBytes(style, old);
  ASSERT_EQ(link(style.c_str(), temp.c_str()), 0);
  FillStore(40);
  FileFaults faults;
  faults.shortWrite = 8;  // in TILE
  ScopedFileFaults plan(faults);
  EXPECT_FALSE(Save());
  EXPECT_EQ(ReadFileBytes(style), old);
}

// Names up to the longest the file system takes save like any other: their work names are cut to
// fit, and the next save still finds the temporary files a killed save left under the cut name.
TEST_F(SaveStyleFileTest, TheLongestNamesSaveAndFindTheirLeftovers) {
  const size_t longest = LongestFileName(dir.Path());
  const Bytes old = FullStyle();
  for (size_t length : {size_t{250}, longest}) {
    for (const std::string ending : {".sty", ""}) {
      const std::string name = std::string(length - ending.size(), 's') + ending;
      SCOPED_TRACE(std::to_string(length) + (ending.empty() ? " without an ending" : " with an ending"));
      TempDir folder;
      const std::string path = folder.File(name);
      WriteFileBytes(path, old);
      // What a save killed before its rename leaves, named as this save names its own.
      std::string leftover;
      {
        FillStore(40);
        FileFaults faults;
        faults.hook = [&](FilePoint point, const std::string&) {
          if (point != FilePoint::BeforeRename) return;
          for (const std::string& n : folder.Names())
            if (n.ends_with(".ST$")) leftover = n;
        };
        ScopedFileFaults plan(faults);
        ASSERT_TRUE(SaveStyleFile(host, store, path).Done()) << host.Errors().front();
      }
      ASSERT_FALSE(leftover.empty());
      EXPECT_LE(leftover.size(), longest);
      WriteFileBytes(folder.File(leftover), Bytes{1});
      store.PaletteOf(1)[0] ^= 0xFF;
      ASSERT_TRUE(SaveStyleFile(host, store, path).Done());
      EXPECT_TRUE(host.Errors().empty());
      ASSERT_EQ(folder.Names().size(), 2u);  // the style file and its backup; the leftover is gone
      const std::string backupName = folder.Names()[0] == name ? folder.Names()[1] : folder.Names()[0];
      EXPECT_TRUE(backupName.ends_with(".$$$")) << backupName;
      EXPECT_LE(backupName.size(), longest);
      EXPECT_NE(ReadFileBytes(path), old);
      EXPECT_EQ(ReadFileBytes(folder.File(backupName)).size(), old.size());
    }
  }
}

TEST_F(SaveStyleFileTest, NameWithoutExtensionGetsTheWorkNamesAppended) {
  std::string bare = dir.File("stil");
  Bytes old = FullStyle();
  WriteFileBytes(bare, old);
  FillStore(40);
  ASSERT_TRUE(SaveStyleFile(host, store, bare).Done());
  EXPECT_EQ(ReadFileBytes(bare + ".$$$"), old);
  EXPECT_FALSE(TemporaryLeftIn(dir.Path()));
}

}  // namespace

}  // namespace tilewerk
