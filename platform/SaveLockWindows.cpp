// The save lock on Windows (SaveLock.h). A folder handle cannot be locked on Windows, so the lock is
// a file the save creates in the folder, "tilewerk.lock" (hidden), opened without sharing and with
// FILE_FLAG_DELETE_ON_CLOSE: while one process has it open, every other open fails with a sharing
// violation, and Windows closes the handle of a process that dies, which removes the file and
// frees the lock. A folder where the file cannot be created (read-only, no rights) gives no lock;
// the save itself then reports what keeps it from writing there, as where Linux cannot open the
// folder for reading. There is no blocking wait for it: a waiting save polls.
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/FolderLock.h"
#include "platform/SaveLock.h"
#include "platform/WindowsApi.h"

namespace tilewerk {

const char* const SaveLockHelp =
    "Sperre: ein Befehl, der STYLE ändert, hält vom Laden bis zum Ende des Speicherns die versteckte\n"
    "Datei tilewerk.lock im Ordner der Texturdatei (Verknüpfungen aufgelöst) allein geöffnet; Windows\n"
    "löscht sie beim Schließen, auch wenn das Programm abbricht. Ist sie belegt, sagt er es in einer\n"
    "Zeile auf stderr und wartet. Andere Programme, die in diesem Ordner speichern, nehmen dieselbe\n"
    "Sperre. Lesende Befehle (info, export-*) sperren nicht und brauchen nur Leserecht. Wo die Datei\n"
    "nicht angelegt werden kann, wird ohne Sperre gespeichert.\n";

}  // namespace tilewerk

namespace tilewerk::system {

namespace {

std::string LockFileOf(const FolderLock& lock) { return lock.path + "\\tilewerk.lock"; }

}  // namespace

std::optional<FolderLock> OpenFolderLock(const std::string& folder) {
  std::optional<FileIdentity> identity = IdentityOf(folder);
  if (!identity) return std::nullopt;
  return FolderLock{*identity, folder, -1};
}

int TryFolderLock(FolderLock& lock) {
  HANDLE h = CreateFileW(WidePath(LockFileOf(lock)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    lock.handle = reinterpret_cast<intptr_t>(h);
    return 0;
  }
  DWORD error = GetLastError();
  // Held by another save (sharing violation), or the file of a save just ending, already marked
  // for deletion (access denied while it goes): both wait. Anything else gives no lock.
  if (error == ERROR_SHARING_VIOLATION || (error == ERROR_ACCESS_DENIED && FileExists(LockFileOf(lock))))
    return EWOULDBLOCK;
  return ENOLCK;
}

int WaitForFolderLock(FolderLock& lock) {
  for (;;) {
    int error = TryFolderLock(lock);
    if (error != EWOULDBLOCK) return error;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void CloseFolderLock(FolderLock& lock) {
  if (lock.handle < 0) return;
  CloseHandle(reinterpret_cast<HANDLE>(lock.handle));
  lock.handle = -1;
}

}  // namespace tilewerk::system
