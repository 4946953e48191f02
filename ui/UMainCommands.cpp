// The commands of the main window: the buttons and the double click on a palette.

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "imaging/UProc.h"
#include "ops/Operations.h"
#include "ops/Texts.h"
#include "platform/FileAccess.h"
#include "platform/Host.h"
#include "store/UGlob.h"
#include "ui/QtHost.h"
#include "ui/UMain.h"
#include "ui/UMultiImport.h"

namespace tilewerk {

namespace {

const char* const kBitmapFilter = "Bitmaps|*.bmp|Alle Dateien|*.*";
// The order of the entries matters: the palette commands pass the index of the chosen one on to
// WithFilterExtension.
const char* const kPaletteFilter = "JASC-Paletten|*.pal|Bitmaps|*.bmp|Alle Dateien|*.*";

// Shared by the single imports and the multiple import, which differ in multiSelect alone.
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

// No default extension is set, since two formats are offered. BtExportPalClick completes the name
// according to the chosen filter instead.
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

// Sheets are written as PNG unless the user asks for BMP; either is read back.
const char* const kSheetSaveFilter = "PNG-Bilder|*.png|Bitmaps|*.bmp|Alle Dateien|*.*";
const char* const kSheetOpenFilter = "Bilder|*.png;*.bmp|PNG-Bilder|*.png|Bitmaps|*.bmp|Alle Dateien|*.*";

FileDialogSpec SheetSaveDialog() {
  FileDialogSpec spec;
  spec.name = "SDSheet";
  spec.save = true;
  spec.title = "Texturbogen exportieren";
  spec.filter = FilterFromText(kSheetSaveFilter);
  // Matches the first entry of the filter, so a name typed without an extension agrees with the
  // format offered first.
  spec.defaultExt = "png";
  spec.pathMustExist = true;
  spec.overwritePrompt = true;
  return spec;
}

FileDialogSpec SheetOpenDialog() {
  FileDialogSpec spec;
  spec.name = "ODSheet";
  spec.title = "Texturbogen importieren";
  spec.filter = FilterFromText(kSheetOpenFilter);
  spec.defaultExt = "png";
  spec.pathMustExist = true;
  spec.fileMustExist = true;
  return spec;
}

// The one path of a dialog that chooses one file; nothing when the user cancelled.
std::optional<std::string> ChooseFile(const FileDialogSpec& spec, int* filterIndex = nullptr) {
  std::optional<FileDialogResult> chosen = CurrentHost().RunFileDialog(spec);
  if (!chosen || chosen->paths.empty()) return std::nullopt;
  // Written only when a file was chosen; after a cancel the caller's value stays as it was.
  if (filterIndex) *filterIndex = chosen->filterIndex;
  return chosen->paths.front();
}

}  // namespace

// Lets the first load in FormCreate use the same dialog as the load button, whose description is
// local to this place.
FileDialogSpec StyleFileOpenDialog() { return StyleOpenDialog(); }

// Binds each button to its handler through one table. The flag decides whether the handler runs
// inside RunStoreCommand; loading does without it, because LoadedStyleFile clears the history
// anyway, and the exports do because they leave the store as it is.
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
  // The lambda copies the table row, since the table is gone when this method returns and the
  // clicks come later.
  for (const Command& c : commands)
    connect(c.button, &QPushButton::clicked, this, [this, c] {
      Guarded([&] {
        if (c.changesStore)
          RunStoreCommand([&] { (this->*c.handler)(); });
        else
          (this->*c.handler)();
      });
    });
  // A double click changes the store just as the button for changing the palette does, so it takes
  // the same way through RunStoreCommand.
  for (TImageControl* image : ImP)
    connect(image, &TImageControl::doubleClicked, this,
            [this](int tag) { Guarded([&] { RunStoreCommand([&] { ImPDblClick(tag); }); }); });
  CreateTileMenu();
}

void TFMain::CreateTileMenu() {
  // A menu that opens where the tiles are, so that the window's layout stays as it is.
  TileMenu = new QMenu(this);
  TileMenu->setObjectName(QStringLiteral("TileMenu"));
  AcExportSheet = TileMenu->addAction(QStringLiteral("Texturbogen exportieren..."));
  AcImportSheet = TileMenu->addAction(QStringLiteral("Texturbogen importieren..."));
  // Exporting reads the store and needs no step in the history; importing below gets one.
  connect(AcExportSheet, &QAction::triggered, this, [this] { Guarded([&] { SheetExportClick(); }); });
  connect(AcImportSheet, &QAction::triggered, this,
          [this] { Guarded([&] { RunStoreCommand([&] { SheetImportClick(); }); }); });
  std::vector<QWidget*> tileImages(ImT.begin(), ImT.end());
  tileImages.push_back(ImTexture);
  for (QWidget* image : tileImages) {
    // With this policy Qt emits customContextMenuRequested instead of calling the image's own
    // context menu handler.
    image->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point arrives in the coordinates of the image, while popup expects screen coordinates.
    // All the images share the one menu.
    connect(image, &QWidget::customContextMenuRequested, this,
            [this, image](const QPoint& at) { TileMenu->popup(image->mapToGlobal(at)); });
  }
}

// True means that the current document may be given up. Answering yes counts only if the saving
// succeeds, so a failed save keeps the document open; cancel gives false as well.
bool TFMain::MayDropChanges() {
  if (!Changed) return true;
  Answer answer = CurrentHost().Ask(ApplicationTitle, "Die Texturdatei wurde geändert. Änderungen speichern?",
                                    {Answer::Yes, Answer::No, Answer::Cancel}, Answer::Yes);
  if (answer == Answer::Yes) return SaveWithQuestions();
  return answer == Answer::No;
}

bool TFMain::SaveWithQuestions() {
  if (LoadIncomplete &&
      CurrentHost().Ask(ApplicationTitle, "Die Texturdatei wurde nicht vollständig geladen. Trotzdem speichern?",
                        {Answer::Yes, Answer::No}, Answer::No) != Answer::Yes)
    return false;
  // Writes to the name the file was loaded under; there is no question about another name.
  if (!SaveStyleFromEditor(Store.StyleFileName).Done()) {
    // The file may hold neither the old content nor the new one: no step leads back to it.
    SavedState = 0;
    return false;
  }
  // What is in the file now is what the user has seen, damaged parts and all.
  LoadIncomplete = false;
  // Taken after the save, so that this point of the history is the one that matches the file.
  SavedState = History.State();
  Changed = false;
  UpdateCaption();
  return true;
}

void TFMain::RefreshAfter(const Outcome& outcome, StripRefresh strips) {
  // The palette count is refreshed even for an operation that stopped halfway, as it may already
  // have added a palette.
  if (outcome.changed) UpdatePalettesUsed();
  // What a failure left half done stays as it is on the screen until the next refresh; only an
  // operation that went to its end is shown.
  if (!outcome.finished) return;
  // Forces the tile strip to be redrawn although its first tile is the same, because the content
  // of the tiles may differ.
  DrawnTexture = 0;
  if (strips == StripRefresh::Tiles) {
    AktualizeTextures();
  } else if (strips == StripRefresh::TilesThenPalettes) {
    // Reset before AktualizeTextures, which itself goes on to the palettes when the check box is
    // ticked. The palettes are then drawn there, and the second call finds nothing left to draw
    // but the label.
    DrawnPalette = 0;
    AktualizeTextures();
    AktualizePalettes();
  } else {
    DrawnPalette = 0;
    // Draws the palettes at their present position first; AktualizeTextures may then scroll them
    // to the palette of the selected tile.
    AktualizePalettes();
    AktualizeTextures();
  }
}

void TFMain::BtLoadFileClick() {
  // Asked before the file dialog, so that a cancel here spares the user the choice of a file.
  if (!MayDropChanges()) return;
  std::optional<std::string> path = ChooseFile(StyleOpenDialog());
  if (!path) return;
  OpenStyleFile(*path);
}

void TFMain::OpenStyleFile(const std::string& path) {
  LoadedStyleFile(path);
  // Matches no first tile or palette, so both strips are drawn from the new file even if their
  // positions have not moved. The selected slots carry over from the file before.
  DrawnTexture = -1;
  DrawnPalette = -1;
  AktualizeTextures();
  AktualizePalettes();
}

void TFMain::BtSaveFileClick() { SaveWithQuestions(); }

void TFMain::BtExportClick() {
  std::optional<std::string> path = ChooseFile(TextureSaveDialog());
  if (!path) return;
  // The tile as the strip shows it: the export draws nothing anew.
  ExportTilePicture(SlotImage(TexSlot)->Surface(), *path);
}

void TFMain::BtChPaletteClick() {
  // An operation that did not finish leaves the pictures as they are.
  if (!GivePalette(SelTexture, SelPalette).finished) return;
  TImageControl* slot = SlotImage(TexSlot);
  // Renders the one slot that changed instead of the whole strip. This relies on the slot at
  // TexSlot showing SelTexture, and DrawnTexture stays valid because the strip has not moved.
  RenderTile(slot->Surface(), SelTexture);
  slot->update();
  // Comes after the slot is rendered, since the enlarged picture is a copy of it.
  ImTexture->Surface().StretchDraw(slot->Surface(), 0, 0, 128, 128);
  ImTexture->update();
}

// The tag is not needed: BtChPaletteClick works with SelPalette, the palette that ImPClick
// selects.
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
  ExportPalette(path, SelPalette);
}

void TFMain::BtImportPalClick() {
  int filterIndex = 1;
  std::optional<std::string> chosen = ChooseFile(PaletteOpenDialog(), &filterIndex);
  if (!chosen) return;
  // Tiles on the strip may use the imported palette, so both strips are redrawn.
  RefreshAfter(ImportPalette(WithFilterExtension(*chosen, filterIndex), SelPalette), StripRefresh::TilesThenPalettes);
}

void TFMain::BtImportNewPalClick() {
  // Checked before the dialog opens, so that no file is chosen for an import that has no room for
  // its palette.
  if (!CheckPaletteRoom().Done()) return;
  std::optional<std::string> path = ChooseFile(TextureOpenDialog(false));
  if (!path) return;
  RefreshAfter(ImportTile(*path, SelTexture, TileImportMode::New), StripRefresh::PalettesThenTiles);
}

void TFMain::BtImportExistingPalClick() { ImportChosenTile(TileImportMode::Existing); }

void TFMain::BtImportRemapPalClick() { ImportChosenTile(TileImportMode::Best); }

void TFMain::BtImportRemapPal2Click() { ImportChosenTile(TileImportMode::Remap); }

// The shared path of the three imports that differ in their mode. SelPalette is passed along each
// time, and the refresh leaves the palette strip alone unless the selection moves it.
void TFMain::ImportChosenTile(TileImportMode mode) {
  std::optional<std::string> path = ChooseFile(TextureOpenDialog(false));
  if (!path) return;
  RefreshAfter(ImportTile(*path, SelTexture, mode, SelPalette), StripRefresh::Tiles);
}

void TFMain::BtImportMixPalClick() {
  if (!CheckPaletteRoom().Done()) return;
  // Several files only here; every other use of the dialog chooses one.
  std::optional<FileDialogResult> chosen = CurrentHost().RunFileDialog(TextureOpenDialog(true));
  // A cancelled dialog and an empty choice are treated alike, and nothing is imported.
  if (!chosen || chosen->paths.empty()) return;
  RunBatchImport(chosen->paths);
}

void TFMain::RunBatchImport(const std::vector<std::string>& paths) {
  // The number of files is checked before targets are proposed for them, so a batch that is
  // refused opens no dialog.
  if (!CheckBatchSize(paths.size()).Done()) return;

  // The proposal starts from the selected tile and is handed to the dialog and then to the import,
  // so both work on the same list.
  TTargets Targets = ProposedTargets(SelTexture, paths.size());
  {
    // The inner scope destroys the dialog before the import begins.
    TFMultiImport dialog(this, paths, Targets);
    dialog.exec();
  }
  RefreshAfter(ImportBatch(paths, Targets), StripRefresh::PalettesThenTiles);
}

// Writes the sheet and changes nothing on the screen, so no refresh follows.
void TFMain::SheetExportClick() {
  std::optional<std::string> path = ChooseFile(SheetSaveDialog());
  if (!path) return;
  ExportSheet(*path, DefaultSheetColumns);
}

void TFMain::SheetImportClick() {
  std::optional<std::string> path = ChooseFile(SheetOpenDialog());
  if (!path) return;
  // A sheet can touch many tiles at once, so both strips are drawn again if the import went to its
  // end.
  RefreshAfter(ImportSheet(*path, SheetMode::Best), StripRefresh::TilesThenPalettes);
}

}  // namespace tilewerk
