// Loading a 1024x1024 24-bit BMP against reading the same file's bytes, in the same run: the
// reader should cost at most three plain reads.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/FileAccess.h"
#include "platform/Image.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

const std::string& BenchFile() {
  static TempDir dir;
  static const std::string path = [] {
    std::string p = dir.File("big.bmp");
    TImage image(1024, 1024, 24);
    for (int y = 0; y < 1024; ++y) {
      uint8_t* row = image.Row(y);
      for (int i = 0; i < image.RowBytes(); ++i) row[i] = static_cast<uint8_t>(i * 7 + y);
    }
    image.SaveToFile(p);
    return p;
  }();
  return path;
}

void BM_PlainReadOfBmpFile(benchmark::State& state) {
  const std::string& path = BenchFile();
  std::vector<uint8_t> buffer;
  for (auto _ : state) {
    BinaryFile file = BinaryFile::OpenForReading(path);
    buffer.resize(static_cast<size_t>(file.Size()));
    benchmark::DoNotOptimize(file.Read(buffer.data(), static_cast<int>(buffer.size())));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainReadOfBmpFile)->Unit(benchmark::kMillisecond);

void BM_DecodeBmp24Bit1024(benchmark::State& state) {
  const std::string& path = BenchFile();
  for (auto _ : state) {
    TImage image;
    image.LoadFromFile(path);
    benchmark::DoNotOptimize(image.Row(0));
  }
}
BENCHMARK(BM_DecodeBmp24Bit1024)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tilewerk
