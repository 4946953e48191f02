#pragma once
// The main window: a strip of eight tiles with the selected one enlarged, a strip of ten palettes,
// the scroll bars that move them and the command buttons.

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/SheetRecordLedger.h"
#include "store/UndoHistory.h"
#include "ui/Controls.h"

class QCheckBox;
class QFrame;
class QLabel;
class QAction;
class QMenu;
class QPushButton;
class QScrollBar;

namespace tilewerk {

inline constexpr const char* MainCaption = "Tilewerk 1.2";

// The open dialog of style files, at start-up and for "Texturdatei laden...".
FileDialogSpec StyleFileOpenDialog();

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  // Creating the window takes the style store's tables and loads the style file named by the first
  // argument, or the one chosen in the open dialog (OpenFirstStyleFile).
  explicit MainWindow(const std::vector<std::string>& arguments);
  ~MainWindow() override;

  // Refreshes the tile strip when it shows another range than it was drawn with, the enlarged tile
  // and its label, and, while AutoPaletteCheck is ticked, selects the tile's palette.
  void RefreshTileStrip();
  // Refreshes the palette strip when needed and its label.
  void RefreshPaletteStrip();

  void TileSlotClicked(int slot);
  void PaletteSlotClicked(int slot);
  void TileScrollChanged();
  void PaletteScrollChanged();
  // The program moves a strip: the scroll bar's signals stay quiet, and the strip's change handler
  // is called here when the value changed, so that its failure leaves this call as any other.
  void ScrollTilesTo(int first);
  void ScrollPalettesTo(int first);

  // Select tile 1..991 or palette 1..640 as a click on it would, the strip moved first when it is
  // not in view (the tile then stands fourth, the palette sixth, as the palette strip follows a
  // tile).
  void SelectTile(int32_t tile);
  void SelectPalette(int32_t palette);
  // Ctrl+G, "Gehe zu Textur": asks for a tile number and selects that tile.
  void GoToTileClicked();
  // The tooltips of the strips: "Textur 503 – Palette 12", "Palette 58 – benutzt von 14 Texturen".
  static QString TileToolTip(int32_t tile);
  static QString PaletteToolTip(int32_t palette);

  // The commands.
  void LoadClicked();
  void SaveClicked();
  void ExportTileClicked();
  void ChangePaletteClicked();
  void PaletteSlotDoubleClicked(int slot);
  void ExportPaletteClicked();
  void ImportPaletteClicked();
  void ImportNewPaletteClicked();
  void ImportExistingPaletteClicked();
  void ImportOntoBestPaletteClicked();
  void ImportOntoChosenPaletteClicked();
  void BatchImportClicked();
  // The context menu of the tile strip and the enlarged tile: the whole tileset as one picture.
  void SheetExportClick();
  void SheetImportClick();
  // The import of a chosen sheet in the given mode, run inside a command of the history.
  void ImportChosenSheet(SheetMode mode);

  // What two commands do once their dialog has named the files; drops onto the window call them too.
  void OpenStyleFile(const std::string& path);
  void RunBatchImport(const std::vector<std::string>& paths);

  // Ctrl+Z, and Ctrl+Y or Ctrl+Shift+Z: step back and forth through the history of the commands
  // that changed the store. Nothing happens while an operation runs.
  void UndoStep();
  void RedoStep();

  // The strip image k (1..18): 1..8 the tiles, 9..18 the palettes.
  ImageControl* SlotImage(int k) const;

  // The window state. The commands set DrawnTile or DrawnPalette to 0 to have a strip drawn
  // again; the loader's caller uses -1.
  bool QuitOnShow = false;
  int32_t SelectedTile = 1;
  int32_t FirstTile = 1;
  int32_t DrawnTile = 0;
  int32_t SelectedTileSlot = 1;
  int32_t SelectedPalette = 1;
  int32_t FirstPalette = 1;
  int32_t DrawnPalette = 0;
  int32_t SelectedPaletteSlot = 1;

  // The store holds changes that are not saved yet; the caption shows a "*" then.
  bool Changed = false;
  // Every command that changes the store is a step here; SavedState names the content that the
  // style file holds (none after a save that failed), so that Changed follows undo and redo.
  UndoHistory History;
  uint64_t SavedState = 0;
  // The last load reported a failure: the store mixes the damaged file with what was there before.
  bool LoadIncomplete = false;
  // The sheet imports of the history: their export records follow the style file at each save.
  SheetRecordLedger SheetRecords;

  // How often each strip was drawn: the strips are the costly part of every refresh.
  int TileStripDraws = 0;
  int PaletteStripDraws = 0;

  ShapeControl* PaletteSelectionFrame;
  ShapeControl* TileSelectionFrame;
  std::array<ImageControl*, 8> TileSlots;
  std::array<ImageControl*, 10> PaletteSlots;
  QLabel* TileLabel;
  QLabel* PaletteLabel;
  QLabel* PalettesUsedLabel;
  QLabel* CreditLabel;
  QScrollBar* TileScrollBar;
  QScrollBar* PaletteScrollBar;
  QFrame* EnlargedTileFrame;
  ImageControl* EnlargedTile;
  QCheckBox* AutoPaletteCheck;
  QPushButton* ExportTileButton;
  QPushButton* ChangePaletteButton;
  QPushButton* ImportPaletteButton;
  QPushButton* ExportPaletteButton;
  QPushButton* ImportNewPaletteButton;
  QPushButton* ImportExistingPaletteButton;
  QPushButton* ImportOntoBestPaletteButton;
  QPushButton* ImportOntoChosenPaletteButton;
  QPushButton* BatchImportButton;
  QPushButton* LoadButton;
  QPushButton* SaveButton;
  QMenu* TileMenu;
  QAction* ExportSheetAction;
  QAction* ImportSheetAction;
  QAction* ImportMixedSheetAction;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void OpenFirstStyleFile(const std::vector<std::string>& arguments);
  void AfterShow();
  void BeforeClose();
  void LoadedStyleFile(const std::string& path);
  void ConnectCommands();
  void ConnectUndoKeys();
  // The ways in besides the mouse: Ctrl+O, Ctrl+S and Ctrl+G, Enter on a button, the Tab order,
  // and the wheel and tooltips of the strips.
  void ConnectKeysAndStrips();
  // Shows an operation's messages as boxes, in order. An information box comes at the end of a
  // command's work, so the window draws the change first and selects its first tile, for the user
  // to compare while reading the box; what a failure left half done is not shown.
  void ShowOutcome(const Outcome& outcome);
  void ShowLastChange();
  // A check before a command's dialogs: its box when it stopped the command; true when it did not.
  bool Checked(const Outcome& check);
  // Whether a command may start now: not while another one holds the store.
  bool Idle() const;
  // Runs a command that may change the store as one step of the history.
  void RunStoreCommand(const std::function<void()>& command);
  void MoveInHistory(bool (UndoHistory::*move)());
  // After a save: brings the sheets' records in line with the state saved.
  void WriteSheetRecords();
  void UpdateCaption();
  void UpdatePalettesUsed();
  // The refresh after a command that may have changed the store: the label of palettes in use when
  // it did, and the strips, in the command's order, when its operation went to its end; then the
  // operation's messages.
  enum class StripRefresh { Tiles, TilesThenPalettes, PalettesThenTiles };
  void RefreshAfter(const Outcome& outcome, StripRefresh strips);
  // The three tile imports that choose one picture and change the selected tile only.
  void ImportChosenTile(TileImportMode mode);
  void CreateTileMenu();
  // Saves the store into its file after the questions that protect it; true when it was saved
  // and the save reported no failure. A question answered "Nein" saves nothing and changes nothing.
  bool SaveWithQuestions();
  // Asks about unsaved changes before they would be dropped; true when the caller may go on.
  bool MayDropChanges();
  void SetLabel(QLabel* label, const std::string& text);
  void PlaceTileSelection();
  void PlacePaletteSelection();

  std::array<ImageControl*, 18> SlotImages;
  // What the sheet import of the command running now will change in its record.
  SheetRecordUpdate SheetRecordOfCommand;
};

}  // namespace tilewerk
