// The style file reader on any bytes, then the writer on what was loaded. Where both succeeded
// and each of the four chunks occurs once, loading the saved file must give the same store.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/StyleChunks.h"
#include "ops/FileOperations.h"
#include "fuzz/FuzzSupport.h"

namespace tilewerk {

namespace {

struct StoreCopy {
  std::unique_ptr<std::array<Palette, MaxPalettes>> palettes = std::make_unique<std::array<Palette, MaxPalettes>>();
  std::unique_ptr<std::array<Tile, MaxTiles>> tiles = std::make_unique<std::array<Tile, MaxTiles>>();
  std::array<uint16_t, PalIndexEntries> palIndex{};
  int32_t paletteCount = 0;

  // Whether the store holds what the copy holds.
  bool Matches(const StyleStore& store) const {
    return *palettes == *store.Palettes && *tiles == *store.Tiles && palIndex == store.PalIndex &&
           paletteCount == store.PaletteCount;
  }
};

// Into copies kept for the whole process: fresh ones every run would cost their page faults.
void Snapshot(const StyleStore& store, StoreCopy& copy) {
  *copy.palettes = *store.Palettes;
  *copy.tiles = *store.Tiles;
  copy.palIndex = store.PalIndex;
  copy.paletteCount = store.PaletteCount;
}

bool EachEditedChunkOnce(const std::string& path) {
  int tile = 0, ppal = 0, palx = 0, palb = 0;
  for (const auto& chunk : WalkStyleChunks(path).chunks) {
    std::string type = ChunkTypeText(chunk);
    tile += type == "TILE";
    ppal += type == "PPAL";
    palx += type == "PALX";
    palb += type == "PALB";
  }
  return tile == 1 && ppal == 1 && palx == 1 && palb == 1;
}

}  // namespace

}  // namespace tilewerk

using namespace tilewerk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NullHost host;
  // Kept for the whole process, as its tables are: fresh ones every run would cost their page faults.
  static StyleStore store;
  StoreAsBeforeALoad(store);
  KeepFilesInMemory();
  std::string path = WriteScratch("input.sty", data, size);
  bool loaded = LoadStyleFile(host, store, path).Done();
  if (!loaded) return 0;
  // The second load is compared with the store itself: a second copy cost five megabytes a run.
  static StoreCopy first;
  Snapshot(store, first);
  bool comparable = EachEditedChunkOnce(path);
  if (!SaveStyleFile(host, store, path).Done() || !comparable) return 0;
  if (!LoadStyleFile(host, store, path).Done()) std::abort();
  if (!first.Matches(store)) std::abort();
  return 0;
}
