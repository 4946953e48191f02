#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/Console.h"
#include "platform/WindowsApi.h"
// After windows.h, which it builds on.
#include <shellapi.h>

namespace tilewerk {

std::vector<std::string> ProgramArguments(int, char**) {
  // argv holds the arguments in the ANSI code page, where a name outside it arrives as "?".
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return args;
}

void PrepareConsole() {
  // cmd and PowerShell then show "Texturdatei" and "ä" as the program writes them, in UTF-8.
  SetConsoleOutputCP(CP_UTF8);
  // Binary standard streams: the program's "\n" stays one byte, as on Linux, whoever reads it.
  _setmode(_fileno(stdout), 0x8000 /* _O_BINARY */);
  _setmode(_fileno(stderr), 0x8000);
}

MissingStreams HoldMissingStandardStreams() {
  MissingStreams missing;
  bool* const missed[] = {&missing.input, &missing.output, &missing.error};
  const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int fd = 0; fd <= 2; ++fd) {
    HANDLE handle = GetStdHandle(streams[fd]);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    *missed[fd] = true;
    // Files are opened as handles, which never take a standard stream's place, but the C
    // runtime's descriptor of the missing stream is held as on Linux, so that writing to it fails
    // in the same way.
    HANDLE null = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    const int held = null == INVALID_HANDLE_VALUE ? -1 : _open_osfhandle(reinterpret_cast<intptr_t>(null), _O_RDONLY);
    if (held == -1) {
      if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
      missing.held = false;
      return missing;
    }
    if (held != fd) {
      _dup2(held, fd);
      _close(held);
    }
    SetStdHandle(streams[fd], reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
  }
  return missing;
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void EndOnClosedOutput() { std::_Exit(1); }

bool IsClosedOutputError(int errorNumber) {
  // The C runtime reports a pipe whose reader left as EPIPE or, from ERROR_NO_DATA, as EINVAL; the
  // last error is long gone when the output is checked (Wine), but a write to a pipe has no name
  // that could be invalid.
  return errorNumber == EPIPE ||
         (errorNumber == EINVAL && GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE);
}

}  // namespace tilewerk
