#pragma once
// A seam in the file layer through which tests make writes come short, opens, links, renames and
// fsyncs fail, the disk fill up, or the process stop at a named point. With no plan installed
// every file call pays one test of a null pointer.

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Errors.h"

namespace tilewerk {

// Named points at which the file layer calls the plan's hook, with the path concerned.
enum class FilePoint {
  AfterWrite,  // after each write call, whatever it wrote
  BeforeSync,  // before the fsync of a file or a folder
  AfterSync,
  BeforeLink,  // before a hard link is made (path: the new name)
  AfterLink,
  BeforeRename,  // before a rename (path: the new name)
  AfterRename,
};

const char* FilePointName(FilePoint point);

struct FileFaults {
  // Which call of each kind fails, counted from 1 since the plan was installed; 0 for none.
  int shortWrite = 0;  // that write stores only half of its bytes and reports the short count
  int failOpen = 0;    // opening or creating a file
  int failSync = 0;    // fsync of a file or of a folder, counted together
  int failLink = 0;
  int failRename = 0;
  int failLock = 0;       // taking a save lock (errorNumber ENOLCK: a file system without locks)
  int errorNumber = EIO;  // the system error an injected failure reports
  // Bytes the disk still takes, over all writes; a write beyond them comes short. -1: no limit.
  int64_t spaceLeft = -1;
  std::function<void(FilePoint point, const std::string& path)> hook;

  // Calls counted so far.
  int opens = 0;
  int writes = 0;
  int syncs = 0;
  int links = 0;
  int renames = 0;
  int locks = 0;
};

// The installed plan, or null.
inline FileFaults* ActiveFileFaults = nullptr;

// The file layer's side of the seam: the plan's hook called at a named point.
inline void ReachPoint(FilePoint point, const std::string& path) {
  if (FileFaults* f = ActiveFileFaults; f && f->hook) [[unlikely]]
    f->hook(point, path);
}

// Counts one call of a kind and raises the planned failure when it is the chosen one.
inline void CountCall(int FileFaults::*counter, int FileFaults::*chosen) {
  if (FileFaults* f = ActiveFileFaults) [[unlikely]] {
    if (++(f->*counter) == f->*chosen) throw FileError(f->errorNumber);
  }
}

// Installs a plan while it lives and removes it afterwards.
class ScopedFileFaults {
 public:
  explicit ScopedFileFaults(FileFaults& faults) : previous_(ActiveFileFaults) { ActiveFileFaults = &faults; }
  ~ScopedFileFaults() { ActiveFileFaults = previous_; }
  ScopedFileFaults(const ScopedFileFaults&) = delete;
  ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;

 private:
  FileFaults* previous_;
};

}  // namespace tilewerk
