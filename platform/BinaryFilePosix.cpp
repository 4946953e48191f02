// BinaryFile's system calls on Linux: descriptors opened close-on-exec, transfers with pread and
// pwrite (the position is the object's own), identity from fstat.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"

namespace tilewerk {

namespace {

int RetryOpen(const std::string& path, int flags) {
  CountCall(&FileFaults::opens, &FileFaults::failOpen);
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw FileError(errno);
  return fd;
}

// Opens a file the program reads from. O_NONBLOCK lets the open of a pipe without writer return at
// once instead of hanging; fstat then refuses everything but a regular file.
int OpenInput(const std::string& path, int flags) {
  int fd;
  try {
    fd = RetryOpen(path, flags | O_NONBLOCK);
  } catch (const FileError& e) {
    if (e.ErrorNumber() == EISDIR) throw NotRegularFileError();
    throw;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int error = errno;
    bool regular = S_ISREG(st.st_mode);
    ::close(fd);
    if (regular) throw FileError(error);
    throw NotRegularFileError();
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void GivePermissions(int fd, const struct stat& from) {
  // The owner can only be handed on by a privileged user; anyone else keeps the file as theirs.
  if (::fchown(fd, from.st_uid, from.st_gid) != 0) {
  }
  // File systems without Unix permissions (FAT) refuse; their files have no bits to keep.
  if (::fchmod(fd, from.st_mode & 07777) != 0 && errno != EPERM && errno != EOPNOTSUPP) throw FileError(errno);
}

FileIdentity IdentityFrom(const struct stat& st) {
  int64_t size = st.st_size;
  if (FileFaults* f = ActiveFileFaults; f && f->contents) [[unlikely]] {
    if (const std::vector<uint8_t>* content = f->contents->Find(st.st_dev, st.st_ino))
      size = static_cast<int64_t>(content->size());
  }
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), size,
          st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

}  // namespace

BinaryFile BinaryFile::OpenExisting(const std::string& path) { return BinaryFile(OpenInput(path, O_RDWR)); }

BinaryFile BinaryFile::OpenForReading(const std::string& path) { return BinaryFile(OpenInput(path, O_RDONLY)); }

BinaryFile BinaryFile::Create(const std::string& path) {
  BinaryFile file(RetryOpen(path, O_RDWR | O_CREAT | O_TRUNC));
  if (file.memory_) file.memory_->clear();
  return file;
}

BinaryFile BinaryFile::CreateNew(const std::string& path) {
  BinaryFile file(RetryOpen(path, O_RDWR | O_CREAT | O_EXCL));
  // An inode number can come back after its file is gone.
  if (file.memory_) file.memory_->clear();
  return file;
}

void BinaryFile::AttachMemoryContent() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    int error = errno;
    ::close(fd_);
    fd_ = -1;
    throw FileError(error);
  }
  memory_ = &ActiveFileFaults->contents->Of(st.st_dev, st.st_ino);
}

void BinaryFile::Release(int fd) noexcept { ::close(fd); }

int BinaryFile::ReadAt(uint8_t* out, int n, int64_t position) {
  ssize_t got;
  do {
    got = ::pread(fd_, out, n, position);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw FileError(errno);
  return static_cast<int>(got);
}

int BinaryFile::WriteAt(const uint8_t* in, int n, int64_t position) {
  for (;;) {
    ssize_t put = ::pwrite(fd_, in, n, position);
    if (put >= 0) return static_cast<int>(put);
    if (errno == EINTR) continue;
    if (errno == ENOSPC || errno == EDQUOT) return 0;
    throw FileError(errno);
  }
}

int64_t BinaryFile::Size() {
  if (memory_) [[unlikely]]
    return static_cast<int64_t>(memory_->size());
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw FileError(errno);
  return st.st_size;
}

void BinaryFile::FlushToDisk() {
  if (::fsync(fd_) != 0) throw FileError(errno);
}

void BinaryFile::TakePermissionsOf(const BinaryFile& other) {
  struct stat st {};
  if (::fstat(other.fd_, &st) != 0) throw FileError(errno);
  GivePermissions(fd_, st);
}

void BinaryFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  memory_ = nullptr;
  if (::close(fd) != 0 && errno != EINTR) throw FileError(errno);
}

FileIdentity BinaryFile::Identity() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw FileError(errno);
  return IdentityFrom(st);
}

void BinaryFile::TakePermissionsOfFileAt(const std::string& path) {
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) GivePermissions(fd_, old);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return IdentityFrom(st);
}

}  // namespace tilewerk
