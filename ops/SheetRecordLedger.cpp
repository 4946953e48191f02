#include "ops/SheetRecordLedger.h"

#include <algorithm>
#include <utility>

namespace tilewerk {

namespace {

// The change that takes an import's cells back: each goes from what the import made it to what
// the import found, and only where the record still holds the import's own.
SheetRecordUpdate Reversed(SheetRecordUpdate update) {
  for (SheetRecordCellChange& c : update.cells) std::swap(c.before, c.after);
  return update;
}

}  // namespace

void SheetRecordLedger::Add(uint64_t state, SheetRecordUpdate update) {
  if (!update.cells.empty()) entries_.push_back({state, std::move(update)});
}

bool SheetRecordLedger::Undone(const Entry& entry, const UndoHistory& history) const {
  return entry.dropped || history.Undone(entry.state);
}

std::vector<uint64_t> SheetRecordLedger::UndoneStates(const UndoHistory& history) const {
  std::vector<uint64_t> states;
  for (const Entry& e : entries_)
    if (!e.dropped && history.Undone(e.state)) states.push_back(e.state);
  return states;
}

void SheetRecordLedger::Drop(const std::vector<uint64_t>& states) {
  std::erase_if(entries_, [&](Entry& e) {
    if (std::find(states.begin(), states.end(), e.state) == states.end()) return false;
    e.dropped = true;
    return !e.written;
  });
}

std::vector<SheetRecordUpdate> SheetRecordLedger::PendingChanges(const UndoHistory& history) const {
  std::vector<SheetRecordUpdate> changes;
  // Back newest first: an older import's cells are then as it left them when it is taken back.
  for (auto e = entries_.rbegin(); e != entries_.rend(); ++e)
    if (e->written && Undone(*e, history)) changes.push_back(Reversed(e->update));
  for (const Entry& e : entries_)
    if (!e.written && !Undone(e, history)) changes.push_back(e.update);
  return changes;
}

void SheetRecordLedger::Written(const UndoHistory& history) {
  for (Entry& e : entries_) e.written = !Undone(e, history);
  std::erase_if(entries_, [](const Entry& e) { return e.dropped; });
}

}  // namespace tilewerk
