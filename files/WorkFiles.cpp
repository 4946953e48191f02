#include "files/WorkFiles.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "files/StyleFiles.h"
#include "platform/FileAccess.h"
#include "platform/Folder.h"

namespace tilewerk {

namespace {

const std::string BackupExtension = ".$$$";

}  // namespace

// The names are the style file's without its extension, cut where a style file of a name near the
// longest leaves no room. The cleanup of leftovers finds the temporary files by this very prefix.
std::string TemporaryPrefix(const std::string& target) {
  return TemporaryNamePrefix(WithExtension(target, ""), TemporarySuffix);
}

std::string BackupName(const std::string& target) {
  return CutToLeaveRoom(WithExtension(target, ""), BackupExtension.size()) + BackupExtension;
}

namespace {

bool IsTemporaryNameOf(const std::string& prefixName, const std::string& name) {
  if (name.size() != prefixName.size() + 6 + TemporarySuffix.size()) return false;
  if (name.compare(0, prefixName.size(), prefixName) != 0) return false;
  if (name.compare(name.size() - TemporarySuffix.size(), TemporarySuffix.size(), TemporarySuffix) != 0) return false;
  return std::all_of(name.begin() + static_cast<long>(prefixName.size()),
                     name.end() - static_cast<long>(TemporarySuffix.size()),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

}  // namespace

void RemoveLeftoverTemporaries(const std::string& target) {
  const std::string prefix = TemporaryPrefix(target);
  const std::string folder = FolderPart(target);
  const std::string prefixName = FileNamePart(prefix);
  std::vector<std::string> names;
  try {
    names = FileNamesIn(folder);
  } catch (const FileError&) {
    // A folder one may write in but not list (mode 0300) still takes the save; what killed saves
    // left there stays.
    return;
  }
  for (const std::string& name : names) {
    if (!IsTemporaryNameOf(prefixName, name)) continue;
    try {
      DeleteFile(folder + "/" + name);
    } catch (const FileError&) {
      // A leftover that will not go (another save may just have taken it away) costs only room.
    }
  }
}

bool IsWorkName(const std::string& path) {
  return WithExtension(path, TemporarySuffix) == path || WithExtension(path, BackupExtension) == path;
}

namespace {

// The path with its folder's links resolved, and the last part too when it is a link.
std::string ResolvedName(const std::string& path) {
  std::string resolved = ResolveSymlinks(path);
  if (resolved != path) return resolved;
  return ResolveSymlinks(FolderPart(path)) + "/" + FileNamePart(path);
}

}  // namespace

bool IsStyleFileOrWorkFile(const std::string& style, const std::string& path) {
  const std::string target = ResolveSymlinks(style);
  const std::string backup = BackupName(target);
  if (SameFile(path, target) || SameFile(path, backup)) return true;
  const std::string name = ResolvedName(path);
  if (name == target || name == backup) return true;
  const std::string prefix = TemporaryPrefix(target);
  // The last separator's place (npos + 1 == 0 when there is none).
  size_t cut = prefix.size() - FileNamePart(prefix).size() - 1;
  return name.compare(0, cut + 1, prefix, 0, cut + 1) == 0 &&
         IsTemporaryNameOf(prefix.substr(cut + 1), name.substr(std::min(name.size(), cut + 1)));
}

}  // namespace tilewerk
