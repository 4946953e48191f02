#pragma once
// What the Windows twins of platform/ share: UTF-8 and UTF-16 converted both ways, paths for the
// wide API (long ones as \\?\ paths), and Windows' error codes as the program's file errors.
// Included only by the *Windows.cpp files.

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Windows' A/W macros of these names would rename the program's own functions.
#undef DeleteFile
#undef CreateHardLink

#include <string>

#include "platform/Errors.h"

namespace tilewerk {

std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);
// The path for CreateFileW and its kin: long paths get the \\?\ form, which lifts the limit of 260
// characters but takes only absolute, backslashed paths.
std::wstring WidePath(const std::string& path);
// The errno value the program's own code compares with (EEXIST, ENOENT, EACCES, ...) for a
// Windows error code, or 0 when there is none.
int ErrnoFor(DWORD code);

// A file error from a Windows error code: the German text of its errno value where the program has
// one, else "E/A-Fehler" with Windows' own number.
class WindowsFileError : public FileError {
 public:
  explicit WindowsFileError(DWORD code);
};

// The file error for GetLastError().
[[noreturn]] void ThrowLastError();

}  // namespace tilewerk
