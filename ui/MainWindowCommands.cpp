// The commands of the main window: the buttons and the double click on a palette.

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <cstdio>

#include "imaging/TileRendering.h"
#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/Texts.h"
#include "platform/FileAccess.h"
#include "ui/BatchTargetsDialog.h"
#include "ui/MainWindow.h"
#include "ui/QtHost.h"

namespace tilewerk {

namespace {

const char* const kBitmapFilter = "Bitmaps|*.bmp|Alle Dateien|*.*";
const char* const kPaletteFilter = "JASC-Paletten|*.pal|Bitmaps|*.bmp|Alle Dateien|*.*";
// Every reader takes PNG as well as BMP, so the dialogs that open pictures show both under the
// entry that shows bitmaps; the entries stay in their places, so that a filter index keeps its
// meaning.
const char* const kPictureOpenFilter = "Bitmaps|*.bmp *.png|Alle Dateien|*.*";
const char* const kPaletteOpenFilter = "JASC-Paletten|*.pal|Bitmaps|*.bmp *.png|Alle Dateien|*.*";

// The name an export proposes, with the number as the editor shows it: "textur-017.bmp".
std::string NumberedName(const char* stem, int32_t number, const char* ext) {
  char name[48];
  std::snprintf(name, sizeof name, "%s-%03d%s", stem, static_cast<int>(number), ext);
  return name;
}

// A dialog that opens one existing file (defaultExt without the dot, empty for none).
FileDialogSpec OpenDialog(const char* name, const char* title, const char* filter, const char* defaultExt = "") {
  FileDialogSpec spec;
  spec.name = name;
  spec.title = title;
  spec.filter = FilterFromText(filter);
  spec.defaultExt = defaultExt;
  spec.pathMustExist = true;
  spec.fileMustExist = true;
  return spec;
}

// A dialog that names a file to write: it asks before replacing one and proposes a name.
FileDialogSpec SaveDialog(const char* name, const char* title, const char* filter, const char* defaultExt,
                          std::string proposedName) {
  FileDialogSpec spec;
  spec.name = name;
  spec.save = true;
  spec.title = title;
  spec.filter = FilterFromText(filter);
  spec.defaultExt = defaultExt;
  spec.pathMustExist = true;
  spec.overwritePrompt = true;
  spec.proposedName = std::move(proposedName);
  return spec;
}

FileDialogSpec TileOpenDialog(bool multiSelect) {
  FileDialogSpec spec = OpenDialog("TileOpen", "Textur importieren", kPictureOpenFilter, "bmp");
  spec.multiSelect = multiSelect;
  spec.picturePreview = true;
  return spec;
}

FileDialogSpec TileSaveDialog(int32_t tile) {
  return SaveDialog("TileSave", "Textur exportieren", kBitmapFilter, "bmp", NumberedName("textur", tile, ".bmp"));
}

FileDialogSpec PaletteSaveDialog(int32_t palette) {
  return SaveDialog("PaletteSave", "Palette exportieren", kPaletteFilter, "", NumberedName("palette", palette, ".pal"));
}

FileDialogSpec PaletteOpenDialog() { return OpenDialog("PaletteOpen", "Palette importieren", kPaletteOpenFilter); }

FileDialogSpec StyleOpenDialog() {
  return OpenDialog("StyleOpen", "Texturdatei öffnen", "GTA2-Texturdateien|*.sty|Alle Dateien|*.*", "sty");
}

// Sheets are written as PNG unless the user asks for BMP; either is read back.
const char* const kSheetSaveFilter = "PNG-Bilder|*.png|Bitmaps|*.bmp|Alle Dateien|*.*";
const char* const kSheetOpenFilter = "Bilder|*.png;*.bmp|PNG-Bilder|*.png|Bitmaps|*.bmp|Alle Dateien|*.*";

FileDialogSpec SheetSaveDialog() {
  return SaveDialog("SheetSave", "Texturbogen exportieren", kSheetSaveFilter, "png", "texturbogen.png");
}

FileDialogSpec SheetOpenDialog() { return OpenDialog("SheetOpen", "Texturbogen importieren", kSheetOpenFilter, "png"); }

// The one path of a dialog that chooses one file; nothing when the user cancelled.
std::optional<std::string> ChooseFile(const FileDialogSpec& spec, int* filterIndex = nullptr) {
  std::optional<FileDialogResult> chosen = CurrentHost().RunFileDialog(spec);
  if (!chosen || chosen->paths.empty()) return std::nullopt;
  if (filterIndex) *filterIndex = chosen->filterIndex;
  return chosen->paths.front();
}

}  // namespace

FileDialogSpec StyleFileOpenDialog() { return StyleOpenDialog(); }

void MainWindow::ConnectCommands() {
  const std::pair<QPushButton*, void (MainWindow::*)()> commands[] = {
      {buttons_.load, &MainWindow::LoadClicked},
      {buttons_.save, &MainWindow::SaveClicked},
      {buttons_.exportTile, &MainWindow::ExportTileClicked},
      {buttons_.changePalette, &MainWindow::ChangePaletteClicked},
      {buttons_.exportPalette, &MainWindow::ExportPaletteClicked},
      {buttons_.importPalette, &MainWindow::ImportPaletteClicked},
      {buttons_.importNewPalette, &MainWindow::ImportNewPaletteClicked},
      {buttons_.importExistingPalette, &MainWindow::ImportExistingPaletteClicked},
      {buttons_.importOntoBestPalette, &MainWindow::ImportOntoBestPaletteClicked},
      {buttons_.importOntoChosenPalette, &MainWindow::ImportOntoChosenPaletteClicked},
      {buttons_.batchImport, &MainWindow::BatchImportClicked},
  };
  for (const auto& [button, handler] : commands)
    connect(button, &QPushButton::clicked, this,
            [this, handler] { Guarded([&] { RunStoreCommand([&] { (this->*handler)(); }); }); });
  for (ImageControl* image : PaletteSlots())
    connect(image, &ImageControl::doubleClicked, this,
            [this](int slot) { Guarded([&] { RunStoreCommand([&] { PaletteSlotDoubleClicked(slot); }); }); });
  CreateTileMenu();
  CreatePaletteMenu();
}

void MainWindow::CreateTileMenu() {
  // A menu that opens where the tiles are, so that the window's layout stays as it is.
  tileMenu_ = new QMenu(this);
  tileMenu_->setObjectName(QStringLiteral("tileMenu_"));
  exportSheetAction_ = tileMenu_->addAction(QStringLiteral("Texturbogen exportieren..."));
  importSheetAction_ = tileMenu_->addAction(QStringLiteral("Texturbogen importieren..."));
  importMixedSheetAction_ = tileMenu_->addAction(QStringLiteral("Texturbogen importieren (neue Mischpaletten)..."));
  overviewAction_ = tileMenu_->addAction(QStringLiteral("Übersicht aller Texturen..."));
  overviewAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  connect(overviewAction_, &QAction::triggered, this, [this] { Guarded([&] { OverviewClicked(); }); });
  connect(exportSheetAction_, &QAction::triggered, this,
          [this] { Guarded([&] { RunStoreCommand([&] { SheetExportClick(); }); }); });
  connect(importSheetAction_, &QAction::triggered, this,
          [this] { Guarded([&] { RunStoreCommand([&] { SheetImportClick(); }); }); });
  connect(importMixedSheetAction_, &QAction::triggered, this,
          [this] { Guarded([&] { RunStoreCommand([&] { ImportChosenSheet(SheetMode::Mixed); }); }); });
  std::vector<QWidget*> tileImages(TileSlots().begin(), TileSlots().end());
  tileImages.push_back(EnlargedTile());
  for (QWidget* image : tileImages) {
    image->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(image, &QWidget::customContextMenuRequested, this,
            [this, image](const QPoint& at) { tileMenu_->popup(image->mapToGlobal(at)); });
  }
}

void MainWindow::CreatePaletteMenu() {
  paletteMenu_ = new QMenu(this);
  paletteMenu_->setObjectName(QStringLiteral("PaletteMenu"));
  tidyPalettesAction_ = paletteMenu_->addAction(QStringLiteral("Paletten aufräumen..."));
  connect(tidyPalettesAction_, &QAction::triggered, this,
          [this] { Guarded([&] { RunStoreCommand([&] { TidyPalettesClick(); }); }); });
  for (ImageControl* image : PaletteSlots()) {
    image->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(image, &QWidget::customContextMenuRequested, this,
            [this, image](const QPoint& at) { paletteMenu_->popup(image->mapToGlobal(at)); });
  }
}

bool MainWindow::MayDropChanges() {
  if (!document_.Unsaved()) return true;
  Answer answer = CurrentHost().Ask(ApplicationTitle, "Die Texturdatei wurde geändert. Änderungen speichern?",
                                    {Answer::Yes, Answer::No, Answer::Cancel}, Answer::Yes);
  if (answer == Answer::Yes) return SaveWithQuestions();
  return answer == Answer::No;
}

bool MainWindow::SaveWithQuestions() {
  if (loadIncomplete_ &&
      CurrentHost().Ask(ApplicationTitle, "Die Texturdatei wurde nicht vollständig geladen. Trotzdem speichern?",
                        {Answer::Yes, Answer::No}, Answer::No) != Answer::Yes)
    return false;
  // The document follows the save (a declined one leaves it as it was) and the export records
  // follow the file; their warnings come with the save's own messages.
  const Outcome saved = SaveStyle(document_, document_.FileName(), Saver::Editor);
  ShowOutcome(saved);
  if (!saved.Done()) return false;
  // What is in the file now is what the user has seen, damaged parts and all.
  loadIncomplete_ = false;
  return true;
}

void MainWindow::RefreshAfter(const Outcome& outcome, StripRefresh strips) {
  if (outcome.changed) UpdatePalettesUsed();
  // What a failure left half done stays as it is on the screen until the next refresh; only an
  // operation that went to its end is shown.
  if (outcome.WentToEnd()) {
    tiles_->MarkOutOfDate();
    if (strips == StripRefresh::Tiles) {
      RefreshTileStrip();
    } else if (strips == StripRefresh::TilesThenPalettes) {
      palettes_->MarkOutOfDate();
      RefreshTileStrip();
      RefreshPaletteStrip();
    } else {
      palettes_->MarkOutOfDate();
      RefreshPaletteStrip();
      RefreshTileStrip();
    }
  }
  ShowOutcome(outcome);
}

void MainWindow::LoadClicked() {
  if (!MayDropChanges()) return;
  std::optional<std::string> path = ChooseFile(StyleOpenDialog());
  if (!path) return;
  OpenStyleFile(*path);
}

void MainWindow::OpenStyleFile(const std::string& path) {
  LoadedStyleFile(path);
  tiles_->MarkOutOfDate();
  palettes_->MarkOutOfDate();
  RefreshTileStrip();
  RefreshPaletteStrip();
}

void MainWindow::SaveClicked() { SaveWithQuestions(); }

void MainWindow::ExportTileClicked() {
  std::optional<std::string> path = ChooseFile(TileSaveDialog(SelectedTile()));
  if (!path) return;
  ShowOutcome(ExportTile(document_, SelectedTile(), *path));
}

void MainWindow::ChangePaletteClicked() {
  const Outcome given = GivePalette(document_, SelectedTile(), SelectedPalette());
  ShowOutcome(given);
  if (!given.WentToEnd()) return;
  tiles_->RedrawSelected();
  enlarged_->ShowAgain(tiles_->SlotImage(tiles_->Slot())->Surface());
}

void MainWindow::PaletteSlotDoubleClicked(int) { ChangePaletteClicked(); }

void MainWindow::ExportPaletteClicked() {
  int filterIndex = 1;
  const FileDialogSpec dialog = PaletteSaveDialog(SelectedPalette());
  std::optional<std::string> chosen = ChooseFile(dialog, &filterIndex);
  if (!chosen) return;
  std::string path = WithFilterExtension(*chosen, dialog.filter, filterIndex);
  // The dialog asked about replacing the name as typed; the extended name gets its own question.
  if (path != *chosen && FileExists(path) &&
      CurrentHost().Ask(ApplicationTitle, "Die Datei " + path + " existiert bereits. Ersetzen?",
                        {Answer::Yes, Answer::No}, Answer::No) != Answer::Yes)
    return;
  ShowOutcome(ExportPalette(document_, path, SelectedPalette()));
}

void MainWindow::ImportPaletteClicked() {
  int filterIndex = 1;
  std::optional<std::string> chosen = ChooseFile(PaletteOpenDialog(), &filterIndex);
  if (!chosen) return;
  RefreshAfter(ImportPalette(document_, WithFilterExtension(*chosen, PaletteOpenDialog().filter, filterIndex), SelectedPalette()),
               StripRefresh::TilesThenPalettes);
}

void MainWindow::ImportNewPaletteClicked() {
  if (!Checked(CheckPaletteRoom(document_))) return;
  std::optional<std::string> path = ChooseFile(TileOpenDialog(false));
  if (!path) return;
  RefreshAfter(ImportTile(document_, *path, SelectedTile(), TileImportMode::New), StripRefresh::PalettesThenTiles);
}

void MainWindow::ImportExistingPaletteClicked() { ImportChosenTile(TileImportMode::Existing); }

void MainWindow::ImportOntoBestPaletteClicked() { ImportChosenTile(TileImportMode::Best); }

void MainWindow::ImportOntoChosenPaletteClicked() { ImportChosenTile(TileImportMode::Remap); }

void MainWindow::ImportChosenTile(TileImportMode mode) {
  std::optional<std::string> path = ChooseFile(TileOpenDialog(false));
  if (!path) return;
  RefreshAfter(ImportTile(document_, *path, SelectedTile(), mode, SelectedPalette()), StripRefresh::Tiles);
}

void MainWindow::BatchImportClicked() {
  if (!Checked(CheckPaletteRoom(document_))) return;
  // Several files only here; every other use of the dialog chooses one.
  std::optional<FileDialogResult> chosen = CurrentHost().RunFileDialog(TileOpenDialog(true));
  if (!chosen || chosen->paths.empty()) return;
  RunBatchImport(chosen->paths);
}

void MainWindow::RunBatchImport(const std::vector<std::string>& paths) {
  if (!Checked(CheckBatchSize(paths.size()))) return;

  TargetTiles Targets = ProposedTargets(SelectedTile(), paths.size());
  {
    BatchTargetsDialog dialog(this, paths, Targets);
    dialog.exec();
  }
  RefreshAfter(ImportBatch(document_, paths, Targets), StripRefresh::PalettesThenTiles);
}

void MainWindow::TidyPalettesClick() {
  // Every index entry may name another palette now: the tiles are drawn again, and the palette
  // strip follows the selected tile's palette as after an import.
  RefreshAfter(TidyPalettes(document_, TidyRun::AskFirst), StripRefresh::PalettesThenTiles);
}

void MainWindow::SheetExportClick() {
  std::optional<std::string> path = ChooseFile(SheetSaveDialog());
  if (!path) return;
  ShowOutcome(ExportSheet(document_, *path, DefaultSheetColumns));
}

void MainWindow::SheetImportClick() { ImportChosenSheet(SheetMode::Best); }

void MainWindow::ImportChosenSheet(SheetMode mode) {
  std::optional<std::string> path = ChooseFile(SheetOpenDialog());
  if (!path) return;
  // The record is seen as the next save will leave it, so that importing the same sheet again
  // before a save takes nothing twice, and after an undo takes again what was undone.
  const Outcome outcome =
      ImportSheet(document_, *path, mode, WithoutRecord::Ask);
  RefreshAfter(outcome, StripRefresh::TilesThenPalettes);
  // The first tile the sheet changed, for the user to look at after the summary.
  const StepPlace place = document_.History().PendingPlace();
  if (outcome.WentToEnd() && place.tile != 0) SelectTile(place.tile);
}

}  // namespace tilewerk
