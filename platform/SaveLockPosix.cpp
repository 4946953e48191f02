// The save lock on Linux (SaveLock.h): an exclusive flock on the folder itself, opened for reading.
// The kernel drops it when the last descriptor of its open description closes, or the process dies.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FolderLock.h"
#include "platform/SaveLock.h"

namespace tilewerk {

const char* const SaveLockHelp =
    "Sperre: ein Befehl, der STYLE ändert, hält vom Laden bis zum Ende des Speicherns eine exklusive\n"
    "flock-Sperre auf dem Ordner, der die Texturdatei enthält (Verknüpfungen aufgelöst); ist sie\n"
    "belegt, sagt er es in einer Zeile auf stderr und wartet. Andere Programme, die in diesem Ordner\n"
    "speichern, nehmen dieselbe Sperre. Lesende Befehle (info, export-*) sperren nicht und brauchen nur\n"
    "Leserecht. Wo der Ordner nicht lesbar ist, wird ohne Sperre gespeichert.\n";

}  // namespace tilewerk

namespace tilewerk::system {

std::optional<FolderLock> OpenFolderLock(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // The identity of the folder opened, not of whatever the name gives a moment later.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  FolderLock lock;
  lock.folder.device = static_cast<uint64_t>(st.st_dev);
  lock.folder.inode = static_cast<uint64_t>(st.st_ino);
  lock.path = folder;
  lock.handle = fd;
  return lock;
}

int TryFolderLock(FolderLock& lock) {
  for (;;) {
    if (::flock(static_cast<int>(lock.handle), LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int WaitForFolderLock(FolderLock& lock) {
  // A blocking flock, not polling: the waiter then shows in /proc/locks, and gets the lock the
  // moment it is free.
  while (::flock(static_cast<int>(lock.handle), LOCK_EX) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

void CloseFolderLock(FolderLock& lock) {
  if (lock.handle < 0) return;
  // Closing the only descriptor of the open description drops the flock.
  ::close(static_cast<int>(lock.handle));
  lock.handle = -1;
}

}  // namespace tilewerk::system
