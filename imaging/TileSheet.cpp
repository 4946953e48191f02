#include "imaging/TileSheet.h"

#include <algorithm>
#include <cstring>

#include "imaging/UPalProc.h"
#include "imaging/UPalProcKernels.h"
#include "imaging/UProc.h"
#include "platform/Host.h"

namespace {

constexpr int kSide = SheetCellSide;
constexpr int kBatch = 30;  // the batch import's limit of images per palette

// Where a tile's cell starts in the sheet.
struct CellPlace {
  int x, y;
};
CellPlace PlaceOf(int32_t tile, int columns) { return {(tile - 1) % columns * kSide, (tile - 1) / columns * kSide}; }

// The palette a tile is drawn in, or nothing when its index entry lies beyond the 640 and the
// tile cannot be drawn (the range error RenderTile raises for it).
const TPalette* DrawingPalette(int32_t tile) {
  const int entry = PalIndexOf(tile);
  return entry < MaxPalettes ? &PaletteOf(entry + 1) : nullptr;
}

// A palette's entries as words, ready to be stored as drawn pixels (the reserved byte is never compared).
using DrawnColours = std::array<uint32_t, 256>;
void TakeColours(const TPalette& palette, DrawnColours& colours) {
  for (int e = 0; e < 256; ++e) std::memcpy(&colours[e], &palette[4 * e], 4);
}

// Whether row y of a cell differs from the tile as RenderTile draws it. The row is drawn into a
// buffer, one 32-bit store per pixel whose top byte the next pixel overwrites, and compared whole:
// fewer steps per pixel than comparing pixel by pixel.
bool RowDiffers(const uint8_t* row, const TTile& tile, const DrawnColours& colours, int y) {
  std::array<uint8_t, 3 * kSide + 1> drawn;
  for (int x = 0; x < kSide; ++x) std::memcpy(&drawn[3 * x], &colours[tile[x * kSide + y]], 4);
  return std::memcmp(drawn.data(), row, 3 * kSide) != 0;
}

// Marks changed[t] for every tile whose cell differs from the tile as drawn now; palettes[t] is
// the palette tile t is drawn in, null for a tile that cannot be drawn (never marked). Most cells
// of a sheet that comes back are unchanged, so this is the import's main work. The cells of up to
// 32 tiles side by side are compared eight rows at a time: each tile stays in the first-level
// cache for its eight rows, and the picture is read in a few steady streams rather than jumping
// to another row every 192 bytes.
void FindChangedCells(const TImage& sheet, int columns, const std::vector<const TPalette*>& palettes,
                      std::vector<char>& changed) {
  constexpr int kRun = 32;
  constexpr int kRows = 8;
  std::vector<DrawnColours> colours(kRun);
  const int rows = SheetRows(columns);
  for (int band = 0; band < rows; ++band) {
    const int32_t bandFirst = band * columns + 1;
    const int32_t bandEnd = std::min(bandFirst + columns, MaxTiles + 1);
    for (int32_t runFirst = bandFirst; runFirst < bandEnd; runFirst += kRun) {
      const int32_t runEnd = std::min(runFirst + kRun, bandEnd);
      for (int32_t t = runFirst; t < runEnd; ++t)
        if (palettes[t]) TakeColours(*palettes[t], colours[t - runFirst]);
      for (int y0 = 0; y0 < kSide; y0 += kRows) {
        for (int32_t t = runFirst; t < runEnd; ++t) {
          if (!palettes[t] || changed[t]) continue;
          const TTile& tile = TileOf(t);
          const DrawnColours& drawn = colours[t - runFirst];
          for (int y = y0; y < y0 + kRows; ++y) {
            const uint8_t* cellRow = sheet.Row(band * kSide + y) + 3 * (t - bandFirst) * kSide;
            if (RowDiffers(cellRow, tile, drawn, y)) {
              changed[t] = 1;
              break;
            }
          }
        }
      }
    }
  }
}

bool KeepIndicesAt(const TImage& image, CellPlace at, const TPalette& palette, const TTile& old, TTile& out) {
  // The lowest entry of every colour of the palette.
  ColourMap lowest(256);
  for (int e = 0; e < 256; ++e)
    if (!lowest.Find(PaletteColour(palette, e))) lowest.Insert(PaletteColour(palette, e), e);
  TTile tile;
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

TImage CellImage(const TImage& sheet, CellPlace at) {
  TImage cell(kSide, kSide, 24);
  for (int y = 0; y < kSide; ++y) std::memcpy(cell.Row(y), sheet.Row(at.y + y) + 3 * at.x, 3 * kSide);
  return cell;
}

// One changed tile as it will be written.
struct PlannedTile {
  SheetTileResult result;
  TTile tile;
};

std::string Number(int64_t n) { return std::to_string(n); }

}  // namespace

int SheetRows(int columns) {
  CheckRange(columns, 1, MaxTiles);
  return (MaxTiles + columns - 1) / columns;
}

std::string SkippedTileText(const SkippedTile& skipped) {
  return "Textur " + Number(skipped.tile) + " übersprungen: " + DefaultReportText(skipped.reason);
}

std::vector<SkippedTile> DrawTileSheet(TImage& sheet, int columns) {
  const int rows = SheetRows(columns);
  TImage picture(columns * kSide, rows * kSide, 24);  // black where no tile is drawn
  TImage slot(kSide, kSide, 24);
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
  const int columns = width / kSide;
  if (width > 0 && width % kSide == 0 && columns <= MaxTiles && height == SheetRows(columns) * kSide) return {};
  // The height expected follows the width found; a width that names no column count is answered
  // with the height of a single column.
  const int expectedColumns = std::clamp(columns, 1, MaxTiles);
  return "Das Bild passt nicht zu einem Texturbogen: erwartet wird eine Breite von " + Number(expectedColumns) +
         "·64 Pixeln und eine Höhe von " + Number(SheetRows(expectedColumns)) + "·64 Pixeln, gefunden " +
         Number(width) + " x " + Number(height) + ".";
}

SheetImport ImportTileSheet(TImage& sheet, SheetMode mode) {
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
  std::vector<const TPalette*> palettes(MaxTiles + 1, nullptr);
  for (int32_t tile = 1; tile <= MaxTiles; ++tile) {
    palettes[tile] = DrawingPalette(tile);
    if (!palettes[tile]) import.skipped.push_back({tile, RangeError().what()});
  }
  std::vector<char> changed(MaxTiles + 1, 0);
  FindChangedCells(sheet, columns, palettes, changed);

  std::vector<PlannedTile> planned;
  std::vector<int32_t> others;  // changed cells with colours their palette lacks, in tile order
  for (int32_t tile = 1; tile <= MaxTiles; ++tile) {
    if (!changed[tile]) continue;
    PlannedTile keep{{tile, SheetChange::KeptPalette, PalIndexOf(tile) + 1, 0}, {}};
    if (KeepIndicesAt(sheet, PlaceOf(tile, columns), *palettes[tile], TileOf(tile), keep.tile))
      planned.push_back(keep);
    else
      others.push_back(tile);
  }

  const int32_t groups = static_cast<int32_t>((others.size() + kBatch - 1) / kBatch);
  if (mode == SheetMode::Mixed && groups > MaxPalettes - Store.PaletteCount) {
    import.status = SheetStatus::PaletteLimit;
    import.refusal = "Für diesen Texturbogen werden " + Number(groups) +
                     " neue Paletten gebraucht, frei sind nur noch " + Number(MaxPalettes - Store.PaletteCount) +
                     ". Es wurde nichts geändert.";
    return import;
  }

  // Then the other cells, each as its own import would take it.
  std::vector<TPalette> newPalettes;
  size_t next = 0;  // into others
  for (int32_t tile = 1; tile <= MaxTiles; ++tile) {
    if (next < others.size() && others[next] == tile) {
      if (mode == SheetMode::Best) {
        TImage cell = CellImage(sheet, PlaceOf(tile, columns));
        const BestPaletteFit fit = FitBestPalette(cell, false);
        planned.push_back({{tile, SheetChange::Remapped, fit.palette, fit.cost}, fit.tile});
      } else if (next % kBatch == 0) {
        // A group's palette is mixed from all its cells before any of them is remapped onto it,
        // as the batch import reads its images twice.
        const size_t end = std::min(next + kBatch, others.size());
        ColourMixer mixer;
        for (size_t i = next; i < end; ++i) {
          TImage cell = CellImage(sheet, PlaceOf(others[i], columns));
          mixer.Gather(cell);
        }
        newPalettes.push_back(mixer.MixedPalette());
        const int32_t palette = Store.PaletteCount + static_cast<int32_t>(newPalettes.size());
        TileRemapper remapper(newPalettes.back());
        for (size_t i = next; i < end; ++i) {
          TImage cell = CellImage(sheet, PlaceOf(others[i], columns));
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
  if (import.changed.empty()) return "Der Texturbogen enthält keine Änderungen.";
  int kept = 0, remapped = 0, fresh = 0;
  for (const SheetTileResult& r : import.changed) {
    if (r.change == SheetChange::KeptPalette) ++kept;
    if (r.change == SheetChange::Remapped) ++remapped;
    if (r.change == SheetChange::NewPalette) ++fresh;
  }
  return "Texturbogen importiert: " + Number(kept) + " Texturen mit ihrer Palette übernommen, " + Number(remapped) +
         " umgerechnet, " + Number(fresh) + " mit neuer Palette.";
}

bool KeepPaletteIndices(const TImage& cell, const TPalette& palette, const TTile& old, TTile& out) {
  if (cell.BitsPerPixel() != 24 || cell.Width() < kSide || cell.Height() < kSide) throw RangeError();
  return KeepIndicesAt(cell, {0, 0}, palette, old, out);
}
