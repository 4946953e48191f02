#pragma once
// A seam in the file layer through which tests make writes come short, opens, links, renames and
// fsyncs fail, the disk fill up, or the process stop at a named point, and through which the fuzz
// targets keep file contents in memory. With no plan installed every file call pays one test of a
// null pointer.

#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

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

// File contents held in memory, one buffer per file (by device and inode number). While a plan
// with contents is installed, what the binary files of the POSIX file layer write and read goes
// here and the files on the disk stay empty; names, links, renames, permissions and flushes stay
// real, so a save takes every step it takes on the disk, and a link or rename carries the content
// with the inode as the disk does. For fuzzing: even on a memory-backed file system, the pages of
// the megabytes a save writes cost more than the rest of a run. A file that was on the disk before
// the plan reads as empty.
class MemoryContents {
 public:
  // The content of a file, empty when nothing was written to it yet.
  std::vector<uint8_t>& Of(uint64_t device, uint64_t inode);
  // The content of a file, or null when there is none.
  const std::vector<uint8_t>* Find(uint64_t device, uint64_t inode) const;
  // Forgets every file but keeps its entry and buffer for the next ones: a fuzz run then pays no
  // fresh pages for what it writes, and allocates nothing that outlives it (libFuzzer runs an
  // input again, and checks for leaks, after every run that ends with more allocations than frees).
  void Clear();

 private:
  struct File {
    uint64_t device = 0, inode = 0;
    bool used = false;
    std::vector<uint8_t> content;
  };
  // A deque, so that growing it leaves the open files' references to their content valid.
  std::deque<File> files_;
};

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
  // Where file contents go instead of the disk; null: to the disk.
  MemoryContents* contents = nullptr;

  // Calls counted so far.
  int opens = 0;
  int writes = 0;
  int syncs = 0;
  int links = 0;
  int renames = 0;
  int locks = 0;
  int64_t bytesRead = 0;  // what the binary files' reads returned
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
