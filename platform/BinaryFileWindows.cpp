// BinaryFile's system calls on Windows: files through the wide API, opened shared (a save can
// replace a file another program is reading), transfers at a position of the object's own, and
// identity from the volume serial number and the file index.
#include <cerrno>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/WindowsApi.h"

namespace tilewerk {

namespace {

HANDLE OpenHandle(const std::string& path, DWORD access, DWORD disposition) {
  RefuseTrimmedName(path);
  CountCall(&FileFaults::opens, &FileFaults::failOpen);
  HANDLE h =
      CreateFileW(WidePath(path).c_str(), access, ShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) ThrowLastError();
  return h;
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

int64_t Nanoseconds(LARGE_INTEGER time) { return time.QuadPart * 100; }

std::optional<FileIdentity> IdentityOfHandle(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandle(h, &info) || !GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
    return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
                      static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow),
                      Nanoseconds(basic.LastWriteTime), Nanoseconds(basic.ChangeTime)};
}

}  // namespace

// With the right to delete, which a rename over the file needs: a file that another program holds
// open without letting it be replaced is refused here, before a save has written anything.
BinaryFile BinaryFile::OpenExisting(const std::string& path) {
  return BinaryFile(OpenInput(path, GENERIC_READ | GENERIC_WRITE | DELETE));
}

BinaryFile BinaryFile::OpenForReading(const std::string& path) { return BinaryFile(OpenInput(path, GENERIC_READ)); }

BinaryFile BinaryFile::Create(const std::string& path) {
  RefuseNonRegularOutput(path);
  return BinaryFile(CreateOutput(path, CREATE_ALWAYS));
}

BinaryFile BinaryFile::CreateNew(const std::string& path) { return BinaryFile(CreateOutput(path, CREATE_NEW)); }

void BinaryFile::Release(int fd) noexcept { CloseHandle(ToHandle(fd)); }

// Contents in memory are a seam of the Linux fuzz targets only; here every file goes to the disk.
void BinaryFile::AttachMemoryContent() {}

int BinaryFile::ReadAt(uint8_t* out, int n, int64_t position) {
  OVERLAPPED at = At(position);
  DWORD got = 0;
  if (!ReadFile(ToHandle(fd_), out, static_cast<DWORD>(n), &got, &at)) {
    DWORD error = GetLastError();
    if (error != ERROR_HANDLE_EOF) throw WindowsFileError(error);
    return 0;
  }
  return static_cast<int>(got);
}

int BinaryFile::WriteAt(const uint8_t* in, int n, int64_t position) {
  OVERLAPPED at = At(position);
  DWORD put = 0;
  if (!WriteFile(ToHandle(fd_), in, static_cast<DWORD>(n), &put, &at)) {
    DWORD error = GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return 0;
    throw WindowsFileError(error);
  }
  return static_cast<int>(put);
}

int64_t BinaryFile::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(ToHandle(fd_), &size)) ThrowLastError();
  return size.QuadPart;
}

void BinaryFile::FlushToDisk() {
  if (!FlushFileBuffers(ToHandle(fd_))) ThrowLastError();
}

// Windows files carry no permission bits; the read-only attribute is the user's business and a
// replacement keeps its folder's access rules.
void BinaryFile::TakePermissionsOf(const BinaryFile&) {}

void BinaryFile::TakePermissionsOfFileAt(const std::string&) {}

void BinaryFile::Close() {
  if (fd_ < 0) return;
  HANDLE h = ToHandle(fd_);
  fd_ = -1;
  if (!CloseHandle(h)) ThrowLastError();
}

FileIdentity BinaryFile::Identity() const {
  std::optional<FileIdentity> identity = IdentityOfHandle(ToHandle(fd_));
  if (!identity) ThrowLastError();
  return *identity;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  HANDLE h = OpenForAttributes(path);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity = IdentityOfHandle(h);
  CloseHandle(h);
  return identity;
}

}  // namespace tilewerk
