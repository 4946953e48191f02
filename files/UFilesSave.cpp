#include "files/UFiles.h"

#include "platform/Host.h"

bool SaveStyleFile(const std::string&) {
  ErrorBox("Fehler beim Speichern der Texturdatei: \rnoch nicht gebaut");
  return false;
}
