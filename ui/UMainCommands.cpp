// The commands of the main window: the buttons and the double click on a palette.

#include <QPushButton>

#include "files/UFiles.h"
#include "imaging/UPalProc.h"
#include "imaging/UProc.h"
#include "platform/FileAccess.h"
#include "platform/Host.h"
#include "store/UGlob.h"
#include "ui/QtHost.h"
#include "ui/UMain.h"
#include "ui/UMultiImport.h"

namespace {

const char* const kPaletteLimitText = "Tilewerk unterstützt nur 640 Paletten. Diese Zahl ist leider bereits erreicht!";
const char* const kBatchLimitText = "Es können nur maximal 30 Texturen auf einmal importiert werden!";
const char* const kBitmapFilter = "Bitmaps|*.bmp|Alle Dateien|*.*";
const char* const kPaletteFilter = "JASC-Paletten|*.pal|Bitmaps|*.bmp|Alle Dateien|*.*";

FileDialogSpec TextureOpenDialog(bool multiSelect) {
  FileDialogSpec spec;
  spec.name = "ODTex";
  spec.title = "Textur importieren";
  spec.filter = FilterFromText(kBitmapFilter);
  spec.defaultExt = "bmp";
  spec.pathMustExist = true;
  spec.fileMustExist = true;
  spec.multiSelect = multiSelect;
  spec.picturePreview = true;
  return spec;
}

FileDialogSpec TextureSaveDialog() {
  FileDialogSpec spec;
  spec.name = "SDTex";
  spec.save = true;
  spec.title = "Textur exportieren";
  spec.filter = FilterFromText(kBitmapFilter);
  spec.defaultExt = "bmp";
  spec.pathMustExist = true;
  spec.overwritePrompt = true;
  return spec;
}

FileDialogSpec PaletteSaveDialog() {
  FileDialogSpec spec;
  spec.name = "SDPal";
  spec.save = true;
  spec.title = "Palette exportieren";
  spec.filter = FilterFromText(kPaletteFilter);
  spec.pathMustExist = true;
  spec.overwritePrompt = true;
  return spec;
}

FileDialogSpec PaletteOpenDialog() {
  FileDialogSpec spec;
  spec.name = "ODPal";
  spec.title = "Palette importieren";
  spec.filter = FilterFromText(kPaletteFilter);
  spec.pathMustExist = true;
  spec.fileMustExist = true;
  return spec;
}

FileDialogSpec StyleOpenDialog() {
  FileDialogSpec spec;
  spec.name = "ODSty";
  spec.title = "Texturdatei öffnen";
  spec.filter = FilterFromText("GTA2-Texturdateien|*.sty|Alle Dateien|*.*");
  spec.defaultExt = "sty";
  spec.pathMustExist = true;
  spec.fileMustExist = true;
  return spec;
}

// The one path of a dialog that chooses one file; nothing when the user cancelled.
std::optional<std::string> ChooseFile(const FileDialogSpec& spec, int* filterIndex = nullptr) {
  std::optional<FileDialogResult> chosen = CurrentHost().RunFileDialog(spec);
  if (!chosen || chosen->paths.empty()) return std::nullopt;
  if (filterIndex) *filterIndex = chosen->filterIndex;
  return chosen->paths.front();
}

// A palette file named without an extension gets the one of the filter entry chosen: ".pal" for
// the first, ".bmp" for the second, none for "Alle Dateien".
std::string WithFilterExtension(const std::string& path, int filterIndex) {
  if (!ExtractFileExt(path).empty()) return path;
  if (filterIndex == 1) return path + ".pal";
  if (filterIndex == 2) return path + ".bmp";
  return path;
}

TImage LoadImage(const std::string& path) {
  TImage image;
  image.LoadFromFile(path);
  return image;
}

// The palette number a command gives a tile: only a damaged palette index lets the selection go
// beyond the last palette, and such a number must not be written into the index.
uint16_t PalIndexEntryOf(int32_t palette) {
  CheckRange(palette, 1, MaxPalettes);
  return static_cast<uint16_t>(palette - 1);
}

}  // namespace

FileDialogSpec StyleFileOpenDialog() { return StyleOpenDialog(); }

void TFMain::ConnectCommands() {
  struct Command {
    QPushButton* button;
    void (TFMain::*handler)();
    bool changesStore;  // one step of the history
  };
  const Command commands[] = {
      {BtLoadFile, &TFMain::BtLoadFileClick, false},
      {BtSaveFile, &TFMain::BtSaveFileClick, false},
      {BtExport, &TFMain::BtExportClick, false},
      {BtChPalette, &TFMain::BtChPaletteClick, true},
      {BtExportPal, &TFMain::BtExportPalClick, false},
      {BtImportPal, &TFMain::BtImportPalClick, true},
      {BtImportNewPal, &TFMain::BtImportNewPalClick, true},
      {BtImportExistingPal, &TFMain::BtImportExistingPalClick, true},
      {BtImportRemapPal, &TFMain::BtImportRemapPalClick, true},
      {BtImportRemapPal2, &TFMain::BtImportRemapPal2Click, true},
      {BtImportMixPal, &TFMain::BtImportMixPalClick, true},
  };
  for (const Command& c : commands)
    connect(c.button, &QPushButton::clicked, this, [this, c] {
      Guarded([&] {
        if (c.changesStore)
          RunStoreCommand([&] { (this->*c.handler)(); });
        else
          (this->*c.handler)();
      });
    });
  for (TImageControl* image : ImP)
    connect(image, &TImageControl::doubleClicked, this,
            [this](int tag) { Guarded([&] { RunStoreCommand([&] { ImPDblClick(tag); }); }); });
}

void TFMain::MarkChanged() {
  if (Changed) return;
  Changed = true;
  UpdateCaption();
}

bool TFMain::MayDropChanges() {
  if (!Changed) return true;
  Answer answer = CurrentHost().Ask(ApplicationTitle, "Die Texturdatei wurde geändert. Änderungen speichern?",
                                    {Answer::Yes, Answer::No, Answer::Cancel}, Answer::Yes);
  if (answer == Answer::Yes) return SaveStyle();
  return answer == Answer::No;
}

bool TFMain::SaveStyle() {
  if (LoadIncomplete &&
      CurrentHost().Ask(ApplicationTitle, "Die Texturdatei wurde nicht vollständig geladen. Trotzdem speichern?",
                        {Answer::Yes, Answer::No}, Answer::No) != Answer::Yes)
    return false;
  if (!SaveStyleFile(Store.StyleFileName)) {
    // The file may hold neither the old content nor the new one: no step leads back to it.
    SavedState = 0;
    return false;
  }
  // What is in the file now is what the user has seen, damaged parts and all.
  LoadIncomplete = false;
  SavedState = History.State();
  Changed = false;
  UpdateCaption();
  return true;
}

void TFMain::BtLoadFileClick() {
  if (!MayDropChanges()) return;
  std::optional<std::string> path = ChooseFile(StyleOpenDialog());
  if (!path) return;
  OpenStyleFile(*path);
}

void TFMain::OpenStyleFile(const std::string& path) {
  LoadedStyleFile(path);
  DrawnTexture = -1;
  DrawnPalette = -1;
  AktualizeTextures();
  AktualizePalettes();
}

void TFMain::BtSaveFileClick() { SaveStyle(); }

void TFMain::BtExportClick() {
  std::optional<std::string> path = ChooseFile(TextureSaveDialog());
  if (!path) return;
  // The tile as the strip shows it: the export draws nothing anew.
  TImage image(64, 64, 24);
  image.Draw(SlotImage(TexSlot)->Surface(), 0, 0);
  image.SaveToFile(*path);
}

void TFMain::BtChPaletteClick() {
  uint16_t entry = PalIndexEntryOf(SelPalette);
  MarkChanged();
  PalIndexOf(SelTexture) = entry;
  TImageControl* slot = SlotImage(TexSlot);
  RenderTile(slot->Surface(), SelTexture);
  slot->update();
  ImTexture->Surface().StretchDraw(slot->Surface(), 0, 0, 128, 128);
  ImTexture->update();
}

void TFMain::ImPDblClick(int) { BtChPaletteClick(); }

void TFMain::BtExportPalClick() {
  int filterIndex = 1;
  std::optional<std::string> chosen = ChooseFile(PaletteSaveDialog(), &filterIndex);
  if (!chosen) return;
  std::string path = WithFilterExtension(*chosen, filterIndex);
  // The dialog asked about replacing the name as typed; the extended name gets its own question.
  if (path != *chosen && FileExists(path) &&
      CurrentHost().Ask(ApplicationTitle, "Die Datei " + path + " existiert bereits. Ersetzen?",
                        {Answer::Yes, Answer::No}, Answer::No) != Answer::Yes)
    return;

  ExportPaletteFile(path, PaletteOf(SelPalette));
}

void TFMain::BtImportPalClick() {
  int filterIndex = 1;
  std::optional<std::string> chosen = ChooseFile(PaletteOpenDialog(), &filterIndex);
  if (!chosen) return;
  ImportPaletteFile(WithFilterExtension(*chosen, filterIndex));
}

void TFMain::ImportPaletteFile(const std::string& path) {
  PaletteFileKind kind = PaletteFileKindOf(path);
  if (kind == PaletteFileKind::Jasc) {
    TPalette& palette = PaletteOf(SelPalette);
    MarkChanged();
    LoadJascPalette(path, palette);
  } else if (kind == PaletteFileKind::Picture) {
    TImage image = LoadImage(path);
    TPalette& palette = PaletteOf(SelPalette);
    MarkChanged();
    TakePaletteFromPicture(image, palette);
  } else {
    ErrorBox("Dateien dieses Typs können nicht gelesen werden!");
    return;
  }
  DrawnTexture = 0;
  DrawnPalette = 0;
  AktualizeTextures();
  AktualizePalettes();
}

void TFMain::BtImportNewPalClick() {
  if (Store.PaletteCount >= MaxPalettes) {
    InformationBox(kPaletteLimitText);
    return;
  }
  std::optional<std::string> path = ChooseFile(TextureOpenDialog(false));
  if (!path) return;
  TImage image = LoadImage(*path);
  // Refused before the count goes up, so an image that cannot become a tile adds no palette.
  CheckTileSourceAfterPaletteRead(image);
  MarkChanged();
  Store.PaletteCount = CheckedAdd(Store.PaletteCount, 1);
  UpdatePalettesUsed();
  ReadBitmapPalette(image, PaletteOf(Store.PaletteCount));
  PalIndexOf(SelTexture) = static_cast<uint16_t>(Store.PaletteCount - 1);
  CopyTileIndices(image, TileOf(SelTexture));
  DrawnTexture = 0;
  DrawnPalette = 0;
  AktualizePalettes();
  AktualizeTextures();
}

void TFMain::BtImportExistingPalClick() {
  std::optional<std::string> path = ChooseFile(TextureOpenDialog(false));
  if (!path) return;
  TImage image = LoadImage(*path);
  uint16_t entry = PalIndexEntryOf(SelPalette);
  // Refused before the palette index changes, so a refused image leaves the tile as it was.
  CheckTileSource(image);
  MarkChanged();
  PalIndexOf(SelTexture) = entry;
  CopyTileIndices(image, TileOf(SelTexture));
  DrawnTexture = 0;
  AktualizeTextures();
}

void TFMain::BtImportRemapPalClick() {
  std::optional<std::string> path = ChooseFile(TextureOpenDialog(false));
  if (!path) return;
  ImportTileBestPalette(*path);
}

void TFMain::ImportTileBestPalette(const std::string& path) {
  TImage image = LoadImage(path);
  MarkChanged();
  ImportBestPalette(image, SelTexture);
  DrawnTexture = 0;
  AktualizeTextures();
}

void TFMain::BtImportRemapPal2Click() {
  std::optional<std::string> path = ChooseFile(TextureOpenDialog(false));
  if (!path) return;
  ImportTileSelectedPalette(*path);
}

void TFMain::ImportTileSelectedPalette(const std::string& path) {
  TImage image = LoadImage(path);
  uint16_t entry = PalIndexEntryOf(SelPalette);
  MarkChanged();
  RemapToPalette(image, PaletteOf(SelPalette), TileOf(SelTexture));
  PalIndexOf(SelTexture) = entry;
  DrawnTexture = 0;
  AktualizeTextures();
}

void TFMain::BtImportMixPalClick() {
  if (Store.PaletteCount >= MaxPalettes) {
    InformationBox(kPaletteLimitText);
    return;
  }
  // Several files only here; every other use of the dialog chooses one.
  std::optional<FileDialogResult> chosen = CurrentHost().RunFileDialog(TextureOpenDialog(true));
  if (!chosen || chosen->paths.empty()) return;
  ImportBatch(chosen->paths);
}

void TFMain::ImportBatch(const std::vector<std::string>& paths) {
  // Checked again for a drop, which comes without the button's first check.
  if (Store.PaletteCount >= MaxPalettes) {
    InformationBox(kPaletteLimitText);
    return;
  }
  const int32_t n = static_cast<int32_t>(paths.size());
  if (n > MaxBatchImages) {
    InformationBox(kBatchLimitText);
    return;
  }

  TTargets Targets{};
  int32_t start = SelTexture;
  if (start + n > MaxTiles) start = MaxTiles + 1 - n;
  for (int32_t i = 1; i <= n; ++i) Targets[i] = start + i - 1;
  {
    TFMultiImport dialog(this, paths, Targets);
    dialog.exec();
  }

  MarkChanged();
  try {
    ImportMixedPalette(paths, Targets);
  } catch (...) {
    UpdatePalettesUsed();
    throw;
  }
  UpdatePalettesUsed();
  DrawnTexture = 0;
  DrawnPalette = 0;
  AktualizePalettes();
  AktualizeTextures();
}
