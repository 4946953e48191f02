// The chunk writer of a style file save: the new file is built from the old file's chunks, with
// TILE, PPAL and PALX taken from the store and every other chunk copied as it is.

#include "files/StyleWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "files/StyleChunks.h"
#include "files/StyleFiles.h"
#include "files/StyleFormat.h"
#include "files/TileLayout.h"
#include "platform/ByteOrder.h"
#include "platform/Errors.h"

namespace tilewerk {

namespace {

const char* const ReadPastEnd = "Lesefehler/Lesen hinter Dateiende!";
const char* const WriteFailed = "Fehler beim Schreiben!";
const char* const TileWriteFailed = "Fehler beim Schreiben in TILE-Sektion!";
const char* const PaletteWriteFailed = "Fehler beim Schreiben in PPAL-Sektion!";
const char* const PalIndexWriteFailed = "Fehler beim Schreiben in PALX-Sektion!";

constexpr int TileChunkBytes = CompleteTilePages * StylePageBytes;
constexpr int MaxPalettePages = MaxPalettes / PalettesPerPage;
constexpr int TileZeroRows = 64;
// Copied chunks go through in large blocks: a real style file carries megabytes of sprites.
constexpr int CopyBlockBytes = 64 * 1024;

// Walks the old file chunk by chunk and writes the new one.
class StyleWriter {
 public:
  StyleWriter(const StyleStore& store, BinaryFile& old, BinaryFile& out, uint8_t* tilePages, Progress& progress)
      : store_(store),
        old_(old),
        out_(out),
        pages_(tilePages),
        progress_(progress),
        oldSize_(old.Size()),
        block_(std::make_unique_for_overwrite<uint8_t[]>(CopyBlockBytes)) {}

  void Run() {
    RefuseChangedTablesWithoutChunk();
    std::array<uint8_t, StyleHeaderBytes> header{};
    if (old_.Read(header.data(), StyleHeaderBytes) < StyleHeaderBytes) throw Failure(ReadPastEnd);
    Put(header.data(), StyleHeaderBytes, WriteFailed);
    position_ = StyleHeaderBytes;
    StyleChunkWalker chunks(old_);
    bool any = false;
    // Each table goes into the one chunk it was read from; every other chunk of its type (a
    // second TILE, a PALX of no size before the real one) is copied as it is.
    int32_t tileChunks = 0, paletteChunks = 0, palIndexChunks = 0;
    auto readFrom = [](int32_t& met, const std::optional<int32_t>& source) { return source == met++; };
    const TableChunks& from = store_.ReadFrom;
    while (const std::optional<StyleChunk> chunk = chunks.Next()) {
      any = true;
      position_ = CheckedAdd(position_, ChunkHeaderBytes);
      // A negative size would put the chunk's end before its data and walk the old file backwards.
      if (chunk->size < 0) throw Failure(ReadPastEnd);
      int32_t end = CheckedAdd(position_, chunk->size);
      if (chunk->Is("TILE") && readFrom(tileChunks, from.tiles))
        WriteTiles(*chunk, end);
      else if (chunk->Is("PPAL") && readFrom(paletteChunks, from.palettes))
        WritePalettes(*chunk, end);
      else if (chunk->Is("PALX") && readFrom(palIndexChunks, from.palIndex))
        WritePalIndex(*chunk, end);
      else
        CopyChunk(*chunk, end);
    }
    // A chunk that runs past the end of the file has been written as far as it goes; a header
    // cut short, or none at all, is no style file.
    if (!any || chunks.End() == ChunkWalkEnd::HeaderCut) throw Failure(ReadPastEnd);
  }

 private:
  // A table whose chunk the load never reached holds zeros (the file's own chunk is copied as it
  // is); anything else in it is the user's work, which this file has no place for.
  void RefuseChangedTablesWithoutChunk() const {
    auto zero = [](const auto& table) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(&table);
      return std::all_of(bytes, bytes + sizeof table, [](uint8_t b) { return b == 0; });
    };
    if (!store_.ReadFrom.tiles && !zero(*store_.Tiles))
      throw Failure(
          "Die geänderten Texturen können nicht gespeichert werden, denn das Laden hat keinen TILE-Abschnitt der "
          "Datei erreicht.");
    if (!store_.ReadFrom.palettes && !zero(*store_.Palettes))
      throw Failure(
          "Die geänderten Paletten können nicht gespeichert werden, denn das Laden hat keinen PPAL-Abschnitt der "
          "Datei erreicht.");
    if (!store_.ReadFrom.palIndex && !zero(store_.PalIndex))
      throw Failure(
          "Der geänderte Palettenindex kann nicht gespeichert werden, denn das Laden hat keinen PALX-Abschnitt der "
          "Datei erreicht.");
  }

  void WriteTiles(const StyleChunk& chunk, int32_t end) {
    int32_t dataStart = position_;
    TakeOldTileZero(dataStart, end);
    int64_t extra = ExtraBytes(dataStart, end, TileChunkBytes);
    Put(ChunkHeader(chunk.type, TileChunkBytes + extra).data(), ChunkHeaderBytes, TileWriteFailed);
    Put(pages_, TileChunkBytes, TileWriteFailed);
    CopyExtra(dataStart + static_cast<int64_t>(TileChunkBytes), extra, TileWriteFailed);
    SkipTo(end);
    progress_.Step();
  }

  void WritePalettes(const StyleChunk& chunk, int32_t end) {
    // One page more than the palettes in use need, as the file has always had, and every page of
    // the old chunk that holds a palette an index entry names (one beyond those in use, which the
    // palette clean-up leaves where it is), but never more than the table holds: 640 palettes make
    // 10 pages.
    const int oldPages = static_cast<int>((std::min<int64_t>(end, oldSize_) - position_) / StylePageBytes);
    int named = 0;
    for (uint16_t entry : store_.PalIndex)
      if (entry < MaxPalettes) named = std::max(named, entry / PalettesPerPage + 1);
    const int pages =
        std::min(std::max(store_.PaletteCount / PalettesPerPage + 1, std::min(named, oldPages)), MaxPalettePages);
    // Every byte of every page is set below: no zeroing first.
    const size_t bytes = static_cast<size_t>(pages) * StylePageBytes;
    auto data = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    for (int k = 0; k < pages; ++k)
      for (int c = 0; c < PalettesPerPage; ++c) {
        const Palette& palette = CheckedAt(*store_.Palettes, PalettesPerPage * k + c);
        uint8_t* page = data.get() + static_cast<size_t>(k) * StylePageBytes;
        for (int e = 0; e < 256; ++e) std::memcpy(page + PaletteByteOffset(c, e, 0), palette.data() + 4 * e, 4);
      }
    Put(ChunkHeader(chunk.type, static_cast<int64_t>(bytes)).data(), ChunkHeaderBytes, PaletteWriteFailed);
    Put(data.get(), static_cast<int>(bytes), PaletteWriteFailed);
    SkipTo(end);
    progress_.Step();
  }

  void WritePalIndex(const StyleChunk& chunk, int32_t end) {
    int32_t dataStart = position_;
    int64_t extra = ExtraBytes(dataStart, end, PalIndexBytes);
    std::array<uint8_t, PalIndexBytes> data{};
    for (int t = 0; t < PalIndexEntries; ++t) PutLittle16(&data[2 * t], store_.PalIndex[t]);
    Put(ChunkHeader(chunk.type, PalIndexBytes + extra).data(), ChunkHeaderBytes, PalIndexWriteFailed);
    Put(data.data(), PalIndexBytes, PalIndexWriteFailed);
    CopyExtra(dataStart + static_cast<int64_t>(PalIndexBytes), extra, PalIndexWriteFailed);
    SkipTo(end);
    progress_.Step();
  }

  void CopyChunk(const StyleChunk& chunk, int32_t end) {
    Put(ChunkHeader(chunk.type, chunk.size).data(), ChunkHeaderBytes, WriteFailed);
    while (position_ < end) {
      int n = std::min(end - position_, CopyBlockBytes);
      if (old_.Read(block_.get(), n) < n) throw Failure(ReadPastEnd);
      Put(block_.get(), n, WriteFailed);
      position_ += n;
    }
  }

  // The old chunk's bytes beyond what the store fills, as far as the old file holds them: they
  // stay behind the store's data so that nothing the program does not edit is dropped.
  int64_t ExtraBytes(int32_t dataStart, int32_t end, int storeBytes) const {
    int64_t present = std::min<int64_t>(end, oldSize_) - dataStart;
    return std::max<int64_t>(0, present - storeBytes);
  }

  void CopyExtra(int64_t from, int64_t count, const char* writeFailed) {
    if (count == 0) return;
    old_.Seek(from);
    while (count > 0) {
      int n = static_cast<int>(std::min<int64_t>(count, CopyBlockBytes));
      if (old_.Read(block_.get(), n) < n) throw Failure(ReadPastEnd);
      Put(block_.get(), n, writeFailed);
      count -= n;
    }
  }

  // File tile 0 is not in the store; it keeps what the old chunk holds (zero where the old chunk
  // or file ends before it).
  void TakeOldTileZero(int32_t dataStart, int32_t end) {
    std::array<uint8_t, TileZeroRows * 256> rows{};
    int64_t present = std::min<int64_t>(end, oldSize_) - dataStart;
    int n = static_cast<int>(std::clamp<int64_t>(present, 0, (TileZeroRows - 1) * 256 + 64));
    old_.Seek(dataStart);
    old_.Read(rows.data(), n);
    for (int r = 0; r < TileZeroRows; ++r) std::memcpy(pages_ + r * 256, rows.data() + r * 256, 64);
  }

  void SkipTo(int32_t end) {
    old_.Seek(end);
    position_ = end;
  }

  void Put(const void* data, int n, const char* writeFailed) {
    if (out_.Write(data, n) < n) throw Failure(writeFailed);
  }

  const StyleStore& store_;
  BinaryFile& old_;
  BinaryFile& out_;
  uint8_t* pages_;
  Progress& progress_;
  int64_t oldSize_;
  int32_t position_ = 0;
  std::unique_ptr<uint8_t[]> block_;  // read into before every use
};

}  // namespace

// The store's tiles in the file's page layout; the place of file tile 0 is filled per TILE chunk.
void PackTiles(const StyleStore& store, uint8_t* pages, Progress& progress) {
  for (int p = 0; p < SavePackSteps; ++p) {
    uint8_t* page = pages + static_cast<size_t>(p) * StylePageBytes;
    for (int q = 0; q < 16; ++q) {
      int t = 16 * p + q;
      if (t == 0) continue;
      if (t == MaxTiles + 1) return;
      TransposeTileToPage((*store.Tiles)[static_cast<size_t>(t - 1)], q, page);
    }
    progress.Step();
  }
}

void WriteStyleChunks(const StyleStore& store, BinaryFile& old, BinaryFile& out, uint8_t* tilePages,
                      Progress& progress) {
  StyleWriter(store, old, out, tilePages, progress).Run();
}

}  // namespace tilewerk
