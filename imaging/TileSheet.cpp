#include "imaging/TileSheet.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "imaging/ColourMatching.h"
#include "imaging/ColourSearch.h"
#include "imaging/TileRendering.h"
#include "platform/Host.h"

namespace tilewerk {

namespace {

constexpr int kSide = SheetCellSide;

// Where a tile's cell starts in the sheet.
struct CellPlace {
  int x, y;
};
CellPlace PlaceOf(int32_t tile, int columns) { return {(tile - 1) % columns * kSide, (tile - 1) / columns * kSide}; }

// The palette a tile is drawn in, or nothing when its index entry lies beyond the 640 and the
// tile cannot be drawn (the range error RenderTile raises for it).
const Palette* DrawingPalette(int32_t tile) {
  const int entry = PalIndexOf(tile);
  return entry < MaxPalettes ? &PaletteOf(entry + 1) : nullptr;
}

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

// GCC 12's AVX-512 headers start some results from an undefined register and warn about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

bool DetectVectorCompare() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi");
}
const bool cpuHasVectorCompare = DetectVectorCompare();
bool useVectorCompare = cpuHasVectorCompare;

#define TILEWERK_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// A palette as three planes of 256 bytes: blue, green, red.
using ColourPlanes = std::array<uint8_t, 768>;

TILEWERK_AVX512 void TakePlanesAvx512(const Palette& palette, ColourPlanes& planes) {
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
TILEWERK_AVX512 inline __m512i LookUp(const __m512i plane[4], __m512i indices) {
  const __m512i low = _mm512_permutex2var_epi8(plane[0], indices, plane[1]);
  const __m512i high = _mm512_permutex2var_epi8(plane[2], indices, plane[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indices), low, high);
}

// Rows y0..y0+7 of the tile's indices (row r, byte x), from its columns.
TILEWERK_AVX512 void TileRowsAvx512(const Tile& tile, int y0, __m512i rows[8]) {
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
TILEWERK_AVX512 bool RowsDifferAvx512(const uint8_t* const rows[8], const Tile& tile, const ColourPlanes& planes,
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

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Marks changed[t] for every tile whose cell differs from the tile as drawn now; palettes[t] is
// the palette tile t is drawn in, null for a tile that cannot be drawn (never marked). Most cells
// of a sheet that comes back are unchanged, so this is the import's main work. The cells of up to
// 32 tiles side by side are compared eight rows at a time: each tile stays in the first-level
// cache for its eight rows, and the picture is read in a few steady streams rather than jumping
// to another row every 192 bytes.
void FindChangedCells(const Image& sheet, int columns, const std::vector<const Palette*>& palettes,
                      std::vector<char>& changed) {
  constexpr int kRun = 32;
  constexpr int kRows = 8;
  const bool vector = useVectorCompare;
  static const InterleaveIndices interleave = cpuHasVectorCompare ? MakeInterleaveIndices() : InterleaveIndices{};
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
          const Tile& tile = TileOf(t);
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

bool KeepIndicesAt(const Image& image, CellPlace at, const Palette& palette, const Tile& old, Tile& out) {
  // The lowest entry of every colour of the palette.
  ColourMap lowest(256);
  for (int e = 0; e < 256; ++e)
    if (!lowest.Find(PaletteColour(palette, e))) lowest.Insert(PaletteColour(palette, e), e);
  Tile tile;
  for (int y = 0; y < kSide; ++y) {
    const uint8_t* row = image.Row(at.y + y) + 3 * at.x;
    for (int x = 0; x < kSide; ++x) {
      const PackedColour pixel = PackColour(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
      const uint8_t before = old[x * kSide + y];
      if (PaletteColour(palette, before) == pixel) {
        tile[x * kSide + y] = before;
      } else if (const int32_t* entry = lowest.Find(pixel)) {
        tile[x * kSide + y] = static_cast<uint8_t>(*entry);
      } else {
        return false;
      }
    }
  }
  out = tile;
  return true;
}

Image CellImage(const Image& sheet, CellPlace at) {
  Image cell(kSide, kSide, 24);
  for (int y = 0; y < kSide; ++y) std::memcpy(cell.Row(y), sheet.Row(at.y + y) + 3 * at.x, 3 * kSide);
  return cell;
}

// One changed tile as it will be written.
struct PlannedTile {
  SheetTileResult result;
  Tile tile;
};

std::string Number(int64_t n) { return std::to_string(n); }

// "1 Textur", "2 Texturen".
std::string CountOf(int64_t n, const char* one, const char* many) { return Number(n) + " " + (n == 1 ? one : many); }

}  // namespace

int SheetRows(int columns) {
  CheckRange(columns, 1, MaxTiles);
  return (MaxTiles + columns - 1) / columns;
}

std::string SkippedTileText(const SkippedTile& skipped) {
  return "Textur " + Number(skipped.tile) + " übersprungen: " + DefaultReportText(skipped.reason);
}

std::vector<SkippedTile> DrawTileSheet(Image& sheet, int columns) {
  const int rows = SheetRows(columns);
  Image picture(columns * kSide, rows * kSide, 24);  // black where no tile is drawn
  Image slot(kSide, kSide, 24);
  std::vector<SkippedTile> skipped;
  for (int32_t tile = 1; tile <= MaxTiles; ++tile) {
    try {
      RenderTile(slot, tile);
    } catch (const RangeError& e) {
      skipped.push_back({tile, e.what()});
      continue;
    }
    const CellPlace at = PlaceOf(tile, columns);
    picture.Draw(slot, at.x, at.y);
  }
  sheet = std::move(picture);
  return skipped;
}

std::string SheetSizeProblem(int width, int height) {
  const std::string head = "Das Bild passt nicht zu einem Texturbogen: ";
  const std::string found = ", gefunden " + Number(width) + " x " + Number(height) + ".";
  // Each fault is told as what it is: a sheet one pixel too narrow is no sheet of one column less.
  if (width <= 0 || width % kSide != 0)
    return head + "die Breite muss ein Vielfaches von 64 Pixeln sein (64 Pixel je Spalte)" + found;
  const int columns = width / kSide;
  if (columns > MaxTiles)
    return head + "ein Texturbogen hat höchstens " + Number(MaxTiles) + " Spalten (" + Number(MaxTiles * kSide) +
           " Pixel Breite)" + found;
  const int rows = SheetRows(columns);
  if (height == rows * kSide) return {};
  return head + "bei " + CountOf(columns, "Spalte", "Spalten") + " wird eine Höhe von " + Number(rows) +
         "·64 = " + Number(rows * kSide) + " Pixeln erwartet" + found;
}

SheetImport ImportTileSheet(Image& sheet, SheetMode mode, const std::function<bool(int32_t tile)>& take) {
  SheetImport import;
  import.refusal = SheetSizeProblem(sheet.Width(), sheet.Height());
  if (!import.refusal.empty()) {
    import.status = SheetStatus::WrongSize;
    return import;
  }
  CheckRange(Store.PaletteCount, 0, MaxPalettes);
  sheet.ConvertTo24();
  const int columns = sheet.Width() / kSide;
  ProgressGuard progress("Importiere Texturbogen...", MaxTiles);

  // First which cells changed and how; the cells that keep their palette are planned right away,
  // since that costs no more than finding out that they can.
  std::vector<const Palette*> palettes(MaxTiles + 1, nullptr);
  for (int32_t tile = 1; tile <= MaxTiles; ++tile) {
    palettes[tile] = DrawingPalette(tile);
    if (!palettes[tile]) import.skipped.push_back({tile, RangeError().what()});
  }
  std::vector<char> changed(MaxTiles + 1, 0);
  FindChangedCells(sheet, columns, palettes, changed);

  std::vector<PlannedTile> planned;
  std::vector<int32_t> others;  // changed cells with colours their palette lacks, in tile order
  for (int32_t tile = 1; tile <= MaxTiles; ++tile) {
    if (!changed[tile] || (take && !take(tile))) continue;
    PlannedTile keep{{tile, SheetChange::KeptPalette, PalIndexOf(tile) + 1, 0}, {}};
    if (KeepIndicesAt(sheet, PlaceOf(tile, columns), *palettes[tile], TileOf(tile), keep.tile))
      planned.push_back(keep);
    else
      others.push_back(tile);
  }

  const int32_t groups = static_cast<int32_t>((others.size() + MaxBatchImages - 1) / MaxBatchImages);
  if (mode == SheetMode::Mixed && groups > MaxPalettes - Store.PaletteCount) {
    import.status = SheetStatus::PaletteLimit;
    import.refusal = "Für diesen Texturbogen werden " + Number(groups) +
                     " neue Paletten gebraucht, frei sind nur noch " + Number(MaxPalettes - Store.PaletteCount) +
                     ". Es wurde nichts geändert.";
    return import;
  }

  // Then the other cells, each as its own import would take it.
  std::vector<Palette> newPalettes;
  size_t next = 0;  // into others
  for (int32_t tile = 1; tile <= MaxTiles; ++tile) {
    if (next < others.size() && others[next] == tile) {
      if (mode == SheetMode::Best) {
        Image cell = CellImage(sheet, PlaceOf(tile, columns));
        // The sheet's own window counts the tiles; the search within one cell is not shown.
        NoProgress unshown;
        const BestPaletteFit fit = FitBestPalette(cell, unshown);
        planned.push_back({{tile, SheetChange::Remapped, fit.palette, fit.cost}, fit.tile});
      } else if (next % MaxBatchImages == 0) {
        // A group's palette is mixed from all its cells before any of them is remapped onto it,
        // as the batch import reads its images twice.
        const size_t end = std::min(next + MaxBatchImages, others.size());
        ColourMixer mixer;
        for (size_t i = next; i < end; ++i) {
          Image cell = CellImage(sheet, PlaceOf(others[i], columns));
          mixer.Gather(cell);
        }
        newPalettes.push_back(mixer.MixedPalette());
        const int32_t palette = Store.PaletteCount + static_cast<int32_t>(newPalettes.size());
        TileRemapper remapper(newPalettes.back());
        for (size_t i = next; i < end; ++i) {
          Image cell = CellImage(sheet, PlaceOf(others[i], columns));
          PlannedTile made{{others[i], SheetChange::NewPalette, palette, 0}, {}};
          remapper.Remap(cell, made.tile);
          planned.push_back(made);
        }
      }
      ++next;
    }
    StepProgress();
    ProcessMessages();
  }
  progress.Close();

  if (planned.empty()) {
    import.status = SheetStatus::NoChanges;
    return import;
  }
  // Nothing can fail from here on: every number was checked while planning.
  for (size_t g = 0; g < newPalettes.size(); ++g)
    PaletteOf(Store.PaletteCount + static_cast<int64_t>(g) + 1) = newPalettes[g];
  Store.PaletteCount += static_cast<int32_t>(newPalettes.size());
  std::sort(planned.begin(), planned.end(),
            [](const PlannedTile& a, const PlannedTile& b) { return a.result.tile < b.result.tile; });
  for (const PlannedTile& p : planned) {
    TileOf(p.result.tile) = p.tile;
    PalIndexOf(p.result.tile) = static_cast<uint16_t>(p.result.palette - 1);
    import.changed.push_back(p.result);
  }
  import.status = SheetStatus::Imported;
  return import;
}

std::string SheetTileLine(const SheetTileResult& result, char decimalSeparator) {
  const std::string head = "Textur " + Number(result.tile) + ": ";
  switch (result.change) {
    case SheetChange::KeptPalette:
      return head + "Palette " + Number(result.palette) + " behalten";
    case SheetChange::Remapped:
      return head + "auf Palette " + Number(result.palette) + " umgerechnet, Bild um " +
             FormatChangeFigure(ChangeFigure(result.cost), decimalSeparator) + "% verändert";
    case SheetChange::NewPalette:
      return head + "neue Palette " + Number(result.palette);
  }
  return head;
}

std::string SheetSummary(const SheetImport& import) {
  const std::string declined =
      import.conflicts.empty() ? ""
                               : "; " + CountOf(static_cast<int64_t>(import.conflicts.size()), "Textur", "Texturen") +
                                     " nicht übernommen, seit dem Export auch in der Texturdatei geändert";
  if (import.changed.empty() && declined.empty()) return "Der Texturbogen enthält keine Änderungen.";
  int kept = 0, remapped = 0, fresh = 0;
  for (const SheetTileResult& r : import.changed) {
    if (r.change == SheetChange::KeptPalette) ++kept;
    if (r.change == SheetChange::Remapped) ++remapped;
    if (r.change == SheetChange::NewPalette) ++fresh;
  }
  return "Texturbogen importiert: " + CountOf(kept, "Textur", "Texturen") + " mit ihrer Palette übernommen, " +
         Number(remapped) + " umgerechnet, " + Number(fresh) + " mit neuer Palette" + declined + ".";
}

bool KeepPaletteIndices(const Image& cell, const Palette& palette, const Tile& old, Tile& out) {
  if (cell.BitsPerPixel() != 24 || cell.Width() < kSide || cell.Height() < kSide) throw RangeError();
  return KeepIndicesAt(cell, {0, 0}, palette, old, out);
}

bool SetSheetVectorCompare(bool wanted) {
  const bool previous = useVectorCompare;
  useVectorCompare = wanted && cpuHasVectorCompare;
  return previous;
}

}  // namespace tilewerk
