#pragma once
// The open style file as one object: its store, its undo history, the file it came from, whether
// it holds changes not saved yet, and the sheet imports whose export records wait for a save. Each
// front end holds one, made with its own host; tests and benchmarks make their own. Only ops/
// changes it, and views learn what changed through DocumentObserver.

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/StyleFiles.h"
#include "ops/Host.h"
#include "ops/Outcome.h"
#include "ops/SheetRecordLedger.h"
#include "store/StyleStore.h"
#include "store/UndoHistory.h"

namespace tilewerk {

// What one change of a document touched, in the numbers the editor shows. A tile counts as changed
// when its pixels or its palette index entry did, for either changes how it is drawn; a palette when
// its colours did, or when it came into use or went out of it (the count of palettes in use).
struct DocumentChange {
  std::bitset<MaxTiles + 1> tiles;        // bit n: tile n (1..991)
  std::bitset<MaxPalettes + 1> palettes;  // bit p: palette p (1..640)
  // A file was loaded, or the document was reset: every tile and palette may be new.
  bool everything = false;
  // The document went from saved to unsaved or back.
  bool savedState = false;
  // The work that made the change went to its end. What a failure left half done is told as well,
  // for whoever counts every change; the editor's strips show only what went to its end.
  bool complete = true;
  // Told while an edit is still open (a stroke under the pen): the store shows the edit as it is
  // so far; the step is told once more when the edit is committed or rolled back.
  bool live = false;

  bool Tile(int32_t tile) const { return everything || (tile >= 1 && tile <= MaxTiles && tiles.test(tile)); }
  bool Palette(int32_t palette) const {
    return everything || (palette >= 1 && palette <= MaxPalettes && palettes.test(palette));
  }
  // Something the strips show changed.
  bool Content() const { return everything || tiles.any() || palettes.any(); }
  bool Any() const { return Content() || savedState; }
  // What another change touched as well; whether this one went to its end stays.
  void Include(const DocumentChange& other) {
    tiles |= other.tiles;
    palettes |= other.palettes;
    everything = everything || other.everything;
    savedState = savedState || other.savedState;
  }
};

// A view of a document. It is told after each change that touched anything; it may unregister
// itself, or another observer, while it is being told.
class DocumentObserver {
 public:
  virtual void DocumentChanged(const DocumentChange& change) = 0;

 protected:
  ~DocumentObserver() = default;
};

// What follows the history step by step (the recovery journal): each step kept, undone or redone,
// and each new starting point, a load or a save that wrote the file.
class HistoryListener {
 public:
  virtual void StepKept(const UndoHistory& history) = 0;
  virtual void StepUndone() = 0;
  virtual void StepRedone() = 0;
  // The store is as its file now (a load, or a save that wrote it): the steps before are of no
  // more use.
  virtual void NewStart(bool fileWritten) = 0;

 protected:
  ~HistoryListener() = default;
};

class StyleDocument;

// An edit of a document, open from StyleDocument::Open until Commit or Rollback: while it is open
// it is the only way to write the store, and every other edit, undo and redo waits. Commit keeps
// what it changed as one labelled step of the history; Rollback puts every byte back. An edit that
// goes while still open (a failure passing through) is rolled back. It may stay open across
// events: a paint stroke is one edit from press to release.
class DocumentEdit {
 public:
  DocumentEdit(DocumentEdit&& other) noexcept;
  DocumentEdit& operator=(DocumentEdit&&) = delete;
  DocumentEdit(const DocumentEdit&) = delete;
  ~DocumentEdit();

  bool IsOpen() const { return document_ != nullptr; }
  StyleStore& Store();
  // Tells the observers, marked live, what the edit changed so far, and what an earlier Show told
  // that is now back as it was.
  void Show();
  // The same for an edit that wrote nothing since the last Show but what touched names: only that,
  // and what was shown before, is compared with the store as it was when the edit opened.
  void Show(const StepItems& touched);
  // Keeps the change as one step named label (the command's German name, "Zeichnen") and tells the
  // observers; true when the store changed. complete says whether the work went to its end: what a
  // failure left half done is a step as well. When the history cannot keep the step (memory), it
  // forgets every step, the edit is ended, the change stays and is told, and the failure goes on.
  bool Commit(std::string label, bool complete = true);
  // Puts every byte the edit changed back and tells the observers; true when it had changed any.
  bool Rollback();
  // Ends the edit as a load: the store holds a new file (complete or not), as Loaded says.
  void CommitLoad();

 private:
  friend class StyleDocument;
  explicit DocumentEdit(StyleDocument& document) : document_(&document) {}
  StyleDocument* document_;
};

class StyleDocument {
 public:
  // The tables (of undefined content, as before a first load) and no file yet. The operations on the document ask
  // their questions, show their progress and hand on a box that cannot wait through host, the host
  // of the front end that holds the document; it outlives the document.
  explicit StyleDocument(tilewerk::Host& host);
  StyleDocument(const StyleDocument&) = delete;
  StyleDocument& operator=(const StyleDocument&) = delete;

  tilewerk::Host& Host() const { return host_; }

  // To read; an open edit is the one way to write it.
  const StyleStore& Store() const { return store_; }
  const UndoHistory& History() const { return history_; }
  const std::string& FileName() const { return store_.StyleFileName; }

  // The store differs from what its file holds, as far as the document knows: changed since the
  // load or the last save, or a save failed and the file may hold anything.
  bool Unsaved() const { return history_.State() != savedState_; }
  // An edit is open: the store is its own until it ends.
  bool Busy() const { return edit_ != nullptr; }

  // A step back or forth through the history; false when there is none or the document is busy.
  // The observers are told what the step changed.
  bool Undo();
  bool Redo();

  // For ops/ ---------------------------------------------------------------------------------------

  // Opens an edit; the document must not be busy. Without the store's tables the edit is not
  // measured (there is nothing it could change but the tables themselves, which a load takes).
  DocumentEdit Open();
  // Runs work in one edit committed as the step label, and tells the observers what it changed,
  // and whether work went to its end as it returns; true when it changed the store. A step drops
  // the steps undone before it, and their sheet imports with them. A failure of work goes on to
  // the caller, after what it changed so far became the step (told as not complete).
  bool Change(const std::string& label, const std::function<bool(StyleStore&)>& work);
  // The store holds a new load (complete or not): no step leads back, the store counts as its
  // file, nothing waits for a save, and every observer hears that everything changed.
  void Loaded();
  // After a save that wrote the file: the store is as its file now. After one that failed, the file
  // may hold neither the old content nor the new one: no state of the store is saved.
  void Saved(bool written);
  // Gives the tables back (the editor's window closes): nothing can be changed any more.
  void Release();
  // The memory of this document's loads and saves, which run one at a time as every operation does.
  TilePageMemory& TilePages() { return tilePages_; }

  // The sheet import of the step just kept: its record follows the style file at each save.
  void KeepSheetRecordUpdate(SheetRecordUpdate update);
  // What the next save changes in the export records (SheetRecordLedger::PendingChanges): an
  // import sees a record as these leave it.
  std::vector<SheetRecordUpdate> PendingSheetRecordChanges() const;
  // After a save that wrote the file and the changes above made in the records' files: each
  // counts as written, also one that could not be (SheetRecordLedger::Written).
  void SheetRecordsWritten();

  // An observer registered twice is told once; one that is not registered is not removed.
  void AddObserver(DocumentObserver& observer);
  void RemoveObserver(DocumentObserver& observer);
  // One listener at most; nullptr lets it go.
  void SetHistoryListener(HistoryListener* listener) { historyListener_ = listener; }

  // Tells the observers, in the order they registered; nothing when the change touched nothing.
  // The document tells each change it makes itself; views' tests tell their own.
  void Tell(const DocumentChange& change);

 private:
  friend class DocumentEdit;
  // For tests and benchmarks that set a store up (tests/support/DocumentSetUp.h): what is changed
  // through it is neither a step of the history nor told to the observers.
  friend StyleStore& StoreToSetUp(StyleDocument& document);
  // What the document knows of its open edit.
  struct OpenEdit {
    int32_t countBefore = 0;
    bool unsavedBefore = false;
    bool measured = false;
    uint64_t stateBefore = 0;
    std::vector<uint64_t> undone;  // undone imports a new step drops, as the history drops their steps
    StepItems shown;               // what the last Show told
    int32_t shownCount = 0;
  };
  bool EndEdit(bool commit, std::string label, bool complete);
  void ShowEdit(const StepItems* touched);
  // The change of the step the history kept or moved through last, from what was there before.
  void TellStep(int32_t paletteCountBefore, bool unsavedBefore, bool complete);
  bool MoveInHistory(bool (UndoHistory::*move)());

  tilewerk::Host& host_;
  StyleStore store_;
  UndoHistory history_;
  uint64_t savedState_;
  SheetRecordLedger sheetRecords_;
  TilePageMemory tilePages_;
  std::vector<DocumentObserver*> observers_;
  std::unique_ptr<OpenEdit> edit_;
  HistoryListener* historyListener_ = nullptr;
};

}  // namespace tilewerk
