// The editor's commands: each runs its operation on the document and presents the outcome, the
// window drawing what the command changed before its boxes.

#include "ui/EditorCommands.h"
#include "ui/Settings.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/Texts.h"
#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "ui/BatchTargetsDialog.h"
#include "ui/GoToTileDialog.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/QtHost.h"
#include "ui/TileClipboard.h"

namespace tilewerk {

namespace {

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

// The 24-bit BMP keeps its place first; the PNG and the two pictures of entries follow it.
const char* const kTileSaveFilter =
    "Bitmaps|*.bmp|PNG-Bilder|*.png|PNG, 8 Bit mit Palette der Textur|*.png|BMP, 8 Bit mit Palette der "
    "Textur|*.bmp|Alle Dateien|*.*";
constexpr int kTileTypes = 5;
bool IsPngType(int type) { return type == 2 || type == 3; }
bool IsEntriesType(int type) { return type == 3 || type == 4; }

// The type of picture the user chose last, also in an earlier run of the program.
const QString kTileTypeKey = QStringLiteral("TileExport/Type");

FileDialogSpec TileSaveDialog(int32_t tile, int type) {
  const char* ext = IsPngType(type) ? "png" : "bmp";
  FileDialogSpec spec = SaveDialog("TileSave", "Textur exportieren", kTileSaveFilter, ext,
                                   NumberedName("textur", tile, IsPngType(type) ? ".png" : ".bmp"));
  spec.filterIndex = type;
  return spec;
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

// For a sheet saved under another name than the one it was exported as.
FileDialogSpec SheetRecordOpenDialog() {
  return OpenDialog("SheetRecordOpen", "Exportdaten wählen", "Exportdaten|*.tilewerk|Alle Dateien|*.*", "tilewerk");
}

// The one path of a dialog that chooses one file; nothing when the user cancelled.
std::optional<std::string> ChooseFile(Host& host, const FileDialogSpec& spec, int* filterIndex = nullptr) {
  std::optional<FileDialogResult> chosen = host.RunFileDialog(spec);
  if (!chosen || chosen->paths.empty()) return std::nullopt;
  if (filterIndex) *filterIndex = chosen->filterIndex;
  return chosen->paths.front();
}

}  // namespace

FileDialogSpec StyleFileOpenDialog() { return StyleOpenDialog(); }

EditorCommands::EditorCommands(MainWindow& window, StyleDocument& document)
    : window_(window), document_(document), host_(document.Host()) {}

bool EditorCommands::OpenAtStart(const std::vector<std::string>& arguments) {
  if (!arguments.empty()) {
    OpenStyleFile(arguments.front());
    return true;
  }
  std::optional<FileDialogResult> chosen = host_.RunFileDialog(StyleFileOpenDialog());
  if (!chosen || chosen->paths.empty()) return false;
  OpenStyleFile(chosen->paths.front());
  return true;
}

void EditorCommands::OpenStyleFile(const std::string& path) {
  const Outcome loaded = LoadStyle(document_, path);
  ShowOutcome(loaded);
  loadIncomplete_ = !loaded.Done();
}

bool EditorCommands::Idle() const {
  // A command that runs its own event loop (a box, a dialog, the progress window) holds the store
  // until it ends; a drop then is refused as a click would be.
  return !host_.ProgressShown() && !document_.Busy() && !QApplication::activeModalWidget() && document_.Store().Tiles &&
         document_.Store().Palettes;
}

bool EditorCommands::MayDropChanges() {
  if (!document_.Unsaved()) return true;
  Answer answer = host_.Ask(ApplicationTitle, "Die Texturdatei wurde geändert. Änderungen speichern?",
                            {Answer::Yes, Answer::No, Answer::Cancel}, Answer::Yes);
  if (answer == Answer::Yes) return SaveWithQuestions();
  return answer == Answer::No;
}

bool EditorCommands::SaveWithQuestions() {
  // Every save makes the file it replaces the backup: saving what the file already holds would
  // only put the state before the last edits out of reach.
  if (!document_.Unsaved()) return true;
  if (loadIncomplete_ &&
      host_.Ask(ApplicationTitle, "Die Texturdatei wurde nicht vollständig geladen. Trotzdem speichern?",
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

void EditorCommands::RefreshAfter(const Outcome& outcome, StripOrder strips) {
  // The document tells the views what a command changed. One that went to its end without a
  // change (an error box it went on after, a picture equal to the tile) has nothing to tell; its
  // strips are drawn again all the same, as after every command that went to its end.
  if (outcome.WentToEnd() && !outcome.changed) window_.DrawStripsAgain(strips);
  ShowOutcome(outcome);
}

void EditorCommands::LoadChosenStyleFile() {
  if (!MayDropChanges()) return;
  std::optional<std::string> path = ChooseFile(host_, StyleOpenDialog());
  if (!path) return;
  OpenStyleFile(*path);
}

void EditorCommands::ExportSelectedTile() {
  const int remembered = Settings().value(kTileTypeKey, 1).toInt();
  const FileDialogSpec dialog = TileSaveDialog(window_.SelectedTile(), std::clamp(remembered, 1, kTileTypes));
  int type = 1;
  std::optional<std::string> chosen = ChooseFile(host_, dialog, &type);
  if (!chosen) return;
  Settings().setValue(kTileTypeKey, type);
  // The name's ending says BMP or PNG, as ever; the two entries of 8 bits say how the tile goes out.
  const std::string path = WithFilterExtension(*chosen, dialog.filter, type);
  ShowOutcome(ExportTile(document_, window_.SelectedTile(), path,
                         IsEntriesType(type) ? TilePicture::Entries : TilePicture::Colours));
}

void EditorCommands::GiveSelectedPaletteToTile() {
  Outcome given;
  window_.ChangeSelectedTileAlone(
      [&] { given = GivePalette(document_, window_.SelectedTile(), window_.SelectedPalette()); });
  ShowOutcome(given);
}

void EditorCommands::ExportSelectedPalette() {
  int filterIndex = 1;
  const FileDialogSpec dialog = PaletteSaveDialog(window_.SelectedPalette());
  std::optional<std::string> chosen = ChooseFile(host_, dialog, &filterIndex);
  if (!chosen) return;
  std::string path = WithFilterExtension(*chosen, dialog.filter, filterIndex);
  // The dialog asked about replacing the name as typed; the extended name gets its own question.
  if (path != *chosen && FileExists(path) &&
      host_.Ask(ApplicationTitle, "Die Datei " + path + " existiert bereits. Ersetzen?", {Answer::Yes, Answer::No},
                Answer::No) != Answer::Yes)
    return;
  ShowOutcome(ExportPalette(document_, path, window_.SelectedPalette()));
}

void EditorCommands::ImportIntoSelectedPalette() {
  int filterIndex = 1;
  std::optional<std::string> chosen = ChooseFile(host_, PaletteOpenDialog(), &filterIndex);
  if (!chosen) return;
  RefreshAfter(ImportPalette(document_, WithFilterExtension(*chosen, PaletteOpenDialog().filter, filterIndex),
                             window_.SelectedPalette()),
               StripOrder::TilesThenPalettes);
}

void EditorCommands::ImportTileWithNewPalette() {
  if (!Checked(CheckPaletteRoom(document_))) return;
  std::optional<std::string> path = ChooseFile(host_, TileOpenDialog(false));
  if (!path) return;
  RefreshAfter(ImportTile(document_, *path, window_.SelectedTile(), TileImportMode::New),
               StripOrder::PalettesThenTiles);
}

void EditorCommands::ImportTileOntoPalette(TileImportMode mode) {
  std::optional<std::string> path = ChooseFile(host_, TileOpenDialog(false));
  if (!path) return;
  RefreshAfter(ImportTile(document_, *path, window_.SelectedTile(), mode, window_.SelectedPalette()),
               StripOrder::Tiles);
}

void EditorCommands::ChooseAndImportBatch() {
  if (!Checked(CheckPaletteRoom(document_))) return;
  // Several files only here; every other use of the dialog chooses one.
  std::optional<FileDialogResult> chosen = host_.RunFileDialog(TileOpenDialog(true));
  if (!chosen || chosen->paths.empty()) return;
  ImportBatch(chosen->paths);
}

void EditorCommands::ImportBatch(const std::vector<std::string>& paths) {
  if (!Checked(CheckBatchSize(paths.size()))) return;

  TargetTiles targets = ProposedTargets(window_.SelectedTile(), paths.size());
  {
    BatchTargetsDialog dialog(&window_, paths, targets);
    if (dialog.exec() != QDialog::Accepted) return;
  }
  const Outcome imported = tilewerk::ImportBatch(document_, paths, targets);
  // Beyond what the document tells the views, the palette strip is drawn again for the new palette,
  // also where it does not show it, before it follows the selected tile there.
  if (imported.changed && imported.WentToEnd()) window_.DrawPaletteStripAgain();
  RefreshAfter(imported, StripOrder::PalettesThenTiles);
}

void EditorCommands::TidyUpPalettes() {
  // Every index entry may name another palette now: the tiles are drawn again, and the palette
  // strip follows the selected tile's palette as after an import.
  RefreshAfter(TidyPalettes(document_, TidyRun::AskFirst), StripOrder::PalettesThenTiles);
}

void EditorCommands::ExportTileSheet() {
  std::optional<std::string> path = ChooseFile(host_, SheetSaveDialog());
  if (!path) return;
  ShowOutcome(ExportSheet(document_, *path, DefaultSheetColumns));
}

void EditorCommands::ImportTileSheet(SheetMode mode) {
  std::optional<std::string> path = ChooseFile(host_, SheetOpenDialog());
  if (!path) return;
  // The record is seen as the next save will leave it, so that importing the same sheet again
  // before a save takes nothing twice, and after an undo takes again what was undone.
  SheetRecordChoice record;
  record.withoutRecord = WithoutRecord::Ask;
  record.choose = [this] { return ChooseFile(host_, SheetRecordOpenDialog()); };
  const Outcome outcome = ImportSheet(document_, *path, mode, record);
  RefreshAfter(outcome, StripOrder::TilesThenPalettes);
  // The first tile the sheet changed, for the user to look at after the summary.
  const StepPlace place = document_.History().PendingPlace();
  if (outcome.WentToEnd() && place.tile != 0) window_.SelectTile(place.tile);
}

void EditorCommands::FlipSelectedTile(TileFlip flip) {
  Outcome flipped;
  window_.ChangeSelectedTileAlone([&] { flipped = FlipTile(document_, window_.SelectedTile(), flip); });
  ShowOutcome(flipped);
}

void EditorCommands::RotateSelectedTile(int quarterTurns) {
  Outcome turned;
  window_.ChangeSelectedTileAlone([&] { turned = RotateTile(document_, window_.SelectedTile(), quarterTurns); });
  ShowOutcome(turned);
}

namespace {

// The tile the dialogs propose: the next one, so that the proposal is never the tile itself.
int32_t NeighbourOf(int32_t tile) { return tile < MaxTiles ? tile + 1 : tile - 1; }

}  // namespace

void EditorCommands::CopySelectedTileTo() {
  const int32_t from = window_.SelectedTile();
  TileDialogTexts texts;
  texts.title = QStringLiteral("Textur kopieren nach");
  texts.label = QStringLiteral("Textur %1 kopieren nach Textur:").arg(from);
  texts.option = QStringLiteral("Palette mitkopieren");
  const std::optional<TileChoice> target = AskTile(&window_, NeighbourOf(from), texts);
  if (!target) return;
  ShowOutcome(CopyTile(document_, from, target->tile, target->option));
}

void EditorCommands::SwapSelectedTile() {
  const int32_t tile = window_.SelectedTile();
  TileDialogTexts texts;
  texts.title = QStringLiteral("Texturen tauschen");
  texts.label = QStringLiteral("Textur %1 tauschen mit Textur:").arg(tile);
  const std::optional<TileChoice> other = AskTile(&window_, NeighbourOf(tile), texts);
  if (!other) return;
  ShowOutcome(SwapTiles(document_, tile, other->tile));
}

void EditorCommands::GiveSelectedTileOwnPalette() {
  Outcome given;
  window_.ChangeSelectedTileAlone([&] { given = GiveTileOwnPalette(document_, window_.SelectedTile()); });
  ShowOutcome(given);
}

namespace {

// The files a clipboard picture passes through on its way to or from the picture files' code.
QString ClipboardFile(const QTemporaryDir& folder) { return folder.filePath(QStringLiteral("zwischenablage.png")); }

}  // namespace

void EditorCommands::CopySelectedTileToClipboard() {
  // The palette PNG comes from the export of a tile by its entries, so that the clipboard gives
  // what "Textur exportieren" writes.
  const int32_t tile = window_.SelectedTile();
  QTemporaryDir folder;
  if (!folder.isValid()) throw Failure("Kein Ordner für die Zwischenablage: " + folder.errorString().toStdString());
  const QString path = ClipboardFile(folder);
  const Outcome written = ExportTile(document_, tile, path.toStdString(), TilePicture::Entries);
  if (!written.Done()) return ShowOutcome(written);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw Failure("Das Bild für die Zwischenablage konnte nicht gelesen werden: " + file.errorString().toStdString());
  QApplication::clipboard()->setMimeData(TileMimeData(document_.Store(), tile, file.readAll()).release());
}

void EditorCommands::PasteOntoSelectedTile(bool withPalette) {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (const std::optional<CopiedTile> copied = CopiedTileOf(data)) {
    Outcome pasted;
    const std::optional<int32_t> palette = withPalette ? std::optional<int32_t>(copied->palette) : std::nullopt;
    window_.ChangeSelectedTileAlone(
        [&] { pasted = PasteTile(document_, window_.SelectedTile(), copied->entries, palette); });
    ShowOutcome(pasted);
    return;
  }
  const std::optional<QByteArray> picture = PastedPicture(data);
  if (!picture) return;
  // The readers take files: the picture goes through a file of its own, as a dropped one would come.
  QTemporaryDir folder;
  const QString path = ClipboardFile(folder);
  QFile file(path);
  if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(*picture) != picture->size() || !file.flush())
    throw Failure("Das Bild aus der Zwischenablage konnte nicht abgelegt werden: " + file.errorString().toStdString());
  file.close();
  ImportDroppedPictures(window_.SelectedTile(), {path.toStdString()}, false);
}

void EditorCommands::Undo() { MoveInHistory(&StyleDocument::Undo); }

void EditorCommands::Redo() { MoveInHistory(&StyleDocument::Redo); }

void EditorCommands::MoveInHistory(bool (StyleDocument::*move)()) {
  // The progress window's input block does not reach shortcuts, and a command that runs its own
  // event loop (a dialog, a progress window) holds the store until it ends.
  if (host_.ProgressShown() || !(document_.*move)()) return;
  // The document told the views what the step changed; beyond that, the palette strip is drawn
  // again whole after every step back or forth, also one that touched no palette on it.
  window_.DrawPaletteStripAgain();
  // The step's own tile and palette are brought into view, so that the user sees what went back
  // or forth; a step over many tiles shows its first.
  const StepPlace place = document_.History().LastPlace();
  if (place.tile != 0) window_.SelectTile(place.tile);
  const int32_t count = document_.Store().PaletteCount;
  if (place.palette != 0 && place.palette <= count) window_.SelectPalette(place.palette);
  // A palette the step took away (the new palette of an undone import) is empty now, and a command
  // on it would make a tile black: the selection goes to the tile's own palette or the last in use.
  if (window_.SelectedPalette() > count) {
    const int32_t own = document_.Store().PalIndexOf(window_.SelectedTile()) + 1;
    window_.SelectPalette(own <= count ? own : std::max(count, 1));
  }
}

void EditorCommands::ImportDroppedPictures(int32_t tile, const std::vector<std::string>& paths, bool ctrl) {
  const int32_t firstPalette = window_.FirstPalette(), selectedPaletteSlot = window_.SelectedPaletteSlot();
  if (tile != window_.SelectedTile()) window_.SelectTile(tile);
  if (paths.size() > 1) {
    if (Checked(CheckPaletteRoom(document_))) ImportBatch(paths);
  } else if (ctrl) {
    // Selecting the tile moved the palette selection to its palette; Ctrl means the one chosen
    // before.
    window_.ScrollPalettesTo(firstPalette);
    window_.PaletteSlotClicked(selectedPaletteSlot);
    RefreshAfter(
        ImportTile(document_, paths[0], window_.SelectedTile(), TileImportMode::Remap, window_.SelectedPalette()),
        StripOrder::Tiles);
  } else {
    RefreshAfter(
        ImportTile(document_, paths[0], window_.SelectedTile(), TileImportMode::Best, window_.SelectedPalette()),
        StripOrder::Tiles);
  }
}

void EditorCommands::ImportDroppedPalette(int slot, const std::string& path) {
  window_.PaletteSlotClicked(slot);
  const int32_t palette = window_.SelectedPalette();
  RefreshAfter(ImportPalette(document_, path, palette), StripOrder::TilesThenPalettes);
  // The palette strip followed the selected tile in the refresh; the row the file went onto is the
  // one the user is looking at.
  window_.SelectPalette(palette);
}

void EditorCommands::ShowOutcome(const Outcome& outcome) {
  const bool information = !outcome.Texts(MessageKind::Information).empty();
  if (information && outcome.changed && outcome.WentToEnd()) {
    try {
      const StepPlace place = document_.History().LastPlace();
      if (place.tile != 0) window_.SelectTile(place.tile);
    } catch (const std::exception&) {
      // The box comes first; the next refresh draws again and reports the failure.
    }
  }
  ShowBoxes(host_, outcome);
}

bool EditorCommands::Checked(const Outcome& check) {
  ShowOutcome(check);
  return check.Done();
}

}  // namespace tilewerk
