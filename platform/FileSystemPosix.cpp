// The file system's calls on Linux for the moves and the safe write (FileSystem.h), and the
// questions about a path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"

namespace tilewerk {

namespace {

// Opens a folder for flushing; -1 when this program may not read it (mode 0300: a file can be put
// there, but only its owner's reading could flush the folder), which leaves the flush to the
// system's own writeback.
int OpenFolderToFlush(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno != EACCES && errno != EPERM) throw FileError(errno);
  return fd;
}

}  // namespace

namespace system {

void MoveNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) throw FileError(errno);
  // File systems without RENAME_NOREPLACE: a hard link fails just as well when the name exists.
  if (::link(from.c_str(), to.c_str()) != 0) throw FileError(errno);
  if (::unlink(from.c_str()) != 0) throw FileError(errno);
}

void MoveReplace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw FileError(errno);
}

void RefuseUnreplaceable(const std::string& path) {
  struct stat st {};
  // A link of that name is replaced itself, whatever it leads to.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw FileError(EISDIR);
}

void MakeHardLink(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) throw FileError(errno);
}

void FlushFolder(const std::string& folder) {
  int fd = OpenFolderToFlush(folder);
  if (fd < 0) return;
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems cannot flush a folder at all; their renames are as safe as they get.
  if (rc != 0 && err != EINVAL) throw FileError(err);
}

bool NoHardLinks(int errorNumber) {
  // What file systems without hard links (FAT, some network shares) answer.
  return errorNumber == EPERM || errorNumber == EMLINK || errorNumber == EXDEV || errorNumber == ENOSYS ||
         errorNumber == EOPNOTSUPP;
}

}  // namespace system

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void DeleteFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) throw FileError(errno);
}

size_t LongestFileName(const std::string& folder) {
  long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // Below some room for a name of its own the answer cannot be right; 255 is what Linux's file
  // systems take.
  return longest >= 32 ? static_cast<size_t>(longest) : 255;
}

void RefuseNonRegularOutput(const std::string& path) {
  // stat, not open: opening a pipe without a reader, or a tape, does things of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw NotRegularFileError();
}

std::string ResolveSymlinks(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

bool SameFileName(const std::string& a, const std::string& b) { return a == b; }

}  // namespace tilewerk
