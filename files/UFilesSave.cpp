/*
 * Saving and palette calls end in an error box here, with no file opened or written.
 */
#include "files/UFiles.h"

#include "platform/Host.h"

bool SaveStyleFile(const std::string&) {
  ErrorBox("Fehler beim Speichern der Texturdatei: \rnoch nicht gebaut");
  return false;
}

void SaveJascPalette(const std::string&, const TPalette&) {
  ErrorBox("Fehler beim Speichern der Palette: \rnoch nicht gebaut");
}

// The caller's palette keeps its entries.
void LoadJascPalette(const std::string&, TPalette&) { ErrorBox("Fehler beim Laden der Palette: \rnoch nicht gebaut"); }
