#pragma once
// The style store: the in-memory copy of the editable content of one open style file. It is a
// value: the document (ops/StyleDocument.h) holds one, tests and benchmarks make their own.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/FileAccess.h"

namespace tilewerk {

constexpr int MaxTiles = 991;
constexpr int MaxPalettes = 640;
constexpr int PalIndexEntries = 16384;

// 64x64 palette entry numbers, column by column: pixel (x, y) is byte x*64 + y.
using Tile = std::array<uint8_t, 4096>;
// 256 entries of blue, green, red, reserved: entry e's byte b is byte 4e + b.
using Palette = std::array<uint8_t, 1024>;

using TileTable = std::array<Tile, MaxTiles>;           // tile n is record n - 1
using PaletteTable = std::array<Palette, MaxPalettes>;  // palette p is record p - 1
using PalIndexTable = std::array<uint16_t, PalIndexEntries>;

// Which chunk of its type each table was read from, counted from 0 in the order of the file;
// none where the load reached no chunk of that type. The save writes each table into that chunk
// alone and copies every other chunk as it is, so that no chunk ever receives what was read from
// another chunk or another file. A store made in code counts as read from the first chunks.
struct TableChunks {
  std::optional<int32_t> tiles = 0, palettes = 0, palIndex = 0;
  bool operator==(const TableChunks&) const = default;
};

struct StyleStore {
  std::unique_ptr<PaletteTable> Palettes;
  PalIndexTable PalIndex{};  // 0-based palette of file tile n
  std::unique_ptr<TileTable> Tiles;
  std::array<uint8_t, 16> PalBase{};
  std::string StyleFileName;
  int32_t PaletteCount = 0;
  // The style file as the last load read it (from its open handle) or the last save wrote it;
  // nothing when unknown. The editor's save compares it with the file before it writes.
  std::optional<FileIdentity> StyleFileIdentity;
  TableChunks ReadFrom;

  // Takes the two tables (palettes first), with undefined content as the program has always had.
  void CreateTables();
  // Gives the two tables back (palettes first).
  void ReleaseTables();
  bool HasTables() const { return Tiles && Palettes; }
  // Back to the state of a new store: no tables, PalIndex and PalBase zero, no file and no
  // identity of one.
  void Reset();

  // The number of the last palette that holds any byte other than zero, reserved bytes included;
  // 0 when every palette is zero. The tables must exist.
  int32_t LastPaletteWithContent() const;

  // Tile n (1..991) and palette p (1..640), raising the range error for numbers outside.
  Tile& TileOf(int64_t n);
  const Tile& TileOf(int64_t n) const;
  Palette& PaletteOf(int64_t p);
  const Palette& PaletteOf(int64_t p) const;
  // The PalIndex entry of file tile n (0..16383), raising the range error outside.
  uint16_t& PalIndexOf(int64_t n);
  uint16_t PalIndexOf(int64_t n) const;
};

}  // namespace tilewerk
