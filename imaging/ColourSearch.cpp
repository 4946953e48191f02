#include "imaging/ColourSearch.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/Processor.h"

namespace tilewerk {

std::array<PackedColour, 4096> ReadScanPixels(Image& image) {
  image.ConvertTo24();
  // Both refusals come before any pixel is read, so that no caller writes half a tile.
  if (image.Height() < 64) throw RowIndexError();
  if (image.Width() < 64) throw NarrowImageError();
  std::array<PackedColour, 4096> pixels;
  for (int y = 0; y < 64; ++y) {
    const uint8_t* row = image.Row(y);
    for (int x = 0; x < 64; ++x) pixels[y * 64 + x] = PackColour(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
  }
  return pixels;
}

// ---------------------------------------------------------------------------------------------
// Nearest-entry search.
//
// Each lane of a vector holds one entry's key: its colour distance times the number of vectors,
// plus the number of the vector the entry sits in. Entry e sits in vector e / lanes, lane
// e % lanes, so the least key of a lane is the least distance with the lowest entry of that lane,
// and among lanes with the least key the lowest lane holds the lowest entry. The components are
// stored premultiplied so that the distance comes out already shifted. Keys stay below 32768:
// with AVX2 16 vectors of 16 lanes (765 * 16 + 15), without it 32 vectors of 8 lanes
// (765 * 32 + 31). A left-out entry 0 gets components whose key always exceeds a real one.

namespace {

bool UseAvx2() { return ChosenVectorPath() >= VectorPath::Avx2; }

constexpr int kScaleAvx2 = 16;
constexpr int kScaleSse2 = 32;

TILEWERK_AVX2 int32_t NearestAvx2(const SearchPalette& palette, const PackedColour* colours, int count,
                                  uint8_t* entries, int32_t stopAt) {
  const auto* blue = reinterpret_cast<const __m256i*>(palette.blue.data());
  const auto* green = reinterpret_cast<const __m256i*>(palette.green.data());
  const auto* red = reinterpret_cast<const __m256i*>(palette.red.data());
  int32_t sum = 0;
  for (int i = 0; i < count; ++i) {
    PackedColour c = colours[i];
    __m256i pb = _mm256_set1_epi16(static_cast<int16_t>(BlueOf(c) * kScaleAvx2));
    __m256i pg = _mm256_set1_epi16(static_cast<int16_t>(GreenOf(c) * kScaleAvx2));
    __m256i pr = _mm256_set1_epi16(static_cast<int16_t>(RedOf(c) * kScaleAvx2));
    __m256i best = _mm256_set1_epi16(0x7FFF);
#pragma GCC unroll 16
    for (int v = 0; v < 16; ++v) {
      __m256i db = _mm256_abs_epi16(_mm256_sub_epi16(_mm256_load_si256(blue + v), pb));
      __m256i dg = _mm256_abs_epi16(_mm256_sub_epi16(_mm256_load_si256(green + v), pg));
      __m256i dr = _mm256_abs_epi16(_mm256_sub_epi16(_mm256_load_si256(red + v), pr));
      __m256i key =
          _mm256_add_epi16(_mm256_add_epi16(db, dg), _mm256_add_epi16(dr, _mm256_set1_epi16(static_cast<int16_t>(v))));
      best = _mm256_min_epi16(best, key);
    }
    // minpos gives the least key of eight lanes and the lowest lane holding it.
    uint32_t low = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(_mm256_castsi256_si128(best))));
    uint32_t high = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(_mm256_extracti128_si256(best, 1))));
    uint32_t key = low & 0xFFFF, lane = (low >> 16) & 7;
    if ((high & 0xFFFF) < key) key = high & 0xFFFF, lane = 8 + ((high >> 16) & 7);
    entries[i] = static_cast<uint8_t>((key & 15) * 16 + lane);
    sum += static_cast<int32_t>(key >> 4);
    if (sum >= stopAt) return sum;
  }
  return sum;
}

int32_t NearestSse2(const SearchPalette& palette, const PackedColour* colours, int count, uint8_t* entries,
                    int32_t stopAt) {
  const auto* blue = reinterpret_cast<const __m128i*>(palette.blue.data());
  const auto* green = reinterpret_cast<const __m128i*>(palette.green.data());
  const auto* red = reinterpret_cast<const __m128i*>(palette.red.data());
  const __m128i zero = _mm_setzero_si128();
  int32_t sum = 0;
  for (int i = 0; i < count; ++i) {
    PackedColour c = colours[i];
    __m128i pb = _mm_set1_epi16(static_cast<int16_t>(BlueOf(c) * kScaleSse2));
    __m128i pg = _mm_set1_epi16(static_cast<int16_t>(GreenOf(c) * kScaleSse2));
    __m128i pr = _mm_set1_epi16(static_cast<int16_t>(RedOf(c) * kScaleSse2));
    __m128i best = _mm_set1_epi16(0x7FFF);
    for (int v = 0; v < 32; ++v) {
      __m128i xb = _mm_sub_epi16(_mm_load_si128(blue + v), pb);
      __m128i xg = _mm_sub_epi16(_mm_load_si128(green + v), pg);
      __m128i xr = _mm_sub_epi16(_mm_load_si128(red + v), pr);
      __m128i db = _mm_max_epi16(xb, _mm_sub_epi16(zero, xb));
      __m128i dg = _mm_max_epi16(xg, _mm_sub_epi16(zero, xg));
      __m128i dr = _mm_max_epi16(xr, _mm_sub_epi16(zero, xr));
      // Saturating, so that the left-out entry 0 tops out instead of wrapping.
      __m128i key = _mm_adds_epi16(_mm_adds_epi16(db, dg), _mm_adds_epi16(dr, _mm_set1_epi16(static_cast<int16_t>(v))));
      best = _mm_min_epi16(best, key);
    }
    alignas(16) std::array<int16_t, 8> lanes;
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes.data()), best);
    int lane = 0;
    for (int l = 1; l < 8; ++l)
      if (lanes[l] < lanes[lane]) lane = l;
    int key = lanes[lane];
    entries[i] = static_cast<uint8_t>((key & 31) * 8 + lane);
    sum += key >> 5;
    if (sum >= stopAt) return sum;
  }
  return sum;
}

}  // namespace

void PrepareSearch(const std::array<PackedColour, 256>& colours, bool skipEntry0, SearchPalette& out) {
  const bool useAvx2 = UseAvx2();
  int scale = useAvx2 ? kScaleAvx2 : kScaleSse2;
  for (int e = 0; e < 256; ++e) {
    out.blue[e] = static_cast<int16_t>(BlueOf(colours[e]) * scale);
    out.green[e] = static_cast<int16_t>(GreenOf(colours[e]) * scale);
    out.red[e] = static_cast<int16_t>(RedOf(colours[e]) * scale);
  }
  if (skipEntry0) {
    if (useAvx2) {
      out.blue[0] = -16000;  // key at least 16000, at most 28255
    } else {
      out.blue[0] = out.green[0] = out.red[0] = -8200;  // key at least 24600 (saturating)
    }
  }
}

void PrepareSearch(const Palette& palette, bool skipEntry0, SearchPalette& out) {
  std::array<PackedColour, 256> colours;
  for (int e = 0; e < 256; ++e) colours[e] = PaletteColour(palette, e);
  PrepareSearch(colours, skipEntry0, out);
}

int32_t NearestEntries(const SearchPalette& palette, const PackedColour* colours, int count, uint8_t* entries,
                       int32_t stopAt) {
  return UseAvx2() ? NearestAvx2(palette, colours, count, entries, stopAt)
                   : NearestSse2(palette, colours, count, entries, stopAt);
}

// ---------------------------------------------------------------------------------------------
// First match within a tolerance.

ToleranceGrid::ToleranceGrid(int tolerance) : tolerance_(tolerance) {
  // Cells 16 wide: an image's few hundred colours rarely share one, and the 4096 cell heads are
  // quickly set up for every image (eight times as many cost more to clear than to search).
  int width = std::max(16, 2 * tolerance);
  perAxis_ = (256 + width - 1) / width;
  for (int v = 0; v < 256; ++v) cellOf_[v] = static_cast<uint8_t>(v / width);
  const size_t cells = static_cast<size_t>(perAxis_) * perAxis_ * perAxis_;
  head_ = std::make_unique_for_overwrite<int32_t[]>(cells);
  tail_ = std::make_unique_for_overwrite<int32_t[]>(cells);
  std::memset(head_.get(), 0xFF, cells * sizeof(int32_t));  // -1 in every cell: empty
}

void ToleranceGrid::Add(int number, PackedColour colour) {
  int cell = Cell(BlueOf(colour), GreenOf(colour), RedOf(colour));
  auto index = static_cast<int32_t>(items_.size());
  items_.push_back({colour, number, -1});
  if (head_[cell] < 0)
    head_[cell] = index;
  else
    items_[tail_[cell]].next = index;
  tail_[cell] = index;
}

int ToleranceGrid::FirstMatch(PackedColour colour) const {
  const int b = BlueOf(colour), g = GreenOf(colour), r = RedOf(colour), t = tolerance_;
  // The range of each component spans at most two cells.
  const int b0 = cellOf_[std::max(b - t, 0)], b1 = cellOf_[std::min(b + t, 255)];
  const int g0 = cellOf_[std::max(g - t, 0)], g1 = cellOf_[std::min(g + t, 255)];
  const int r0 = cellOf_[std::max(r - t, 0)], r1 = cellOf_[std::min(r + t, 255)];
  int best = INT_MAX;
  for (int cr = r0; cr <= r1; ++cr)
    for (int cg = g0; cg <= g1; ++cg)
      for (int cb = b0; cb <= b1; ++cb) {
        // Each cell lists its colours in ascending numbers: the first match is the cell's lowest.
        for (int k = head_[(cr * perAxis_ + cg) * perAxis_ + cb]; k >= 0; k = items_[k].next) {
          const Item& item = items_[k];
          if (item.number >= best) break;
          if (std::abs(BlueOf(item.colour) - b) <= t && std::abs(GreenOf(item.colour) - g) <= t &&
              std::abs(RedOf(item.colour) - r) <= t) {
            best = item.number;
            break;
          }
        }
      }
  return best == INT_MAX ? -1 : best;
}

void ToleranceGrid::AllMatches(PackedColour colour, std::vector<std::pair<int32_t, int32_t>>& out) const {
  const int b = BlueOf(colour), g = GreenOf(colour), r = RedOf(colour), t = tolerance_;
  const int b0 = cellOf_[std::max(b - t, 0)], b1 = cellOf_[std::min(b + t, 255)];
  const int g0 = cellOf_[std::max(g - t, 0)], g1 = cellOf_[std::min(g + t, 255)];
  const int r0 = cellOf_[std::max(r - t, 0)], r1 = cellOf_[std::min(r + t, 255)];
  for (int cr = r0; cr <= r1; ++cr)
    for (int cg = g0; cg <= g1; ++cg)
      for (int cb = b0; cb <= b1; ++cb)
        for (int k = head_[(cr * perAxis_ + cg) * perAxis_ + cb]; k >= 0; k = items_[k].next) {
          const Item& item = items_[k];
          int d = std::max({std::abs(BlueOf(item.colour) - b), std::abs(GreenOf(item.colour) - g),
                            std::abs(RedOf(item.colour) - r)});
          if (d <= t) out.emplace_back(item.number, d);
        }
}

// ---------------------------------------------------------------------------------------------
// Exact colours.

ColourMap::ColourMap(size_t expected) {
  size_t capacity = 16;
  while (capacity < 2 * expected) capacity *= 2;
  capacity_ = capacity;
  keys_ = std::make_unique_for_overwrite<uint32_t[]>(capacity);
  values_ = std::make_unique_for_overwrite<int32_t[]>(capacity);
  std::memset(keys_.get(), 0xFF, capacity * sizeof(uint32_t));  // kEmpty in every key
}

int32_t* ColourMap::Find(PackedColour colour) {
  size_t mask = capacity_ - 1;
  for (size_t i = Hash(colour) & mask;; i = (i + 1) & mask) {
    if (keys_[i] == colour) return &values_[i];
    if (keys_[i] == kEmpty) return nullptr;
  }
}

void ColourMap::Insert(PackedColour colour, int32_t value) {
  if (2 * (used_ + 1) > capacity_) Grow();
  size_t mask = capacity_ - 1;
  size_t i = Hash(colour) & mask;
  while (keys_[i] != kEmpty) i = (i + 1) & mask;
  keys_[i] = colour;
  values_[i] = value;
  ++used_;
}

void ColourMap::Grow() {
  ColourMap larger(capacity_);  // twice the room
  for (size_t j = 0; j < capacity_; ++j)
    if (keys_[j] != kEmpty) larger.Insert(keys_[j], values_[j]);
  *this = std::move(larger);
}

// ---------------------------------------------------------------------------------------------
// Remapping.

TileRemapper::TileRemapper(const Palette& palette) { PrepareSearch(palette, false, search_); }

void TileRemapper::Remap(Image& image, Tile& tile) {
  const auto pixels = ReadScanPixels(image);
  // Each colour not met before is searched once; pixels refer to the answers by number.
  std::array<int32_t, 4096> answer;
  std::vector<PackedColour> unknown;
  const auto known = static_cast<int32_t>(entryOf_.size());
  for (int i = 0; i < 4096; ++i) {
    if (int32_t* number = known_.Find(pixels[i])) {
      answer[i] = *number;
    } else {
      answer[i] = known + static_cast<int32_t>(unknown.size());
      known_.Insert(pixels[i], answer[i]);
      unknown.push_back(pixels[i]);
    }
  }
  entryOf_.resize(entryOf_.size() + unknown.size());
  NearestEntries(search_, unknown.data(), static_cast<int>(unknown.size()), entryOf_.data() + known);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) tile[x * 64 + y] = entryOf_[answer[y * 64 + x]];
}

// ---------------------------------------------------------------------------------------------
// The best-palette search.

GatheredImage GatherImageColours(Image& image) {
  const auto pixels = ReadScanPixels(image);
  GatheredImage gathered;
  ToleranceGrid grid(2);
  grid.Add(0, 0);
  // A colour's image colour never changes once found: later colours only get higher numbers,
  // and a full table stays as it is.
  ColourMap known(4096);
  SearchPalette table;
  bool tablePrepared = false;
  for (int i = 0; i < 4096; ++i) {
    const PackedColour c = pixels[i];
    int32_t number;
    if (const int32_t* found = known.Find(c)) {
      number = *found;
    } else {
      number = grid.FirstMatch(c);
      if (number < 0 && gathered.n < 255) {
        number = ++gathered.n;
        gathered.colours[number] = c;
        grid.Add(number, c);
      } else if (number < 0) {
        if (!tablePrepared) PrepareSearch(gathered.colours, false, table), tablePrepared = true;
        uint8_t nearest;
        NearestEntries(table, &c, 1, &nearest);
        number = nearest;
      }
      known.Insert(c, number);
    }
    gathered.map[(i % 64) * 64 + i / 64] = static_cast<uint8_t>(number);
  }
  return gathered;
}

namespace {

// Palette scoring with AVX-512 BW. The cost of a palette is the sum of the least distances, which
// does not depend on which entry is least, so no entry numbers are carried along. VDBPSADBW
// compares the four bytes of each entry with four consecutive bytes of the colour repeated as
// b g r 0 b g r 0, at offsets 0, 1, 2, 3 for the four words of each 64-bit group (the first two
// from the entry in the group's low double word, the last two from the one in the high). An entry
// stored with its bytes turned to meet its window gives its exact distance there; the other words
// are refilled from a second vector whose entries are turned for the other two windows. So two
// instructions give the distances of 32 entries, and sixteen the whole palette, which stays in
// registers for all the colours of the image.
//
// Entry 0 never wins; it is given entry 1's colour, which leaves every least distance as it was.

TILEWERK_BEGIN_AVX512_CODE

TILEWERK_AVX512 int32_t ScorePaletteAvx512(const Palette& palette, const PackedColour* colours, int count,
                                           int32_t stopAt) {
  const __m512i rgb = _mm512_set1_epi32(0x00FFFFFF);
  constexpr __mmask16 kHighDwords = 0xAAAA;
  __m512i straight[8], turned[8];
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    __m512i first = _mm512_and_si512(_mm512_loadu_si512(palette.data() + 128 * k), rgb);
    const __m512i second = _mm512_and_si512(_mm512_loadu_si512(palette.data() + 128 * k + 64), rgb);
    if (k == 0) first = _mm512_mask_shuffle_epi32(first, 1, first, static_cast<_MM_PERM_ENUM>(1));
    // Windows 0 and 3: b g r 0 in low double words, 0 b g r in high ones.
    straight[k] = _mm512_mask_slli_epi32(first, kHighDwords, first, 8);
    // Windows 1 and 2: g r 0 b in low double words, r 0 b g in high ones.
    turned[k] = _mm512_mask_ror_epi32(_mm512_ror_epi32(second, 8), kHighDwords, second, 16);
  }
  constexpr __mmask32 kMiddleWords = 0x66666666;
  int32_t sum = 0;
  for (int i = 0; i < count; ++i) {
    const __m512i colour = _mm512_set1_epi32(static_cast<int>(colours[i]));
    __m512i least = _mm512_set1_epi16(-1);
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
      __m512i d = _mm512_dbsad_epu8(straight[k], colour, 0);
      d = _mm512_mask_dbsad_epu8(d, kMiddleWords, turned[k], colour, 0);
      least = _mm512_min_epu16(least, d);
    }
    const __m256i half = _mm256_min_epu16(_mm512_castsi512_si256(least), _mm512_extracti64x4_epi64(least, 1));
    const __m128i quarter = _mm_min_epu16(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
    sum += _mm_cvtsi128_si32(_mm_minpos_epu16(quarter)) & 0xFFFF;
    if (sum >= stopAt) return sum;
  }
  return sum;
}

TILEWERK_END_AVX512_CODE

// Palette scoring with AVX2 on bytes. As with AVX-512, only the least distance of each colour
// counts, so the distances need no entry numbers beside them and fit bytes: 32 entries a vector,
// each component's difference as the larger of two saturating subtractions, their sum saturating
// at 255. A least distance below 255 is exact; one of 255 (a colour at least that far from every
// entry, which no palette of the game's colours comes near) is measured again in full.
//
// The entries are sorted by the sum of their components, in eight blocks of 32. A colour's
// distance to an entry is at least the difference of their sums, so a block whose sums all lie at
// least the least distance found so far away from the colour's sum cannot hold a nearer entry:
// a colour is measured against the three blocks around its sum, and against further ones only
// while they could still hold a nearer entry. Entry 0 never wins; it is given entry 1's colour,
// which leaves every least distance as it was.

// The least distance of a colour to entries 1..255, counted without any limit.
int32_t LeastDistance(const Palette& palette, PackedColour c) {
  int32_t least = INT32_MAX;
  for (int e = 1; e < 256; ++e) {
    const PackedColour entry = PaletteColour(palette, e);
    least = std::min(least, std::abs(BlueOf(entry) - BlueOf(c)) + std::abs(GreenOf(entry) - GreenOf(c)) +
                                std::abs(RedOf(entry) - RedOf(c)));
  }
  return least;
}

int SumOf(PackedColour c) { return BlueOf(c) + GreenOf(c) + RedOf(c); }

}  // namespace

void PrepareSortedPalette(const Palette& palette, SortedPalette& out) {
  // Sorted by a quarter of the sum only, which is cheaper and as good: the bounds of the blocks
  // are taken from the sums as they fall, and any order of the entries gives true bounds.
  std::array<int16_t, 256> sums;
  std::array<uint16_t, 3 * 255 / 4 + 2> start{};
  for (int e = 0; e < 256; ++e) ++start[SumOf(PaletteColour(palette, e == 0 ? 1 : e)) / 4 + 1];
  for (size_t k = 1; k < start.size(); ++k) start[k] = static_cast<uint16_t>(start[k] + start[k - 1]);
  for (int e = 0; e < 256; ++e) {
    const PackedColour c = PaletteColour(palette, e == 0 ? 1 : e);
    const int at = start[SumOf(c) / 4]++;
    out.blue[at] = static_cast<uint8_t>(BlueOf(c));
    out.green[at] = static_cast<uint8_t>(GreenOf(c));
    out.red[at] = static_cast<uint8_t>(RedOf(c));
    sums[at] = static_cast<int16_t>(SumOf(c));
  }
  std::array<int16_t, 8> highest;
  for (int k = 0; k < 8; ++k) {
    const auto block = std::span(sums).subspan(32 * static_cast<size_t>(k), 32);
    out.lowestSum[k] = *std::min_element(block.begin(), block.end());
    highest[k] = *std::max_element(block.begin(), block.end());
  }
  // Beyond the first and the last block, sums no colour comes near.
  int16_t below = -2000, above = 2000;
  for (int k = 0; k < 8; ++k) {
    out.highestBelow[k] = below;
    below = std::max(below, highest[k]);
    out.lowestAbove[7 - k] = above;
    above = std::min(above, out.lowestSum[7 - k]);
  }
}

namespace {

// An image colour with each component in all 32 bytes of a vector, spread once for all the
// palettes it is scored against, and the sum of its components.
struct alignas(32) SpreadColour {
  std::array<uint8_t, 32> blue, green, red;
  int32_t sum;
};

std::vector<SpreadColour> SpreadColours(const PackedColour* colours, int count) {
  std::vector<SpreadColour> spread(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    spread[i].blue.fill(static_cast<uint8_t>(BlueOf(colours[i])));
    spread[i].green.fill(static_cast<uint8_t>(GreenOf(colours[i])));
    spread[i].red.fill(static_cast<uint8_t>(RedOf(colours[i])));
    spread[i].sum = SumOf(colours[i]);
  }
  return spread;
}

struct BroadcastColour {
  __m256i blue, green, red;
};

// The distances, saturated at 255, of the colour to block k's 32 entries.
TILEWERK_AVX2 inline __m256i BlockDistances(const SortedPalette& palette, int k, const BroadcastColour& c) {
  const __m256i eb = _mm256_load_si256(reinterpret_cast<const __m256i*>(palette.blue.data() + 32 * k));
  const __m256i eg = _mm256_load_si256(reinterpret_cast<const __m256i*>(palette.green.data() + 32 * k));
  const __m256i er = _mm256_load_si256(reinterpret_cast<const __m256i*>(palette.red.data() + 32 * k));
  const __m256i db = _mm256_or_si256(_mm256_subs_epu8(eb, c.blue), _mm256_subs_epu8(c.blue, eb));
  const __m256i dg = _mm256_or_si256(_mm256_subs_epu8(eg, c.green), _mm256_subs_epu8(c.green, eg));
  const __m256i dr = _mm256_or_si256(_mm256_subs_epu8(er, c.red), _mm256_subs_epu8(c.red, er));
  return _mm256_adds_epu8(_mm256_adds_epu8(db, dg), dr);
}

TILEWERK_AVX2 inline int32_t LeastOf(__m256i distances) {
  const __m128i half = _mm_min_epu8(_mm256_castsi256_si128(distances), _mm256_extracti128_si256(distances, 1));
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_min_epu16(_mm_unpacklo_epi8(half, zero), _mm_unpackhi_epi8(half, zero));
  return _mm_cvtsi128_si32(_mm_minpos_epu16(words)) & 0xFFFF;
}

TILEWERK_AVX2 int32_t ScorePaletteAvx2(const SortedPalette& sorted, const Palette& palette, const PackedColour* colours,
                                       const SpreadColour* spread, int count, int32_t stopAt) {
  const __m128i lowestSums = _mm_load_si128(reinterpret_cast<const __m128i*>(sorted.lowestSum.data()));
  int32_t sum = 0;
  for (int i = 0; i < count; ++i) {
    const BroadcastColour broadcast{_mm256_load_si256(reinterpret_cast<const __m256i*>(spread[i].blue.data())),
                                    _mm256_load_si256(reinterpret_cast<const __m256i*>(spread[i].green.data())),
                                    _mm256_load_si256(reinterpret_cast<const __m256i*>(spread[i].red.data()))};
    const int s = spread[i].sum;
    // The blocks that start above the colour's sum, two mask bits each; the three measured first
    // are the last one that starts at or below it and its neighbours.
    const int above = __builtin_popcount(static_cast<unsigned>(
                          _mm_movemask_epi8(_mm_cmpgt_epi16(lowestSums, _mm_set1_epi16(static_cast<int16_t>(s)))))) /
                      2;
    int low = std::clamp(6 - above, 0, 5), high = low + 2;
    __m256i least = _mm256_min_epu8(
        _mm256_min_epu8(BlockDistances(sorted, low, broadcast), BlockDistances(sorted, low + 1, broadcast)),
        BlockDistances(sorted, high, broadcast));
    int32_t d = LeastOf(least);
    for (;;) {
      // Without a jump for each test: which block a colour starts from is no pattern to predict.
      const bool lower = s - sorted.highestBelow[low] < d;
      const bool higher = sorted.lowestAbove[high] - s < d;
      if (!(lower | higher)) break;
      if (lower) least = _mm256_min_epu8(least, BlockDistances(sorted, --low, broadcast));
      if (higher) least = _mm256_min_epu8(least, BlockDistances(sorted, ++high, broadcast));
      d = LeastOf(least);
    }
    if (d == 255) d = LeastDistance(palette, colours[i]);
    sum += d;
    if (sum >= stopAt) return sum;
  }
  return sum;
}

// The cost of a palette for the image's colours 1..n, given up once it reaches stopAt as
// NearestEntries does. On the AVX2 path, sorted is the palette and spread the image's colours as
// that path reads them, made here when not given.
int32_t ScorePalette(const GatheredImage& image, const Palette& palette, const SortedPalette* sorted,
                     const SpreadColour* spread, int32_t stopAt) {
  if (ChosenVectorPath() >= VectorPath::Avx512)
    return ScorePaletteAvx512(palette, image.colours.data() + 1, image.n, stopAt);
  if (ChosenVectorPath() >= VectorPath::Avx2) {
    std::vector<SpreadColour> made;
    if (!spread) made = SpreadColours(image.colours.data() + 1, image.n), spread = made.data();
    if (sorted) return ScorePaletteAvx2(*sorted, palette, image.colours.data() + 1, spread, image.n, stopAt);
    SortedPalette prepared;
    PrepareSortedPalette(palette, prepared);
    return ScorePaletteAvx2(prepared, palette, image.colours.data() + 1, spread, image.n, stopAt);
  }
  SearchPalette search;
  PrepareSearch(palette, true, search);
  std::array<uint8_t, 256> entries;
  return NearestEntries(search, image.colours.data() + 1, image.n, entries.data() + 1, stopAt);
}

}  // namespace

ScoringPalettes::ScoringPalettes(const Palette* palettes, int32_t count)
    : palettes_(palettes), count_(count), path_(ChosenVectorPath()) {
  if (path_ != VectorPath::Avx2) return;
  sorted_ = std::make_unique_for_overwrite<SortedPalette[]>(static_cast<size_t>(count));
  for (int32_t p = 0; p < count; ++p) PrepareSortedPalette(palettes[p], sorted_[p]);
}

BestPalette ChooseBestPalette(const GatheredImage& image, const Palette* palettes, int32_t count, Progress& progress) {
  return ChooseBestPalette(image, ScoringPalettes(palettes, count), progress);
}

BestPalette ChooseBestPalette(const GatheredImage& image, const ScoringPalettes& scoring, Progress& progress) {
  const Palette* palettes = scoring.Palettes();
  const int32_t count = scoring.Count();
  const std::vector<SpreadColour> spread = ChosenVectorPath() == VectorPath::Avx2
                                               ? SpreadColours(image.colours.data() + 1, image.n)
                                               : std::vector<SpreadColour>();
  BestPalette best;
  for (int32_t p = 1; p <= count; ++p) {
    // After a palette of cost 0 nothing can be chosen any more; the bar still counts every palette.
    if (best.palette == 0 || best.cost > 0) {
      // A palette that reaches the cost of the chosen one can no longer win: stop scoring it there.
      int32_t stopAt = best.palette == 0 ? INT32_MAX : best.cost;
      int32_t cost = ScorePalette(image, palettes[p - 1], scoring.Sorted(p), spread.data(), stopAt);
      if (best.palette == 0 || cost < best.cost) {
        best.palette = p;
        best.cost = cost;
      }
    }
    progress.Step();
  }
  if (best.palette > 0) {
    // The entries once, for the palette chosen, with the lowest entry among equals.
    SearchPalette search;
    PrepareSearch(palettes[best.palette - 1], true, search);
    NearestEntries(search, image.colours.data() + 1, image.n, best.entries.data() + 1);
  }
  return best;
}

int32_t PaletteCost(const GatheredImage& image, const Palette& palette) {
  return ScorePalette(image, palette, nullptr, nullptr, INT32_MAX);
}

// ---------------------------------------------------------------------------------------------
// Palette mixing.

// Sized for one tile's colours and grown as a batch brings more: a table for a whole batch up
// front cost a megabyte of clearing even for a batch of one plain tile.
ColourMixer::ColourMixer() : seen_(4096) {}

void ColourMixer::Gather(Image& image) {
  const auto pixels = ReadScanPixels(image);
  GatherPixels(pixels);
}

void ColourMixer::GatherPixels(std::span<const PackedColour> pixels) {
  if (colours_.size() >= 1024) return;  // nothing more can be recorded
  for (PackedColour c : pixels) {
    // A colour met before changes nothing: it matched then, was added, or found the table full.
    if (seen_.Find(c)) continue;
    seen_.Insert(c, 0);
    if (grid_.FirstMatch(c) >= 0) continue;
    grid_.Add(static_cast<int>(colours_.size()) + 1, c);
    colours_.push_back(c);
    if (colours_.size() == 1024) return;
  }
}

Palette ColourMixer::MixedPalette() {
  ReduceColours(colours_);
  Palette palette{};
  for (size_t i = 0; i < colours_.size(); ++i) {
    palette[4 * (i + 1)] = static_cast<uint8_t>(BlueOf(colours_[i]));
    palette[4 * (i + 1) + 1] = static_cast<uint8_t>(GreenOf(colours_[i]));
    palette[4 * (i + 1) + 2] = static_cast<uint8_t>(RedOf(colours_[i]));
  }
  return palette;
}

// A pass removes, for each surviving colour in turn, every later colour within the tolerance.
// So a colour falls exactly when an earlier survivor of the pass matches it, and the lowest such
// survivor removes it: one walk in order finds every removal. The pass that reaches 255 stops
// part-way; its removals happen in the order (remover, removed), so the first ones in that order
// are the ones that happen.
//
// The passes all look at the same few close pairs, so the pairs up to some distance are found
// once (again with a larger distance when the tolerance outgrows it), and a pass walks only them.
// After a full pass no two colours left lie within its tolerance; the passes up to the least
// distance of a remaining pair would remove nothing and are skipped.
void ReduceColours(std::vector<PackedColour>& colours) {
  const auto n = static_cast<int>(colours.size());
  if (n <= 255) return;
  std::vector<char> alive(static_cast<size_t>(n), 1);
  int count = n;
  // For each colour its earlier close colours (number, distance), in ascending numbers.
  std::vector<size_t> first(static_cast<size_t>(n) + 1);
  std::vector<std::pair<int32_t, int32_t>> pairs;
  int reach = 0;
  auto findPairs = [&](int distance) {
    reach = distance;
    ToleranceGrid earlier(distance);
    pairs.clear();
    for (int q = 0; q < n; ++q) {
      first[q] = pairs.size();
      if (!alive[q]) continue;
      earlier.AllMatches(colours[q], pairs);
      std::sort(pairs.begin() + static_cast<long>(first[q]), pairs.end());
      earlier.Add(q, colours[q]);
    }
    first[n] = pairs.size();
  };

  std::vector<char> removed(static_cast<size_t>(n));
  std::vector<std::pair<int, int>> removals;  // (remover, removed)
  for (int tolerance = 3;;) {
    if (tolerance > reach) findPairs(std::min(255, std::max({tolerance, 2 * reach, 16})));
    std::fill(removed.begin(), removed.end(), 0);
    removals.clear();
    for (int q = 0; q < n; ++q) {
      if (!alive[q]) continue;
      for (size_t k = first[q]; k < first[q + 1]; ++k) {
        auto [p, d] = pairs[k];
        if (d <= tolerance && alive[p] && !removed[p]) {
          removals.emplace_back(p, q);
          removed[q] = 1;
          break;
        }
      }
    }
    const bool ends = count - static_cast<int>(removals.size()) <= 255;
    if (ends) {
      std::sort(removals.begin(), removals.end());
      removals.resize(static_cast<size_t>(count - 255));
    }
    for (const auto& r : removals) alive[r.second] = 0;
    count -= static_cast<int>(removals.size());
    if (ends) break;
    int closest = reach + 1;
    for (int q = 0; q < n; ++q)
      if (alive[q])
        for (size_t k = first[q]; k < first[q + 1]; ++k)
          if (alive[pairs[k].first]) closest = std::min(closest, pairs[k].second);
    tolerance = std::max(tolerance + 1, closest);
  }
  size_t kept = 0;
  for (int q = 0; q < n; ++q)
    if (alive[q]) colours[kept++] = colours[q];
  colours.resize(kept);
}

}  // namespace tilewerk
