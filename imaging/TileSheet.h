#pragma once
// Tile sheets: all 991 tiles as one picture, to be redrawn in any paint program and taken back.
// Tile t sits in column (t-1) mod C, row (t-1) div C of a grid of C columns of 64x64 cells.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Image.h"
#include "platform/Progress.h"
#include "store/StyleStore.h"

namespace tilewerk {

inline constexpr int SheetCellSide = 64;
// The editor's sheets have 32 columns, the command line's unless told otherwise.
inline constexpr int DefaultSheetColumns = 32;

// Rows of a sheet of the given columns (1..991): ceil(991 / columns).
int SheetRows(int columns);

// A tile that cannot be drawn (its palette index entry is 640 or more), with the failure's message.
struct SkippedTile {
  int32_t tile = 0;
  std::string reason;
  bool operator==(const SkippedTile&) const = default;
};

// Makes sheet a 24-bit picture of columns (1..991) x SheetRows cells with every tile drawn as the
// tile strip draws it; cells after tile 991 and of tiles that cannot be drawn stay black. Returns
// the tiles that could not be drawn, in order.
std::vector<SkippedTile> DrawTileSheet(const StyleStore& store, Image& sheet, int columns);

// Whether a picture of this size can be a sheet (a width of C·64 for C in 1..991 and a height of
// ceil(991/C)·64), and otherwise its first fault: a width that is no multiple of 64, too many
// columns, or a height that does not fit the width's columns.
enum class SheetSizeFault { None, Width, Columns, Height };
SheetSizeFault SheetSizeFaultOf(int width, int height);
// Empty when a picture of this size can be a sheet; otherwise the message that names the fault.
std::string SheetSizeProblem(int width, int height);

// A picture of a size that cannot be a sheet, with the message that names the fault.
class SheetSizeError : public Failure {
 public:
  SheetSizeError(int width, int height) : Failure(SheetSizeProblem(width, height)) {}
};
// Refuses, with SheetSizeError, a picture of a size that cannot be a sheet.
void CheckSheetSize(int width, int height);

// The groups of a mixed import need more new palettes than are free.
class SheetPaletteLimitError : public Failure {
 public:
  SheetPaletteLimitError(int32_t needed, int32_t free);
};

// How the tiles whose colours are not all in their own palette are taken: onto the palette in use
// that fits best, as "Importieren und auf passende Palette umrechnen" takes one picture, or in
// groups of up to 30 with one new mixed palette each, as the batch import takes them.
enum class SheetMode { Best, Mixed };

enum class SheetChange { KeptPalette, Remapped, NewPalette };

// What happened to one changed tile: its palette (1-based) afterwards and, for a remapped tile,
// the cost of the remapping (the change figure's measure).
struct SheetTileResult {
  int32_t tile = 0;
  SheetChange change = SheetChange::KeptPalette;
  int32_t palette = 0;
  int32_t cost = 0;
  bool operator==(const SheetTileResult&) const = default;
};

// One changed tile as it will be written.
struct PlannedSheetTile {
  SheetTileResult result;
  Tile tile;
};

// What taking a sheet back would change: no tiles when every cell shows its tile as it is.
struct SheetPlan {
  std::vector<PlannedSheetTile> tiles;  // in tile order
  std::vector<Palette> newPalettes;     // to follow the last palette in use, in order
  std::vector<SkippedTile> skipped;     // tiles that cannot be drawn, to be left as they are
};

// Plans taking a sheet back: every cell that differs from its tile as drawn now becomes that tile
// again. A cell whose colours are all entries of the tile's palette keeps the palette: each pixel
// keeps the tile's index where that entry has the pixel's colour, otherwise it takes the lowest
// entry of that colour. Other cells are taken as mode says. The sheet becomes 24 bits; progress
// counts one stage of one step per tile. take, when given, is asked in tile order about every cell
// that differs from its tile as drawn now, and a cell it declines is left as it is. The store is
// not touched. A picture that cannot be a sheet raises SheetSizeError, before anything is read of
// it; groups of the mixed mode that need more new palettes than are free raise
// SheetPaletteLimitError.
SheetPlan PlanSheetImport(const StyleStore& store, Image& sheet, SheetMode mode, Progress& progress,
                          const std::function<bool(int32_t tile)>& take = {});

// The indices of a cell that keeps its tile's palette: each pixel keeps the old index where that
// entry has the pixel's colour, otherwise it takes the lowest entry of that colour. cell is a
// 24-bit picture whose top-left 64x64 pixels are the cell. False, with out untouched, when a colour
// of the cell is no entry of the palette.
bool KeepPaletteIndices(const Image& cell, const Palette& palette, const Tile& old, Tile& out);

}  // namespace tilewerk
