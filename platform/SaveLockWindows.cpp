// The save lock on Windows (SaveLock.h): LockFileEx on the first byte of the lock file, which every
// taker opens shared. Under Wine the server takes it as a fcntl lock of the host, which the Linux
// build's lock conflicts with. Windows lets go of the lock when the handle closes, also when the
// process dies. A waiting save polls: LockFileEx cannot wait with a limit, and under Wine its wait
// does not see a lock of a Linux process.
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/FolderLock.h"
#include "platform/SaveLock.h"
#include "platform/WindowsApi.h"

namespace tilewerk::system {

namespace {

HANDLE Handle(const FolderLock& lock) { return reinterpret_cast<HANDLE>(lock.handle); }

}  // namespace

std::string LockFileIn(const std::string& folder) { return folder + "\\" + LockFileName; }

// Shared for reading, writing and deleting, so that every taker can open it at once and the one
// that made it can rename it away while the others wait.
int OpenLockFile(FolderLock& lock) {
  const std::wstring name = WidePath(lock.file);
  for (;;) {
    bool created = false;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
      h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                      nullptr);
      if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
      created = h != INVALID_HANDLE_VALUE;
    }
    if (h == INVALID_HANDLE_VALUE) {
      // A deleted file keeps its name until its last handle closes: waited for, as a held one.
      if (GetLastError() == ERROR_ACCESS_DENIED && FileExists(lock.file)) return EWOULDBLOCK;
      return ENOLCK;
    }
    if (!IsRegular(h)) {
      CloseHandle(h);
      return ENOLCK;
    }
    lock.handle = reinterpret_cast<intptr_t>(h);
    lock.created = created;
    return 0;
  }
}

int LockFirstByte(FolderLock& lock, bool wait) {
  for (;;) {
    OVERLAPPED first{};
    if (LockFileEx(Handle(lock), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first)) return 0;
    DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return ENOLCK;
    if (!wait) return EWOULDBLOCK;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool StillNamed(const FolderLock& lock) {
  BY_HANDLE_FILE_INFORMATION open;
  std::optional<FileIdentity> named = IdentityOf(lock.file);
  return GetFileInformationByHandle(Handle(lock), &open) && named && named->device == open.dwVolumeSerialNumber &&
         named->inode == (static_cast<uint64_t>(open.nFileIndexHigh) << 32 | open.nFileIndexLow);
}

// Renamed to a name of its own and deleted there: "tilewerk.lock" is free at once, and the file
// goes when the last waiter has let go of it. By name, not through this save's handle: Wine would
// remove the file by the name the handle was opened with, which by then may be another save's new
// lock file. The save holds the lock, so the file of that name is the one it made.
void RemoveLockFile(FolderLock& lock) {
  const std::string gone = RandomName(lock.file + ".", "");
  if (MoveFileExW(WidePath(lock.file).c_str(), WidePath(gone).c_str(), 0)) DeleteFileW(WidePath(gone).c_str());
}

void CloseLockFile(FolderLock& lock) {
  if (lock.held) {
    OVERLAPPED first{};
    UnlockFileEx(Handle(lock), 0, 1, 0, &first);
  }
  CloseHandle(Handle(lock));
  lock.handle = -1;
  lock.created = false;
  lock.held = false;
}

}  // namespace tilewerk::system
