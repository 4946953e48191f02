#include "ops/FileOperations.h"

#include <functional>
#include <new>

#include "imaging/TileRendering.h"
#include "ops/Host.h"
#include "ops/OpsSupport.h"

namespace tilewerk {

namespace {

const std::string StyleLoadPrefix = "Fehler beim Laden der Texturdatei: \r";
const std::string StyleSavePrefix = "Fehler beim Speichern der Texturdatei: \r";
const std::string PaletteLoadPrefix = "Fehler beim Laden der Palette: \r";
const std::string PaletteSavePrefix = "Fehler beim Speichern der Palette: \r";
const std::string ConversionPrefix = "Fehler beim Konvertieren der Palette: ";

// Runs work and shows its failure in an error box after prefix; false when it did.
bool ShownOnFailure(const std::string& prefix, const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const Failure& failure) {
    ErrorBox(prefix + failure.what());
    return false;
  }
}

}  // namespace

bool LoadStyleFile(const std::string& path, StyleAccess access, std::optional<BinaryFile>* keepOpen) {
  StagedProgress progress({"Lade Texturdatei...", "Erzeuge Texturen..."});
  return ReadStyleFile(
      path, progress, [](const Failure& failure) { ErrorBox(StyleLoadPrefix + failure.what()); }, access, keepOpen);
}

bool SaveStyleFile(const std::string& path, const EditorSaveRules& rules) {
  StagedProgress progress({"Konvertiere Texturen...", "Speichere Texturdatei..."});
  EditorSaveRules told = rules;
  told.beforeWaiting = [] { ResetProgress("Warte auf ein anderes Programm...", 0); };
  try {
    return WriteStyleFile(path, progress, told);
  } catch (const SaveBusyError& busy) {
    ErrorBox(busy.what());
  } catch (const Failure& failure) {
    ErrorBox(StyleSavePrefix + failure.what());
  }
  return false;
}

bool SaveJascPalette(const std::string& fileName, const Palette& palette) {
  return ShownOnFailure(PaletteSavePrefix, [&] { WriteJascPalette(fileName, palette); });
}

bool LoadJascPalette(const std::string& fileName, Palette& palette) {
  return ShownOnFailure(PaletteLoadPrefix, [&] { ReadJascPalette(fileName, palette); });
}

bool ReadBitmapPalette(Image& image, Palette& palette) {
  try {
    TakeColourTable(image, palette);
    return true;
  } catch (const Failure& failure) {
    ErrorBox(ConversionPrefix + failure.what());
  } catch (const std::bad_alloc&) {
    ErrorBox(ConversionPrefix + "Zu wenig Arbeitsspeicher");
  }
  return false;
}

bool TakePaletteFromPicture(Image& image, Palette& palette) {
  if (!IsSwatch(image)) return ReadBitmapPalette(image, palette);
  SwatchToPalette(image, palette);
  return true;
}

}  // namespace tilewerk
