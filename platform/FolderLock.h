#pragma once
// The system's part of the save lock, one twin per system (SaveLockPosix.cpp, SaveLockWindows.cpp);
// SaveLock.cpp keeps the holders and the waiting. Included only by platform/.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/FileAccess.h"

namespace tilewerk::system {

// What a folder's lock is taken on; its handle is the system's own.
struct FolderLock {
  FileIdentity folder;  // tells whether this process holds the folder's lock already
  std::string path;
  intptr_t handle = -1;
};

// Opens what the lock of a folder is taken on; nothing where that cannot be done (a missing folder,
// no rights): the save then goes on without a lock and itself reports what keeps it from writing.
std::optional<FolderLock> OpenFolderLock(const std::string& folder);
// 0 when the lock is now held, EWOULDBLOCK when another save holds it, else the error number
// (ENOLCK and its kin: the file system gives no locks).
int TryFolderLock(FolderLock& lock);
// Waits as long as another save holds the lock; 0, or the error number.
int WaitForFolderLock(FolderLock& lock);
// Lets go of the lock, if held, and of what it was taken on.
void CloseFolderLock(FolderLock& lock);

}  // namespace tilewerk::system
