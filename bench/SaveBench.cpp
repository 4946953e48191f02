// Saving a full-size style file against the least any save of that many bytes costs: one write and
// one fsync. The save should stay within twice that.

#include <benchmark/benchmark.h>

#include "files/StyleFormat.h"
#include "ops/FileOperations.h"
#include "platform/FileAccess.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// The benchmarks' own store, the tile pages of its saves, kept as a document keeps them, and the
// host of the saves.
StyleStore store;
TilePageMemory tilePages;
NullHost quiet;

// TILE of 62 pages, all ten PPAL pages, PALB, PALX and a megabyte of sprites, as the game's own
// files carry.
Bytes FullSizeStyle() {
  Bytes sprites(1 << 20);
  for (size_t i = 0; i < sprites.size(); ++i) sprites[i] = static_cast<uint8_t>(i * 13);
  return StyleBuilder()
      .Chunk("TILE", TileData(CompleteTilePages, PatternPixel))
      .Chunk("PPAL", PaletteData(10, PatternPaletteByte))
      .Chunk("PALB", Bytes(PalBaseBytes, 1))
      .Chunk("PALX", PalIndexData([](int t) { return static_cast<uint16_t>(t % 640); }))
      .Chunk("SPRG", sprites)
      .Data();
}

void FillStore() {
  store.Reset();
  store.CreateTables();
  for (int t = 1; t <= MaxTiles; ++t)
    for (int i = 0; i < 4096; ++i) store.TileOf(t)[i] = static_cast<uint8_t>(t + i);
  for (int p = 1; p <= MaxPalettes; ++p)
    for (int i = 0; i < 1024; ++i) store.PaletteOf(p)[i] = static_cast<uint8_t>(p * 3 + i);
  store.PaletteCount = MaxPalettes;
}

void BM_SaveStyleFile(benchmark::State& state) {
  TempDir dir;
  std::string path = dir.File("full.sty");
  Bytes file = FullSizeStyle();
  WriteFileBytes(path, file);
  FillStore();
  for (auto _ : state)
    if (!SaveStyleFile(quiet, store, path, {}, &tilePages).Done()) state.SkipWithError("save failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_SaveStyleFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneWriteAndFsync(benchmark::State& state) {
  TempDir dir;
  std::string path = dir.File("plain.bin");
  Bytes file = FullSizeStyle();
  for (auto _ : state) {
    BinaryFile out = BinaryFile::Create(path);
    if (out.Write(file.data(), static_cast<int>(file.size())) != static_cast<int>(file.size()))
      state.SkipWithError("short write");
    out.Sync();
    out.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_OneWriteAndFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace tilewerk
