// Loading and saving the style file, and giving a tile a palette.

#include "ops/FileOperations.h"
#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/OpsSupport.h"
#include "ops/Texts.h"

namespace tilewerk {

namespace {

Outcome Load(StyleDocument& document, const std::string& path, StyleAccess access,
             std::optional<BinaryFile>* keepOpen) {
  DocumentEdit edit = document.Open();
  StyleStore& store = edit.Store();
  if (!store.HasTables()) store.CreateTables();
  Outcome outcome = LoadStyleFile(document.Host(), store, path, access, keepOpen, &document.TilePages());
  edit.CommitLoad();
  outcome.changed = true;
  return outcome;
}

Outcome Save(StyleDocument& document, StyleStore& store, const std::string& path, Saver saver) {
  if (saver == Saver::Script) return SaveStyleFile(document.Host(), store, path, {}, &document.TilePages());
  EditorSaveRules rules;
  rules.lockWait = std::chrono::seconds(10);
  rules.mayOverwriteChanged = [&] {
    return document.Host().Ask(
               ApplicationTitle,
               "Die Texturdatei wurde inzwischen von einem anderen Programm geändert. Trotzdem speichern?",
               {Answer::Yes, Answer::No}, Answer::No) == Answer::Yes;
  };
  return SaveStyleFile(document.Host(), store, path, rules, &document.TilePages());
}

}  // namespace

Outcome LoadStyle(StyleDocument& document, const std::string& path) {
  return Load(document, path, StyleAccess::ReadWrite, nullptr);
}

Outcome LoadStyleForReading(StyleDocument& document, const std::string& path, std::optional<BinaryFile>* keepOpen) {
  return Load(document, path, StyleAccess::ReadOnly, keepOpen);
}

Outcome SaveStyle(StyleDocument& document, const std::string& path, Saver saver) {
  // A save writes none of the content, only what the store knows of its file: an edit that keeps
  // no step, so that nothing else writes the store while the save runs.
  DocumentEdit edit = document.Open();
  Outcome outcome = Save(document, edit.Store(), path, saver);
  edit.Commit("Texturdatei abspeichern");
  // Declined, the file is as it was: so is what the document knows of it.
  if (outcome.result == Result::Declined) return outcome;
  document.Saved(outcome.Done());
  if (!outcome.Done()) return outcome;
  // The records follow the style file: only now do the taken cells count as exported. One that
  // cannot is a warning; the style file is saved.
  for (const SheetRecordUpdate& change : document.PendingSheetRecordChanges())
    outcome.TellAll(UpdateSheetRecord(change));
  document.SheetRecordsWritten();
  return outcome;
}

Outcome GivePalette(StyleDocument& document, int32_t tile, int32_t palette, EmptyPalette empty) {
  if (std::optional<Outcome> stop = StopAtEmptyPalette(document, palette, empty)) return *stop;
  return RunOperation(document, "Palette ändern", [&](Outcome&, StyleStore& store) {
    const uint16_t entry = PalIndexEntryOf(palette);
    uint16_t& index = store.PalIndexOf(tile);
    index = entry;
  });
}

}  // namespace tilewerk
