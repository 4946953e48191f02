// Seeds for the fuzz targets that the command-line tool cannot write: PNG files of the kinds our
// writer never makes (palette, grey, alpha, 16 bits, interlaced), made by libpng through the tests'
// own PNG maker; style files cut down so that a run takes milliseconds; and BMP files behind a
// palette for the colour target.
//
//   fuzz_seeds CORPUS STYLE BMP...
//
// writes CORPUS/png/*.png, CORPUS/style/small.sty and cut.sty (from the style file STYLE), and
// CORPUS/colour/NAME for each small BMP file.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/PngMaker.h"
#include "support/StyleBuilder.h"

using namespace tilewerk;

namespace {

// Large BMP files make slow colour runs; the small ones cover every depth.
constexpr size_t kMaxColourSeedBytes = 20000;
// What each TILE and PPAL chunk keeps in the small style file: one page.
constexpr size_t kSmallChunkBytes = 65536;

unsigned Pattern(int depth, int x, int y, int channel) {
  return static_cast<unsigned>(x * 7 + y * 13 + channel * 29) % (1u << depth);
}

std::vector<Rgb> SeedPalette(int entries) {
  std::vector<Rgb> palette;
  for (int i = 0; i < entries; ++i) {
    Rgb colour;
    colour.red = static_cast<uint8_t>(i * 37 % 256);
    colour.green = static_cast<uint8_t>((i * 37 + 91) % 256);
    colour.blue = static_cast<uint8_t>((i * 37 + 182) % 256);
    palette.push_back(colour);
  }
  return palette;
}

void WritePngSeeds(const std::string& folder) {
  struct Seed {
    const char* name;
    int width, height, colourType, depth;
    bool interlaced;
    int transparentEntries;  // a tRNS chunk of that many entries (palette images)
  };
  const Seed seeds[] = {
      {"pal1.png", 23, 9, PNG_COLOR_TYPE_PALETTE, 1, false, 0},
      {"pal2.png", 23, 9, PNG_COLOR_TYPE_PALETTE, 2, false, 0},
      {"pal4.png", 23, 9, PNG_COLOR_TYPE_PALETTE, 4, false, 0},
      {"pal8.png", 23, 9, PNG_COLOR_TYPE_PALETTE, 8, false, 0},
      {"pal8trns.png", 20, 20, PNG_COLOR_TYPE_PALETTE, 8, false, 100},
      {"grey2.png", 17, 5, PNG_COLOR_TYPE_GRAY, 2, false, 0},
      {"grey16.png", 9, 9, PNG_COLOR_TYPE_GRAY, 16, false, 0},
      {"greyalpha.png", 12, 7, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 0},
      {"rgba16.png", 10, 6, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 0},
      {"rgb8i.png", 19, 11, PNG_COLOR_TYPE_RGB, 8, true, 0},
      {"pal4i.png", 13, 13, PNG_COLOR_TYPE_PALETTE, 4, true, 0},
  };
  for (const Seed& s : seeds) {
    PngSpec spec(s.width, s.height, s.colourType, s.depth, s.interlaced);
    const int depth = s.depth;
    spec.sample = [depth](int x, int y, int channel) { return Pattern(depth, x, y, channel); };
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) spec.palette = SeedPalette(1 << s.depth);
    for (int i = 0; i < s.transparentEntries; ++i) spec.transparency.push_back(static_cast<uint8_t>(i));
    WriteFileBytes(folder + "/" + s.name, MakePng(spec));
  }
}

// The style file with each TILE and PPAL chunk cut to one page, and that file cut in half.
void WriteStyleSeeds(const std::string& style, const std::string& folder) {
  const Bytes data = ReadFileBytes(style);
  if (data.size() < 6) throw std::runtime_error(style + " is no style file");
  Bytes small(data.begin(), data.begin() + 6);
  size_t at = 6;
  while (at + 8 <= data.size()) {
    std::string type(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at) + 4);
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(data[at + 4 + i]) << (8 * i);
    size_t begin = at + 8;
    size_t end = std::min(data.size(), begin + size);
    if (type == "TILE" || type == "PPAL") end = std::min(end, begin + kSmallChunkBytes);
    StyleBuilder chunk("");
    chunk.Chunk(type, Bytes(data.begin() + static_cast<long>(begin), data.begin() + static_cast<long>(end)));
    small.insert(small.end(), chunk.Data().begin(), chunk.Data().end());
    at = begin + size;
  }
  WriteFileBytes(folder + "/small.sty", small);
  WriteFileBytes(folder + "/cut.sty", Bytes(small.begin(), small.begin() + static_cast<long>(small.size() / 2)));
}

void WriteColourSeeds(const std::vector<std::string>& bitmaps, const std::string& folder) {
  Bytes palette(1024);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>((i * 37 + 11) % 256);
  for (const std::string& path : bitmaps) {
    Bytes bitmap = ReadFileBytes(path);
    if (bitmap.size() > kMaxColourSeedBytes) continue;
    Bytes seed = palette;
    seed.insert(seed.end(), bitmap.begin(), bitmap.end());
    WriteFileBytes(folder + "/" + std::filesystem::path(path).filename().string(), seed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Aufruf: fuzz_seeds KORPUS STILDATEI BMP...\n");
    return 2;
  }
  const std::string corpus = argv[1];
  try {
    for (const char* kind : {"png", "style", "colour"}) std::filesystem::create_directories(corpus + "/" + kind);
    WritePngSeeds(corpus + "/png");
    WriteStyleSeeds(argv[2], corpus + "/style");
    WriteColourSeeds(std::vector<std::string>(argv + 3, argv + argc), corpus + "/colour");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
