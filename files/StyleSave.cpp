// The save of a style file: where it writes and when. The new file is built beside the old one,
// and only a complete, flushed new file ever takes the style file's name. That name never stands
// empty, not even for a moment:
//
//   the name refused (it is the temporary or backup name itself)  nothing is touched
//   opening the old file or creating the temporary file fails     nothing changed
//   reading, writing or flushing the temporary file fails         style file and backup unchanged,
//                                                                 the temporary file removed
//   the backup name cannot be taken (a folder holds it), or       style file and backup unchanged,
//   making the new backup fails                                   the temporary file removed
//   the rename over the style file fails                          style file and backup unchanged,
//                                                                 the temporary files removed
//   the backup's rename fails (the style file in place)           new style file, the older
//                                                                 backup kept: the save is done
//   flushing the folder fails                                     new style file, backup of the
//                                                                 old one: the save is done, for
//                                                                 the file is in its place
//
// The temporary file is removed after a failure because it holds nothing that the store does not
// still hold: saving again rebuilds it, and a stale half-written ".ST$" only invites a user to
// take it for a good copy. The new backup waits under a temporary name of the same kind, so that a
// killed save's one is cleared away too.
//
// Two programs saving at once take turns on the folder's save lock (platform/SaveLock.h), so the
// backup and the rename of one save never mix with another's. Each temporary file has a name of its
// own; a save killed before its rename leaves its file behind, and the next save under the lock
// removes it.

#include <memory>
#include <optional>

#include "files/StyleFiles.h"
#include "files/StyleFormat.h"
#include "files/StyleWriter.h"
#include "files/WorkFiles.h"
#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/SaveLock.h"

namespace tilewerk {

namespace {

void WriteAndReplace(const StyleStore& store, const std::string& target, uint8_t* tilePages, bool locked,
                     Progress& progress) {
  progress.Stage(SaveWriteSteps);
  if (locked) RemoveLeftoverTemporaries(target);
  // The temporary file has a name of its own, created exclusively: no other save ever writes into
  // it or deletes it, and no link of that name can lead the writes into another file.
  SafeWriteSteps steps;
  steps.temporaryBeside = WithExtension(target, "");
  steps.temporarySuffix = TemporarySuffix;
  // The new backup is made under a temporary name and takes the backup's name only once the new
  // file is in place: a rename that fails leaves both the style file and the old backup as they
  // were. Until then it is removed with the save's failure.
  std::string newBackup;
  struct RemoveUnplaced {
    std::string& path;
    ~RemoveUnplaced() {
      // The save's own failure is the one to tell.
      try {
        if (!path.empty()) DeleteFile(path);
      } catch (const Failure&) {
      }
    }
  } removeNewBackup{newBackup};
  steps.beforeRename = [&] {
    // Once the new file has the style file's name, a backup that cannot take its own is lost
    // without a word: what keeps the name fails the save while everything can stay as it was.
    RefuseUnreplaceableName(BackupName(target));
    LinkOrCopyToUniqueName(target, TemporaryPrefix(target), TemporarySuffix, newBackup);
  };
  steps.afterRename = [&] {
    RenameFileReplace(newBackup, BackupName(target));
    newBackup.clear();
  };
  WriteFileSafely(
      target,
      [&](BinaryFile& temp) {
        BinaryFile old = BinaryFile::OpenExisting(target);
        WriteStyleChunks(store, old, temp, tilePages, progress);
        old.Close();
      },
      steps);
}

// The save's refusal of its own work names: the file would be written over by its own save.
class WorkNameError : public Failure {
 public:
  WorkNameError() : Failure("Die Datei kann nicht unter ihrem Sicherungsnamen gespeichert werden.") {}
};

}  // namespace

StyleWrite WriteStyleFile(const StyleStore& store, const std::string& path, TilePageMemory& pages, Progress& progress,
                          const EditorSaveRules& rules) {
  // Saved at a link's target, so that the link stays a link and the work files lie beside the
  // file they belong to.
  const std::string target = ResolveSymlinks(path);
  if (IsWorkName(path) || IsWorkName(target)) throw WorkNameError();
  // PackTiles sets every byte the writer takes from the pages, one step a page.
  static_assert(SavePackSteps == TilePageMemory::Count);
  uint8_t* tilePages = pages.Pages();
  progress.Stage(SavePackSteps);
  PackTiles(store, tilePages, progress);
  // The file the save may write over: the one loaded or saved last, or the one the user allowed.
  // A missing file is left to the save to report.
  std::optional<FileIdentity> allowed = store.StyleFileIdentity;
  std::optional<FileIdentity> now;
  auto changedSinceAllowed = [&] {
    now = IdentityOf(target);
    return rules.mayOverwriteChanged && now && allowed && *now != *allowed;
  };
  std::optional<SaveLock> lock;
  for (;;) {
    // The user is asked without the lock: every other program's save in the folder would wait
    // for the answer. The answer is about the file as it was when the question came.
    if (changedSinceAllowed()) {
      if (!rules.mayOverwriteChanged()) return {};
      allowed = now;
    }
    // Shares the lock when the caller already holds it for the folder (the command-line tool holds
    // it from its load on).
    lock = SaveLock::Take(target, rules.lockWait, rules.beforeWaiting);
    if (!lock) throw SaveBusyError();
    // Under the lock, so that no other save can come between the look and the write: a file that
    // changed again since the question is asked about again.
    if (!changedSinceAllowed()) break;
    lock.reset();
  }
  WriteAndReplace(store, target, tilePages, lock->Held(), progress);
  return {true, IdentityOf(target)};
}

}  // namespace tilewerk
