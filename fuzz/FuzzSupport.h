#pragma once
// What every fuzz target shares: the null host, and a scratch folder per process.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/PictureFiles.h"
#include "ops/Host.h"
#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "store/StyleStore.h"

namespace tilewerk {

inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("tilewerk-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return folder;
}

// Whether a BMP's header declares more pixels than a fuzz run can afford: the reader takes files
// of up to 64 million pixels, but spending seconds on one picture starves the search.
inline bool DeclaresHugeBmp(const uint8_t* data, size_t size) {
  if (size < 26 || data[0] != 'B' || data[1] != 'M') return false;
  auto get = [&](size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return v;
  };
  bool core = get(14, 4) == 12;
  int64_t width = core ? int64_t{get(18, 2)} : int64_t{static_cast<int32_t>(get(18, 4))};
  int64_t height = core ? int64_t{get(20, 2)} : int64_t{static_cast<int32_t>(get(22, 4))};
  return std::llabs(width) * std::llabs(height) > (1 << 18);
}

// The same for a PNG's header chunk, which libpng takes only as the first chunk.
inline bool DeclaresHugePng(const uint8_t* data, size_t size) {
  if (size < 24) return false;
  auto get = [&](size_t at) {
    return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
           static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
  };
  return uint64_t{get(16)} * get(20) > (1 << 18);
}

// Judged by what the input really is: the reader goes by the first bytes, not by the target, so a
// BMP fed to the PNG target is read as a BMP (and once cost 30 s there, past the PNG guard).
inline bool DeclaresHugePicture(const uint8_t* data, size_t size) {
  if (HasPngSignature(data, static_cast<int64_t>(size))) return DeclaresHugePng(data, size);
  return DeclaresHugeBmp(data, size);
}

// A file the run wrote, through the file layer: from the disk or from memory, wherever it went.
inline std::vector<uint8_t> ReadScratch(const std::string& path) {
  BinaryFile file = BinaryFile::OpenForReading(path);
  std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
  if (!bytes.empty() && file.Read(bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size()))
    __builtin_trap();
  return bytes;
}

// What a tile import reads of a picture the whole reading took must be that picture's top-left
// corner, pixel for pixel, with the whole size; anything else stops the run as a finding.
inline void CheckTilePart(const std::string& path, const Image& whole) {
  const PicturePart part = LoadPicturePart(path, {64, 64});
  const Image& corner = part.image;
  if (part.width != whole.Width() || part.height != whole.Height() || corner.Width() != std::min(whole.Width(), 64) ||
      corner.Height() != std::min(whole.Height(), 64) || corner.BitsPerPixel() != whole.BitsPerPixel())
    __builtin_trap();
  for (int y = 0; y < corner.Height(); ++y)
    for (int x = 0; x < corner.Width(); ++x)
      if (corner.PixelColour(x, y) != whole.PixelColour(x, y)) __builtin_trap();
}

// Brings the store to the state a fresh program has before its first load, at the cost of what a
// run can read, not of four megabytes: the tables are taken once per process (the content of
// fresh tables is undefined anyway, and every load sets each tile and palette), and only the parts
// a failed load leaves as they were are cleared.
inline void StoreAsBeforeALoad(StyleStore& store) {
  if (!store.HasTables()) store.CreateTables();
  store.PalIndex.fill(0);
  store.PalBase.fill(0);
  store.StyleFileName.clear();
  store.PaletteCount = 0;
}

// From here on, what the run writes and reads of its files stays in memory (platform/FileFaults.h):
// the megabytes of a style file's save cost more as pages of even a memory-backed file system than
// the rest of the run. Called at the start of every run, it forgets the files of the run before
// and starts the plan's counters afresh, so that they never run over.
inline void KeepFilesInMemory() {
  static MemoryContents contents;
  static FileFaults plan;
  plan = FileFaults{};
  plan.contents = &contents;
  contents.Clear();
  ActiveFileFaults = &plan;
}

// Through the file layer, so that the bytes land where it reads them: on the disk or in memory.
inline std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = ScratchFolder() + "/" + name;
  try {
    BinaryFile file = BinaryFile::Create(path);
    if (size) file.Write(data, static_cast<int>(size));
    file.Close();
  } catch (const Failure&) {
  }
  return path;
}

}  // namespace tilewerk
