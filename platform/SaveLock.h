#pragma once
// The lock that lets only one save at a time work beside a style file.
//
// On Linux it is an exclusive flock on the folder that holds the style file (links resolved). A
// folder's inode never changes while anyone waits on it, and it is the same object for the style
// file and for every other file whose temporary or backup name could meet its own (x.sty and x.STY
// share x.$$$). The kernel drops the lock of a process that dies, so a killed save never blocks
// the next. Where the file system gives no locks (some network file systems), or the folder cannot
// be opened for reading (mode 0300), saves go on without one. On Windows it is a hidden file
// "tilewerk.lock" in that folder, opened by one save at a time and deleted when it closes, or when
// the process dies (SaveLockWindows.cpp). Only saves take it: a reader opens the file once and
// reads it whole, and a save replaces the file in one rename, so the reader sees the old or the new
// file and never waits.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tilewerk {

// How saves take turns on this system, as the command line's help tells its users (German, whole
// lines); each twin describes its own lock.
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
