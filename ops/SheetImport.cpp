/*
 * Brings the changes of an edited tile sheet into the store and words the result for the user.
 * PlanSheetImport does the work that can fail; ImportTileSheet then copies the planned palettes,
 * tiles and index entries, and returns the lists from which the line and summary texts are made.
 * TileFingerprint goes the other way and draws a tile from the store, so that it can be compared
 * with a sheet's cell. Palettes count from 1 in results and texts, but from 0 in the palette
 * index.
 */
#include "ops/SheetImport.h"

#include "imaging/ColourMatching.h"
#include "imaging/TileRendering.h"
#include "ops/Host.h"
#include "ops/OpsSupport.h"
#include "platform/Errors.h"
#include "store/StyleStore.h"

namespace tilewerk {

namespace {

std::string Number(int64_t n) { return std::to_string(n); }

// "1 Textur", "2 Texturen".
std::string CountOf(int64_t n, const char* one, const char* many) { return Number(n) + " " + (n == 1 ? one : many); }

}  // namespace

std::string SkippedTileText(const SkippedTile& skipped) {
  return "Textur " + Number(skipped.tile) + " übersprungen: " + DefaultReportText(skipped.reason);
}

SheetImport ImportTileSheet(Host& host, StyleStore& store, Image& sheet, SheetMode mode,
                            const std::function<bool(int32_t tile)>& take) {
  SheetImport import;
  SheetPlan plan;
  {
    // The block ends the progress display before the store is changed; the plan is declared
    // outside it to live on.
    StagedProgress progress(host, {"Importiere Texturbogen..."});
    plan = PlanSheetImport(store, sheet, mode, progress, take);
  }
  import.skipped = std::move(plan.skipped);
  // Nothing can fail from here on: every number was checked while planning.
  for (size_t g = 0; g < plan.newPalettes.size(); ++g)
    store.PaletteOf(store.PaletteCount + static_cast<int64_t>(g) + 1) = plan.newPalettes[g];
  // Raised after the loop, which numbers from the old count: with 150 palettes, two new ones
  // become 151 and 152. Raising it inside the loop would leave gaps.
  store.PaletteCount += static_cast<int32_t>(plan.newPalettes.size());
  for (const PlannedSheetTile& p : plan.tiles) {
    store.TileOf(p.result.tile) = p.tile;
    // Palette 62 is stored as 61. A tile may name one of the palettes just added, so those are put
    // in place first.
    store.PalIndexOf(p.result.tile) = static_cast<uint16_t>(p.result.palette - 1);
    import.changed.push_back(p.result);
  }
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
  // Reached only by a value outside the three kinds.
  return head;
}

std::string SheetSummary(const SheetImport& import) {
  // Empty when there are no conflicts, so it can be appended as it is and also serves as the test
  // below.
  const std::string declined =
      import.conflicts.empty() ? ""
                               : "; " + CountOf(static_cast<int64_t>(import.conflicts.size()), "Textur", "Texturen") +
                                     " nicht übernommen, seit dem Export auch in der Texturdatei geändert";
  // Conflicts alone still give the full sentence, with "0 Texturen", 0 and 0 before the declined
  // count. Skipped tiles are not mentioned here.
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

std::optional<Fingerprint> TileFingerprint(const StyleStore& store, int32_t tile) {
  CheckRange(tile, 1, MaxTiles);
  // The index counts from 0, so MaxPalettes is the first value that names no palette. Such a tile
  // is turned away before it is drawn.
  if (store.PalIndexOf(tile) >= MaxPalettes) return std::nullopt;
  Image drawn(SheetCellSide, SheetCellSide, 24);
  RenderTile(store, drawn, tile);
  return CellFingerprint(drawn, 1, 1);
}

}  // namespace tilewerk
