#include "files/WorkFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "files/StyleFiles.h"
#include "platform/FileAccess.h"

namespace tilewerk {

std::string TemporaryPrefix(const std::string& target) { return ChangeFileExt(target, "") + "."; }

std::string BackupName(const std::string& target) { return ChangeFileExt(target, ".$$$"); }

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) DeleteFile(path_);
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
  const std::string folder = ExtractFileDir(target);
  const std::string prefixName = prefix.substr(prefix.find_last_of('/') + 1);
  struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) return;
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(dir.get()))
    if (IsTemporaryNameOf(prefixName, entry->d_name)) leftovers.emplace_back(entry->d_name);
  for (const auto& name : leftovers) DeleteFile(folder + "/" + name);
}

bool IsWorkName(const std::string& path) {
  return ChangeFileExt(path, TemporarySuffix) == path || BackupName(path) == path;
}

namespace {

// The path with its folder's links resolved, and the last part too when it is a link.
std::string ResolvedName(const std::string& path) {
  std::string resolved = ResolveSymlinks(path);
  if (resolved != path) return resolved;
  size_t cut = path.find_last_of('/');
  std::string folder = cut == std::string::npos ? "." : path.substr(0, cut == 0 ? 1 : cut);
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  return ResolveSymlinks(folder) + "/" + name;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool IsStyleFileOrWorkFile(const std::string& style, const std::string& path) {
  const std::string target = ResolveSymlinks(style);
  const std::string backup = BackupName(target);
  if (SameFile(path, target) || SameFile(path, backup)) return true;
  const std::string name = ResolvedName(path);
  if (name == target || name == backup) return true;
  const std::string prefix = TemporaryPrefix(target);
  size_t cut = prefix.find_last_of('/');
  return name.compare(0, cut + 1, prefix, 0, cut + 1) == 0 &&
         IsTemporaryNameOf(prefix.substr(cut + 1), name.substr(std::min(name.size(), cut + 1)));
}

}  // namespace tilewerk
