// The Windows twin of SaveLock.cpp. A folder handle cannot be locked on Windows, so the lock is a
// file the save creates in the folder, "tilewerk.lock" (hidden), opened without sharing and with
// FILE_FLAG_DELETE_ON_CLOSE: while one process has it open, every other open fails with a sharing
// violation, and Windows closes the handle of a process that dies, which removes the file and
// frees the lock. A folder where the file cannot be created (read-only, no rights) gives no lock;
// the save itself then reports what keeps it from writing there, as where Linux cannot open the
// folder for reading. A save that finds the lock held says so once (beforeWaiting), then polls.
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/SaveLock.h"
#include "platform/WindowsApi.h"

namespace tilewerk {

namespace {

struct LockedFolder {
  uint64_t volume = 0, index = 0;
  HANDLE lock = INVALID_HANDLE_VALUE;
  int holders = 0;
};

constinit std::vector<LockedFolder> lockedFolders;

constexpr std::chrono::milliseconds PollInterval{20};

// The lock file's handle, INVALID_HANDLE_VALUE with error set to what kept it.
HANDLE TryLock(const std::string& folder, DWORD& error) {
  if (FileFaults* f = ActiveFileFaults) [[unlikely]] {
    if (++f->locks == f->failLock) {
      error = ERROR_NOT_SUPPORTED;
      return INVALID_HANDLE_VALUE;
    }
  }
  HANDLE h = CreateFileW(WidePath(folder + "\\tilewerk.lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  return h;
}

}  // namespace

std::optional<SaveLock> SaveLock::Take(const std::string& stylePath, std::chrono::milliseconds limit,
                                       const std::function<void()>& beforeWaiting) {
  const std::string folder = ExtractFileDir(ResolveSymlinks(stylePath));
  std::optional<FileIdentity> identity = IdentityOf(folder);
  if (!identity) return SaveLock(-1);
  for (size_t i = 0; i < lockedFolders.size(); ++i) {
    LockedFolder& held = lockedFolders[i];
    if (held.holders > 0 && held.volume == identity->device && held.index == identity->inode) {
      ++held.holders;
      return SaveLock(static_cast<int>(i));
    }
  }
  auto deadline = std::chrono::steady_clock::now() + limit;
  bool told = false;
  HANDLE lock;
  for (;;) {
    DWORD error;
    lock = TryLock(folder, error);
    if (lock != INVALID_HANDLE_VALUE) break;
    // Held by another save (sharing violation), or the file of a save just ending, already marked
    // for deletion (access denied while it goes): both pass.
    bool busy = error == ERROR_SHARING_VIOLATION || (error == ERROR_ACCESS_DENIED && FileExists(folder + "\\tilewerk.lock"));
    if (!busy) return SaveLock(-1);
    auto now = std::chrono::steady_clock::now();
    if (limit >= std::chrono::milliseconds::zero() && now >= deadline) return std::nullopt;
    // Told once, and only when the lock is held: the first try found it so.
    if (!told && beforeWaiting) beforeWaiting();
    told = true;
    std::this_thread::sleep_for(PollInterval);
  }
  size_t slot = 0;
  while (slot < lockedFolders.size() && lockedFolders[slot].holders > 0) ++slot;
  if (slot == lockedFolders.size()) lockedFolders.emplace_back();
  lockedFolders[slot] = {identity->device, identity->inode, lock, 1};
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
  CloseHandle(held.lock);
  held.lock = INVALID_HANDLE_VALUE;
}

}  // namespace tilewerk
