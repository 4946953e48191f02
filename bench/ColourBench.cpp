// Colour matching, each fast operation beside its plain version on the same input, so that one run
// gives the ratio: remapping a 64x64 image, the best-palette search over 640 palettes and the
// batch import of 30 images.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "imaging/ColourMatching.h"
#include "imaging/ColourSearch.h"
#include "ops/ColourImports.h"
#include "ops/Host.h"
#include "platform/Processor.h"
#include "support/PlainColour.h"

namespace tilewerk {

namespace {

// The benchmarks' own store.
StyleStore store;

NullHost quiet;

Rgb RandomColour(std::mt19937& rng) {
  return {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
}

// Distinct colours more than 2 apart from each other and from black, so that none merge.
std::vector<Rgb> SeparateColours(std::mt19937& rng, size_t count) {
  std::vector<Rgb> colours;
  auto near = [](Rgb a, Rgb b) {
    return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 && std::abs(a.blue - b.blue) <= 2;
  };
  while (colours.size() < count) {
    Rgb c = RandomColour(rng);
    bool clash = near(c, Rgb{});
    for (const auto& d : colours) clash = clash || near(c, d);
    if (!clash) colours.push_back(c);
  }
  return colours;
}

Image ImageFrom(std::mt19937& rng, const std::vector<Rgb>& colours, bool everyColourOnce) {
  Image image(64, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      size_t i = static_cast<size_t>(y * 64 + x);
      image.SetPixelColour(x, y, colours[everyColourOnce && i < colours.size() ? i : rng() % colours.size()]);
    }
  return image;
}

Palette RandomPalette(std::mt19937& rng) {
  Palette p;
  for (auto& b : p) b = static_cast<uint8_t>(rng());
  return p;
}

void PrepareStore(std::mt19937& rng, int paletteCount) {
  if (!store.Palettes) store.CreateTables();
  for (auto& p : *store.Palettes) p = RandomPalette(rng);
  for (auto& t : *store.Tiles) t.fill(0);
  store.PaletteCount = paletteCount;
}

// RemapToPalette: 64x64 pixels of 256 distinct colours onto a random palette.
template <void (*Remap)(Image&, Palette, Tile&)>
void RemapBench(benchmark::State& state) {
  std::mt19937 rng(1);
  const int distinct = static_cast<int>(state.range(0));
  Image image = ImageFrom(rng, SeparateColours(rng, static_cast<size_t>(distinct)), true);
  Palette palette = RandomPalette(rng);
  Tile tile;
  for (auto _ : state) {
    Remap(image, palette, tile);
    benchmark::DoNotOptimize(tile.data());
  }
}
BENCHMARK_TEMPLATE(RemapBench, PlainRemapToPalette)->Name("Remap/plain")->Arg(256)->Arg(4096);
BENCHMARK_TEMPLATE(RemapBench, RemapToPalette)->Name("Remap/fast")->Arg(256)->Arg(4096);

// ImportBestPalette: 255 image colours besides black against 640 palettes in use.
template <std::string (*Import)(Host&, StyleStore&, Image&, int32_t)>
void BestBench(benchmark::State& state) {
  std::mt19937 rng(2);
  PrepareStore(rng, MaxPalettes);
  Image image = ImageFrom(rng, SeparateColours(rng, 255), true);
  for (auto _ : state) Import(quiet, store, image, 17);
  state.counters["palettes"] = MaxPalettes;
}
// The search's path for a label: it has none beyond AVX-512 BW.
const char* SearchPathName() { return VectorPathName(std::min(ChosenVectorPath(), VectorPath::Avx512)); }

// The fastest path the processor has, named in the label.
void BestFast(benchmark::State& state) {
  state.SetLabel(SearchPathName());
  BestBench<ImportBestPalette>(state);
}
BENCHMARK_TEMPLATE(BestBench, PlainImportBestPalette)->Name("BestPalette/plain")->Unit(benchmark::kMillisecond);
BENCHMARK(BestFast)->Name("BestPalette/fast")->Unit(benchmark::kMillisecond);

// The scoring alone, every palette in full (no early end once a palette cannot win).
void ScoreAllPlain(benchmark::State& state) {
  std::mt19937 rng(2);
  PrepareStore(rng, MaxPalettes);
  Image image = ImageFrom(rng, SeparateColours(rng, 255), true);
  for (auto _ : state) benchmark::DoNotOptimize(PlainPaletteCosts(store, image));
}
void ScoreAllFast(benchmark::State& state) {
  // The argument chooses the path (0 SSE2, 1 AVX2, 2 AVX-512), as far as the processor has it.
  const ScopedVectorPath chosen(static_cast<VectorPath>(state.range(0)));
  state.SetLabel(SearchPathName());
  std::mt19937 rng(2);
  PrepareStore(rng, MaxPalettes);
  Image image = ImageFrom(rng, SeparateColours(rng, 255), true);
  for (auto _ : state) {
    GatheredImage gathered = GatherImageColours(image);
    int64_t total = 0;
    for (int p = 1; p <= MaxPalettes; ++p) total += PaletteCost(gathered, store.PaletteOf(p));
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(ScoreAllPlain)->Name("ScoreAllPalettes/plain")->Unit(benchmark::kMillisecond);
BENCHMARK(ScoreAllFast)->Name("ScoreAllPalettes/fast")->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The whole best-palette import on each slower path, so that a faster processor still shows what
// the others run: the argument as for ScoreAllPalettes.
void BestOnPath(benchmark::State& state) {
  const ScopedVectorPath chosen(static_cast<VectorPath>(state.range(0)));
  state.SetLabel(SearchPathName());
  BestBench<ImportBestPalette>(state);
}
BENCHMARK(BestOnPath)->Name("BestPaletteOnPath")->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// ImportMixedPalette: 30 images of 300 colours each, some 9000 distinct colours in all, so that
// the table fills at 1024 and the reduction runs many passes.
std::vector<Image> Batch() {
  std::mt19937 rng(3);
  std::vector<Image> images;
  for (int i = 0; i < 30; ++i) {
    std::vector<Rgb> colours;
    for (int k = 0; k < 300; ++k) colours.push_back(RandomColour(rng));
    images.push_back(ImageFrom(rng, colours, false));
  }
  return images;
}

std::array<int32_t, MaxBatchImages + 1> BatchTargets() {
  std::array<int32_t, MaxBatchImages + 1> targets{};
  for (int i = 1; i <= 30; ++i) targets[i] = 100 + i;
  return targets;
}

void MixedPlain(benchmark::State& state) {
  std::mt19937 rng(4);
  PrepareStore(rng, 1);
  const auto images = Batch();
  for (auto _ : state) {
    store.PaletteCount = 1;
    PlainImportMixedImages(quiet, store, images, BatchTargets());
  }
}
void MixedFast(benchmark::State& state) {
  std::mt19937 rng(4);
  PrepareStore(rng, 1);
  const auto images = Batch();
  for (auto _ : state) {
    store.PaletteCount = 1;
    ImportMixedImages(
        quiet, store, images.size(), [&](size_t i, Image& image) { image = images[i]; }, BatchTargets());
  }
  // Mixing searches nearest entries only, which have no path beyond AVX2.
  state.SetLabel(VectorPathName(std::min(ChosenVectorPath(), VectorPath::Avx2)));
}
BENCHMARK(MixedPlain)->Name("MixedPalette/plain")->Unit(benchmark::kMillisecond);
BENCHMARK(MixedFast)->Name("MixedPalette/fast")->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tilewerk
