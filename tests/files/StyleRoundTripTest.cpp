// Load, save, load: the writer gives back what the reader took, and everything else unchanged.

#include <gtest/gtest.h>

#include <cstring>

#include "files/StyleFormat.h"
#include "ops/FileOperations.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

// Holds the store's tables by value, so a later save or load that overwrites the store leaves the
// copy alone. CopyStore puts it on the heap because the tile array, at 4096 bytes a tile, is too
// large for a test's stack frame.
struct StoreCopy {
  std::array<Tile, MaxTiles> tiles;
  std::array<Palette, MaxPalettes> palettes;
  std::array<uint16_t, PalIndexEntries> palIndex;
  std::array<uint8_t, 16> palBase;
  int32_t paletteCount;
};

std::unique_ptr<StoreCopy> CopyStore() {
  auto copy = std::make_unique<StoreCopy>();
  copy->tiles = *store.Tiles;
  copy->palettes = *store.Palettes;
  copy->palIndex = store.PalIndex;
  copy->palBase = store.PalBase;
  copy->paletteCount = store.PaletteCount;
  return copy;
}

// Chunks as (type, data), in file order.
std::vector<std::pair<std::string, Bytes>> ChunkList(const Bytes& file) {
  std::vector<std::pair<std::string, Bytes>> out;
  size_t at = StyleHeaderBytes;
  // The bound counts just the 8 header bytes, so an empty chunk at the very end, as TAIL in Style,
  // is still listed. The walk trusts the size it reads, so it is meant for files whose chunks are
  // whole. The first chunk of Style has 300 bytes and starts at 6, so the next header is read at 6
  // + 8 + 300 = 314.
  while (at + 8 <= file.size()) {
    int32_t size;
    std::memcpy(&size, file.data() + at + 4, 4);
    out.emplace_back(std::string(file.begin() + at, file.begin() + at + 4),
                     Bytes(file.begin() + at + 8, file.begin() + at + 8 + size));
    at += 8 + static_cast<size_t>(size);
  }
  return out;
}

Bytes Style(int ppalPages, int paletteCount) {
  Bytes palb(PalBaseBytes);
  // These values differ from the 0x44 of the second PALB chunk, so a reader that took the later
  // chunk would show up in palBase.
  for (int i = 0; i < PalBaseBytes; ++i) palb[i] = static_cast<uint8_t>(0x30 + i);
  // Tile 0 and the reserved bytes are set apart from everything else.
  Bytes tiles = TileData(CompleteTilePages, [](int t, int x, int y) {
    return t == 0 ? static_cast<uint8_t>(0xF0 ^ x ^ y) : PatternPixel(t, x, y);
  });
  return StyleBuilder(std::string("GBST\x03\x99", 6))
      .Chunk("SPRX", Bytes(300, 0x11))
      .Chunk("PALX", PalIndexData([](int t) { return static_cast<uint16_t>((t * 31) % 700); }))
      .Chunk("TILE", tiles)
      .Chunk("OBJI", Bytes(5, 0x22))
      .Chunk("PPAL", PaletteData(ppalPages,
                                 [&](int p, int e, int b) {
                                   // Palettes from paletteCount on are zero, which is how the
                                   // reader arrives at 40 for a page with room for 64.
                                   if (p >= paletteCount) return uint8_t{0};
                                   return b == 3 ? static_cast<uint8_t>(e ^ p) : PatternPaletteByte(p, e, b);
                                 }))
      .Chunk("PALB", palb)
      // Behind the four: the reader never sees these, the writer must still keep them.
      .Chunk("DELX", Bytes(70000, 0x33))
      .Chunk("PALB", Bytes(16, 0x44))
      .Chunk("TAIL", Bytes{})
      .Data();
}

class StyleRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.Reset();
    store.CreateTables();
  }
  RecordingHost host;
  TempDir dir;
  // Initialised from dir, so it has to stay declared after it.
  std::string path = dir.File("rund.sty");
};

TEST_F(StyleRoundTripTest, UnchangedStoreSavesTheSameFileAndLoadsTheSameStore) {
  Bytes old = Style(1, 40);
  WriteFileBytes(path, old);
  ASSERT_TRUE(LoadStyleFile(host, store, path).Done());
  ASSERT_EQ(store.PaletteCount, 40);
  // Taken before the save, because the second load writes into the same store and would otherwise
  // be compared with itself.
  auto loaded = CopyStore();

  ASSERT_TRUE(SaveStyleFile(host, store, path).Done());
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_TRUE(LoadStyleFile(host, store, path).Done());
  auto again = CopyStore();
  EXPECT_EQ(again->tiles, loaded->tiles);
  EXPECT_EQ(again->palettes, loaded->palettes);
  EXPECT_EQ(again->palIndex, loaded->palIndex);
  EXPECT_EQ(again->palBase, loaded->palBase);
  EXPECT_EQ(again->paletteCount, 40);
  EXPECT_TRUE(host.Errors().empty());
}

TEST_F(StyleRoundTripTest, PaletteChunkShrinksToTheCountAndEverythingElseStays) {
  // 3 pages in the old file, 70 palettes in use: the new chunk has 2 pages, once no index entry
  // names a palette of the third (the file's index names palettes up to 700).
  Bytes old = Style(3, 70);
  WriteFileBytes(path, old);
  ASSERT_TRUE(LoadStyleFile(host, store, path).Done());
  // A page of 65536 bytes holds 64 palettes of 1024 bytes, so entries below 128 fit two pages. The
  // highest entry, 699, becomes 59.
  for (uint16_t& entry : store.PalIndex) entry = static_cast<uint16_t>(entry % 128);
  PalIndexTable index = store.PalIndex;
  auto loaded = CopyStore();
  ASSERT_TRUE(SaveStyleFile(host, store, path).Done());

  Bytes now = ReadFileBytes(path);
  EXPECT_TRUE(std::equal(old.begin(), old.begin() + StyleHeaderBytes, now.begin()));
  auto before = ChunkList(old), after = ChunkList(now);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].first, before[i].first) << i;
    if (before[i].first == "PPAL") {
      ASSERT_EQ(after[i].second.size(), 2u * 65536);
      // The range is the new chunk's length, so the old chunk's third page is left out of the
      // comparison, while the zero palettes 70 to 127 are still part of it.
      EXPECT_TRUE(std::equal(after[i].second.begin(), after[i].second.end(), before[i].second.begin()));
    } else if (before[i].first == "PALX") {
      EXPECT_EQ(after[i].second, PalIndexData([&](int t) { return index[t]; }));
    } else {
      EXPECT_EQ(after[i].second, before[i].second) << before[i].first;
    }
  }
  ASSERT_TRUE(LoadStyleFile(host, store, path).Done());
  EXPECT_EQ(store.PaletteCount, 70);
  // The dropped page held zero palettes alone, so the palette table after reloading equals the
  // earlier one although the chunk is shorter.
  EXPECT_EQ(*store.Palettes, loaded->palettes);
  EXPECT_EQ(*store.Tiles, loaded->tiles);
}

}  // namespace

}  // namespace tilewerk
