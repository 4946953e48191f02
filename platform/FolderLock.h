#pragma once
// The system's part of the save lock, one twin per system (SaveLockPosix.cpp, SaveLockWindows.cpp):
// the lock file opened, its first byte locked, its name checked, the file removed. SaveLock.cpp
// keeps the protocol, the holders and the waiting. Included only by platform/.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/FileAccess.h"

namespace tilewerk::system {

// What a folder's lock is taken on: the lock file in it, open while the lock is wanted or held.
struct FolderLock {
  FileIdentity folder;  // tells whether this process holds the folder's lock already
  std::string file;     // the lock file's path
  intptr_t handle = -1;
  bool created = false;  // this taker made the lock file, and so removes it again
  bool held = false;     // the lock is this taker's
};

// The lock file's path in folder, with the system's separator.
std::string LockFileIn(const std::string& folder);
// Opens the lock file, or creates it where there is none (created then says so). 0, EWOULDBLOCK
// while a removed lock file still has its name (Windows), else the error number. Only a regular
// file is taken.
int OpenLockFile(FolderLock& lock);
// Locks the first byte of the open lock file: 0, EWOULDBLOCK when another save holds it (without
// wait, or on a system whose wait polls and was told not to), else the error number; with wait,
// it returns only when the lock is had or the request failed.
int LockFirstByte(FolderLock& lock, bool wait);
// Whether the open lock file still has its name.
bool StillNamed(const FolderLock& lock);
// Takes the lock file's name away (while the lock is held): removed on Linux, renamed away and
// deleted on Windows.
void RemoveLockFile(FolderLock& lock);
// Lets go of the lock, if held, and closes the lock file.
void CloseLockFile(FolderLock& lock);

}  // namespace tilewerk::system
