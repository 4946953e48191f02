#include "app/ParentConsole.h"

#include <windows.h>

#include <cstdio>

namespace tilewerk {

namespace {

bool Redirected(DWORD stream) {
  HANDLE handle = GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void AttachParentConsole() {
  bool outRedirected = Redirected(STD_OUTPUT_HANDLE);
  bool errRedirected = Redirected(STD_ERROR_HANDLE);
  if ((outRedirected && errRedirected) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  // The C runtime set its streams up before there was a console to write to.
  if (!outRedirected) std::freopen("CONOUT$", "w", stdout);
  if (!errRedirected && std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

}  // namespace tilewerk
