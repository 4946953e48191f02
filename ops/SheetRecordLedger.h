#pragma once
// The editor's sheet imports and the export records beside their sheets: a record follows the
// style file, so a save writes the record that belongs to the state it saves. An import done and
// not saved yet brings its cells up to date at the next save; an import a save wrote and that was
// undone since puts them back at the next save as they were before it.

#include <cstdint>
#include <string>
#include <vector>

#include "files/SheetRecord.h"
#include "store/UndoHistory.h"

namespace tilewerk {

// One cell of an export record brought up to date after an import took it.
struct SheetRecordCellChange {
  int32_t tile = 0;
  SheetRecordCell before;  // as the import found it
  SheetRecordCell after;   // the cell as imported, the tile as the import left it
};
// What an import changes in the sheet's export record once its cells are in the style file.
struct SheetRecordUpdate {
  std::string path;
  SheetRecord record;  // as the import read it
  std::vector<SheetRecordCellChange> cells;
};

class SheetRecordLedger {
 public:
  // The import of the step that led to the history's state `state`.
  void Add(uint64_t state, SheetRecordUpdate update);
  // The states of the imports that are undone now: a new step drops them for good (Drop).
  std::vector<uint64_t> UndoneStates(const UndoHistory& history) const;
  // These imports' steps are gone: one that a save wrote goes back at the next save, the others
  // are forgotten.
  void Drop(const std::vector<uint64_t>& states);

  // What the next save changes in the records, in its order: the undone imports that a save wrote,
  // newest first, as changes back, then the done ones not written yet, oldest first. An import
  // sees a record as these leave it.
  std::vector<SheetRecordUpdate> PendingChanges(const UndoHistory& history) const;
  // After a save of the history's state, once the save's command made the pending changes in the
  // records' files: each counts as written, also one that could not be, for a later save would
  // write it over whatever became of it meanwhile.
  void Written(const UndoHistory& history);

  // Another file loaded: its records owe nothing to this one's imports.
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    uint64_t state;
    SheetRecordUpdate update;
    bool written = false;  // a save brought the record up to date for it
    bool dropped = false;  // undone for good, its step gone
  };
  bool Undone(const Entry& entry, const UndoHistory& history) const;

  std::vector<Entry> entries_;  // oldest first
};

}  // namespace tilewerk
