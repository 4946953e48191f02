/*
 * Lists folders, compares files by identity and creates chains of folders. Listing and creating
 * turn a system error into a FileError, while the comparison answers false instead.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/Errors.h"
#include "platform/Folder.h"

namespace tilewerk {

std::vector<std::string> FileNamesIn(const std::string& folder) {
  struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  std::vector<std::string> names;
  std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) throw FileError(errno);
  for (;;) {
    // The end and a failure both give no entry; only a failure sets errno.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) break;
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  }
  // This is still the errno of the last readdir: closedir runs only when dir goes out of scope,
  // after this test.
  if (errno != 0) throw FileError(errno);
  return names;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // Two missing paths are not the same file, even when spelled alike.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void CreateFolders(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw FileError(error.value());
}

}  // namespace tilewerk
