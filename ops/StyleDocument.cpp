#include "ops/StyleDocument.h"

#include <algorithm>
#include <utility>

namespace tilewerk {

StyleDocument::StyleDocument(tilewerk::Host& host) : host_(host), history_(store_), savedState_(history_.State()) {}

bool StyleDocument::Change(const std::function<bool()>& work) {
  if (!store_.HasTables()) {
    work();
    return false;
  }
  const int32_t countBefore = store_.PaletteCount;
  const bool unsavedBefore = Unsaved();
  // Undone imports a new step drops, as the history drops their steps.
  const std::vector<uint64_t> undone = sheetRecords_.UndoneStates(history_);
  const uint64_t before = history_.State();
  auto end = [&](bool complete) {
    const bool changed = history_.End();
    if (history_.State() != before) sheetRecords_.Drop(undone);
    if (changed) TellStep(countBefore, unsavedBefore, complete);
    return changed;
  };
  history_.Begin();
  bool complete = false;
  try {
    complete = work();
  } catch (...) {
    end(false);
    throw;
  }
  return end(complete);
}

bool StyleDocument::Undo() { return MoveInHistory(&UndoHistory::Undo); }

bool StyleDocument::Redo() { return MoveInHistory(&UndoHistory::Redo); }

bool StyleDocument::MoveInHistory(bool (UndoHistory::*move)()) {
  if (!store_.HasTables() || Busy()) return false;
  const int32_t countBefore = store_.PaletteCount;
  const bool unsavedBefore = Unsaved();
  if (!(history_.*move)()) return false;
  TellStep(countBefore, unsavedBefore, true);
  return true;
}

void StyleDocument::TellStep(int32_t paletteCountBefore, bool unsavedBefore, bool complete) {
  DocumentChange change;
  const StepItems& items = history_.LastItems();
  change.tiles = items.tiles;
  change.palettes = items.palettes;
  // Palettes that came into use or went out of it are drawn differently, even with equal colours.
  const int32_t low = std::clamp(std::min(paletteCountBefore, store_.PaletteCount), 0, MaxPalettes);
  const int32_t high = std::clamp(std::max(paletteCountBefore, store_.PaletteCount), 0, MaxPalettes);
  for (int32_t p = low + 1; p <= high; ++p) change.palettes.set(static_cast<size_t>(p));
  change.savedState = Unsaved() != unsavedBefore;
  change.complete = complete;
  Tell(change);
}

void StyleDocument::Loaded() {
  const bool unsavedBefore = Unsaved();
  // Undoing across a load would mix two files.
  history_.Clear();
  savedState_ = history_.State();
  sheetRecords_.Clear();
  DocumentChange change;
  change.everything = true;
  change.savedState = unsavedBefore;
  Tell(change);
}

void StyleDocument::Saved(bool written) {
  const bool unsavedBefore = Unsaved();
  savedState_ = written ? history_.State() : 0;
  DocumentChange change;
  change.savedState = Unsaved() != unsavedBefore;
  Tell(change);
}

void StyleDocument::Release() {
  store_.ReleaseTables();
  history_.Clear();
  sheetRecords_.Clear();
  tilePages_ = {};
}

void StyleDocument::KeepSheetRecordUpdate(SheetRecordUpdate update) {
  sheetRecords_.Add(history_.State(), std::move(update));
}

std::vector<SheetRecordUpdate> StyleDocument::PendingSheetRecordChanges() const {
  return sheetRecords_.PendingChanges(history_);
}

Outcome StyleDocument::WriteSheetRecordsAfterSave() { return sheetRecords_.WriteAfterSave(history_); }

void StyleDocument::AddObserver(DocumentObserver& observer) {
  if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end()) observers_.push_back(&observer);
}

void StyleDocument::RemoveObserver(DocumentObserver& observer) { std::erase(observers_, &observer); }

void StyleDocument::Tell(const DocumentChange& change) {
  if (!change.Any()) return;
  // An observer may go while it is told (a view closed by what it shows): each one is looked up
  // again before it is told, in a copy that the removals cannot shift.
  const std::vector<DocumentObserver*> told = observers_;
  for (DocumentObserver* observer : told)
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
      observer->DocumentChanged(change);
}

}  // namespace tilewerk
