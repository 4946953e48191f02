#pragma once
// Builds style files byte by byte in tests: a header and chunks of any type, size and content,
// including lying sizes and cut files.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tilewerk {

using Bytes = std::vector<uint8_t>;

class StyleBuilder {
 public:
  explicit StyleBuilder(const std::string& header = std::string("GBST\x02\x07", 6));
  // A chunk whose size field is the length of data.
  StyleBuilder& Chunk(const std::string& type, const Bytes& data);
  // A chunk whose size field says something else than the data that follow.
  StyleBuilder& ChunkWithSize(const std::string& type, int32_t size, const Bytes& data);
  StyleBuilder& Raw(const Bytes& bytes);
  const Bytes& Data() const { return bytes_; }
  void WriteTo(const std::string& path) const;

 private:
  Bytes bytes_;
};

// TILE data of the given number of pages; pixel(fileTile, x, y) gives each byte.
Bytes TileData(int pages, const std::function<uint8_t(int fileTile, int x, int y)>& pixel);
// PPAL data of the given number of pages; byte(palette0, entry, b) gives each byte.
Bytes PaletteData(int pages, const std::function<uint8_t(int palette0, int entry, int b)>& byte);
// PALX data: 16384 little-endian entries.
Bytes PalIndexData(const std::function<uint16_t(int fileTile)>& entry);
// A pattern byte that differs between tiles, columns and rows.
uint8_t PatternPixel(int fileTile, int x, int y);
// A complete file: TILE of 62 pages, PPAL of the given pages (palettes numbered from 0 given by
// PatternPaletteByte while below paletteCount, zero after), PALB, PALX (tile t -> t % paletteCount).
Bytes StandardStyle(int ppalPages = 1, int paletteCount = 40);
uint8_t PatternPaletteByte(int palette0, int entry, int b);

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);

// A fresh folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  // In parent instead of the system's temporary folder (e.g. a memory file system, where many
  // saves with their fsyncs cost little).
  explicit TempDir(const std::string& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // Joined as the system writes paths, as the editor's dialogs and drops hand them on.
#ifdef _WIN32
  std::string File(const std::string& name) const { return path_ + "\\" + name; }
#else
  std::string File(const std::string& name) const { return path_ + "/" + name; }
#endif
  // The names in the folder, sorted: what a command left behind.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

}  // namespace tilewerk
