#pragma once
// Taking an edited tile sheet back into the store, and the words the sheet commands use: the
// sheet's plan (imaging/TileSheet.h) applied, its refusals and its summary.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/SheetRecord.h"
#include "imaging/TileSheet.h"
#include "ops/Host.h"
#include "platform/Image.h"

namespace tilewerk {

// "Textur N übersprungen: REASON." as the batch export reports a tile it cannot draw.
std::string SkippedTileText(const SkippedTile& skipped);

// What a sheet import changed: nothing when every cell showed its tile as it is.
struct SheetImport {
  std::vector<SheetTileResult> changed;  // in tile order
  std::vector<SkippedTile> skipped;      // tiles that cannot be drawn, left as they are
  // Cells changed in the sheet whose tile was changed in the style file since the export too, left
  // as they are; the caller that declined them fills this in, the summary counts them.
  std::vector<int32_t> conflicts;
};

// Takes a sheet back as PlanSheetImport plans it, with the host's progress window "Importiere
// Texturbogen..." and one step per tile. The store changes only after every cell was planned and
// every check passed; a refusal (SheetSizeError, SheetPaletteLimitError) or another failure is
// thrown with the store as it was.
SheetImport ImportTileSheet(Host& host, StyleStore& store, Image& sheet, SheetMode mode,
                            const std::function<bool(int32_t tile)>& take = {});

// "Textur 17: Palette 62 behalten", "Textur 18: auf Palette 12 umgerechnet, Bild um 3,2%
// verändert", "Textur 19: neue Palette 151", the figure with the given decimal separator.
std::string SheetTileLine(const SheetTileResult& result, char decimalSeparator);
// The closing message of an import: the counts of the three kinds of change and of the cells not
// taken for a change on both sides, or that the sheet held no change.
std::string SheetSummary(const SheetImport& import);

// The fingerprint of tile 1..991 as the tile strip draws it now, the same function of the same
// pixels as CellFingerprint; none when the tile cannot be drawn.
std::optional<Fingerprint> TileFingerprint(const StyleStore& store, int32_t tile);

}  // namespace tilewerk
