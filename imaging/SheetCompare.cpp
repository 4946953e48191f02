#include "imaging/SheetCompare.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "imaging/TileSheet.h"
#include "platform/Processor.h"

namespace tilewerk {

namespace {

constexpr int kSide = SheetCellSide;

// A palette's entries as words, ready to be stored as drawn pixels (the reserved byte is never compared).
using DrawnColours = std::array<uint32_t, 256>;
void TakeColours(const Palette& palette, DrawnColours& colours) {
  for (int e = 0; e < 256; ++e) std::memcpy(&colours[e], &palette[4 * e], 4);
}

// Whether row y of a cell differs from the tile as RenderTile draws it. The row is drawn into a
// buffer, one 32-bit store per pixel whose top byte the next pixel overwrites, and compared whole:
// fewer steps per pixel than comparing pixel by pixel.
bool RowDiffers(const uint8_t* row, const Tile& tile, const DrawnColours& colours, int y) {
  std::array<uint8_t, 3 * kSide + 1> drawn;
  for (int x = 0; x < kSide; ++x) std::memcpy(&drawn[3 * x], &colours[tile[x * kSide + y]], 4);
  return std::memcmp(drawn.data(), row, 3 * kSide) != 0;
}

// ---------------------------------------------------------------------------------------------
// The same comparison with AVX-512 (byte permutes), eight rows of a cell at a time: the tile's
// indices are turned from columns into rows, each row's 64 indices looked up in the palette's
// blue, green and red planes (256 bytes each), the colours interleaved into the 192 bytes of
// the picture's row and compared with them.

TILEWERK_BEGIN_AVX512_CODE

// A palette as three planes of 256 bytes: blue, green, red.
using ColourPlanes = std::array<uint8_t, 768>;

TILEWERK_AVX512_VBMI void TakePlanesAvx512(const Palette& palette, ColourPlanes& planes) {
  for (int k = 0; k < 16; ++k) {
    const __m512i entries = _mm512_loadu_si512(palette.data() + 64 * k);  // 16 entries
    _mm_storeu_si128(reinterpret_cast<__m128i*>(planes.data() + 16 * k), _mm512_cvtepi32_epi8(entries));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(planes.data() + 256 + 16 * k),
                     _mm512_cvtepi32_epi8(_mm512_srli_epi32(entries, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(planes.data() + 512 + 16 * k),
                     _mm512_cvtepi32_epi8(_mm512_srli_epi32(entries, 16)));
  }
}

// Entry idx of a 256-byte plane held in four registers: the low seven bits pick within a half,
// the top bit the half.
TILEWERK_AVX512_VBMI inline __m512i LookUp(const __m512i plane[4], __m512i indices) {
  const __m512i low = _mm512_permutex2var_epi8(plane[0], indices, plane[1]);
  const __m512i high = _mm512_permutex2var_epi8(plane[2], indices, plane[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indices), low, high);
}

// Rows y0..y0+7 of the tile's indices (row r, byte x), from its columns.
TILEWERK_AVX512_VBMI void TileRowsAvx512(const Tile& tile, int y0, __m512i rows[8]) {
  // Block j: qword m holds rows y0..y0+7 of column 8j+m; a byte permute makes qword r row r of
  // columns 8j..8j+7.
  alignas(64) uint8_t transpose[64];
  for (int r = 0; r < 8; ++r)
    for (int m = 0; m < 8; ++m) transpose[r * 8 + m] = static_cast<uint8_t>(m * 8 + r);
  const __m512i byteTranspose = _mm512_load_si512(transpose);
  __m512i p[8];
  for (int j = 0; j < 8; ++j) {
    const uint8_t* column = tile.data() + 512 * j + y0;
    uint64_t q[8];
    for (int m = 0; m < 8; ++m) std::memcpy(&q[m], column + 64 * m, 8);
    const __m512i block = _mm512_setr_epi64(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
    p[j] = _mm512_permutexvar_epi8(byteTranspose, block);
  }
  // Then the 8x8 qwords are transposed: row r is qword r of every block.
  __m512i u[8], v[8];
  for (int j = 0; j < 8; j += 2) {
    u[j] = _mm512_unpacklo_epi64(p[j], p[j + 1]);
    u[j + 1] = _mm512_unpackhi_epi64(p[j], p[j + 1]);
  }
  const __m512i pairsLow = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13);
  const __m512i pairsHigh = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
  for (int h = 0; h < 8; h += 4) {
    v[h] = _mm512_permutex2var_epi64(u[h], pairsLow, u[h + 2]);
    v[h + 1] = _mm512_permutex2var_epi64(u[h], pairsHigh, u[h + 2]);
    v[h + 2] = _mm512_permutex2var_epi64(u[h + 1], pairsLow, u[h + 3]);
    v[h + 3] = _mm512_permutex2var_epi64(u[h + 1], pairsHigh, u[h + 3]);
  }
  const __m512i halvesLow = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11);
  const __m512i halvesHigh = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
  // v[0]: rows 0 and 4, v[1]: 2 and 6, v[2]: 1 and 5, v[3]: 3 and 7, of blocks 0-3; v[4..7] of 4-7.
  const int rowOf[4] = {0, 2, 1, 3};
  for (int k = 0; k < 4; ++k) {
    rows[rowOf[k]] = _mm512_permutex2var_epi64(v[k], halvesLow, v[k + 4]);
    rows[rowOf[k] + 4] = _mm512_permutex2var_epi64(v[k], halvesHigh, v[k + 4]);
  }
}

struct InterleaveIndices {
  // Part k (bytes 64k..64k+63 of a drawn row): blue or green first, then red into its places.
  __m512i blueGreen[3], red[3];
  __mmask64 isRed[3];
};

InterleaveIndices MakeInterleaveIndices() {
  InterleaveIndices out;
  for (int k = 0; k < 3; ++k) {
    alignas(64) uint8_t blueGreen[64], red[64];
    uint64_t isRed = 0;
    for (int i = 0; i < 64; ++i) {
      const int stream = 64 * k + i, pixel = stream / 3, channel = stream % 3;
      blueGreen[i] = static_cast<uint8_t>(channel == 1 ? 64 + pixel : pixel);
      red[i] = static_cast<uint8_t>(pixel);
      if (channel == 2) isRed |= uint64_t{1} << i;
    }
    std::memcpy(&out.blueGreen[k], blueGreen, 64);
    std::memcpy(&out.red[k], red, 64);
    out.isRed[k] = isRed;
  }
  return out;
}

// Whether rows y0..y0+7 of a cell differ from the tile as RenderTile draws it; rows[r] points at
// the cell's row y0 + r in the picture.
TILEWERK_AVX512_VBMI bool RowsDifferAvx512(const uint8_t* const rows[8], const Tile& tile, const ColourPlanes& planes,
                                           int y0, const InterleaveIndices& interleave) {
  __m512i plane[3][4];
  for (int c = 0; c < 3; ++c)
    for (int q = 0; q < 4; ++q) plane[c][q] = _mm512_loadu_si512(planes.data() + 256 * c + 64 * q);
  __m512i indices[8];
  TileRowsAvx512(tile, y0, indices);
  __mmask64 differs = 0;
  for (int r = 0; r < 8; ++r) {
    const __m512i blue = LookUp(plane[0], indices[r]);
    const __m512i green = LookUp(plane[1], indices[r]);
    const __m512i red = LookUp(plane[2], indices[r]);
    for (int k = 0; k < 3; ++k) {
      const __m512i blueGreen = _mm512_permutex2var_epi8(blue, interleave.blueGreen[k], green);
      const __m512i drawn = _mm512_mask_permutexvar_epi8(blueGreen, interleave.isRed[k], interleave.red[k], red);
      differs |= _mm512_cmpneq_epi8_mask(drawn, _mm512_loadu_si512(rows[r] + 64 * k));
    }
  }
  return differs != 0;
}

TILEWERK_END_AVX512_CODE

}  // namespace

// The cells of up to 32 tiles side by side are compared eight rows at a time: each tile stays in
// the first-level cache for its eight rows, and the picture is read in a few steady streams rather
// than jumping to another row every 192 bytes.
void FindChangedCells(const StyleStore& store, const Image& sheet, int columns,
                      const std::vector<const Palette*>& palettes, std::vector<char>& changed) {
  constexpr int kRun = 32;
  constexpr int kRows = 8;
  const bool vector = ChosenVectorPath() >= VectorPath::Avx512Vbmi;
  static const InterleaveIndices interleave = MakeInterleaveIndices();
  std::vector<DrawnColours> colours(vector ? 0 : kRun);
  std::vector<ColourPlanes> planes(vector ? kRun : 0);
  const int rows = SheetRows(columns);
  for (int band = 0; band < rows; ++band) {
    const int32_t bandFirst = band * columns + 1;
    const int32_t bandEnd = std::min(bandFirst + columns, MaxTiles + 1);
    for (int32_t runFirst = bandFirst; runFirst < bandEnd; runFirst += kRun) {
      const int32_t runEnd = std::min(runFirst + kRun, bandEnd);
      for (int32_t t = runFirst; t < runEnd; ++t) {
        if (!palettes[t]) continue;
        if (vector)
          TakePlanesAvx512(*palettes[t], planes[t - runFirst]);
        else
          TakeColours(*palettes[t], colours[t - runFirst]);
      }
      for (int y0 = 0; y0 < kSide; y0 += kRows) {
        const uint8_t* sheetRows[kRows];
        for (int r = 0; r < kRows; ++r) sheetRows[r] = sheet.Row(band * kSide + y0 + r);
        for (int32_t t = runFirst; t < runEnd; ++t) {
          if (!palettes[t] || changed[t]) continue;
          const Tile& tile = store.TileOf(t);
          const size_t left = static_cast<size_t>(3 * (t - bandFirst) * kSide);
          if (vector) {
            const uint8_t* cellRows[kRows];
            for (int r = 0; r < kRows; ++r) cellRows[r] = sheetRows[r] + left;
            if (RowsDifferAvx512(cellRows, tile, planes[t - runFirst], y0, interleave)) changed[t] = 1;
            continue;
          }
          for (int r = 0; r < kRows; ++r)
            if (RowDiffers(sheetRows[r] + left, tile, colours[t - runFirst], y0 + r)) {
              changed[t] = 1;
              break;
            }
        }
      }
    }
  }
}

}  // namespace tilewerk
