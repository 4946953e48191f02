#include "platform/Errors.h"

#include <cerrno>

namespace tilewerk {

std::string FileErrorText(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
      return "Datei nicht gefunden";
    case EACCES:
    case EPERM:
    case EROFS:
    // A folder in the way of a rename: Windows calls it a refused access, and so do we.
    case EISDIR:
      return "Dateizugriff verweigert";
    case EMFILE:
    case ENFILE:
      return "Zu viele geöffnete Dateien";
    case ENOSPC:
#ifdef EDQUOT  // MinGW has no disk quotas
    case EDQUOT:
#endif
      return "Zu wenig Speicherplatz";
    case ENAMETOOLONG:
    case EINVAL:
      return "Ungültiger Dateiname";
    case EEXIST:
      return "Datei existiert bereits";
    case EBADF:
      return "Datei nicht geöffnet";
    case ENXIO:
      return "Gerät oder Adresse nicht vorhanden";
    case EXDEV:
      return "Umbenennen über Laufwerke hinweg nicht möglich";
    case EPIPE:
      return "Die Pipe wurde geschlossen";
    default:
      return "E/A-Fehler " + std::to_string(errorNumber);
  }
}

FileError::FileError(int errorNumber) : Failure(FileErrorText(errorNumber)), errorNumber_(errorNumber) {}

}  // namespace tilewerk
