#pragma once
// The lock that lets only one save at a time work beside a style file, the same for the Linux and
// the Windows build, so that they take turns with each other too (a Linux and a Wine process, two
// machines on a shared folder):
//
// - The lock is an exclusive byte-range lock on the first byte of the file "tilewerk.lock" in the
//   folder that holds the style file (links resolved): fcntl on Linux, LockFileEx on Windows. Wine
//   takes a LockFileEx lock as a fcntl lock of the host, and network file systems hand both kinds
//   to the server, so each build sees the other's. A byte-range lock goes with the handle: the
//   system drops it when a save ends or dies, so a killed save never blocks the next.
// - A save opens the file, or creates it where there is none, and waits for the lock. Holding it,
//   it checks that the file it locked still has that name; if not (the previous save removed it
//   meanwhile), it takes the file that has the name now, and waits there.
// - A save that created the file removes it when it is done, while still holding the lock (on
//   Windows by renaming it away first, for Windows keeps the name of a removed file while others
//   have it open). A lock file that was there before stays, and one that another program made is
//   never removed: no lock file is left where none was, and none is taken from another program.
// - A lock file that cannot be opened for writing, or a file system without locks, gives no lock:
//   the save goes on without one.
//
// The lock file holds nothing. The folder is the unit because every file of it whose temporary or
// backup name could meet another's (x.sty and x.STY share x.$$$) then shares one lock. Only saves
// take it: a reader opens the file once and reads it whole, and a save replaces the file in one
// rename, so the reader sees the old or the new file and never waits.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tilewerk {

inline constexpr const char* LockFileName = "tilewerk.lock";

// How saves take turns, as the command line's help tells its users (German, whole lines).
extern const char* const SaveLockHelp;

class SaveLock {
 public:
  // No limit: wait as long as another save takes.
  static constexpr std::chrono::milliseconds Forever{-1};

  // Takes the lock for the folder of stylePath, waiting up to limit; nothing when the time ran
  // out. A lock this process already holds on that folder is shared, so no save waits for
  // itself: the lock ends when the last holder lets go. beforeWaiting, when given, is called once
  // when another program holds the lock, before the wait begins, so that the user hears why
  // nothing happens; it is not called when the lock is free.
  static std::optional<SaveLock> Take(const std::string& stylePath, std::chrono::milliseconds limit = Forever,
                                      const std::function<void()>& beforeWaiting = {});

  SaveLock(SaveLock&& other) noexcept;
  SaveLock& operator=(SaveLock&& other) noexcept;
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;
  ~SaveLock();

  // False when the file system gave no lock and the save goes on without one.
  bool Held() const { return slot_ >= 0; }

 private:
  explicit SaveLock(int slot) : slot_(slot) {}
  void Release();
  int slot_ = -1;  // this process's entry for the locked folder
};

}  // namespace tilewerk
