// Tile sheets against the codecs they use, in the same run: exporting the full sheet should cost
// at most three encodings of the same picture in the same format, taking back an unchanged sheet
// at most three decodings of it, and a sheet with 50 tiles redrawn in new colours (best mode, all
// 640 palettes in use) less than a second. The import of an unchanged sheet with its export record
// should cost at most 10 % more than without it for a PNG sheet, at most 2 ms more for a BMP sheet.
// Encoding the sheet as PNG should cost at most five times the BMP encoding (SheetEncode/png
// against SheetEncode/bmp).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/PictureFiles.h"
#include "files/SheetRecord.h"
#include "imaging/SheetCompare.h"
#include "imaging/TileSheet.h"
#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/SheetImport.h"
#include "platform/FileAccess.h"
#include "platform/Processor.h"
#include "support/DocumentSetUp.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// The benchmarks' own document, with a host that shows nothing.
NullHost host;
StyleDocument document(host);
StyleStore& store = StoreToSetUp(document);

// A store with every palette in use and tiles of many colours each.
struct SheetStore {
  SheetStore() {
    store.Reset();
    store.CreateTables();
    std::mt19937 rng(3);
    for (auto& palette : *store.Palettes)
      for (auto& byte : palette) byte = static_cast<uint8_t>(rng());
    for (auto& tile : *store.Tiles)
      for (auto& index : tile) index = static_cast<uint8_t>(rng());
    for (int t = 0; t <= MaxTiles; ++t) store.PalIndex[t] = static_cast<uint16_t>(t % MaxPalettes);
    store.PaletteCount = MaxPalettes;
  }
  ~SheetStore() { store.Reset(); }
};

SheetStore& Shared() {
  static SheetStore store;
  return store;
}

const char* Ending(const benchmark::State& state) { return state.range(0) ? ".png" : ".bmp"; }

TempDir& Folder() {
  static TempDir dir;
  return dir;
}

// The sheet as drawn now, as a file of the format asked for.
std::string SheetFile(const char* ending) {
  Shared();
  const std::string path = Folder().File(std::string("sheet") + ending);
  Image sheet;
  DrawTileSheet(store, sheet, DefaultSheetColumns);
  SavePicture(sheet, path);
  return path;
}

// The file's size in the counter "bytes".
void SheetEncode(benchmark::State& state, const char* ending) {
  Shared();
  Image sheet;
  DrawTileSheet(store, sheet, DefaultSheetColumns);
  const std::string path = Folder().File(std::string("encoded") + ending);
  for (auto _ : state) SavePicture(sheet, path);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK_CAPTURE(SheetEncode, bmp, ".bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SheetEncode, png, ".png")->Unit(benchmark::kMillisecond);

void BM_SheetExport(benchmark::State& state) {
  Shared();
  const std::string path = Folder().File(std::string("exported") + Ending(state));
  for (auto _ : state) {
    Image sheet;
    DrawTileSheet(store, sheet, DefaultSheetColumns);
    SavePicture(sheet, path);
  }
}
BENCHMARK(BM_SheetExport)->Arg(0)->Arg(1)->ArgName("png")->Unit(benchmark::kMillisecond);

void BM_SheetDecode(benchmark::State& state) {
  const std::string path = SheetFile(Ending(state));
  for (auto _ : state) {
    Image sheet;
    sheet = LoadPicture(path);
    benchmark::DoNotOptimize(sheet.Row(0));
  }
}
BENCHMARK(BM_SheetDecode)->Arg(0)->Arg(1)->ArgName("png")->Unit(benchmark::kMillisecond);

void BM_SheetImportUnchanged(benchmark::State& state) {
  const std::string path = SheetFile(Ending(state));
  for (auto _ : state) {
    Image sheet;
    sheet = LoadPicture(path);
    if (!ImportTileSheet(host, store, sheet, SheetMode::Best).changed.empty()) state.SkipWithError("changed");
  }
}
BENCHMARK(BM_SheetImportUnchanged)->Arg(0)->Arg(1)->ArgName("png")->Unit(benchmark::kMillisecond);

// The command's import of an unchanged sheet, from the file to the summary, without its export
// record (the comparison with the style file as it is now) and with it.
void BM_SheetImportCommand(benchmark::State& state) {
  Shared();
  const bool png = state.range(0) != 0, recorded = state.range(1) != 0;
  const std::string path = Folder().File(std::string(recorded ? "recorded" : "plain") + (png ? ".png" : ".bmp"));
  if (!ExportSheet(document, path, DefaultSheetColumns).Done())
    state.SkipWithError("export failed");
  else if (!recorded)
    DeleteFile(SheetRecordPath(path));
  for (auto _ : state) {
    const Outcome outcome = ImportSheet(document, path, SheetMode::Best, {WithoutRecord::Compare});
    if (!outcome.Done() || outcome.changed || outcome.Warnings().size() != (recorded ? 0u : 1u))
      state.SkipWithError("not an unchanged sheet");
  }
}
BENCHMARK(BM_SheetImportCommand)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"png", "record"})
    ->Unit(benchmark::kMillisecond);

// 50 tiles spread over the sheet, each repainted in noise of new colours: the most a best-palette
// search can have to do per tile (255 colours against 640 palettes).
void SheetImport50ChangedBest(benchmark::State& state, const char* ending) {
  Shared();
  Image drawn;
  DrawTileSheet(store, drawn, DefaultSheetColumns);
  std::mt19937 rng(11);
  for (int k = 0; k < 50; ++k) {
    const int tile = 1 + k * 19;
    for (int y = 0; y < 64; ++y) {
      uint8_t* row = drawn.Row((tile - 1) / DefaultSheetColumns * 64 + y) + 3 * ((tile - 1) % DefaultSheetColumns * 64);
      for (int i = 0; i < 192; ++i) row[i] = static_cast<uint8_t>(rng());
    }
  }
  const std::string path = Folder().File(std::string("changed") + ending);
  SavePicture(drawn, path);
  const std::vector<Tile> tiles(store.Tiles->begin(), store.Tiles->end());
  const auto palIndex = store.PalIndex;
  for (auto _ : state) {
    Image sheet;
    sheet = LoadPicture(path);
    const SheetImport import = ImportTileSheet(host, store, sheet, SheetMode::Best);
    if (import.changed.size() != 50) state.SkipWithError("not 50 changes");
    state.PauseTiming();
    std::copy(tiles.begin(), tiles.end(), store.Tiles->begin());
    store.PalIndex = palIndex;
    state.ResumeTiming();
  }
}
void BM_SheetImport50ChangedBest(benchmark::State& state) { SheetImport50ChangedBest(state, Ending(state)); }
BENCHMARK(BM_SheetImport50ChangedBest)->Arg(0)->Arg(1)->ArgName("png")->Unit(benchmark::kMillisecond);

// The same PNG sheet on each vector path (0 SSE2, 1 AVX2, 2 AVX-512 BW, 3 AVX-512 VBMI, as far as the
// processor has it), so that a newer processor shows what an older one runs.
void BM_SheetImport50ChangedBestOnPath(benchmark::State& state) {
  const ScopedVectorPath chosen(static_cast<VectorPath>(state.range(0)));
  state.SetLabel(VectorPathName(ChosenVectorPath()));
  SheetImport50ChangedBest(state, ".png");
}
BENCHMARK(BM_SheetImport50ChangedBestOnPath)->DenseRange(0, 3)->ArgName("path")->Unit(benchmark::kMillisecond);

// The comparison alone, on a sheet already in memory, the plain way (vbmi:0, on the AVX-512 BW path
// or below) and with AVX-512 VBMI where the processor has it (vbmi:1).
void BM_SheetCompareInMemory(benchmark::State& state) {
  Shared();
  Image sheet;
  DrawTileSheet(store, sheet, DefaultSheetColumns);
  const ScopedVectorPath chosen(state.range(0) != 0 ? VectorPath::Avx512Vbmi : VectorPath::Avx512);
  state.SetLabel(VectorPathName(ChosenVectorPath()));
  for (auto _ : state)
    if (!ImportTileSheet(host, store, sheet, SheetMode::Best).changed.empty()) state.SkipWithError("changed");
}
BENCHMARK(BM_SheetCompareInMemory)->Arg(0)->Arg(1)->ArgName("vbmi")->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tilewerk
