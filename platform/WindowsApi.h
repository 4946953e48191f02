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

// Files are opened shared, so that a save can replace a file another program is reading.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// BinaryFile keeps an int: Windows documents that only the lower 32 bits of a kernel handle are
// significant, so that 32- and 64-bit processes can share them.
inline int ToSlot(HANDLE h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)); }
inline HANDLE ToHandle(int slot) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(slot)); }

// CON, NUL, COM1, LPT1 ... name devices in every folder and with any extension ("nul.txt"); some
// cannot even be opened without a console, so the name alone refuses them.
bool IsDeviceName(const std::string& path);
// Windows drops a dot or a blank at the end of a name ("x.png." and "x.png " open x.png): such a
// name is refused as invalid ("Ungültiger Dateiname") before it can reach another file.
void RefuseTrimmedName(const std::string& path);
// A disk file, not a folder, a device (NUL, CON, COM1) or a pipe.
bool IsRegular(HANDLE h);
// A handle for asking about what a path names (a folder too), without reading or writing it;
// INVALID_HANDLE_VALUE when nothing can be seen there.
HANDLE OpenForAttributes(const std::string& path);

}  // namespace tilewerk
