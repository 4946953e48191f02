// The palette clean-up on a file whose 640 palettes are all in use but for repeats and gaps: the
// plan and its application, the work between the editor's question and its redraw.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "imaging/PaletteTidy.h"

namespace tilewerk {

namespace {

void BM_PaletteTidy(benchmark::State& state) {
  std::mt19937 random(5);
  auto palettes = std::make_unique<PaletteTable>();
  for (auto& palette : *palettes)
    for (auto& byte : palette) byte = static_cast<uint8_t>(random());
  for (int p = 1; p < MaxPalettes; p += 7) (*palettes)[p] = (*palettes)[p - 1];
  PaletteIndex index{};
  for (auto& entry : index) entry = static_cast<uint16_t>(random() % MaxPalettes / 3 * 3);
  auto work = std::make_unique<PaletteTable>();
  for (auto _ : state) {
    *work = *palettes;
    PaletteIndex entries = index;
    const PaletteTidyPlan plan = PlanPaletteTidy(*work, entries, MaxPalettes);
    benchmark::DoNotOptimize(ApplyPaletteTidy(plan, *work, entries));
  }
}
BENCHMARK(BM_PaletteTidy)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tilewerk
