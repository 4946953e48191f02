// The save lock's holders and its waiting, the same on every system; what the lock is taken on
// is the twins' (FolderLock.h).
#include "platform/SaveLock.h"

#include <cerrno>
#include <thread>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/FolderLock.h"

namespace tilewerk {

namespace {

// One folder this process has locked. A second taker in this process shares the first one's lock
// instead of taking it anew: on Linux, flock conflicts between two open descriptions even within
// one process, and on Windows the lock file admits one opener.
struct LockedFolder {
  system::FolderLock lock;
  int holders = 0;
};

// Saves run on the program's one main thread; the table needs no mutex. Constant-initialised, so
// that it outlives every lock kept in a static until the program ends.
constinit std::vector<LockedFolder> lockedFolders;

// What network file systems without locks answer (EBADF: NFS emulates flock with a write lock,
// which a folder opened for reading cannot take).
bool NoLocksHere(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EBADF; }

constexpr std::chrono::milliseconds PollInterval{20};

// 0 when the lock is ours, else the error number (EWOULDBLOCK when the time ran out).
int LockFolder(system::FolderLock& lock, std::chrono::milliseconds limit, const std::function<void()>& beforeWaiting) {
  if (FileFaults* f = ActiveFileFaults) [[unlikely]] {
    if (++f->locks == f->failLock) return f->errorNumber;
  }
  // One try without waiting first: only a lock that is held is worth a word.
  int error = system::TryFolderLock(lock);
  if (error != EWOULDBLOCK) return error;
  if (limit == std::chrono::milliseconds::zero()) return EWOULDBLOCK;
  if (beforeWaiting) beforeWaiting();
  if (limit < std::chrono::milliseconds::zero()) return system::WaitForFolderLock(lock);
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    error = system::TryFolderLock(lock);
    if (error != EWOULDBLOCK) return error;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return EWOULDBLOCK;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(PollInterval, deadline - now));
  }
}

}  // namespace

std::optional<SaveLock> SaveLock::Take(const std::string& stylePath, std::chrono::milliseconds limit,
                                       const std::function<void()>& beforeWaiting) {
  std::optional<system::FolderLock> lock = system::OpenFolderLock(FolderPart(ResolveSymlinks(stylePath)));
  if (!lock) return SaveLock(-1);
  for (size_t i = 0; i < lockedFolders.size(); ++i) {
    LockedFolder& held = lockedFolders[i];
    if (held.holders > 0 && held.lock.folder.device == lock->folder.device &&
        held.lock.folder.inode == lock->folder.inode) {
      system::CloseFolderLock(*lock);
      ++held.holders;
      return SaveLock(static_cast<int>(i));
    }
  }
  int error;
  try {
    error = LockFolder(*lock, limit, beforeWaiting);
  } catch (...) {
    system::CloseFolderLock(*lock);
    throw;
  }
  if (error != 0) {
    system::CloseFolderLock(*lock);
    if (error == EWOULDBLOCK) return std::nullopt;
    if (NoLocksHere(error)) return SaveLock(-1);
    throw FileError(error);
  }
  size_t slot = 0;
  while (slot < lockedFolders.size() && lockedFolders[slot].holders > 0) ++slot;
  if (slot == lockedFolders.size()) lockedFolders.emplace_back();
  lockedFolders[slot] = {std::move(*lock), 1};
  return SaveLock(static_cast<int>(slot));
}

SaveLock::SaveLock(SaveLock&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }

SaveLock& SaveLock::operator=(SaveLock&& other) noexcept {
  if (this != &other) {
    Release();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

SaveLock::~SaveLock() { Release(); }

void SaveLock::Release() {
  if (slot_ < 0) return;
  LockedFolder& held = lockedFolders[static_cast<size_t>(slot_)];
  slot_ = -1;
  if (--held.holders > 0) return;
  system::CloseFolderLock(held.lock);
}

}  // namespace tilewerk
