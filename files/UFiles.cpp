/*
 * Loading keeps the new path in the store even though it reports failure.
 */
#include "files/UFiles.h"

#include "platform/Host.h"

bool LoadStyleFile(const std::string& path) {
  Store.StyleFileName = path;
  ErrorBox("Fehler beim Laden der Texturdatei: \rnoch nicht gebaut");
  return false;
}
