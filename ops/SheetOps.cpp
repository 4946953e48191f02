// Tile sheets: every tile out in one picture with its export record, and an edited sheet back in,
// taking only what the user changed in the sheet since the export.

#include <algorithm>
#include <utility>

#include "files/PictureFiles.h"
#include "files/SheetRecord.h"
#include "imaging/ColourMatching.h"
#include "imaging/TileSheet.h"
#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/OpsSupport.h"
#include "ops/SheetImport.h"
#include "ops/Texts.h"
#include "platform/FileAccess.h"

namespace tilewerk {

namespace {

// As the batch export reports a tile it cannot draw, one box each, with the palette that is why.
void ReportSkipped(const StyleStore& store, const std::vector<SkippedTile>& skipped, Outcome& outcome) {
  for (const SkippedTile& s : skipped)
    outcome.Tell(MessageKind::Stop, SkippedTileText(s) + "\r" + PaletteBeyondLimitText(store.PalIndexOf(s.tile) + 1));
}

// Whether a regular file (or a link to one) has this name: only such a file can be an old record.
bool RegularFileAt(const std::string& path) {
  try {
    BinaryFile::OpenForReading(path);
    return true;
  } catch (const Failure&) {
    return false;
  }
}

// Why the record does not describe this very picture, exported from the open style file; empty
// when it does.
std::string MisfitOf(const SheetRecord& record, const Image& picture, const std::string& styleFileName) {
  if (!RecordIsOfStyleFile(record, styleFileName)) return "sie gehören zur Texturdatei " + record.styleFile;
  if (record.width != picture.Width() || record.height != picture.Height())
    return "sie gehören zu einem Texturbogen von " + std::to_string(record.width) + " x " +
           std::to_string(record.height) + " Pixeln, dieser ist " + std::to_string(picture.Width()) + " x " +
           std::to_string(picture.Height()) + " Pixel groß";
  // The picture's size fits and its columns do not: no export wrote that.
  if (record.columns * SheetCellSide != picture.Width()) return NoSheetRecordError().what();
  return "";
}

// A record judged for the picture: the record when it fits, else why not (empty where no file has
// the name of the record beside the sheet).
struct JudgedRecord {
  std::optional<SheetRecord> record;
  std::string misfit;
};

JudgedRecord JudgeRecord(const std::string& recordPath, bool named, const Image& picture,
                         const std::string& styleFileName) {
  JudgedRecord judged;
  try {
    judged.record = LoadSheetRecord(recordPath);
    // A record the user named says why it is none: missing, or a folder.
    if (!judged.record && named) {
      BinaryFile::OpenForReading(recordPath);
      throw NoSheetRecordError();
    }
  } catch (const Failure& failure) {
    // A record that cannot be read is as good as none, and the messages that say so tell why.
    judged.misfit = failure.what();
  }
  if (judged.record) judged.misfit = MisfitOf(*judged.record, picture, styleFileName);
  if (!judged.misfit.empty()) judged.record.reset();
  return judged;
}

// The record as the messages of its absence name it: its file's name, and why it does not fit
// where it exists.
std::string RecordName(const std::string& recordPath, const std::string& misfit) {
  return FileNamePart(recordPath) + (misfit.empty() ? "" : ": " + misfit);
}

std::string NoRecordText(const std::string& recordName) {
  return "Zu diesem Texturbogen gibt es keine passenden Exportdaten (" + recordName +
         "); er wird mit dem jetzigen Stand der Texturdatei verglichen.";
}

std::string NoRecordRefusal(const std::string& recordName) {
  return "Zu diesem Texturbogen gibt es keine passenden Exportdaten (" + recordName +
         "), also lassen sich die Änderungen im Bild nicht von späteren Änderungen der Texturdatei "
         "unterscheiden. Mit --without-record wird er mit dem jetzigen Stand der Texturdatei verglichen und "
         "jede abweichende Textur übernommen. Es wurde nichts geändert.";
}

std::string NamedRecordRefusal(const std::string& recordName) {
  return "Die angegebenen Exportdaten passen nicht zu diesem Texturbogen (" + recordName +
         "). Es wurde nichts geändert.";
}

// Whether the import goes on without a record; the question is asked in the middle of the import.
// A record the user chooses there is judged as one beside the sheet, and one that does not fit
// brings the question back, naming it and why; one that fits ends the question with the import
// going on with it (recordPath and judged then name and hold it).
bool MayGoOnWithoutRecord(Host& host, const SheetRecordChoice& choice, const Image& picture,
                          const std::string& styleFileName, std::string& recordPath, JudgedRecord& judged) {
  switch (choice.withoutRecord) {
    case WithoutRecord::Refuse:
      return false;
    case WithoutRecord::Ask: {
      std::vector<Answer> buttons{Answer::Yes, Answer::No};
      if (choice.choose) buttons.push_back(Answer::ChooseRecord);
      std::string shown = RecordName(recordPath, judged.misfit);
      while (true) {
        const Answer answer =
            host.Ask(ApplicationTitle, NoRecordText(shown) + "\r\rTrotzdem alle abweichenden Felder übernehmen?",
                     buttons, Answer::No);
        if (answer != Answer::ChooseRecord || !choice.choose) return answer == Answer::Yes;
        const std::optional<std::string> chosen = choice.choose();
        if (!chosen) continue;
        JudgedRecord tried = JudgeRecord(*chosen, true, picture, styleFileName);
        if (tried.record) {
          recordPath = *chosen;
          judged = std::move(tried);
          return true;
        }
        shown = RecordName(*chosen, tried.misfit);
        // The summary's warning names the record the user tried last.
        recordPath = *chosen;
        judged.misfit = tried.misfit;
      }
    }
    case WithoutRecord::Compare:
      return true;
  }
  return false;
}

std::string ConflictText(int32_t tile) {
  return "Textur " + std::to_string(tile) + ": seit dem Export auch in der Texturdatei geändert, nicht übernommen.";
}

// Applies an import's changes to the record when it is still the record the import read; a cell
// is changed only where it still holds what the import found. True when a cell changed.
bool ApplyRecordUpdate(SheetRecord& record, const SheetRecordUpdate& update) {
  const SheetRecord& read = update.record;
  if (record.styleFile != read.styleFile || record.columns != read.columns || record.width != read.width ||
      record.height != read.height)
    return false;
  bool changed = false;
  for (const SheetRecordCellChange& c : update.cells) {
    if (record.cells[c.tile] != c.before) continue;
    record.cells[c.tile] = c.after;
    changed = true;
  }
  return changed;
}

}  // namespace

Outcome ExportSheet(StyleDocument& document, const std::string& path, int columns) {
  const StyleStore& store = document.Store();
  return RunOperation(document, "Texturbogen exportieren", [&](Outcome& outcome) {
    const std::string recordPath = SheetRecordPath(path);
    // Both names first: a record that could not be written must not cost the picture's old content.
    for (const std::string& output : {path, recordPath}) {
      RefuseStyleFileAsOutput(store, output);
      RefuseNonRegularOutput(output);
    }
    if (FileNamePart(recordPath).size() > LongestFileName(FolderPart(recordPath)))
      throw Failure("Der Name ist zu lang für die Exportdaten (" + FileNamePart(recordPath) +
                    "): bitte einen kürzeren Namen für den Texturbogen wählen");
    Image sheet;
    const std::vector<SkippedTile> skipped = DrawTileSheet(store, sheet, columns);
    ReportSkipped(store, skipped, outcome);
    SavePicture(sheet, path);
    try {
      SaveSheetRecord(recordPath, RecordOfDrawnSheet(store, sheet, columns, store.StyleFileName));
    } catch (...) {
      // An older record beside the new picture would describe another sheet. The failure to tell
      // is the record's, not that of its removal.
      try {
        if (RegularFileAt(recordPath)) DeleteFile(recordPath);
      } catch (const Failure&) {
      }
      throw;
    }
    if (!skipped.empty()) outcome.result = Result::PartlyDone;
  });
}

Outcome ImportSheet(StyleDocument& document, const std::string& path, SheetMode mode, const SheetRecordChoice& choice) {
  // The record is seen as the next save will leave it, so that importing the same sheet again
  // before a save takes nothing twice, and after an undo takes again what was undone.
  const std::vector<SheetRecordUpdate> unsaved = document.PendingSheetRecordChanges();
  SheetRecordUpdate recordUpdate;
  Outcome imported = RunOperation(document, "Texturbogen importieren", [&](Outcome& outcome, StyleStore& store) {
    auto warn = [&](const std::string& text) { outcome.Tell(MessageKind::Warning, text); };
    Image picture;
    try {
      // Judged from the header: a picture that cannot be a sheet costs neither time nor memory.
      picture = LoadPicture(path, CheckSheetSize);
    } catch (const SheetSizeError& refusal) {
      outcome = Stopped(Result::Failed, MessageKind::Error, refusal.what());
      return;
    }
    const int columns = picture.Width() / SheetCellSide;
    const bool named = !choice.named.empty();
    std::string recordPath = named ? choice.named : SheetRecordPath(path);
    JudgedRecord judged = JudgeRecord(recordPath, named, picture, store.StyleFileName);
    if (!judged.record) {
      // The user named this record: going on without it would be something else than was asked.
      if (named) {
        outcome =
            Stopped(Result::Failed, MessageKind::Error, NamedRecordRefusal(RecordName(recordPath, judged.misfit)));
        return;
      }
      if (choice.withoutRecord == WithoutRecord::Refuse) {
        outcome = Stopped(Result::Failed, MessageKind::Error, NoRecordRefusal(RecordName(recordPath, judged.misfit)));
        return;
      }
      if (!MayGoOnWithoutRecord(document.Host(), choice, picture, store.StyleFileName, recordPath, judged)) {
        outcome.result = Result::Declined;
        return;
      }
      // Also after the question: the summary lists what the command line prints.
      if (!judged.record) warn(NoRecordText(RecordName(recordPath, judged.misfit)));
    }
    std::optional<SheetRecord>& record = judged.record;
    if (record)
      for (const SheetRecordUpdate& u : unsaved)
        if (u.path == recordPath) ApplyRecordUpdate(*record, u);

    // Only cells that differ from their tile as drawn now are asked about (ImportTileSheet turns
    // the picture into 24 bits first): those the user did not touch since the export keep the
    // tile's later work, and those whose tile changed since the export too are a conflict.
    std::vector<int32_t> conflicts;
    auto take = [&](int32_t tile) {
      if (!record) return true;
      const SheetRecordCell& exported = record->cells[tile];
      if (CellFingerprint(picture, columns, tile) == exported.picture) return false;
      if (TileFingerprint(store, tile) == exported.style) return true;
      conflicts.push_back(tile);
      return false;
    };
    SheetImport import;
    try {
      import = ImportTileSheet(document.Host(), store, picture, mode, take);
    } catch (const SheetSizeError& refusal) {
      outcome = Stopped(Result::Failed, MessageKind::Error, refusal.what());
      return;
    } catch (const SheetPaletteLimitError& refusal) {
      outcome = Stopped(Result::Refused, MessageKind::Information, refusal.what());
      return;
    }
    // With a record, a tile that cannot be drawn is named only when the user changed its cell.
    std::vector<std::pair<int32_t, std::string>> notTaken;
    for (const SkippedTile& s : import.skipped)
      if (!record || CellFingerprint(picture, columns, s.tile) != record->cells[s.tile].picture)
        notTaken.emplace_back(s.tile, SkippedTileText(s));
    for (int32_t tile : conflicts) notTaken.emplace_back(tile, ConflictText(tile));
    std::stable_sort(notTaken.begin(), notTaken.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [tile, text] : notTaken) warn(text);
    import.conflicts = conflicts;

    if (record && !import.changed.empty()) {
      recordUpdate.path = recordPath;
      recordUpdate.record = *record;
      for (const SheetTileResult& r : import.changed)
        recordUpdate.cells.push_back({r.tile,
                                      record->cells[r.tile],
                                      {CellFingerprint(picture, columns, r.tile), TileFingerprint(store, r.tile)}});
    }
    for (const SheetTileResult& r : import.changed)
      outcome.Tell(MessageKind::Line, SheetTileLine(r, DecimalSeparator()));
    outcome.Tell(MessageKind::Information, SheetSummary(import));
  });
  if (imported.changed) document.KeepSheetRecordUpdate(std::move(recordUpdate));
  return imported;
}

Outcome UpdateSheetRecord(const SheetRecordUpdate& update) {
  Outcome outcome;
  if (update.cells.empty()) return outcome;
  try {
    // A record deleted, exported anew or replaced since the import describes no sheet or another
    // one now: its cells are left as they are, and so is a cell that another import brought up to
    // date already. One that can no longer be read is a warning, as one that cannot be written.
    std::optional<SheetRecord> record = LoadSheetRecord(update.path);
    if (record && ApplyRecordUpdate(*record, update)) SaveSheetRecord(update.path, *record);
  } catch (const std::exception& failure) {
    outcome.Tell(MessageKind::Warning, "Die Exportdaten " + FileNamePart(update.path) +
                                           " konnten nicht auf den neuen Stand gebracht werden: " + failure.what());
  }
  return outcome;
}

}  // namespace tilewerk
