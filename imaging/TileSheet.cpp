#include "imaging/TileSheet.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "imaging/ColourMatching.h"
#include "imaging/ColourSearch.h"
#include "imaging/SheetCompare.h"
#include "imaging/TileRendering.h"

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
const Palette* DrawingPalette(const StyleStore& store, int32_t tile) {
  const int entry = store.PalIndexOf(tile);
  return entry < MaxPalettes ? &store.PaletteOf(entry + 1) : nullptr;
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

}  // namespace

int SheetRows(int columns) {
  CheckRange(columns, 1, MaxTiles);
  return (MaxTiles + columns - 1) / columns;
}

std::vector<SkippedTile> DrawTileSheet(const StyleStore& store, Image& sheet, int columns) {
  const int rows = SheetRows(columns);
  Image picture(columns * kSide, rows * kSide, 24);  // black where no tile is drawn
  Image slot(kSide, kSide, 24);
  std::vector<SkippedTile> skipped;
  for (int32_t tile = 1; tile <= MaxTiles; ++tile) {
    try {
      RenderTile(store, slot, tile);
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

SheetSizeFault SheetSizeFaultOf(int width, int height) {
  // Each fault is told as what it is: a sheet one pixel too narrow is no sheet of one column less.
  if (width <= 0 || width % kSide != 0) return SheetSizeFault::Width;
  const int columns = width / kSide;
  if (columns > MaxTiles) return SheetSizeFault::Columns;
  return height == SheetRows(columns) * kSide ? SheetSizeFault::None : SheetSizeFault::Height;
}

std::string SheetSizeProblem(int width, int height) {
  const std::string head = "Das Bild passt nicht zu einem Texturbogen: ";
  const std::string found = ", gefunden " + std::to_string(width) + " x " + std::to_string(height) + ".";
  switch (SheetSizeFaultOf(width, height)) {
    case SheetSizeFault::None:
      break;
    case SheetSizeFault::Width:
      return head + "die Breite muss ein Vielfaches von 64 Pixeln sein (64 Pixel je Spalte)" + found;
    case SheetSizeFault::Columns:
      return head + "ein Texturbogen hat höchstens " + std::to_string(MaxTiles) + " Spalten (" +
             std::to_string(MaxTiles * kSide) + " Pixel Breite)" + found;
    case SheetSizeFault::Height: {
      const int columns = width / kSide;
      const int rows = SheetRows(columns);
      return head + "bei " + std::to_string(columns) + (columns == 1 ? " Spalte" : " Spalten") +
             " wird eine Höhe von " + std::to_string(rows) + "·64 = " + std::to_string(rows * kSide) +
             " Pixeln erwartet" + found;
    }
  }
  return {};
}

void CheckSheetSize(int width, int height) {
  if (SheetSizeFaultOf(width, height) != SheetSizeFault::None) throw SheetSizeError(width, height);
}

SheetPaletteLimitError::SheetPaletteLimitError(int32_t needed, int32_t free)
    : Failure(
          "Für diesen Texturbogen " +
          (needed == 1 ? std::string("wird 1 neue Palette") : "werden " + std::to_string(needed) + " neue Paletten") +
          " gebraucht, frei sind nur noch " + std::to_string(free) + ". Es wurde nichts geändert.") {}

SheetPlan PlanSheetImport(const StyleStore& store, Image& sheet, SheetMode mode, Progress& progress,
                          const std::function<bool(int32_t tile)>& take) {
  SheetPlan import;
  CheckSheetSize(sheet.Width(), sheet.Height());
  CheckRange(store.PaletteCount, 0, MaxPalettes);
  sheet.ConvertTo24();
  const int columns = sheet.Width() / kSide;
  progress.Stage(MaxTiles);

  // First which cells changed and how; the cells that keep their palette are planned right away,
  // since that costs no more than finding out that they can.
  std::vector<const Palette*> palettes(MaxTiles + 1, nullptr);
  for (int32_t tile = 1; tile <= MaxTiles; ++tile) {
    palettes[tile] = DrawingPalette(store, tile);
    if (!palettes[tile]) import.skipped.push_back({tile, RangeError().what()});
  }
  std::vector<char> changed(MaxTiles + 1, 0);
  FindChangedCells(store, sheet, columns, palettes, changed);

  std::vector<PlannedSheetTile>& planned = import.tiles;
  std::vector<int32_t> others;  // changed cells with colours their palette lacks, in tile order
  for (int32_t tile = 1; tile <= MaxTiles; ++tile) {
    if (!changed[tile] || (take && !take(tile))) continue;
    PlannedSheetTile keep{{tile, SheetChange::KeptPalette, store.PalIndexOf(tile) + 1, 0}, {}};
    if (KeepIndicesAt(sheet, PlaceOf(tile, columns), *palettes[tile], store.TileOf(tile), keep.tile))
      planned.push_back(keep);
    else
      others.push_back(tile);
  }

  const int32_t groups = static_cast<int32_t>((others.size() + MaxBatchImages - 1) / MaxBatchImages);
  if (mode == SheetMode::Mixed && groups > MaxPalettes - store.PaletteCount)
    throw SheetPaletteLimitError(groups, MaxPalettes - store.PaletteCount);

  // Then the other cells, each as its own import would take it.
  std::vector<Palette>& newPalettes = import.newPalettes;
  // Every cell is scored against the same palettes: they are laid out for it once.
  std::optional<ScoringPalettes> scoring;
  if (mode == SheetMode::Best && !others.empty()) scoring.emplace(store.Palettes->data(), store.PaletteCount);
  size_t next = 0;  // into others
  for (int32_t tile = 1; tile <= MaxTiles; ++tile) {
    if (next < others.size() && others[next] == tile) {
      if (mode == SheetMode::Best) {
        Image cell = CellImage(sheet, PlaceOf(tile, columns));
        // The sheet's own window counts the tiles; the search within one cell is not shown.
        NoProgress unshown;
        const BestPaletteFit fit = FitBestPalette(*scoring, cell, unshown);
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
        const int32_t palette = store.PaletteCount + static_cast<int32_t>(newPalettes.size());
        TileRemapper remapper(newPalettes.back());
        for (size_t i = next; i < end; ++i) {
          Image cell = CellImage(sheet, PlaceOf(others[i], columns));
          PlannedSheetTile made{{others[i], SheetChange::NewPalette, palette, 0}, {}};
          remapper.Remap(cell, made.tile);
          planned.push_back(made);
        }
      }
      ++next;
    }
    progress.Step();
    progress.LetEventsIn();
  }

  std::sort(planned.begin(), planned.end(),
            [](const PlannedSheetTile& a, const PlannedSheetTile& b) { return a.result.tile < b.result.tile; });
  return import;
}

bool KeepPaletteIndices(const Image& cell, const Palette& palette, const Tile& old, Tile& out) {
  if (cell.BitsPerPixel() != 24 || cell.Width() < kSide || cell.Height() < kSide) throw RangeError();
  return KeepIndicesAt(cell, {0, 0}, palette, old, out);
}

}  // namespace tilewerk
