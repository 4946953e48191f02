#include "ops/FileOperations.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "imaging/ColourMatching.h"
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
void ShowNow(Host& host, const std::string& text) {
  host.ShowMessage(MessageKind::Error, CaptionOf(MessageKind::Error), text);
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

Outcome LoadStyleFile(Host& host, StyleStore& store, const std::string& path, StyleAccess access,
                      std::optional<BinaryFile>* keepOpen, TilePageMemory* pages) {
  StagedProgress progress(host, {"Lade Texturdatei...", "Erzeuge Texturen..."});
  TilePageMemory own;
  StyleLoad load({*store.Tiles, *store.Palettes}, pages ? *pages : own);
  StyleRead read;
  Result result = Result::Done;
  try {
    read = load.ReadChunks(path, progress, access, keepOpen);
  } catch (const StyleReadError& failure) {
    // Told before the tiles are made: the progress window still shows the first stage.
    ShowNow(host, StyleLoadPrefix + failure.what());
    read = failure.Read();
    result = Result::CarriedOn;
  }
  load.MakeTiles(progress);
  TakeStyleRead(store, read, path);
  return {result, false, {}};
}

void TakeStyleRead(StyleStore& store, const StyleRead& read, const std::string& path) {
  // What a failed load did not read is zero, never what the file before it left: its save must
  // not carry another file's bytes into this one.
  store.PalIndex.fill(0);
  store.PalBase.fill(0);
  std::memcpy(store.PalIndex.data(), read.palIndex.data(), read.palIndexBytes);
  std::memcpy(store.PalBase.data(), read.palBase.data(), read.palBaseBytes);
  // The palettes are this load's alone (cleared before it read any): those in use reach to the
  // last one with content, whether a PPAL chunk was read to its end or not, and also where a
  // second PPAL chunk left palettes of the first beyond its own pages.
  store.PaletteCount = store.LastPaletteWithContent();
  store.StyleFileName = path;
  store.StyleFileIdentity = read.identity;
  store.ReadFrom = read.chunks;
}

Outcome SaveStyleFile(Host& host, StyleStore& store, const std::string& path, const EditorSaveRules& rules,
                      TilePageMemory* pages) {
  StagedProgress progress(host, {"Konvertiere Texturen...", "Speichere Texturdatei..."});
  EditorSaveRules told = rules;
  told.beforeWaiting = [&] { ResetProgress(host, "Warte auf ein anderes Programm...", 0); };
  try {
    TilePageMemory own;
    const StyleWrite written = WriteStyleFile(store, path, pages ? *pages : own, progress, told);
    if (!written.written) return {Result::Declined, false, {}};
    store.StyleFileIdentity = written.identity;
    return {};
  } catch (const SaveBusyError& busy) {
    ShowNow(host, busy.what());
  } catch (const Failure& failure) {
    ShowNow(host, StyleSavePrefix + failure.what());
  }
  return {Result::CarriedOn, false, {}};
}

Outcome SaveJascPalette(const std::string& fileName, const Palette& palette) {
  return ReportedOnFailure(PaletteSavePrefix, [&] { WriteJascPalette(fileName, palette); });
}

Outcome LoadJascPalette(const std::string& fileName, Palette& palette) {
  try {
    TakeJascColours(ReadJascPalette(fileName), palette);
    return {};
  } catch (const JascReadError& failure) {
    // Whatever was read counts, also before a failure: the entries before it, and the components
    // of its entry read so far. They are in the palette before the box tells of the failure.
    TakeJascColours(failure.Read(), palette);
    return CarriedOnAfter(PaletteLoadPrefix + failure.what());
  }
}

PicturePart LoadTilePicture(const std::string& path) {
  constexpr int tileSide = 64;
  return LoadPicturePart(path, {tileSide, tileSide});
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
  if (IsSwatch(image)) {
    SwatchToPalette(image, palette);
    return {};
  }
  if (image.BitsPerPixel() == 8) return ReadBitmapPalette(image, palette);
  // Any other picture gives the palette its colours, as the tile import with a new palette does.
  const ColourPalette colours = PictureColourPalette(image);
  TakeColours(colours.palette, palette);
  Outcome outcome;
  if (!colours.exact)
    outcome.Tell(MessageKind::Information,
                 "Das Bild hat mehr Farben, als eine Palette fasst (256): die Palette wurde aus ihnen gemischt.");
  return outcome;
}

}  // namespace tilewerk
