/*
 * Builds style files in memory: a header, then chunks made of a four-byte type, a little-endian
 * 32-bit size and the data. The data functions fill whole pages by asking a callback for each
 * value and placing it at the offset the format's helpers give. StandardStyle joins them with
 * arithmetic patterns, so that a test can work out an expected byte again instead of storing it.
 * File helpers that throw on failure and a self-removing temporary folder complete the set.
 */
#include "support/StyleBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "files/StyleFormat.h"
#include "platform/ByteOrder.h"

namespace tilewerk {

StyleBuilder::StyleBuilder(const std::string& header) : bytes_(header.begin(), header.end()) {}

StyleBuilder& StyleBuilder::Chunk(const std::string& type, const Bytes& data) {
  return ChunkWithSize(type, static_cast<int32_t>(data.size()), data);
}

StyleBuilder& StyleBuilder::ChunkWithSize(const std::string& type, int32_t size, const Bytes& data) {
  // A type shorter than four characters is filled up with zero bytes, a longer one cut. The size
  // is written as given, without comparing it to data, so a chunk can claim a length it does not
  // have.
  for (int i = 0; i < 4; ++i) bytes_.push_back(i < static_cast<int>(type.size()) ? static_cast<uint8_t>(type[i]) : 0);
  AppendLittle32(bytes_, static_cast<uint32_t>(size));
  return Raw(data);
}

StyleBuilder& StyleBuilder::Raw(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

void StyleBuilder::WriteTo(const std::string& path) const { WriteFileBytes(path, bytes_); }

Bytes TileData(int pages, const std::function<uint8_t(int, int, int)>& pixel) {
  Bytes data(static_cast<size_t>(pages) * StylePageBytes);
  // The callback sees tiles numbered across pages, 16 to a page: tile 3 of page 2 is asked for as
  // 35.
  for (int p = 0; p < pages; ++p)
    for (int q = 0; q < 16; ++q)
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
          data[static_cast<size_t>(p) * StylePageBytes + TilePixelOffset(q, x, y)] = pixel(16 * p + q, x, y);
  return data;
}

Bytes PaletteData(int pages, const std::function<uint8_t(int, int, int)>& byte) {
  Bytes data(static_cast<size_t>(pages) * StylePageBytes);
  // Palettes are numbered across pages too, 64 to a page, so palette 5 of page 1 is asked for as
  // 69.
  for (int p = 0; p < pages; ++p)
    for (int c = 0; c < PalettesPerPage; ++c)
      for (int e = 0; e < 256; ++e)
        for (int b = 0; b < 4; ++b)
          data[static_cast<size_t>(p) * StylePageBytes + PaletteByteOffset(c, e, b)] = byte(64 * p + c, e, b);
  return data;
}

Bytes PalIndexData(const std::function<uint16_t(int)>& entry) {
  Bytes data(PalIndexBytes);
  // Each entry takes two bytes: entry 3 lands in bytes 6 and 7.
  for (int t = 0; t < PalIndexBytes / 2; ++t) {
    PutLittle16(&data[2 * t], entry(t));
  }
  return data;
}

uint8_t PatternPixel(int fileTile, int x, int y) {
  // The cast keeps the low eight bits: tile 40 at x 10, y 20 gives 280 + 30 + 100 + 28 = 438,
  // stored as 182.
  return static_cast<uint8_t>(fileTile * 7 + x * 3 + y * 5 + (x * y) / 7);
}

uint8_t PatternPaletteByte(int palette0, int entry, int b) {
  return static_cast<uint8_t>(palette0 * 13 + entry * 3 + b * 71 + 1);
}

// Palettes from paletteCount up to the end of the pages stay zero. The index cycles through the
// used ones: with 3 palettes, entries 0 to 4 hold 0, 1, 2, 0, 1. A count of 0 makes every entry 0
// and avoids a division by zero.
Bytes StandardStyle(int ppalPages, int paletteCount) {
  Bytes palb(PalBaseBytes);
  for (int i = 0; i < PalBaseBytes; ++i) palb[i] = static_cast<uint8_t>(0xA0 + i);
  return StyleBuilder()
      .Chunk("TILE", TileData(CompleteTilePages, PatternPixel))
      .Chunk("PPAL",
             PaletteData(ppalPages, [&](int p, int e,
                                        int b) { return p < paletteCount ? PatternPaletteByte(p, e, b) : uint8_t{0}; }))
      .Chunk("PALB", palb)
      .Chunk("PALX", PalIndexData([&](int t) { return static_cast<uint16_t>(paletteCount ? t % paletteCount : 0); }))
      .Data();
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& parent) {
  // mkdtemp's way, in standard C++ so that the Windows tests have it too: a fresh name until one
  // is created that did not exist.
  std::random_device random;
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "tilewerk-test-";
    // The subtraction leaves out the string's closing null character.
    for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
    std::filesystem::path folder = std::filesystem::path(parent) / name;
    std::error_code error;
    // An existing folder gives false without an error, and the loop tries another name; a real
    // error, such as a missing parent, ends it at once.
    if (std::filesystem::create_directory(folder, error)) {
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
      path_ = folder.string();
      return;
    }
    if (error) throw std::runtime_error("cannot create a folder in " + parent);
  }
  throw std::runtime_error("no free folder name in " + parent);
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order, so sorting lets tests compare the list directly.
  std::sort(names.begin(), names.end());
  return names;
}

TempDir::~TempDir() {
  // With an error code, a failed removal is ignored instead of throwing from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace tilewerk
