// Loading a 1024x1024 24-bit BMP against reading the same file's bytes, in the same run: the
// reader should cost at most three plain reads.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "files/PictureFiles.h"
#include "platform/FileAccess.h"
#include "platform/Image.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

const std::string& BenchFile() {
  static TempDir dir;
  static const std::string path = [] {
    std::string p = dir.File("big.bmp");
    Image image(1024, 1024, 24);
    for (int y = 0; y < 1024; ++y) {
      uint8_t* row = image.Row(y);
      for (int i = 0; i < image.RowBytes(); ++i) row[i] = static_cast<uint8_t>(i * 7 + y);
    }
    SavePicture(image, p);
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
    Image image;
    image = LoadPicture(path);
    benchmark::DoNotOptimize(image.Row(0));
  }
}
BENCHMARK(BM_DecodeBmp24Bit1024)->Unit(benchmark::kMillisecond);

}  // namespace

// The 8-bit conversion of a 1024x1024 picture of few colours (a tile sheet) and of a million
// colours (a photo), against searching every pixel's colour afresh.
Image ConversionSource(bool manyColours) {
  Image image(1024, 1024, 24);
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) {
      uint32_t colour = manyColours ? static_cast<uint32_t>(y * 1024 + x) * 16u : ((x / 16 + y / 16) % 40) * 0x050301u;
      std::memcpy(image.Row(y) + 3 * x, &colour, 3);
    }
  return image;
}

void BM_ConvertTo8(benchmark::State& state) {
  const Image source = ConversionSource(state.range(0) != 0);
  for (auto _ : state) {
    Image image = source;
    image.ConvertTo8();
    benchmark::DoNotOptimize(image.Row(0));
  }
}
BENCHMARK(BM_ConvertTo8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ConvertTo8Plain(benchmark::State& state) {
  const Image source = ConversionSource(state.range(0) != 0);
  for (auto _ : state) {
    Image image(source.Width(), source.Height(), 8);
    for (int y = 0; y < source.Height(); ++y)
      for (int x = 0; x < source.Width(); ++x) image.Row(y)[x] = NearestHalftoneIndex(source.PixelColour(x, y));
    benchmark::DoNotOptimize(image.Row(0));
  }
}
BENCHMARK(BM_ConvertTo8Plain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace tilewerk
