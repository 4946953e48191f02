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

const char* const SaveLockHelp =
    "Sperre: ein Befehl, der STYLE ändert, hält vom Laden bis zum Ende des Speicherns eine exklusive\n"
    "Sperre auf dem ersten Byte der Datei tilewerk.lock im Ordner der Texturdatei (Verknüpfungen\n"
    "aufgelöst): unter Linux mit fcntl, unter Windows mit LockFileEx, sodass beide einander sehen,\n"
    "auch unter Wine und auf Netzlaufwerken. Fehlt die Datei, legt er sie an und entfernt sie am Ende\n"
    "wieder; eine vorgefundene Datei bleibt. Nach dem Sperren prüft er, dass die gesperrte Datei noch\n"
    "diesen Namen trägt, sonst nimmt er die neue. Ist die Sperre belegt, sagt er es in einer Zeile auf\n"
    "stderr und wartet. Lesende Befehle (info, export-*) sperren nicht und brauchen nur Leserecht.\n"
    "Wo die Datei nicht angelegt oder nicht zum Schreiben geöffnet werden kann, wird ohne Sperre\n"
    "gespeichert.\n";

namespace {

// One folder this process has locked. A second taker in this process shares the first one's lock
// instead of taking it anew: the locks of two handles conflict even within one process.
struct LockedFolder {
  system::FolderLock lock;
  int holders = 0;
};

// Saves run on the program's one main thread; the table needs no mutex. Constant-initialised, so
// that it outlives every lock kept in a static until the program ends.
constinit std::vector<LockedFolder> lockedFolders;

// What file systems without locks answer (EINVAL: a kernel without locks of open descriptions).
bool NoLocksHere(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EBADF || error == EINVAL;
}

constexpr std::chrono::milliseconds PollInterval{20};

// Opens the lock file and locks it, until the file locked is the one that has the name: 0, or the
// error number (EWOULDBLOCK while another save holds it).
int TakeLockFile(system::FolderLock& lock, bool wait) {
  for (;;) {
    if (lock.handle < 0) {
      int error = system::OpenLockFile(lock);
      // A lock file that cannot be opened for writing (another user's, a read-only folder) gives
      // no lock; the save then says for itself what keeps it from writing.
      if (error != 0) return error == EWOULDBLOCK ? EWOULDBLOCK : ENOLCK;
    }
    if (int error = system::LockFirstByte(lock, wait)) return error;
    if (system::StillNamed(lock)) {
      lock.held = true;
      return 0;
    }
    // The save before this one removed the file while this one waited for it; the lock of a file
    // without a name would be shared with nobody, so this one takes its turn on the file that has
    // the name now (or makes it).
    system::CloseLockFile(lock);
  }
}

// 0 when the lock is ours, else the error number (EWOULDBLOCK when the time ran out).
int LockFolder(system::FolderLock& lock, std::chrono::milliseconds limit, const std::function<void()>& beforeWaiting) {
  if (FileFaults* f = ActiveFileFaults) [[unlikely]] {
    if (++f->locks == f->failLock) return f->errorNumber;
  }
  // One try without waiting first: only a lock that is held is worth a word.
  int error = TakeLockFile(lock, false);
  if (error != EWOULDBLOCK) return error;
  if (limit == std::chrono::milliseconds::zero()) return EWOULDBLOCK;
  if (beforeWaiting) beforeWaiting();
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    error = TakeLockFile(lock, limit < std::chrono::milliseconds::zero());
    if (error != EWOULDBLOCK) return error;
    auto now = std::chrono::steady_clock::now();
    if (limit >= std::chrono::milliseconds::zero() && now >= deadline) return EWOULDBLOCK;
    std::this_thread::sleep_for(limit < std::chrono::milliseconds::zero()
                                    ? PollInterval
                                    : std::min<std::chrono::steady_clock::duration>(PollInterval, deadline - now));
  }
}

// Lets go of the lock file; the save that made it removes it first, while it still holds the lock,
// so that no waiter takes it for the lock file after this. Only a file this save made, and only
// while it is still the one of that name; a taker that gave up waiting leaves it to the holder.
void ReleaseLockFile(system::FolderLock& lock) {
  if (lock.handle < 0) return;
  if (lock.held && lock.created && system::StillNamed(lock)) system::RemoveLockFile(lock);
  system::CloseLockFile(lock);
}

}  // namespace

std::optional<SaveLock> SaveLock::Take(const std::string& stylePath, std::chrono::milliseconds limit,
                                       const std::function<void()>& beforeWaiting) {
  const std::string folder = FolderPart(ResolveSymlinks(stylePath));
  std::optional<FileIdentity> folderIdentity = IdentityOf(folder);
  // A folder that cannot be seen gives no lock: the save itself reports what keeps it from writing.
  if (!folderIdentity) return SaveLock(-1);
  for (size_t i = 0; i < lockedFolders.size(); ++i) {
    LockedFolder& held = lockedFolders[i];
    if (held.holders > 0 && held.lock.folder.device == folderIdentity->device &&
        held.lock.folder.inode == folderIdentity->inode) {
      ++held.holders;
      return SaveLock(static_cast<int>(i));
    }
  }
  system::FolderLock lock{*folderIdentity, system::LockFileIn(folder)};
  int error;
  try {
    error = LockFolder(lock, limit, beforeWaiting);
  } catch (...) {
    ReleaseLockFile(lock);
    throw;
  }
  if (error != 0) {
    ReleaseLockFile(lock);
    if (error == EWOULDBLOCK) return std::nullopt;
    if (NoLocksHere(error)) return SaveLock(-1);
    throw FileError(error);
  }
  size_t slot = 0;
  while (slot < lockedFolders.size() && lockedFolders[slot].holders > 0) ++slot;
  if (slot == lockedFolders.size()) lockedFolders.emplace_back();
  lockedFolders[slot] = {std::move(lock), 1};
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
  ReleaseLockFile(held.lock);
}

}  // namespace tilewerk
