// BinaryFile's own logic, the same on every system: the read-ahead, the fault seam, and the unique
// names. The system calls are in the twins, BinaryFilePosix.cpp and BinaryFileWindows.cpp.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"

namespace tilewerk {

namespace {

constexpr int kReadAhead = 64 * 1024;

}  // namespace

BinaryFile::BinaryFile(int fd) : fd_(fd), buffer_(std::make_unique_for_overwrite<uint8_t[]>(kReadAhead)) {
  if (FileFaults* f = ActiveFileFaults; f && f->contents) [[unlikely]]
    AttachMemoryContent();
}

std::string RandomName(const std::string& prefix, const std::string& suffix) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Drawn afresh for every name: processes forked from one parent must not share a sequence.
  std::random_device random;
  uint64_t bits = static_cast<uint64_t>(random()) << 32 | random();
  std::string name = prefix;
  for (int i = 0; i < 6; ++i, bits /= sizeof letters - 1) name += letters[bits % (sizeof letters - 1)];
  return name + suffix;
}

BinaryFile BinaryFile::CreateUnique(const std::string& prefix, const std::string& suffix, std::string& path) {
  for (int attempt = 0;; ++attempt) {
    std::string name = RandomName(prefix, suffix);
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
    if (fd_ >= 0) Release(fd_);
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
  if (fd_ >= 0) Release(fd_);
}

int BinaryFile::Read(void* buffer, int n) {
  const int got = ReadBuffered(static_cast<uint8_t*>(buffer), n);
  if (FileFaults* f = ActiveFileFaults) [[unlikely]]
    f->bytesRead += got;
  return got;
}

int BinaryFile::ReadBuffered(uint8_t* out, int n) {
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
    // Large reads go straight to the caller's memory; small ones refill the read-ahead. The small
    // rest of a large read goes straight too: refilling for it would copy the next large read
    // (a page of palettes) once more through the read-ahead, the following one too, and so on.
    int rest = n - done;
    bool direct = n >= kReadAhead;
    int got = ReadAt(direct ? out + done : buffer_.get(), direct ? rest : kReadAhead, position_);
    if (got == 0) break;
    if (direct) {
      done += got;
      position_ += got;
    } else {
      bufferStart_ = position_;
      bufferFill_ = got;
    }
  }
  return done;
}

int BinaryFile::Write(const void* buffer, int n) {
  DropReadAhead();
  const auto* in = static_cast<const uint8_t*>(buffer);
  if (FileFaults* f = ActiveFileFaults) [[unlikely]] {
    int allowed = n;
    if (++f->writes == f->shortWrite) allowed = n / 2;
    if (f->spaceLeft >= 0) allowed = static_cast<int>(std::min<int64_t>(allowed, f->spaceLeft));
    int done = WriteAll(in, allowed);
    if (f->spaceLeft >= 0) f->spaceLeft -= done;
    ReachPoint(FilePoint::AfterWrite, "");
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
    // A short count when the disk is full, as the callers expect.
    int put = WriteAt(in + done, n - done, position_);
    if (put == 0) break;
    done += put;
    position_ += put;
  }
  return done;
}

void BinaryFile::Seek(int64_t position) {
  if (position < 0) throw FileError(EINVAL);
  position_ = position;
}

bool BinaryFile::Eof() { return position_ >= Size(); }

void BinaryFile::Sync() {
  ReachPoint(FilePoint::BeforeSync, "");
  CountCall(&FileFaults::syncs, &FileFaults::failSync);
  FlushToDisk();
  ReachPoint(FilePoint::AfterSync, "");
}

void BinaryFile::DropReadAhead() { bufferFill_ = 0; }

}  // namespace tilewerk
