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
    default:
      return "E/A-Fehler " + std::to_string(errorNumber);
  }
}

FileError::FileError(int errorNumber) : Failure(FileErrorText(errorNumber)), errorNumber_(errorNumber) {}

}  // namespace tilewerk
