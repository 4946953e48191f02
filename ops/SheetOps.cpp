// Tile sheets: every tile out in one picture, and an edited sheet back in.

#include "imaging/TileSheet.h"
#include "imaging/ColourMatching.h"
#include "ops/Operations.h"
#include "ops/OpsSupport.h"
#include "ops/Texts.h"
#include "platform/Host.h"
#include "store/StyleStore.h"

namespace tilewerk {

namespace {

// As the batch export reports a tile it cannot draw, one box each.
void ReportSkipped(const std::vector<SkippedTile>& skipped) {
  for (const SkippedTile& s : skipped)
    CurrentHost().ShowMessage(MessageKind::Stop, ApplicationTitle, SkippedTileText(s));
}

}  // namespace

Outcome ExportSheet(const std::string& path, int columns) {
  return RunOperation([&](StoreWatch&) {
    RefuseStyleFileAsOutput(path);
    Image sheet;
    const std::vector<SkippedTile> skipped = DrawTileSheet(sheet, columns);
    ReportSkipped(skipped);
    sheet.SaveToFile(path);
    return Reported(skipped.empty());
  });
}

Outcome ImportSheet(const std::string& path, SheetMode mode, const std::function<void(const std::string&)>& tellTile) {
  return RunOperation([&](StoreWatch& watch) {
    Image picture = LoadPicture(path);
    // A tile may be taken back with the very indices it had; only the bytes tell whether the
    // store changed.
    watch.Watch(*Store.Tiles);
    watch.Watch(*Store.Palettes);
    watch.Watch(Store.PalIndex);
    watch.Watch(Store.PaletteCount);
    const SheetImport import = ImportTileSheet(picture, mode);
    switch (import.status) {
      case SheetStatus::WrongSize:
        ErrorBox(import.refusal);
        return Stopped(Result::Failed);
      case SheetStatus::PaletteLimit:
        InformationBox(import.refusal);
        return Stopped(Result::Refused);
      case SheetStatus::Imported:
      case SheetStatus::NoChanges:
        break;
    }
    ReportSkipped(import.skipped);
    Outcome outcome = Reported(import.skipped.empty());
    if (tellTile)
      for (const SheetTileResult& r : import.changed) tellTile(SheetTileLine(r, DecimalSeparator()));
    // The parts left undone go with the summary, so that the editor can list them under it.
    InformationBox(SheetSummary(import), outcome.warnings);
    return outcome;
  });
}

}  // namespace tilewerk
