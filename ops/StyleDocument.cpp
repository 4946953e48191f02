#include "ops/StyleDocument.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace tilewerk {

namespace {

// Palettes that came into use or went out of it between the two counts are drawn differently,
// even with equal colours.
void AddCountChange(DocumentChange& change, int32_t countBefore, int32_t countAfter) {
  const int32_t low = std::clamp(std::min(countBefore, countAfter), 0, MaxPalettes);
  const int32_t high = std::clamp(std::max(countBefore, countAfter), 0, MaxPalettes);
  for (int32_t p = low + 1; p <= high; ++p) change.palettes.set(static_cast<size_t>(p));
}

}  // namespace

StyleDocument::StyleDocument(tilewerk::Host& host) : host_(host), history_(store_), savedState_(history_.State()) {
  store_.CreateTables();
}

DocumentEdit::DocumentEdit(DocumentEdit&& other) noexcept : document_(std::exchange(other.document_, nullptr)) {}

DocumentEdit::~DocumentEdit() {
  if (!document_) return;
  try {
    Rollback();
  } catch (...) {
    // Rolling back writes bytes the store already holds room for; only an observer's own failure
    // could come here, and a destructor has no one to hand it to.
  }
}

StyleStore& DocumentEdit::Store() {
  assert(document_);
  return document_->store_;
}

void DocumentEdit::Show() {
  if (document_) document_->ShowEdit(nullptr);
}

void DocumentEdit::Show(const StepItems& touched) {
  if (document_) document_->ShowEdit(&touched);
}

bool DocumentEdit::Commit(std::string label, bool complete) {
  StyleDocument* document = std::exchange(document_, nullptr);
  return document && document->EndEdit(true, std::move(label), complete);
}

bool DocumentEdit::Rollback() {
  StyleDocument* document = std::exchange(document_, nullptr);
  return document && document->EndEdit(false, {}, true);
}

void DocumentEdit::CommitLoad() {
  StyleDocument* document = std::exchange(document_, nullptr);
  if (!document || !document->edit_) return;
  document->edit_.reset();
  document->Loaded();
}

DocumentEdit StyleDocument::Open() {
  assert(!edit_);
  auto edit = std::make_unique<OpenEdit>();
  edit->countBefore = store_.PaletteCount;
  edit->shownCount = store_.PaletteCount;
  edit->unsavedBefore = Unsaved();
  edit->stateBefore = history_.State();
  edit->measured = store_.HasTables();
  if (edit->measured) {
    edit->undone = sheetRecords_.UndoneStates(history_);
    history_.Begin();
  }
  edit_ = std::move(edit);
  return DocumentEdit(*this);
}

bool StyleDocument::EndEdit(bool commit, std::string label, bool complete) {
  const std::unique_ptr<OpenEdit> edit = std::move(edit_);
  // Gone already when the document let its tables go with the edit still open.
  if (!edit || !edit->measured || !history_.Recording()) return false;
  bool changed = false;
  if (commit) {
    // The save writes the palettes up to the count: one that holds anything beyond it, as an import
    // onto a palette above those in use makes, comes into use with this very step.
    store_.PaletteCount = std::max(store_.PaletteCount, store_.LastPaletteWithContent());
    try {
      changed = history_.End(std::move(label));
    } catch (...) {
      // The history forgot every step; the change itself stays in the store and is told.
      sheetRecords_.Drop(edit->undone);
      DocumentChange change;
      change.everything = true;
      change.savedState = Unsaved() != edit->unsavedBefore;
      change.complete = false;
      Tell(change);
      throw;
    }
    if (history_.State() != edit->stateBefore) {
      sheetRecords_.Drop(edit->undone);
      if (historyListener_) historyListener_->StepKept(history_);
    }
  } else {
    changed = history_.Rollback();
  }
  if (changed || edit->shown.tiles.any() || edit->shown.palettes.any()) {
    // A rolled-back edit tells what it had shown live too, so that the views draw it as it is again.
    StepItems items = history_.LastItems();
    if (!changed) items = {};
    DocumentChange change;
    change.tiles = items.tiles | edit->shown.tiles;
    change.palettes = items.palettes | edit->shown.palettes;
    AddCountChange(change, edit->countBefore, edit->shownCount);
    AddCountChange(change, edit->countBefore, store_.PaletteCount);
    change.savedState = Unsaved() != edit->unsavedBefore;
    change.complete = complete;
    Tell(change);
  }
  return changed;
}

void StyleDocument::ShowEdit(const StepItems* touched) {
  if (!edit_ || !edit_->measured) return;
  // What was not shown before and not touched since is still as it was when the edit opened.
  StepItems now;
  if (touched) {
    StepItems candidates = *touched;
    candidates.tiles |= edit_->shown.tiles;
    candidates.palettes |= edit_->shown.palettes;
    now = history_.PendingItemsAmong(candidates);
  } else {
    now = history_.PendingItems();
  }
  DocumentChange change;
  change.live = true;
  change.tiles = now.tiles | edit_->shown.tiles;
  change.palettes = now.palettes | edit_->shown.palettes;
  AddCountChange(change, edit_->shownCount, store_.PaletteCount);
  edit_->shown = now;
  edit_->shownCount = store_.PaletteCount;
  Tell(change);
}

bool StyleDocument::Change(const std::string& label, const std::function<bool(StyleStore&)>& work) {
  DocumentEdit edit = Open();
  bool complete = false;
  try {
    complete = work(edit.Store());
  } catch (...) {
    edit.Commit(label, false);
    throw;
  }
  return edit.Commit(label, complete);
}

bool StyleDocument::Undo() { return MoveInHistory(&UndoHistory::Undo); }

bool StyleDocument::Redo() { return MoveInHistory(&UndoHistory::Redo); }

bool StyleDocument::MoveInHistory(bool (UndoHistory::*move)()) {
  if (!store_.HasTables() || Busy()) return false;
  const int32_t countBefore = store_.PaletteCount;
  const bool unsavedBefore = Unsaved();
  if (!(history_.*move)()) return false;
  if (historyListener_) {
    if (move == &UndoHistory::Undo)
      historyListener_->StepUndone();
    else
      historyListener_->StepRedone();
  }
  TellStep(countBefore, unsavedBefore, true);
  return true;
}

void StyleDocument::TellStep(int32_t paletteCountBefore, bool unsavedBefore, bool complete) {
  DocumentChange change;
  const StepItems& items = history_.LastItems();
  change.tiles = items.tiles;
  change.palettes = items.palettes;
  AddCountChange(change, paletteCountBefore, store_.PaletteCount);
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
  if (historyListener_) historyListener_->NewStart(false);
  DocumentChange change;
  change.everything = true;
  change.savedState = unsavedBefore;
  Tell(change);
}

void StyleDocument::Saved(bool written) {
  const bool unsavedBefore = Unsaved();
  savedState_ = written ? history_.State() : 0;
  if (written && historyListener_) historyListener_->NewStart(true);
  DocumentChange change;
  change.savedState = Unsaved() != unsavedBefore;
  Tell(change);
}

void StyleDocument::Release() {
  if (edit_ && history_.Recording()) history_.Rollback();
  edit_.reset();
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

void StyleDocument::SheetRecordsWritten() { sheetRecords_.Written(history_); }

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
