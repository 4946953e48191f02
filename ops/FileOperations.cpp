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

// The style file's load and save show their error box while their progress window is still up
// (the load's second stage follows it): the one kind of message that does not wait for the end of
// its operation.
void ShowNow(const std::string& text) {
  CurrentHost().ShowMessage(MessageKind::Error, CaptionOf(MessageKind::Error), text);
}

// Carried on after an error box.
Outcome CarriedOnAfter(const std::string& text) { return Stopped(Result::CarriedOn, MessageKind::Error, text); }

// Runs work; its failure is an error box after prefix.
Outcome ReportedOnFailure(const std::string& prefix, const std::function<void()>& work) {
  try {
    work();
    return {};
  } catch (const Failure& failure) {
    return CarriedOnAfter(prefix + failure.what());
  }
}

}  // namespace

Outcome LoadStyleFile(const std::string& path, StyleAccess access, std::optional<BinaryFile>* keepOpen) {
  StagedProgress progress({"Lade Texturdatei...", "Erzeuge Texturen..."});
  const bool read = ReadStyleFile(
      path, progress, [](const Failure& failure) { ShowNow(StyleLoadPrefix + failure.what()); }, access, keepOpen);
  return {read ? Result::Done : Result::CarriedOn, false, {}};
}

Outcome SaveStyleFile(const std::string& path, const EditorSaveRules& rules) {
  StagedProgress progress({"Konvertiere Texturen...", "Speichere Texturdatei..."});
  EditorSaveRules told = rules;
  told.beforeWaiting = [] { ResetProgress("Warte auf ein anderes Programm...", 0); };
  try {
    return {WriteStyleFile(path, progress, told) ? Result::Done : Result::Declined, false, {}};
  } catch (const SaveBusyError& busy) {
    ShowNow(busy.what());
  } catch (const Failure& failure) {
    ShowNow(StyleSavePrefix + failure.what());
  }
  return {Result::CarriedOn, false, {}};
}

Outcome SaveJascPalette(const std::string& fileName, const Palette& palette) {
  return ReportedOnFailure(PaletteSavePrefix, [&] { WriteJascPalette(fileName, palette); });
}

Outcome LoadJascPalette(const std::string& fileName, Palette& palette) {
  return ReportedOnFailure(PaletteLoadPrefix, [&] { ReadJascPalette(fileName, palette); });
}

Outcome ReadBitmapPalette(Image& image, Palette& palette) {
  try {
    TakeColourTable(image, palette);
    return {};
  } catch (const Failure& failure) {
    return CarriedOnAfter(ConversionPrefix + failure.what());
  } catch (const std::bad_alloc&) {
    return CarriedOnAfter(ConversionPrefix + "Zu wenig Arbeitsspeicher");
  }
}

Outcome TakePaletteFromPicture(Image& image, Palette& palette) {
  if (!IsSwatch(image)) return ReadBitmapPalette(image, palette);
  SwatchToPalette(image, palette);
  return {};
}

}  // namespace tilewerk
