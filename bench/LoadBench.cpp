// Loading a full-size style file from the page cache, against the cheapest way to get the same
// bytes into memory: one read of the whole file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

#include "files/StyleFiles.h"
#include "files/StyleFormat.h"
#include "files/TileLayout.h"
#include "ops/FileOperations.h"
#include "platform/Processor.h"
#include "store/StyleStore.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// The benchmarks' own store, the tile pages of its loads, kept as a document keeps them, and the
// host of the loads.
StyleStore store;
TilePageMemory tilePages;
NullHost quiet;

// 62 TILE pages, 10 PPAL pages, PALB and PALX: everything the reader can be asked to keep.
class FullSizeStyle {
 public:
  FullSizeStyle() : path_(dir_.File("full.sty")) {
    WriteFileBytes(path_, StandardStyle(10, 600));
    store.Reset();
    store.CreateTables();
    PlainRead(path_);  // into the page cache
  }
  const std::string& Path() const { return path_; }

  static size_t PlainRead(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    struct stat st {};
    ::fstat(fd, &st);
    auto bytes = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(st.st_size));
    ssize_t got = ::read(fd, bytes.get(), static_cast<size_t>(st.st_size));
    ::close(fd);
    if (got != st.st_size) throw std::runtime_error("short read of " + path);
    benchmark::DoNotOptimize(bytes.get());
    return static_cast<size_t>(got);
  }

 private:
  TempDir dir_;
  std::string path_;
};

const FullSizeStyle& Style() {
  static FullSizeStyle style;
  return style;
}

void LoadOrFail(benchmark::State& state) {
  if (!LoadStyleFile(quiet, store, Style().Path(), StyleAccess::ReadWrite, nullptr, &tilePages).Done())
    state.SkipWithError("the load reported a failure");
}

void BM_PlainRead(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) bytes += FullSizeStyle::PlainRead(Style().Path());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_LoadStyleFile(benchmark::State& state) {
  for (auto _ : state) LoadOrFail(state);
}
BENCHMARK(BM_LoadStyleFile)->Unit(benchmark::kMillisecond);

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Both in turn in every iteration, so that the ratio compares like with like. Timed in the
// thread's own processor time (the kernel's copying included), which other programs on a busy
// machine do not stretch. The target is a ratio of at most 2.5, on every vector path.
void RatioOfLoadToPlainRead(benchmark::State& state) {
  double readSeconds = 0, loadSeconds = 0;
  for (auto _ : state) {
    double t0 = ThreadSeconds();
    FullSizeStyle::PlainRead(Style().Path());
    double t1 = ThreadSeconds();
    LoadOrFail(state);
    double t2 = ThreadSeconds();
    readSeconds += t1 - t0;
    loadSeconds += t2 - t1;
  }
  state.counters["read_ms"] = 1e3 * readSeconds / static_cast<double>(state.iterations());
  state.counters["load_ms"] = 1e3 * loadSeconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = readSeconds > 0 ? loadSeconds / readSeconds : 0;
}

// The tile layout's path for a label: it has none beyond AVX-512 BW.
const char* TransposePathName() { return VectorPathName(std::min(ChosenVectorPath(), VectorPath::Avx512)); }

// On the path the processor chooses.
void LoadToPlainReadRatio(benchmark::State& state) {
  state.SetLabel(TransposePathName());
  RatioOfLoadToPlainRead(state);
}
BENCHMARK(LoadToPlainReadRatio)->Unit(benchmark::kMillisecond);

// On a slower path (argument 1: AVX2, 0: SSE2), to see on one machine what a processor without
// AVX-512 or AVX2 gets.
void LoadToPlainReadRatioOnPath(benchmark::State& state) {
  const ScopedVectorPath chosen(static_cast<VectorPath>(state.range(0)));
  state.SetLabel(TransposePathName());
  RatioOfLoadToPlainRead(state);
}
BENCHMARK(LoadToPlainReadRatioOnPath)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The tile phase alone: 991 tiles cut from 62 pages, the fast way (argument 2: AVX-512, 1: AVX2,
// 0: SSE2, as far as the processor has them) and byte by byte.
template <bool Plain>
void BM_CutTiles(benchmark::State& state) {
  const ScopedVectorPath chosen(static_cast<VectorPath>(state.range(0)));
  if (!Plain) state.SetLabel(TransposePathName());
  Bytes pages = TileData(CompleteTilePages, PatternPixel);
  auto tiles = std::make_unique<std::array<Tile, MaxTiles>>();
  for (auto _ : state) {
    for (int t = 1; t <= MaxTiles; ++t) {
      const uint8_t* page = pages.data() + static_cast<size_t>(t / 16) * StylePageBytes;
      if constexpr (Plain)
        TransposeBlock64Plain(page + TilePixelOffset(t % 16, 0, 0), 256, (*tiles)[t - 1].data(), 64);
      else
        TransposeTileFromPage(page, t % 16, (*tiles)[t - 1]);
    }
    benchmark::DoNotOptimize(tiles->data());
  }
}
BENCHMARK(BM_CutTiles<false>)->Name("BM_CutTiles")->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutTiles<true>)->Name("BM_CutTilesPlain")->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tilewerk
