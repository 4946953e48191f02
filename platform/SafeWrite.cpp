// The safe write of every file besides the style file, and the flushes it defers, the same on
// every system; the system's calls are in FileSystem.h's twins.
#include <algorithm>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/FileSystem.h"

namespace tilewerk {

namespace {

DeferredSync* activeDeferredSync = nullptr;

}  // namespace

std::string CutToLeaveRoom(const std::string& path, size_t added) {
  const std::string name = FileNamePart(path);
  const std::string folder = path.substr(0, path.size() - name.size());
  const size_t longest = LongestFileName(folder.empty() ? "." : folder);
  return folder + CutName(name, longest > added ? longest - added : 1);
}

std::string TemporaryNamePrefix(const std::string& path, const std::string& suffix) {
  return CutToLeaveRoom(path, 1 + 6 + suffix.size()) + ".";
}

BinaryFile CreateTemporaryBeside(const std::string& path, const std::string& suffix, std::string& temporary) {
  return BinaryFile::CreateUnique(TemporaryNamePrefix(path, suffix), suffix, temporary);
}

void WriteFileSafely(const std::string& path, const std::function<void(BinaryFile&)>& write, Placement placement) {
  // A new file takes exactly the name given: a link of that name is a file that exists.
  const std::string target = placement == Placement::Replace ? ResolveSymlinks(path) : path;
  if (placement == Placement::Replace) RefuseNonRegularOutput(target);
  std::string temporary;
  BinaryFile file = CreateTemporaryBeside(target, ".tw$", temporary);
  // Where no one call flushes a whole file system, a deferred sync would have nothing to defer
  // to: every file is then flushed before it takes its name.
  DeferredSync* deferred = system::FlushesWholeFileSystem ? activeDeferredSync : nullptr;
  try {
    if (placement == Placement::Replace) file.TakePermissionsOfFileAt(target);
    write(file);
    if (!deferred) file.Sync();
    file.Close();
    if (placement == Placement::Replace)
      RenameFileReplace(temporary, target);
    else
      RenameFileNoReplace(temporary, target);
  } catch (...) {
    try {
      file.Close();
    } catch (const Failure&) {
      // The first failure is the one the user needs to see.
    }
    DeleteFile(temporary);
    throw;
  }
  const std::string folder = FolderPart(target);
  if (!deferred) {
    SyncFolder(folder);
  } else if (std::find(deferred->folders_.begin(), deferred->folders_.end(), folder) == deferred->folders_.end()) {
    deferred->folders_.push_back(folder);
  }
}

DeferredSync::DeferredSync() : previous_(activeDeferredSync) { activeDeferredSync = this; }

DeferredSync::~DeferredSync() {
  activeDeferredSync = previous_;
  try {
    Finish();
  } catch (...) {
    // Left by a failure that is already on its way to the user; the flush was only a courtesy.
  }
}

void DeferredSync::Finish() {
  // One flush writes every file of a file system at once; the folders' own flushes then make the
  // renames last.
  std::vector<uint64_t> flushed;
  while (!folders_.empty()) {
    const std::string folder = folders_.back();
    std::optional<FileIdentity> identity = IdentityOf(folder);
    if (!identity) throw FileError(ENOENT);
    if (std::find(flushed.begin(), flushed.end(), identity->device) == flushed.end()) {
      ReachPoint(FilePoint::BeforeSync, folder);
      CountCall(&FileFaults::syncs, &FileFaults::failSync);
      system::FlushFileSystemOf(folder);
      ReachPoint(FilePoint::AfterSync, folder);
      flushed.push_back(identity->device);
    }
    SyncFolder(folder);
    folders_.pop_back();
  }
}

}  // namespace tilewerk
