// Loading a full-size style file from the page cache, against the cheapest way to get the same
// bytes into memory: one read of the whole file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "files/UFiles.h"
#include "store/UGlob.h"
#include "support/StyleBuilder.h"

namespace {

// 62 TILE pages, 10 PPAL pages, PALB and PALX: everything the reader can be asked to keep.
class FullSizeStyle {
 public:
  FullSizeStyle() : path_(dir_.File("full.sty")) {
    WriteFileBytes(path_, StandardStyle(10, 600));
    ResetStore();
    CreateStoreTables();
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
  if (!LoadStyleFile(Style().Path())) state.SkipWithError("the load reported a failure");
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

// Both in turn in every iteration, so that the ratio compares like with like on a busy machine.
// The target is a ratio of at most 4.
void BM_LoadToPlainReadRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double readSeconds = 0, loadSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    FullSizeStyle::PlainRead(Style().Path());
    auto t1 = Clock::now();
    LoadOrFail(state);
    auto t2 = Clock::now();
    readSeconds += std::chrono::duration<double>(t1 - t0).count();
    loadSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  state.counters["ratio"] = readSeconds > 0 ? loadSeconds / readSeconds : 0;
}
BENCHMARK(BM_LoadToPlainReadRatio)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
