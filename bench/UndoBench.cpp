// What undo costs every command: the copy of the store before it and the comparison after it. A
// command that changes one tile should cost little more than copying the store's content once and
// reading it twice; the byte-by-byte comparison shows what comparing in wide words saves.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ops/Host.h"
#include "ops/StyleDocument.h"
#include "store/StyleStore.h"
#include "store/UndoHistory.h"
#include "support/DocumentSetUp.h"

namespace tilewerk {

namespace {

// The benchmarks' own store.
StyleStore store;

void FillStore() {
  store.Reset();
  store.CreateTables();
  for (int t = 1; t <= MaxTiles; ++t)
    for (int i = 0; i < 4096; ++i) store.TileOf(t)[i] = static_cast<uint8_t>(t + i);
  for (int p = 1; p <= MaxPalettes; ++p)
    for (int i = 0; i < 1024; ++i) store.PaletteOf(p)[i] = static_cast<uint8_t>(p * 3 + i);
  for (int t = 0; t < PalIndexEntries; ++t) store.PalIndex[t] = static_cast<uint16_t>(t % 640);
  store.PaletteCount = MaxPalettes;
}

void SetContentBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(UndoHistory::ContentBytes));
}

// The least a snapshot can cost: one memcpy of the content.
void BM_CopyContent(benchmark::State& state) {
  std::vector<uint8_t> from(UndoHistory::ContentBytes, 1), to(UndoHistory::ContentBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  SetContentBytes(state);
}
BENCHMARK(BM_CopyContent)->Unit(benchmark::kMicrosecond);

// Begin alone, with the End that follows it comparing nothing changed.
void BM_UndoNothingChanged(benchmark::State& state) {
  FillStore();
  UndoHistory history(store);
  for (auto _ : state) {
    history.Begin();
    if (history.End()) state.SkipWithError("a step without a change");
  }
  SetContentBytes(state);
  store.Reset();
}
BENCHMARK(BM_UndoNothingChanged)->Unit(benchmark::kMicrosecond);

// A command that rewrites one tile: snapshot, change, step, and the undo that keeps the history
// from growing.
void BM_UndoOneTileStep(benchmark::State& state) {
  FillStore();
  UndoHistory history(store);
  for (auto _ : state) {
    history.Begin();
    for (uint8_t& b : store.TileOf(500)) b ^= 0x5A;
    if (!history.End()) state.SkipWithError("no step");
    history.Undo();
  }
  SetContentBytes(state);
  store.Reset();
}
BENCHMARK(BM_UndoOneTileStep)->Unit(benchmark::kMicrosecond);

// A pencil stroke of one pixel as the editor makes it: the edit opened at the press, the pixel
// written and shown live at the move, the step committed at the release, and undone again so
// that the history stays as it was.
void BM_CommittedOnePixelStroke(benchmark::State& state) {
  NullHost host;
  StyleDocument document(host);
  StyleStore& setUp = StoreToSetUp(document);
  for (int t = 1; t <= MaxTiles; ++t)
    for (int i = 0; i < 4096; ++i) setUp.TileOf(t)[i] = static_cast<uint8_t>(t + i);
  for (int p = 1; p <= MaxPalettes; ++p) setUp.PaletteOf(p).fill(static_cast<uint8_t>(p));
  setUp.PalIndex.fill(0);
  setUp.PaletteCount = MaxPalettes;
  for (auto _ : state) {
    DocumentEdit edit = document.Open();
    edit.Store().TileOf(217)[100] ^= 0x11;
    edit.Show();
    if (!edit.Commit("Zeichnen")) state.SkipWithError("no step");
    document.Undo();
  }
}
BENCHMARK(BM_CommittedOnePixelStroke)->Unit(benchmark::kMicrosecond);

// What a painting session of 10,000 one-pixel steps holds in the history, as the counter
// history_MB (the bytes the history counts against its bound).
void BM_HistoryOf10000OnePixelSteps(benchmark::State& state) {
  FillStore();
  double megabytes = 0;
  for (auto _ : state) {
    UndoHistory history(store);
    for (int i = 0; i < 10000; ++i) {
      history.Begin();
      store.TileOf(1 + i % MaxTiles)[static_cast<size_t>(i) % 4096] ^= 0x01;
      history.End("Zeichnen");
    }
    if (history.Steps() != 10000) state.SkipWithError("steps were dropped");
    megabytes = static_cast<double>(history.BytesHeld()) / (1 << 20);
  }
  state.counters["history_MB"] = megabytes;
  store.Reset();
}
BENCHMARK(BM_HistoryOf10000OnePixelSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

// The comparison alone after a one-tile change, in wide words and byte by byte.
struct ChangedCopies {
  std::vector<uint8_t> before, after;
  ChangedCopies() : before(UndoHistory::ContentBytes), after(UndoHistory::ContentBytes) {
    for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<uint8_t>(i * 7);
    after = before;
    for (size_t i = 499 * 4096; i < 500 * 4096; ++i) after[i] ^= 0x5A;
  }
};

void BM_DiffOneTile(benchmark::State& state) {
  ChangedCopies c;
  std::vector<ByteRange> ranges;
  for (auto _ : state) {
    ranges.clear();
    AppendDifferingRanges(c.before.data(), c.after.data(), c.before.size(), 0, ranges);
    benchmark::DoNotOptimize(ranges.data());
  }
  if (ranges.size() != 1) state.SkipWithError("expected one range");
  SetContentBytes(state);
}
BENCHMARK(BM_DiffOneTile)->Unit(benchmark::kMicrosecond);

void BM_DiffOneTileBytewise(benchmark::State& state) {
  ChangedCopies c;
  for (auto _ : state) {
    size_t first = c.before.size(), last = 0;
    const uint8_t* a = c.before.data();
    const uint8_t* b = c.after.data();
    for (size_t i = 0; i < c.before.size(); ++i) {
      if (a[i] != b[i]) {
        if (first > i) first = i;
        last = i;
      }
    }
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(last);
  }
  SetContentBytes(state);
}
BENCHMARK(BM_DiffOneTileBytewise)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace tilewerk
