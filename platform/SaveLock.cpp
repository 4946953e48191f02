#include "platform/SaveLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"

namespace tilewerk {

namespace {

// One folder this process has locked. flock conflicts between two open descriptions even within
// one process, so a second taker must share the first one's descriptor instead of opening anew.
struct LockedFolder {
  dev_t device = 0;
  ino_t inode = 0;
  int fd = -1;
  int holders = 0;
};

// Saves run on the program's one main thread; the table needs no mutex. Constant-initialised, so
// that it outlives every lock kept in a static until the program ends.
constinit std::vector<LockedFolder> lockedFolders;

std::vector<LockedFolder>& Folders() { return lockedFolders; }

// What network file systems without locks answer (EBADF: NFS emulates flock with a write lock,
// which a folder opened for reading cannot take).
bool NoLocksHere(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EBADF; }

constexpr std::chrono::milliseconds PollInterval{20};

// 0 when the lock is ours, else the error number (EWOULDBLOCK when the time ran out).
int LockFolder(int fd, std::chrono::milliseconds limit, const std::function<void()>& beforeWaiting) {
  if (FileFaults* f = ActiveFileFaults) [[unlikely]] {
    if (++f->locks == f->failLock) return f->errorNumber;
  }
  // One try without waiting first: only a lock that is held is worth a word.
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    break;
  }
  if (limit == std::chrono::milliseconds::zero()) return EWOULDBLOCK;
  if (beforeWaiting) beforeWaiting();
  if (limit < std::chrono::milliseconds::zero()) {
    while (::flock(fd, LOCK_EX) != 0)
      if (errno != EINTR) return errno;
    return 0;
  }
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return EWOULDBLOCK;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(PollInterval, deadline - now));
  }
}

}  // namespace

std::optional<SaveLock> SaveLock::Take(const std::string& stylePath, std::chrono::milliseconds limit,
                                       const std::function<void()>& beforeWaiting) {
  const std::string folder = ExtractFileDir(ResolveSymlinks(stylePath));
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened (missing, or without read permission) gives no lock: the save
  // goes on without one, and itself reports whatever keeps it from writing there.
  if (fd < 0) return SaveLock(-1);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return SaveLock(-1);
  }
  auto& folders = Folders();
  for (size_t i = 0; i < folders.size(); ++i) {
    LockedFolder& held = folders[i];
    if (held.holders > 0 && held.device == st.st_dev && held.inode == st.st_ino) {
      ::close(fd);
      ++held.holders;
      return SaveLock(static_cast<int>(i));
    }
  }
  int error;
  try {
    error = LockFolder(fd, limit, beforeWaiting);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (error != 0) {
    ::close(fd);
    if (error == EWOULDBLOCK) return std::nullopt;
    if (NoLocksHere(error)) return SaveLock(-1);
    throw FileError(error);
  }
  size_t slot = 0;
  while (slot < folders.size() && folders[slot].holders > 0) ++slot;
  if (slot == folders.size()) folders.emplace_back();
  folders[slot] = {st.st_dev, st.st_ino, fd, 1};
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
  LockedFolder& held = Folders()[static_cast<size_t>(slot_)];
  slot_ = -1;
  if (--held.holders > 0) return;
  // Closing the only descriptor of the open description drops the flock.
  ::close(held.fd);
  held.fd = -1;
}

}  // namespace tilewerk
