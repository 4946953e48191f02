// The safe write of every file the program writes, the same on every system; the system's calls
// are in FileSystem.h's twins.
#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/FileSystem.h"

namespace tilewerk {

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
  SafeWriteSteps steps;
  steps.placement = placement;
  WriteFileSafely(path, write, steps);
}

void WriteFileSafely(const std::string& path, const std::function<void(BinaryFile&)>& write,
                     const SafeWriteSteps& steps) {
  const bool replace = steps.placement == Placement::Replace;
  // A new file takes exactly the name given: a link of that name is a file that exists.
  const std::string target = replace ? ResolveSymlinks(path) : path;
  if (replace) RefuseNonRegularOutput(target);
  std::string temporary;
  BinaryFile file = CreateTemporaryBeside(steps.temporaryBeside.empty() ? target : steps.temporaryBeside,
                                          steps.temporarySuffix, temporary);
  try {
    if (replace) file.TakePermissionsOfFileAt(target);
    write(file);
    // Only a complete file on the disk ever takes the target's name.
    file.Sync();
    file.Close();
    if (steps.beforeRename) steps.beforeRename();
    if (replace)
      RenameFileReplace(temporary, target);
    else
      RenameFileNoReplace(temporary, target);
  } catch (...) {
    try {
      file.Close();
    } catch (const Failure&) {
      // The first failure is the one the user needs to see.
    }
    try {
      DeleteFile(temporary);
    } catch (const Failure&) {
    }
    throw;
  }
  try {
    if (steps.afterRename) steps.afterRename();
  } catch (const Failure&) {
  }
  try {
    SyncFolder(FolderPart(target));
  } catch (const Failure&) {
  }
}

}  // namespace tilewerk
