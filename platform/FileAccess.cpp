#include "platform/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Errors.h"

namespace {

constexpr int kReadAhead = 64 * 1024;

int RetryOpen(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw FileError(errno);
  return fd;
}

size_t NameStart(const std::string& path) {
  size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? 0 : cut + 1;
}

}  // namespace

BinaryFile::BinaryFile(int fd) : fd_(fd), buffer_(std::make_unique<uint8_t[]>(kReadAhead)) {}

BinaryFile BinaryFile::OpenExisting(const std::string& path) { return BinaryFile(RetryOpen(path, O_RDWR)); }

BinaryFile BinaryFile::OpenForReading(const std::string& path) {
  return BinaryFile(RetryOpen(path, O_RDONLY));
}

BinaryFile BinaryFile::Create(const std::string& path) {
  return BinaryFile(RetryOpen(path, O_RDWR | O_CREAT | O_TRUNC));
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : fd_(other.fd_),
      position_(other.position_),
      buffer_(std::move(other.buffer_)),
      bufferStart_(other.bufferStart_),
      bufferFill_(other.bufferFill_) {
  other.fd_ = -1;
}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    position_ = other.position_;
    buffer_ = std::move(other.buffer_);
    bufferStart_ = other.bufferStart_;
    bufferFill_ = other.bufferFill_;
    other.fd_ = -1;
  }
  return *this;
}

BinaryFile::~BinaryFile() {
  if (fd_ >= 0) ::close(fd_);
}

int BinaryFile::Read(void* buffer, int n) {
  auto* out = static_cast<uint8_t*>(buffer);
  int done = 0;
  while (done < n) {
    int64_t offset = position_ - bufferStart_;
    if (offset >= 0 && offset < bufferFill_) {
      int take = static_cast<int>(std::min<int64_t>(n - done, bufferFill_ - offset));
      std::memcpy(out + done, buffer_.get() + offset, take);
      done += take;
      position_ += take;
      continue;
    }
    // Large reads go straight to the caller's memory; small ones refill the read-ahead.
    int rest = n - done;
    bool direct = rest >= kReadAhead;
    ssize_t got;
    do {
      got = ::pread(fd_, direct ? out + done : buffer_.get(), direct ? rest : kReadAhead, position_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw FileError(errno);
    if (got == 0) break;
    if (direct) {
      done += static_cast<int>(got);
      position_ += got;
    } else {
      bufferStart_ = position_;
      bufferFill_ = static_cast<int>(got);
    }
  }
  return done;
}

int BinaryFile::Write(const void* buffer, int n) {
  DropReadAhead();
  const auto* in = static_cast<const uint8_t*>(buffer);
  int done = 0;
  while (done < n) {
    ssize_t put = ::pwrite(fd_, in + done, n - done, position_);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC || errno == EDQUOT) break;  // a short count, as the callers expect
      throw FileError(errno);
    }
    if (put == 0) break;
    done += static_cast<int>(put);
    position_ += put;
  }
  return done;
}

void BinaryFile::Seek(int64_t position) {
  if (position < 0) throw FileError(EINVAL);
  position_ = position;
}

int64_t BinaryFile::Size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw FileError(errno);
  return st.st_size;
}

bool BinaryFile::Eof() { return position_ >= Size(); }

void BinaryFile::Sync() {
  if (::fsync(fd_) != 0) throw FileError(errno);
}

void BinaryFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw FileError(errno);
}

void BinaryFile::DropReadAhead() { bufferFill_ = 0; }

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void RenameFileNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) throw FileError(errno);
  // File systems without RENAME_NOREPLACE: a hard link fails just as well when the name exists.
  if (::link(from.c_str(), to.c_str()) != 0) throw FileError(errno);
  if (::unlink(from.c_str()) != 0) throw FileError(errno);
}

void RenameFileReplace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw FileError(errno);
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw FileError(errno);
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (rc != 0 && err != EINVAL) throw FileError(err);
}

std::string ExtractFileExt(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < NameStart(path)) return "";
  return path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < NameStart(path)) return path + ext;
  return path.substr(0, dot) + ext;
}

std::string ExtractFileDir(const std::string& path) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}
