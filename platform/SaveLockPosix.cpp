// The save lock on Linux (SaveLock.h): an exclusive fcntl lock on the first byte of the lock file,
// taken through an open file description of its own (F_OFD_SETLK). Such a lock conflicts with the
// classic fcntl locks that Wine's server takes for LockFileEx and that network file systems pass
// on to the server, so the Windows build under Wine and other machines on a shared folder see it;
// unlike a classic lock it does not vanish when this process closes some other descriptor of the
// file. The kernel drops it when the description closes, or the process dies.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FolderLock.h"
#include "platform/SaveLock.h"

namespace tilewerk::system {

std::string LockFileIn(const std::string& folder) { return folder + "/" + LockFileName; }

// Links are not followed: what a lock file's name leads to is never opened for writing.
int OpenLockFile(FolderLock& lock) {
  for (;;) {
    int fd = ::open(lock.file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(lock.file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;  // another save made it a moment ago
      created = fd >= 0;
    }
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return ENOLCK;
    }
    lock.handle = fd;
    lock.created = created;
    return 0;
  }
}

// A blocking request when waiting, not polling: the waiter then shows in /proc/locks, and gets the
// lock the moment it is free.
int LockFirstByte(FolderLock& lock, bool wait) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  while (::fcntl(static_cast<int>(lock.handle), wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) != 0) {
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : errno;
  }
  return 0;
}

bool StillNamed(const FolderLock& lock) {
  struct stat open {
  }, named{};
  return ::fstat(static_cast<int>(lock.handle), &open) == 0 && ::lstat(lock.file.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void RemoveLockFile(FolderLock& lock) { ::unlink(lock.file.c_str()); }

// Closing the description drops its lock.
void CloseLockFile(FolderLock& lock) {
  ::close(static_cast<int>(lock.handle));
  lock.handle = -1;
  lock.created = false;
  lock.held = false;
}

}  // namespace tilewerk::system
