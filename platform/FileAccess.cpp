#include "platform/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileFaults.h"

namespace tilewerk {

namespace {

constexpr int kReadAhead = 64 * 1024;

void AtPoint(FilePoint point, const std::string& path) {
  if (FileFaults* f = ActiveFileFaults; f && f->hook) [[unlikely]]
    f->hook(point, path);
}

// Counts one call of a kind and raises the injected failure when it is the chosen one.
void InjectFailure(int FileFaults::*counter, int FileFaults::*chosen) {
  if (FileFaults* f = ActiveFileFaults) [[unlikely]] {
    if (++(f->*counter) == f->*chosen) throw FileError(f->errorNumber);
  }
}

int RetryOpen(const std::string& path, int flags) {
  InjectFailure(&FileFaults::opens, &FileFaults::failOpen);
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

}  // namespace

BinaryFile::BinaryFile(int fd) : fd_(fd), buffer_(std::make_unique_for_overwrite<uint8_t[]>(kReadAhead)) {
  if (FileFaults* f = ActiveFileFaults; f && f->contents) [[unlikely]] {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      int error = errno;
      ::close(fd);
      fd_ = -1;
      throw FileError(error);
    }
    memory_ = &f->contents->Of(st.st_dev, st.st_ino);
  }
}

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

BinaryFile BinaryFile::CreateUnique(const std::string& prefix, const std::string& suffix, std::string& path) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Drawn afresh for every name: processes forked from one parent must not share a sequence.
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    uint64_t bits = static_cast<uint64_t>(random()) << 32 | random();
    std::string name = prefix;
    for (int i = 0; i < 6; ++i, bits /= sizeof letters - 1) name += letters[bits % (sizeof letters - 1)];
    name += suffix;
    try {
      BinaryFile file = CreateNew(name);
      path = std::move(name);
      return file;
    } catch (const FileError& e) {
      if (e.ErrorNumber() != EEXIST || attempt == 99) throw;
    }
  }
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : fd_(other.fd_),
      position_(other.position_),
      buffer_(std::move(other.buffer_)),
      bufferStart_(other.bufferStart_),
      bufferFill_(other.bufferFill_),
      memory_(other.memory_) {
  other.fd_ = -1;
  other.memory_ = nullptr;
}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    position_ = other.position_;
    buffer_ = std::move(other.buffer_);
    bufferStart_ = other.bufferStart_;
    bufferFill_ = other.bufferFill_;
    memory_ = other.memory_;
    other.fd_ = -1;
    other.memory_ = nullptr;
  }
  return *this;
}

BinaryFile::~BinaryFile() {
  if (fd_ >= 0) ::close(fd_);
}

int BinaryFile::Read(void* buffer, int n) {
  auto* out = static_cast<uint8_t*>(buffer);
  if (memory_) [[unlikely]] {
    if (n <= 0) return 0;
    int64_t size = static_cast<int64_t>(memory_->size());
    int got = static_cast<int>(std::clamp<int64_t>(size - position_, 0, n));
    if (got > 0) std::memcpy(out, memory_->data() + position_, static_cast<size_t>(got));
    position_ += got;
    return got;
  }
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
  if (FileFaults* f = ActiveFileFaults) [[unlikely]] {
    int allowed = n;
    if (++f->writes == f->shortWrite) allowed = n / 2;
    if (f->spaceLeft >= 0) allowed = static_cast<int>(std::min<int64_t>(allowed, f->spaceLeft));
    done = WriteAll(in, allowed);
    if (f->spaceLeft >= 0) f->spaceLeft -= done;
    AtPoint(FilePoint::AfterWrite, "");
    return done;
  }
  return WriteAll(in, n);
}

int BinaryFile::WriteAll(const uint8_t* in, int n) {
  if (memory_) [[unlikely]] {
    if (n <= 0) return 0;
    // Appended rather than resized where it can be: a resize would clear the bytes first.
    if (static_cast<size_t>(position_) > memory_->size()) memory_->resize(static_cast<size_t>(position_));
    size_t over = std::min(memory_->size() - static_cast<size_t>(position_), static_cast<size_t>(n));
    if (over > 0) std::memcpy(memory_->data() + position_, in, over);
    memory_->insert(memory_->end(), in + over, in + n);
    position_ += n;
    return n;
  }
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
  if (memory_) [[unlikely]]
    return static_cast<int64_t>(memory_->size());
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw FileError(errno);
  return st.st_size;
}

bool BinaryFile::Eof() { return position_ >= Size(); }

void BinaryFile::Sync() {
  AtPoint(FilePoint::BeforeSync, "");
  InjectFailure(&FileFaults::syncs, &FileFaults::failSync);
  if (::fsync(fd_) != 0) throw FileError(errno);
  AtPoint(FilePoint::AfterSync, "");
}

namespace {

void GivePermissions(int fd, const struct stat& from) {
  // The owner can only be handed on by a privileged user; anyone else keeps the file as theirs.
  if (::fchown(fd, from.st_uid, from.st_gid) != 0) {
  }
  // File systems without Unix permissions (FAT) refuse; their files have no bits to keep.
  if (::fchmod(fd, from.st_mode & 07777) != 0 && errno != EPERM && errno != EOPNOTSUPP) throw FileError(errno);
}

}  // namespace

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

void BinaryFile::DropReadAhead() { bufferFill_ = 0; }

namespace {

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

FileIdentity BinaryFile::Identity() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw FileError(errno);
  return IdentityFrom(st);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return IdentityFrom(st);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

namespace {

void RenameNoReplaceNow(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) throw FileError(errno);
  // File systems without RENAME_NOREPLACE: a hard link fails just as well when the name exists.
  if (::link(from.c_str(), to.c_str()) != 0) throw FileError(errno);
  if (::unlink(from.c_str()) != 0) throw FileError(errno);
}

}  // namespace

void RenameFileNoReplace(const std::string& from, const std::string& to) {
  AtPoint(FilePoint::BeforeRename, to);
  InjectFailure(&FileFaults::renames, &FileFaults::failRename);
  RenameNoReplaceNow(from, to);
  AtPoint(FilePoint::AfterRename, to);
}

void RenameFileReplace(const std::string& from, const std::string& to) {
  AtPoint(FilePoint::BeforeRename, to);
  InjectFailure(&FileFaults::renames, &FileFaults::failRename);
  if (::rename(from.c_str(), to.c_str()) != 0) throw FileError(errno);
  AtPoint(FilePoint::AfterRename, to);
}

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

void SyncFolder(const std::string& folder) {
  AtPoint(FilePoint::BeforeSync, folder);
  InjectFailure(&FileFaults::syncs, &FileFaults::failSync);
  int fd = OpenFolderToFlush(folder);
  if (fd < 0) return;
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems cannot flush a folder at all; their renames are as safe as they get.
  if (rc != 0 && err != EINVAL) throw FileError(err);
  AtPoint(FilePoint::AfterSync, folder);
}

namespace {

DeferredSync* activeDeferredSync = nullptr;

// Creates a fresh file beside target under a name that did not exist; its name goes to temporary.
BinaryFile CreateTemporaryBeside(const std::string& target, std::string& temporary) {
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  // Cut so that the added part never makes a valid name too long for the file system.
  const std::string suffix = ".tw$";
  const size_t added = 1 + 6 + suffix.size();
  std::string name = CutName(target.substr(folder.size()), LongestFileName(folder.empty() ? "." : folder) - added);
  return BinaryFile::CreateUnique(folder + name + ".", suffix, temporary);
}

void SyncFileSystemOf(const std::string& folder) {
  AtPoint(FilePoint::BeforeSync, folder);
  InjectFailure(&FileFaults::syncs, &FileFaults::failSync);
  int fd = OpenFolderToFlush(folder);
  if (fd < 0) return;
  int rc = ::syncfs(fd);
  int err = errno;
  ::close(fd);
  if (rc != 0) throw FileError(err);
  AtPoint(FilePoint::AfterSync, folder);
}

dev_t DeviceOf(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) throw FileError(errno);
  return st.st_dev;
}

}  // namespace

void WriteFileSafely(const std::string& path, const std::function<void(BinaryFile&)>& write, Placement placement) {
  // A new file takes exactly the name given: a link of that name is a file that exists.
  const std::string target = placement == Placement::Replace ? ResolveSymlinks(path) : path;
  if (placement == Placement::Replace) RefuseNonRegularOutput(target);
  std::string temporary;
  BinaryFile file = CreateTemporaryBeside(target, temporary);
  DeferredSync* deferred = activeDeferredSync;
  try {
    struct stat old {};
    // Only a regular file hands on its bits; stat, not open, so that a pipe of that name cannot
    // block us.
    if (placement == Placement::Replace && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
      GivePermissions(file.Handle(), old);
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
  const std::string folder = ExtractFileDir(target);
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
  // One syncfs writes every file of a file system at once; the folders' own flushes then make the
  // renames last.
  std::vector<dev_t> flushed;
  while (!folders_.empty()) {
    const std::string folder = folders_.back();
    dev_t device = DeviceOf(folder);
    if (std::find(flushed.begin(), flushed.end(), device) == flushed.end()) {
      SyncFileSystemOf(folder);
      flushed.push_back(device);
    }
    SyncFolder(folder);
    folders_.pop_back();
  }
}

void CreateHardLink(const std::string& from, const std::string& to) {
  AtPoint(FilePoint::BeforeLink, to);
  InjectFailure(&FileFaults::links, &FileFaults::failLink);
  if (::link(from.c_str(), to.c_str()) != 0) throw FileError(errno);
  AtPoint(FilePoint::AfterLink, to);
}

void CopyFileContent(const std::string& from, const std::string& to) {
  BinaryFile in = BinaryFile::OpenForReading(from);
  BinaryFile out = BinaryFile::CreateNew(to);
  try {
    out.TakePermissionsOf(in);
    std::vector<uint8_t> block(1 << 20);
    for (;;) {
      int got = in.Read(block.data(), static_cast<int>(block.size()));
      if (got == 0) break;
      if (out.Write(block.data(), got) != got) throw FileError(ENOSPC);
    }
    out.Sync();
    out.Close();
  } catch (...) {
    // Half a copy would pass for a good one.
    ::unlink(to.c_str());
    throw;
  }
}

void LinkOrCopyFile(const std::string& from, const std::string& to) {
  try {
    CreateHardLink(from, to);
  } catch (const FileError& e) {
    // File systems without hard links (FAT, some network shares) say so with one of these.
    switch (e.ErrorNumber()) {
      case EPERM:
      case EMLINK:
      case EXDEV:
      case ENOSYS:
      case EOPNOTSUPP:
        CopyFileContent(from, to);
        return;
      default:
        throw;
    }
  }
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

}  // namespace tilewerk
