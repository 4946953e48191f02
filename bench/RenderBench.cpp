// Drawing the two strips of the main window: eight tile slots of 64x64 and ten palette slots of
// 256x20, the work behind every scroll step.

#include <benchmark/benchmark.h>

#include <vector>

#include "imaging/TileRendering.h"

namespace tilewerk {

namespace {

// The benchmarks' own store.
StyleStore store;

struct StripSurfaces {
  StripSurfaces() {
    store.Reset();
    store.CreateTables();
    for (int p = 0; p < MaxPalettes; ++p)
      for (int i = 0; i < 1024; ++i) (*store.Palettes)[p][i] = static_cast<uint8_t>(p * 13 + i * 7);
    for (int t = 0; t < MaxTiles; ++t)
      for (int i = 0; i < 4096; ++i) (*store.Tiles)[t][i] = static_cast<uint8_t>(t * 5 + i * 3 + i / 64);
    for (int t = 0; t <= MaxTiles; ++t) store.PalIndex[t] = static_cast<uint16_t>(t % 40);
    store.PaletteCount = 40;
  }
  ~StripSurfaces() { store.Reset(); }

  std::vector<Image> tiles = std::vector<Image>(8, Image(64, 64, 24));
  std::vector<Image> palettes = std::vector<Image>(10, Image(256, 20, 24));
};

void DrawTileStrip(StripSurfaces& s, int first) {
  for (int i = 0; i < 8; ++i) RenderTile(store, s.tiles[i], first + i);
}

void DrawPaletteStrip(StripSurfaces& s, int first) {
  for (int i = 0; i < 10; ++i) RenderPalette(store, s.palettes[i], first + i);
}

// Each pass draws a different part of the store, as scrolling does.
void BM_TileStrip(benchmark::State& state) {
  StripSurfaces s;
  int first = 1;
  for (auto _ : state) {
    DrawTileStrip(s, first);
    first = first % 984 + 1;
    benchmark::DoNotOptimize(s.tiles[0].Row(0));
  }
}
BENCHMARK(BM_TileStrip)->Unit(benchmark::kMicrosecond);

void BM_PaletteStrip(benchmark::State& state) {
  StripSurfaces s;
  int first = 1;
  for (auto _ : state) {
    DrawPaletteStrip(s, first);
    first = first % 631 + 1;
    benchmark::DoNotOptimize(s.palettes[0].Row(0));
  }
}
BENCHMARK(BM_PaletteStrip)->Unit(benchmark::kMicrosecond);

// Target: both strips together under 0.5 ms.
void BM_BothStrips(benchmark::State& state) {
  StripSurfaces s;
  int tile = 1, palette = 1;
  for (auto _ : state) {
    DrawTileStrip(s, tile);
    DrawPaletteStrip(s, palette);
    tile = tile % 984 + 1;
    palette = palette % 631 + 1;
    benchmark::DoNotOptimize(s.tiles[0].Row(0));
    benchmark::DoNotOptimize(s.palettes[0].Row(0));
  }
}
BENCHMARK(BM_BothStrips)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace tilewerk
