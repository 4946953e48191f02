#pragma once
// The building blocks of colour matching: nearest-entry searches over a prepared palette, first
// matches within a tolerance, the colour gathering of the single and the batch import, and the
// reduction of a gathered table to 255 colours. Every search keeps the strict rule of the plain
// walk: among equal distances the lowest entry number wins.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/Image.h"
#include "platform/Processor.h"
#include "platform/Progress.h"
#include "store/StyleStore.h"

namespace tilewerk {

// A colour packed as 0x00RRGGBB, so that blue is the low byte as in the files.
using PackedColour = uint32_t;

inline PackedColour PackColour(uint8_t blue, uint8_t green, uint8_t red) {
  return static_cast<PackedColour>(blue) | static_cast<PackedColour>(green) << 8 | static_cast<PackedColour>(red) << 16;
}
inline int BlueOf(PackedColour c) { return static_cast<int>(c & 0xFF); }
inline int GreenOf(PackedColour c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int RedOf(PackedColour c) { return static_cast<int>((c >> 16) & 0xFF); }
// Entry e of a palette, its reserved byte left out.
inline PackedColour PaletteColour(const Palette& palette, int e) {
  return PackColour(palette[4 * e], palette[4 * e + 1], palette[4 * e + 2]);
}

// The refusal of an image too narrow for a tile; the rows have their own refusal (RowIndexError).
class NarrowImageError : public Failure {
 public:
  NarrowImageError() : Failure("Das Bild ist schmaler als 64 Pixel") {}
};

// The image's top-left 64x64 pixels, read in scan order (rows from the top, pixels from the left):
// element y*64 + x. Converts the image to 24 bits first. Refuses an image with fewer than 64 rows
// (RowIndexError) or narrower than 64 pixels before anything else happens.
std::array<PackedColour, 4096> ReadScanPixels(Image& image);

// 256 palette entries laid out for the vector search. Entries can be left out of the search.
struct alignas(64) SearchPalette {
  std::array<int16_t, 256> blue, green, red;
};

// Prepares the 256 colours for searching; with skipEntry0 entry 0 never wins.
void PrepareSearch(const std::array<PackedColour, 256>& colours, bool skipEntry0, SearchPalette& out);
void PrepareSearch(const Palette& palette, bool skipEntry0, SearchPalette& out);

// For each colour the entry at the least colour distance, the lowest entry among equals. Returns
// the sum of those distances; gives up as soon as the sum reaches stopAt, returning the partial
// sum (so a result below stopAt is complete). On the chosen vector path (platform/Processor.h) 16
// lanes with AVX2, 8 with SSE2; the scoring of palettes for the best-palette search has a kernel
// of its own for AVX-512 (BW).
int32_t NearestEntries(const SearchPalette& palette, const PackedColour* colours, int count, uint8_t* entries,
                       int32_t stopAt = INT32_MAX);

// Colours numbered in ascending order, searched for the lowest number whose colour matches a
// given one within the tolerance (every component differs by at most the tolerance). A grid of
// cells at least twice the tolerance wide means a match lies in one of at most 8 cells.
class ToleranceGrid {
 public:
  explicit ToleranceGrid(int tolerance);
  // Numbers must come in ascending order.
  void Add(int number, PackedColour colour);
  // The lowest number whose colour matches, or -1.
  int FirstMatch(PackedColour colour) const;
  // Every number whose colour matches, with its distance (the largest component difference),
  // appended to out in no particular order.
  void AllMatches(PackedColour colour, std::vector<std::pair<int32_t, int32_t>>& out) const;

 private:
  int Cell(int b, int g, int r) const { return (cellOf_[r] * perAxis_ + cellOf_[g]) * perAxis_ + cellOf_[b]; }
  int tolerance_;
  int perAxis_;
  std::array<uint8_t, 256> cellOf_{};
  // Per cell, into items_: the first and the last colour; tail_ only counts where head_ is set.
  std::unique_ptr<int32_t[]> head_, tail_;
  struct Item {
    PackedColour colour;
    int32_t number;
    int32_t next;
  };
  std::vector<Item> items_;
};

// Exact colours seen so far, each with a small value. Open addressing; grows as needed.
class ColourMap {
 public:
  explicit ColourMap(size_t expected = 4096);
  // The value stored for the colour, or nullptr.
  int32_t* Find(PackedColour colour);
  // Stores a colour not yet present.
  void Insert(PackedColour colour, int32_t value);

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static size_t Hash(PackedColour c) { return (c * 0x9E3779B1u) >> 8; }
  void Grow();
  // Tables without a vector's element-by-element start, which a fuzzing build pays per element.
  std::unique_ptr<uint32_t[]> keys_;
  std::unique_ptr<int32_t[]> values_;  // meaningful where a key is set
  size_t capacity_ = 0;
  size_t used_ = 0;
};

// Remaps images onto one palette. Colours already searched are remembered, so a batch that
// shares a palette searches each colour once.
class TileRemapper {
 public:
  explicit TileRemapper(const Palette& palette);
  // Converts the image to 24 bits and writes all 4096 indices; a refused image leaves the tile
  // untouched.
  void Remap(Image& image, Tile& tile);

 private:
  SearchPalette search_;
  ColourMap known_{8192};
  std::vector<uint8_t> entryOf_;
};

// The colours of one image for the best-palette search: colour 0 is black, 1..n in order of first
// occurrence, merged within tolerance 2; map holds each pixel's colour in tile order.
struct GatheredImage {
  std::array<PackedColour, 256> colours{};
  int n = 0;
  std::array<uint8_t, 4096> map{};
};
GatheredImage GatherImageColours(Image& image);

// The chosen palette (1-based, 0 when there is none), its cost and the entry of every image colour.
struct BestPalette {
  int32_t palette = 0;
  int32_t cost = 0;
  std::array<uint8_t, 256> entries{};
};
// A palette's entries 1..255 (and entry 1 again in place of entry 0) in eight blocks of 32, each
// component in bytes of its own, in the order of the sum of their components (to within 3), as the
// AVX2 scoring reads them.
struct alignas(32) SortedPalette {
  std::array<uint8_t, 256> blue, green, red;
  alignas(16) std::array<int16_t, 8> lowestSum;  // of each block's entries
  // The highest sum of the blocks before each block and the lowest of the blocks after it.
  std::array<int16_t, 8> highestBelow, lowestAbove;
};
void PrepareSortedPalette(const Palette& palette, SortedPalette& out);

// Palettes 1..count of a table laid out for scoring on the path chosen when it is made, once for
// the many images of a tile sheet. The table must stay as it is while this lives.
class ScoringPalettes {
 public:
  ScoringPalettes(const Palette* palettes, int32_t count);
  const Palette* Palettes() const { return palettes_; }
  int32_t Count() const { return count_; }
  // Palette p (1-based) as the AVX2 scoring reads it, or nullptr when another path is chosen now.
  const SortedPalette* Sorted(int32_t p) const {
    return sorted_ && path_ == ChosenVectorPath() ? &sorted_[static_cast<size_t>(p) - 1] : nullptr;
  }

 private:
  const Palette* palettes_;
  int32_t count_;
  VectorPath path_;
  std::unique_ptr<SortedPalette[]> sorted_;  // on the AVX2 path
};

// Scores palettes 1..count of the table, one progress step per palette. The entries are those of
// the nearest-entry search on the chosen palette, whichever path scored it.
BestPalette ChooseBestPalette(const GatheredImage& image, const Palette* palettes, int32_t count, Progress& progress);
// The same on palettes prepared before; the same choice and entries.
BestPalette ChooseBestPalette(const GatheredImage& image, const ScoringPalettes& scoring, Progress& progress);
// The full cost of one palette for the image (without the early end of the choice).
int32_t PaletteCost(const GatheredImage& image, const Palette& palette);

// The batch's colour table: gathering up to 1024 colours within tolerance 2, then the reduction.
class ColourMixer {
 public:
  ColourMixer();
  // Gathers one image (converted to 24 bits; refused when shorter or narrower than 64 pixels).
  void Gather(Image& image);
  // Gathers pixels in the order given, as Gather gathers an image's in scan order.
  void GatherPixels(std::span<const PackedColour> pixels);
  // Gathered colours 1..count in order.
  const std::vector<PackedColour>& Colours() const { return colours_; }
  // Reduces the table to 255 colours if needed and builds the palette.
  Palette MixedPalette();

 private:
  std::vector<PackedColour> colours_;
  ToleranceGrid grid_{2};
  ColourMap seen_;
};

// The reduction passes with growing tolerance from 3, ending as soon as 255 colours remain.
void ReduceColours(std::vector<PackedColour>& colours);

}  // namespace tilewerk
