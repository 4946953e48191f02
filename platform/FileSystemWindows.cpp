// The file system's calls on Windows for the moves and the safe write (FileSystem.h), and the
// questions about a path: renames with MoveFileExW's write-through, paths through the wide API.
#include <cerrno>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/WindowsApi.h"

namespace tilewerk {

namespace {

void Move(const std::string& from, const std::string& to, DWORD flags) {
  RefuseTrimmedName(to);
  if (!MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), flags | MOVEFILE_WRITE_THROUGH)) ThrowLastError();
}

}  // namespace

namespace system {

void MoveNoReplace(const std::string& from, const std::string& to) { Move(from, to, 0); }

void MoveReplace(const std::string& from, const std::string& to) { Move(from, to, MOVEFILE_REPLACE_EXISTING); }

void RefuseUnreplaceable(const std::string& path) {
  // MoveFileExW refuses to replace a folder or a write-protected file.
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    throw WindowsFileError(ERROR_ACCESS_DENIED);
}

void MakeHardLink(const std::string& from, const std::string& to) {
  RefuseTrimmedName(to);
  if (!CreateHardLinkW(WidePath(to).c_str(), WidePath(from).c_str(), nullptr)) ThrowLastError();
}

// NTFS journals its folder entries, and MOVEFILE_WRITE_THROUGH returns only once a rename is on
// the disk: a folder has nothing left to flush (and cannot be opened for flushing without rights
// an ordinary user lacks).
void FlushFolder(const std::string&) {}

bool NoHardLinks(int errorNumber) {
  // FAT and many network shares have no hard links.
  return errorNumber == EPERM || errorNumber == EMLINK || errorNumber == EXDEV || errorNumber == EOPNOTSUPP ||
         errorNumber == EACCES;
}

}  // namespace system

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void DeleteFile(const std::string& path) {
  if (!DeleteFileW(WidePath(path).c_str())) ThrowLastError();
}

size_t LongestFileName(const std::string&) {
  // Every file system Windows writes to (NTFS, FAT with long names, exFAT, ReFS) takes 255 UTF-16
  // units, and a UTF-8 name never has fewer bytes than units, so a name cut to 255 bytes always
  // fits. Asking the volume (GetVolumeInformationW) would tell no more, and under Wine it writes a
  // line to stderr for a drive of the host's root.
  return 255;
}

void RefuseNonRegularOutput(const std::string& path) {
  RefuseTrimmedName(path);
  if (IsDeviceName(path)) throw NotRegularFileError();
  // Opened for its attributes alone: a pipe or a device then answers by its type without being
  // read from or written to.
  HANDLE h = OpenForAttributes(path);
  if (h == INVALID_HANDLE_VALUE) return;
  bool regular = IsRegular(h);
  CloseHandle(h);
  if (!regular) throw NotRegularFileError();
}

std::string ResolveSymlinks(const std::string& path) {
  // Not resolved to the name without its last dot or blank: that name is refused where it is used.
  try {
    RefuseTrimmedName(path);
  } catch (const FileError&) {
    return path;
  }
  HANDLE h = OpenForAttributes(path);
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

bool SameFileName(const std::string& a, const std::string& b) {
  // The ordinal comparison without case is the one the file systems use for names: no locale's
  // rules, every letter's simple upper case.
  const std::wstring wideA = Widen(a), wideB = Widen(b);
  return CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                              static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace tilewerk
