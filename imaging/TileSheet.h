#pragma once
// Tile sheets: all 991 tiles as one picture, to be redrawn in any paint program and taken back.
// Tile t sits in column (t-1) mod C, row (t-1) div C of a grid of C columns of 64x64 cells.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Image.h"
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
// "Textur N übersprungen: REASON." as the batch export reports a tile it cannot draw.
std::string SkippedTileText(const SkippedTile& skipped);

// Makes sheet a 24-bit picture of columns (1..991) x SheetRows cells with every tile drawn as the
// tile strip draws it; cells after tile 991 and of tiles that cannot be drawn stay black. Returns
// the tiles that could not be drawn, in order.
std::vector<SkippedTile> DrawTileSheet(Image& sheet, int columns);

// Empty when a picture of this size can be a sheet (a width of C·64 for C in 1..991 and a height
// of ceil(991/C)·64); otherwise the message that names the fault: a width that is no multiple of
// 64, too many columns, or a height that does not fit the width's columns.
std::string SheetSizeProblem(int width, int height);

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

enum class SheetStatus {
  Imported,      // the changed tiles are in the store
  NoChanges,     // every cell shows its tile as it is: nothing changed
  WrongSize,     // the picture is no sheet: nothing changed
  PaletteLimit,  // the new palettes would pass 640: nothing changed
};

struct SheetImport {
  SheetStatus status = SheetStatus::NoChanges;
  std::vector<SheetTileResult> changed;  // in tile order
  std::vector<SkippedTile> skipped;      // tiles that cannot be drawn, left as they are
  // Cells changed in the sheet whose tile was changed in the style file since the export too, left
  // as they are; the caller that declined them fills this in, the summary counts them.
  std::vector<int32_t> conflicts;
  // The refusal's text for WrongSize and PaletteLimit.
  std::string refusal;
};

// Takes a sheet back: every cell that differs from its tile as drawn now becomes that tile again.
// A cell whose colours are all entries of the tile's palette keeps the palette: each pixel keeps
// the tile's index where that entry has the pixel's colour, otherwise it takes the lowest entry of
// that colour. Other cells are taken as mode says. Shows the progress window "Importiere
// Texturbogen..." with one step per tile. The store changes only after every cell was planned and
// every check passed; a refusal or a failure leaves it as it was. take, when given, is asked in
// tile order about every cell that differs from its tile as drawn now, and a cell it declines is
// left as it is.
SheetImport ImportTileSheet(Image& sheet, SheetMode mode, const std::function<bool(int32_t tile)>& take = {});

// "Textur 17: Palette 62 behalten", "Textur 18: auf Palette 12 umgerechnet, Bild um 3,2%
// verändert", "Textur 19: neue Palette 151", the figure with the given decimal separator.
std::string SheetTileLine(const SheetTileResult& result, char decimalSeparator);
// The closing message of an import: the counts of the three kinds of change and of the cells not
// taken for a change on both sides, or that the sheet held no change.
std::string SheetSummary(const SheetImport& import);

// The indices of a cell that keeps its tile's palette: each pixel keeps the old index where that
// entry has the pixel's colour, otherwise it takes the lowest entry of that colour. cell is a
// 24-bit picture whose top-left 64x64 pixels are the cell. False, with out untouched, when a colour
// of the cell is no entry of the palette.
bool KeepPaletteIndices(const Image& cell, const Palette& palette, const Tile& old, Tile& out);

// Whether a sheet's cells are compared with AVX-512 (where the processor has it, by default) or
// the plain way every x86-64 processor runs; returns the previous choice. For tests and benchmarks.
bool SetSheetVectorCompare(bool wanted);

}  // namespace tilewerk
