/*
 * Carries text and paths between the program's UTF-8 and the UTF-16 of the wide Windows calls, and
 * turns Windows error codes into the program's file errors. Paths go through Widen into WidePath,
 * which adds the long-path prefix where it is needed. Error codes go through ErrnoFor, from which
 * a WindowsFileError derives both its number and its text. The two name checks look at the text
 * alone and need no file, while IsRegular asks an open handle.
 */
#include <cerrno>

#include "platform/FileAccess.h"
#include "platform/WindowsApi.h"

namespace tilewerk {

std::wstring Widen(const std::string& text) {
  // The conversion call fails on a length of zero, so empty text is answered before it.
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // Not UTF-8: the bytes as they are, one character each, so that the open fails with a clear
  // "not found" rather than on a name nobody wrote.
  if (n <= 0) return std::wstring(text.begin(), text.end());
  // The length was passed in, so n counts no terminating null and the string has exactly the
  // converted characters.
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr, nullptr);
  return narrow;
}

std::wstring WidePath(const std::string& path) {
  std::wstring wide = Widen(path);
  // Below MAX_PATH with room for the 8.3 names a temporary file adds, the plain form works.
  if (wide.size() < 240 || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  // Without an absolute path there is nothing the prefix could go on; the plain form is handed
  // back.
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  // The first call's n counts the terminating null, the second's does not: the resize below cuts
  // it off.
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  full.resize(n);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Several Windows codes fold into one errno value, so the way back is not unique: a file in use, a
// locked range and a write-protected disk all read as EACCES.
int ErrnoFor(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return EINVAL;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return EOPNOTSUPP;
    case ERROR_TOO_MANY_LINKS:
      return EMLINK;
    default:
      return 0;
  }
}

namespace {

int ErrorNumberFor(DWORD code) {
  int mapped = ErrnoFor(code);
  return mapped != 0 ? mapped : static_cast<int>(code);
}

std::string TextFor(DWORD code) {
  int mapped = ErrnoFor(code);
  // EEXIST and the others without a text of their own fall back to Windows' number as well.
  std::string text = FileErrorText(mapped);
  if (mapped == 0 || text.rfind("E/A-Fehler ", 0) == 0) return "E/A-Fehler " + std::to_string(code);
  return text;
}

}  // namespace

WindowsFileError::WindowsFileError(DWORD code) : FileError(ErrorNumberFor(code), TextFor(code)) {}

// GetLastError is overwritten by later system calls, so this has to come directly after the call
// that failed.
void ThrowLastError() { throw WindowsFileError(GetLastError()); }

bool IsDeviceName(const std::string& path) {
  std::string name = AsciiUpper(FileNamePart(path));
  // Cut at the first dot, not the last: "nul.tar.gz" leaves NUL, and "con .txt" leaves CON once
  // the blank is gone. COM10 has five characters and COM0 no digit from 1 to 9, so neither counts
  // as a device.
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" || name == "CONOUT$")
    return true;
  return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) && name[3] >= '1' && name[3] <= '9';
}

// Checks each part between separators, not just the last: "a/b./c" is refused for its "b.". Empty
// parts from doubled separators pass, and so do "." and "..".
void RefuseTrimmedName(const std::string& path) {
  size_t start = 0;
  for (;;) {
    size_t end = path.find_first_of("/\\", start);
    const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty() && part != "." && part != ".." && (part.back() == '.' || part.back() == ' '))
      throw WindowsFileError(ERROR_INVALID_NAME);
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

bool IsRegular(HANDLE h) {
  // A folder's handle is of the disk type too, so the attributes have to rule it out.
  if (GetFileType(h) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

HANDLE OpenForAttributes(const std::string& path) {
  // Without FILE_FLAG_BACKUP_SEMANTICS Windows opens no folder. The caller closes the handle.
  return CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace tilewerk
