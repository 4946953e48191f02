#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <memory>

#include "files/StyleChunks.h"
#include "files/StyleFiles.h"
#include "files/StyleFormat.h"
#include "files/TileLayout.h"
#include "platform/Errors.h"
#include "platform/FileAccess.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tilewerk {

namespace {

constexpr int kRowBytes = 256;
constexpr int kRowsPerPage = StylePageBytes / kRowBytes;
constexpr int kBufferPages = TilePageMemory::Count;
static_assert(LoadTileSteps == kBufferPages, "the tile stage steps once a page");
constexpr int kBufferRows = kBufferPages * kRowsPerPage;
// A strip is one row of four tiles; TILE rows are read a few pages at a time, and the strips read
// whole are cut into tiles while their bytes are still in the processor's cache.
constexpr int kStripRows = 64;
constexpr int kStrips = kBufferRows / kStripRows;
constexpr int kPieceRows = 4 * kRowsPerPage;
constexpr int kPalIndexBlock = 4096;

class ReadFailure : public Failure {
 public:
  explicit ReadFailure(const char* section = nullptr)
      : Failure(section ? std::string("Lesefehler/Lesen hinter Dateiende in ") + section + "-Sektion!"
                        : std::string("Lesefehler/Lesen hinter Dateiende!")) {}
};

// How many rows of 256 bytes may still be counted before the position would pass the largest
// signed 32-bit value; at least one, so that the row that overflows is read and then reported.
int RowsBeforeOverflow(int32_t position) { return std::max(1, (INT32_MAX - position) / kRowBytes); }

// The 64 pages that TILE rows are read into. It counts as cleared to zero when taken, so that tiles
// of pages this load does not fill come out black and never show what an earlier load left
// behind. Every TILE chunk fills it from its first row on, so what the load wrote is always one
// stretch from the start. Pages behind that stretch are never touched at all: their tiles are
// zero, which one clear of the store gives far cheaper than zeroing and transposing the pages.
//
// The tiles of a strip are cut as soon as the strip has been read whole, and cut again at the end
// if its bytes changed after that (a later TILE chunk, the zeroed end of the last page): the tiles
// always come from the buffer's final bytes, as if every tile were cut at the end.
class PageBuffer {
 public:
  explicit PageBuffer(uint8_t* bytes) : bytes_(bytes) {}
  uint8_t* Row(int row) { return bytes_ + static_cast<size_t>(row) * kRowBytes; }
  const uint8_t* Page(int page) const { return bytes_ + static_cast<size_t>(page) * StylePageBytes; }
  void NoteWritten(const uint8_t* from, int count) {
    const auto start = static_cast<size_t>(from - bytes_);
    filled_ = std::max(filled_, start + static_cast<size_t>(count));
    Changed(start, static_cast<size_t>(count));
  }
  // Cuts the tiles of the strips lying wholly in rows first..first+count-1.
  void CutStrips(int first, int count, TileTable& tiles) {
    for (int s = (first + kStripRows - 1) / kStripRows; (s + 1) * kStripRows <= first + count; ++s) {
      CutStrip(s, tiles);
      cut_[s] = true;
    }
  }
  // Whether strip s (rows 64s..64s+63) holds the tiles cut from it.
  bool IsCut(int s) const { return cut_[s]; }
  // Pages holding anything this load read; the rest of the last of them is zeroed.
  int PagesWritten() {
    int pages = static_cast<int>((filled_ + StylePageBytes - 1) / StylePageBytes);
    const size_t rest = static_cast<size_t>(pages) * StylePageBytes - filled_;
    std::memset(bytes_ + filled_, 0, rest);
    Changed(filled_, rest);
    return pages;
  }
  // File tiles 16p + 4r .. 16p + 4r + 3 of strip s = 4p + r; file tile 0 has no place in the store.
  void CutStrip(int s, TileTable& tiles) const {
    const int page = s / 4;
    for (int q = 4 * (s % 4); q < 4 * (s % 4) + 4; ++q) {
      const int t = 16 * page + q;
      if (t == 0) continue;
      if (t > MaxTiles) return;
      if (t < MaxTiles) {
        const uint8_t* next = tiles[static_cast<size_t>(t)].data();
        for (size_t b = 0; b < sizeof(Tile); b += 64) __builtin_prefetch(next + b, 1);
      }
      TransposeTileFromPage(Page(page), q, tiles[static_cast<size_t>(t - 1)]);
    }
  }

 private:
  void Changed(size_t start, size_t count) {
    if (count == 0) return;
    const size_t stripBytes = static_cast<size_t>(kStripRows) * kRowBytes;
    for (size_t s = start / stripBytes; s <= (start + count - 1) / stripBytes; ++s) cut_[s] = false;
  }
  uint8_t* bytes_;
  size_t filled_ = 0;
  std::array<bool, kStrips> cut_{};
};

// One load's reading state. The file is read in large blocks wherever that leaves the tables, the
// page buffer and every message exactly as reading row by row would.
class StyleReader {
 public:
  StyleReader(const std::string& path, StyleAccess access, PageBuffer& pageBuffer, StyleTables into, StyleRead& read,
              Progress& progress)
      : file_(access == StyleAccess::ReadOnly ? BinaryFile::OpenForReading(path) : BinaryFile::OpenExisting(path)),
        pages_(pageBuffer),
        into_(into),
        read_(read),
        progress_(progress),
        scratch_(std::make_unique_for_overwrite<uint8_t[]>(StylePageBytes)) {}

  void ReadChunks() {
    // Every position in a style file is counted in 32 bits: a larger file is refused by its size,
    // before gigabytes are read only to overflow at their end.
    if (file_.Size() > INT32_MAX) throw Failure("Die Texturdatei ist zu groß.");
    uint8_t header[StyleHeaderBytes];
    if (file_.Read(header, StyleHeaderBytes) < StyleHeaderBytes) throw ReadFailure();
    position_ = StyleHeaderBytes;
    read_.identity = file_.Identity();
    StyleChunkWalker chunks(file_);
    while (!(haveTiles_ && havePalettes_ && havePalIndex_ && havePalBase_)) ReadChunk(chunks);
  }

  BinaryFile& File() { return file_; }

 private:
  void ReadChunk(StyleChunkWalker& chunks) {
    const std::optional<StyleChunk> chunk = chunks.Next();
    if (!chunk) throw ReadFailure();
    position_ = CheckedAdd(position_, ChunkHeaderBytes);
    const int32_t size = chunk->size;
    // A negative size would put the chunk end before its data and send the reader backwards.
    if (size < 0) throw ReadFailure();
    chunkEnd_ = CheckedAdd(position_, size);
    if (chunk->Is("TILE")) {
      read_.chunks.tiles = tileChunks_++;
      ReadTiles();
    } else if (chunk->Is("PPAL")) {
      read_.chunks.palettes = paletteChunks_++;
      ReadPalettes();
    } else if (chunk->Is("PALB")) {
      ReadPalBase(size);
    } else if (chunk->Is("PALX")) {
      // A PALX of no size holds none of the index: the bytes behind it are the next chunk's.
      const int32_t met = palIndexChunks_++;
      if (size == 0) {
        SkipToChunkEnd();
        return;
      }
      read_.chunks.palIndex = met;
      ReadPalIndex();
    } else {
      SkipToChunkEnd();
    }
  }

  // Rows go into the page buffer while it has room and are dropped after that. The chunk ends
  // only where a row ends exactly at the chunk end; a size that is no positive multiple of a row
  // is never met, and the rows run on through the following chunks until the file ends.
  void ReadTiles() {
    int32_t dataBytes = chunkEnd_ - position_;
    bool endReachable = dataBytes > 0 && dataBytes % kRowBytes == 0;
    int rowsLeft = dataBytes / kRowBytes;
    int row = 0;
    for (;;) {
      int rows = RowsBeforeOverflow(position_);
      uint8_t* into;
      if (row < kBufferRows) {
        rows = std::min({rows, kBufferRows - row, kPieceRows});
        into = pages_.Row(row);
      } else {
        rows = std::min(rows, kRowsPerPage);
        into = scratch_.get();
      }
      if (endReachable) rows = std::min(rows, rowsLeft);
      int bytes = rows * kRowBytes;
      int got = file_.Read(into, bytes);
      if (into != scratch_.get()) {
        pages_.NoteWritten(into, got);
        pages_.CutStrips(row, got / kRowBytes, into_.tiles);
      }
      if (got < bytes) throw ReadFailure("TILE");
      position_ = CheckedAdd(position_, bytes);
      row += rows;
      rowsLeft -= rows;
      if (endReachable && rowsLeft == 0) break;
    }
    progress_.Step();
    haveTiles_ = true;
  }

  // Whole pages are read at once. Each row still counts as if it had been read alone: a cut page
  // stores its complete rows, the position is counted row by row, and an 11th page fails on its
  // first row before anything of it is stored.
  void ReadPalettes() {
    int base = 0;
    do {
      int got = file_.Read(scratch_.get(), StylePageBytes);
      int complete = std::min(got / kRowBytes, kRowsPerPage);
      int countable = (INT32_MAX - position_) / kRowBytes;
      int storable = base < MaxPalettes ? kRowsPerPage : 0;
      int rows = std::min({complete, countable, storable});
      StorePaletteRows(scratch_.get(), base, rows);
      position_ += rows * kRowBytes;
      if (rows < kRowsPerPage) {
        // The first failing row fails its checks in the order of reading, counting, storing.
        if (rows == complete) throw ReadFailure("PPAL");
        position_ = CheckedAdd(position_, kRowBytes);
        CheckRange(base, 0, MaxPalettes - 1);
      }
      base += PalettesPerPage;
    } while (position_ != chunkEnd_);
    read_.paletteCount = base;
    progress_.Step();
    havePalettes_ = true;
  }

  // Rows 0..rows-1 of a PPAL page into the palettes base..base+63. A row holds one entry of every
  // palette; blocks of four entries of four palettes are turned around in registers, so that the
  // writes run along four palettes at a time instead of jumping a kilobyte at every entry.
  void StorePaletteRows(const uint8_t* page, int base, int rows) {
    if (rows == 0) return;
    for (int c = 0; c < PalettesPerPage; c += 4) {
      std::array<uint8_t*, 4> palette;
      for (int k = 0; k < 4; ++k) palette[k] = CheckedAt(into_.palettes, base + c + k).data();
      int e = 0;
#if defined(__SSE2__)
      auto load = [&](int entry) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(page + PaletteByteOffset(c, entry, 0)));
      };
      // The next four palettes lie right behind these four: one line of them asked for ahead at
      // every step, so that their writes do not wait for memory.
      const uint8_t* next = c + 4 < PalettesPerPage ? palette[3] + sizeof(Palette) : nullptr;
      for (; e + 4 <= rows; e += 4) {
        if (next) __builtin_prefetch(next + 16 * e, 1);
        const __m128i r0 = load(e), r1 = load(e + 1), r2 = load(e + 2), r3 = load(e + 3);
        const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpackhi_epi32(r0, r1);
        const __m128i t2 = _mm_unpacklo_epi32(r2, r3), t3 = _mm_unpackhi_epi32(r2, r3);
        auto store = [&](int k, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(palette[k] + 4 * e), v); };
        store(0, _mm_unpacklo_epi64(t0, t2));
        store(1, _mm_unpackhi_epi64(t0, t2));
        store(2, _mm_unpacklo_epi64(t1, t3));
        store(3, _mm_unpackhi_epi64(t1, t3));
      }
#endif
      for (; e < rows; ++e)
        for (int k = 0; k < 4; ++k) std::memcpy(palette[k] + 4 * e, page + PaletteByteOffset(c + k, e, 0), 4);
    }
  }

  // A PALB chunk of another size than 16 gives its first bytes (the rest of PalBase zero), and
  // reading goes on at its end, so the reader stays in step with the chunks.
  void ReadPalBase(int32_t size) {
    int take = std::min(size, PalBaseBytes);
    const int got = file_.Read(read_.palBase.data(), take);
    read_.palBaseBytes = std::max(read_.palBaseBytes, static_cast<size_t>(std::max(got, 0)));
    if (got < take) throw ReadFailure("PALB");
    std::fill(read_.palBase.begin() + take, read_.palBase.end(), 0);
    read_.palBaseBytes = read_.palBase.size();
    position_ = CheckedAdd(position_, take);
    if (position_ != chunkEnd_) SkipToChunkEnd();
    havePalBase_ = true;
  }

  // Always 32,768 bytes, block by block, whatever the chunk's size; then on at the chunk end,
  // which for a short chunk lies before the bytes just taken.
  void ReadPalIndex() {
    auto* bytes = reinterpret_cast<uint8_t*>(read_.palIndex.data());
    for (int block = 0; block < PalIndexBytes / kPalIndexBlock; ++block) {
      int got = file_.Read(bytes + block * kPalIndexBlock, kPalIndexBlock);
      read_.palIndexBytes = std::max(
          read_.palIndexBytes, static_cast<size_t>(block) * kPalIndexBlock + static_cast<size_t>(std::max(got, 0)));
      if constexpr (std::endian::native == std::endian::big) SwapPalIndexBytes(bytes + block * kPalIndexBlock, got);
      if (got < kPalIndexBlock) throw ReadFailure("PALX");
      position_ = CheckedAdd(position_, kPalIndexBlock);
    }
    if (position_ != chunkEnd_) SkipToChunkEnd();
    progress_.Step();
    havePalIndex_ = true;
  }

  static void SwapPalIndexBytes(uint8_t* bytes, int count) {
    for (int i = 0; i + 1 < count; i += 2) std::swap(bytes[i], bytes[i + 1]);
  }

  void SkipToChunkEnd() {
    file_.Seek(chunkEnd_);
    position_ = chunkEnd_;
  }

  BinaryFile file_;
  PageBuffer& pages_;
  StyleTables into_;
  StyleRead& read_;
  Progress& progress_;
  std::unique_ptr<uint8_t[]> scratch_;  // palette pages and dropped tile rows
  int32_t position_ = 0;
  int32_t chunkEnd_ = 0;
  bool haveTiles_ = false, havePalettes_ = false, havePalIndex_ = false, havePalBase_ = false;
  int32_t tileChunks_ = 0, paletteChunks_ = 0, palIndexChunks_ = 0;  // met so far, of each type
};

// Cuts the tiles the reading has not cut out of the page buffer; file tile 0 has no place in the
// store. Tiles of pages the load did not reach are zero.
void CutTilesLeft(PageBuffer& pages, TileTable& tiles, Progress& progress) {
  progress.Stage(kBufferPages);
  const int written = pages.PagesWritten();
  for (int p = 0; p < kBufferPages && 16 * p <= MaxTiles; ++p) {
    if (p == written) {
      // Every tile from the first of this page on (file tile 16p, store record 16p - 1) is zero;
      // the records lie one behind the other, so one memset clears them all.
      size_t first = static_cast<size_t>(std::max(16 * p - 1, 0));
      std::memset(tiles.data() + first, 0, (MaxTiles - first) * sizeof(Tile));
    }
    for (int s = 4 * p; s < 4 * p + 4 && p < written; ++s)
      if (!pages.IsCut(s)) pages.CutStrip(s, tiles);
    progress.Step();
  }
}

}  // namespace

// The pages and what this load put into them, from one stage to the next.
class StyleLoad::Pages : public PageBuffer {
 public:
  using PageBuffer::PageBuffer;
};

uint8_t* TilePageMemory::Pages() {
  if (!pages_) pages_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(kBufferPages) * StylePageBytes);
  return pages_.get();
}

StyleLoad::StyleLoad(StyleTables into, TilePageMemory& pages)
    : into_(into), pages_(std::make_unique<Pages>(pages.Pages())) {}

StyleLoad::~StyleLoad() = default;

StyleRead StyleLoad::ReadChunks(const std::string& path, Progress& progress, StyleAccess access,
                                std::optional<BinaryFile>* keepOpen) {
  StyleRead read;
  progress.Stage(LoadChunkSteps);
  std::memset(into_.palettes.data(), 0, sizeof(PaletteTable));
  try {
    StyleReader reader(path, access, *pages_, into_, read, progress);
    reader.ReadChunks();
    if (keepOpen)
      *keepOpen = std::move(reader.File());
    else
      reader.File().Close();
  } catch (const Failure& failure) {
    // The reader and its file are gone by now: the file is closed before the failure is told.
    throw StyleReadError(failure, read);
  }
  return read;
}

void StyleLoad::MakeTiles(Progress& progress) { CutTilesLeft(*pages_, into_.tiles, progress); }

}  // namespace tilewerk
