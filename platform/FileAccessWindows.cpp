// The Windows twin of FileAccess.cpp: files through the wide API, shared so that a save can
// replace a file another program is reading (FILE_SHARE_DELETE), identity from the volume serial
// number and the file index, and renames with MoveFileExW's write-through.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/WindowsApi.h"

namespace tilewerk {

namespace {

constexpr int kReadAhead = 64 * 1024;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void AtPoint(FilePoint point, const std::string& path) {
  if (FileFaults* f = ActiveFileFaults; f && f->hook) [[unlikely]]
    f->hook(point, path);
}

void InjectFailure(int FileFaults::*counter, int FileFaults::*chosen) {
  if (FileFaults* f = ActiveFileFaults) [[unlikely]] {
    if (++(f->*counter) == f->*chosen) throw FileError(f->errorNumber);
  }
}

// BinaryFile keeps an int: Windows documents that only the lower 32 bits of a kernel handle are
// significant, so that 32- and 64-bit processes can share them.
int ToSlot(HANDLE h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)); }
HANDLE ToHandle(int slot) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(slot)); }

HANDLE OpenHandle(const std::string& path, DWORD access, DWORD disposition) {
  InjectFailure(&FileFaults::opens, &FileFaults::failOpen);
  HANDLE h = CreateFileW(WidePath(path).c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) ThrowLastError();
  return h;
}

// CON, NUL, COM1, LPT1 ... name devices in every folder and with any extension ("nul.txt"); some
// cannot even be opened without a console, so the name alone refuses them.
bool IsDeviceName(const std::string& path) {
  std::string name = UpperCase(ExtractFileName(path));
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" || name == "CONOUT$")
    return true;
  return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) && name[3] >= '1' && name[3] <= '9';
}

// A disk file, not a folder, a device (NUL, CON, COM1) or a pipe.
bool IsRegular(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

int OpenInput(const std::string& path, DWORD access) {
  if (IsDeviceName(path)) throw NotRegularFileError();
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) throw NotRegularFileError();
  HANDLE h = OpenHandle(path, access, OPEN_EXISTING);
  if (!IsRegular(h)) {
    CloseHandle(h);
    throw NotRegularFileError();
  }
  return ToSlot(h);
}

int CreateOutput(const std::string& path, DWORD disposition) {
  if (IsDeviceName(path)) throw NotRegularFileError();
  HANDLE h = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, disposition);
  if (!IsRegular(h)) {
    CloseHandle(h);
    throw NotRegularFileError();
  }
  return ToSlot(h);
}

OVERLAPPED At(int64_t position) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(position);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(position) >> 32);
  return at;
}

}  // namespace

BinaryFile::BinaryFile(int fd) : fd_(fd), buffer_(std::make_unique_for_overwrite<uint8_t[]>(kReadAhead)) {}

BinaryFile BinaryFile::OpenExisting(const std::string& path) {
  return BinaryFile(OpenInput(path, GENERIC_READ | GENERIC_WRITE));
}

BinaryFile BinaryFile::OpenForReading(const std::string& path) { return BinaryFile(OpenInput(path, GENERIC_READ)); }

BinaryFile BinaryFile::Create(const std::string& path) {
  RefuseNonRegularOutput(path);
  return BinaryFile(CreateOutput(path, CREATE_ALWAYS));
}

BinaryFile BinaryFile::CreateNew(const std::string& path) { return BinaryFile(CreateOutput(path, CREATE_NEW)); }

BinaryFile BinaryFile::CreateUnique(const std::string& prefix, const std::string& suffix, std::string& path) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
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
      bufferFill_(other.bufferFill_) {
  other.fd_ = -1;
}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) CloseHandle(ToHandle(fd_));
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
  if (fd_ >= 0) CloseHandle(ToHandle(fd_));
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
    int rest = n - done;
    bool direct = rest >= kReadAhead;
    OVERLAPPED at = At(position_);
    DWORD got = 0;
    if (!ReadFile(ToHandle(fd_), direct ? out + done : buffer_.get(), static_cast<DWORD>(direct ? rest : kReadAhead),
                  &got, &at)) {
      DWORD error = GetLastError();
      if (error != ERROR_HANDLE_EOF) throw WindowsFileError(error);
      got = 0;
    }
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
  if (FileFaults* f = ActiveFileFaults) [[unlikely]] {
    int allowed = n;
    if (++f->writes == f->shortWrite) allowed = n / 2;
    if (f->spaceLeft >= 0) allowed = static_cast<int>(std::min<int64_t>(allowed, f->spaceLeft));
    int done = WriteAll(in, allowed);
    if (f->spaceLeft >= 0) f->spaceLeft -= done;
    AtPoint(FilePoint::AfterWrite, "");
    return done;
  }
  return WriteAll(in, n);
}

int BinaryFile::WriteAll(const uint8_t* in, int n) {
  int done = 0;
  while (done < n) {
    OVERLAPPED at = At(position_);
    DWORD put = 0;
    if (!WriteFile(ToHandle(fd_), in + done, static_cast<DWORD>(n - done), &put, &at)) {
      DWORD error = GetLastError();
      if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) break;  // a short count
      throw WindowsFileError(error);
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
  LARGE_INTEGER size;
  if (!GetFileSizeEx(ToHandle(fd_), &size)) ThrowLastError();
  return size.QuadPart;
}

bool BinaryFile::Eof() { return position_ >= Size(); }

void BinaryFile::Sync() {
  AtPoint(FilePoint::BeforeSync, "");
  InjectFailure(&FileFaults::syncs, &FileFaults::failSync);
  if (!FlushFileBuffers(ToHandle(fd_))) ThrowLastError();
  AtPoint(FilePoint::AfterSync, "");
}

// Windows files carry no permission bits; the read-only attribute is the user's business and a
// replacement keeps its folder's access rules.
void BinaryFile::TakePermissionsOf(const BinaryFile&) {}

void BinaryFile::Close() {
  if (fd_ < 0) return;
  HANDLE h = ToHandle(fd_);
  fd_ = -1;
  if (!CloseHandle(h)) ThrowLastError();
}

void BinaryFile::DropReadAhead() { bufferFill_ = 0; }

namespace {

int64_t Nanoseconds(LARGE_INTEGER time) { return time.QuadPart * 100; }

std::optional<FileIdentity> IdentityOfHandle(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandle(h, &info) ||
      !GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
    return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
                      static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow),
                      Nanoseconds(basic.LastWriteTime), Nanoseconds(basic.ChangeTime)};
}

}  // namespace

FileIdentity BinaryFile::Identity() const {
  std::optional<FileIdentity> identity = IdentityOfHandle(ToHandle(fd_));
  if (!identity) ThrowLastError();
  return *identity;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  HANDLE h = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity = IdentityOfHandle(h);
  CloseHandle(h);
  return identity;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFile(const std::string& path) { return DeleteFileW(WidePath(path).c_str()) != 0; }

namespace {

void Move(const std::string& from, const std::string& to, DWORD flags) {
  if (!MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), flags | MOVEFILE_WRITE_THROUGH)) ThrowLastError();
}

}  // namespace

void RenameFileNoReplace(const std::string& from, const std::string& to) {
  AtPoint(FilePoint::BeforeRename, to);
  InjectFailure(&FileFaults::renames, &FileFaults::failRename);
  Move(from, to, 0);
  AtPoint(FilePoint::AfterRename, to);
}

void RenameFileReplace(const std::string& from, const std::string& to) {
  AtPoint(FilePoint::BeforeRename, to);
  InjectFailure(&FileFaults::renames, &FileFaults::failRename);
  Move(from, to, MOVEFILE_REPLACE_EXISTING);
  AtPoint(FilePoint::AfterRename, to);
}

// NTFS journals its folder entries, and MOVEFILE_WRITE_THROUGH returns only once a rename is on
// the disk: a folder has nothing left to flush (and cannot be opened for flushing without rights
// an ordinary user lacks). The seam's points stay, so that the tests' plans count alike.
void SyncFolder(const std::string& folder) {
  AtPoint(FilePoint::BeforeSync, folder);
  InjectFailure(&FileFaults::syncs, &FileFaults::failSync);
  AtPoint(FilePoint::AfterSync, folder);
}

namespace {

DeferredSync* activeDeferredSync = nullptr;

BinaryFile CreateTemporaryBeside(const std::string& target, std::string& temporary) {
  std::string name = ExtractFileName(target);
  std::string folder = target.substr(0, target.size() - name.size());
  // Cut so that the added part never makes a valid name too long for the file system.
  const std::string suffix = ".tw$";
  const size_t added = 1 + 6 + suffix.size();
  name = CutName(name, LongestFileName(folder.empty() ? "." : folder) - added);
  return BinaryFile::CreateUnique(folder + name + ".", suffix, temporary);
}

}  // namespace

void WriteFileSafely(const std::string& path, const std::function<void(BinaryFile&)>& write, Placement placement) {
  const std::string target = placement == Placement::Replace ? ResolveSymlinks(path) : path;
  RefuseNonRegularOutput(target);
  std::string temporary;
  BinaryFile file = CreateTemporaryBeside(target, temporary);
  try {
    write(file);
    // Windows offers an ordinary user no flush of a whole volume, so a deferred sync would have
    // nothing to defer to: every file is flushed before it takes its name.
    file.Sync();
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
  SyncFolder(ExtractFileDir(target));
}

DeferredSync::DeferredSync() : previous_(activeDeferredSync) { activeDeferredSync = this; }

DeferredSync::~DeferredSync() { activeDeferredSync = previous_; }

void DeferredSync::Finish() { folders_.clear(); }

void CreateHardLink(const std::string& from, const std::string& to) {
  AtPoint(FilePoint::BeforeLink, to);
  InjectFailure(&FileFaults::links, &FileFaults::failLink);
  if (!CreateHardLinkW(WidePath(to).c_str(), WidePath(from).c_str(), nullptr)) ThrowLastError();
  AtPoint(FilePoint::AfterLink, to);
}

void CopyFileContent(const std::string& from, const std::string& to) {
  BinaryFile in = BinaryFile::OpenForReading(from);
  BinaryFile out = BinaryFile::CreateNew(to);
  try {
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
    try {
      out.Close();
    } catch (const Failure&) {
    }
    DeleteFile(to);
    throw;
  }
}

void LinkOrCopyFile(const std::string& from, const std::string& to) {
  try {
    CreateHardLink(from, to);
  } catch (const FileError& e) {
    // FAT and many network shares have no hard links.
    switch (e.ErrorNumber()) {
      case EPERM:
      case EMLINK:
      case EXDEV:
      case EOPNOTSUPP:
      case EACCES:
        CopyFileContent(from, to);
        return;
      default:
        throw;
    }
  }
}

size_t LongestFileName(const std::string&) {
  // Every file system Windows writes to (NTFS, FAT with long names, exFAT, ReFS) takes 255 UTF-16
  // units, and a UTF-8 name never has fewer bytes than units, so a name cut to 255 bytes always
  // fits. Asking the volume (GetVolumeInformationW) would tell no more, and under Wine it writes a
  // line to stderr for a drive of the host's root.
  return 255;
}

void RefuseNonRegularOutput(const std::string& path) {
  if (IsDeviceName(path)) throw NotRegularFileError();
  // Opened for its attributes alone, and as a folder may be: a pipe or a device then answers by its
  // type without being read from or written to.
  HANDLE h = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  bool regular = IsRegular(h);
  CloseHandle(h);
  if (!regular) throw NotRegularFileError();
}

std::string ResolveSymlinks(const std::string& path) {
  HANDLE h = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return path;
  std::wstring final(32768, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
  CloseHandle(h);
  if (n == 0 || n >= final.size()) return path;
  final.resize(n);
  // The \\?\ form is for the wide API; the program's paths are the ordinary kind.
  if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) return "\\\\" + Narrow(final.substr(8));
  if (final.rfind(L"\\\\?\\", 0) == 0) return Narrow(final.substr(4));
  return Narrow(final);
}

}  // namespace tilewerk
