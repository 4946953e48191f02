#pragma once
// The main window: a strip of eight tiles with the selected one enlarged, a strip of ten palettes,
// the scroll bars that move them and the command buttons.

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ops/Host.h"
#include "ops/Operations.h"
#include "store/UndoHistory.h"
#include "ui/Controls.h"
#include "ui/EditorCommands.h"
#include "ui/EnlargedTileView.h"
#include "ui/PaletteStripView.h"
#include "ui/TileStripView.h"

class QCheckBox;
class QFrame;
class QLabel;
class QAction;
class QMenu;
class QPushButton;
class QScrollBar;

namespace tilewerk {

class OverviewWindow;
class TileActions;
class TileEditorWindow;

inline constexpr const char* MainCaption = "Tilewerk 1.2";

// The tooltips of undo and redo, each naming the step it would take: "Rückgängig: Zeichnen
// (Strg+Z)", "Wiederherstellen: Strg+Y" when there is none.
QString UndoToolTip(const UndoHistory& history);
QString RedoToolTip(const UndoHistory& history);

class MainWindow : public QWidget, private DocumentObserver {
  Q_OBJECT
 public:
  // Creating the window takes the style store's tables and loads the style file named by the first
  // argument, or the one chosen in the open dialog (OpenFirstStyleFile). Its document is made with
  // host, which outlives the window: the commands ask, show their boxes and their progress through it.
  MainWindow(Host& host, const std::vector<std::string>& arguments);
  ~MainWindow() override;

  // Refreshes the tile strip when it shows another range than it was drawn with, the enlarged tile
  // and its label, and, while AutoPaletteCheck is ticked, selects the tile's palette.
  void RefreshTileStrip();
  // Refreshes the palette strip when needed and its label.
  void RefreshPaletteStrip();
  // The window's document: the views are told what changed in it.
  StyleDocument& Document() { return document_; }
  // What the buttons, menus, keys and drops run.
  EditorCommands& Commands() { return commands_; }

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
  // Ctrl+U and the tile strip's menu: the overview of every tile, made at its first opening.
  void OverviewClicked();
  OverviewWindow* Overview() const { return overview_; }
  // Ctrl+E, the double click on the enlarged tile and the tile strip's menu: "Textur bearbeiten",
  // made at its first opening; it shows the selected tile.
  void TileEditorClicked();
  TileEditorWindow* TileEditor() const { return tileEditor_; }
  // Pictures dropped on a tile of another window: as a drop on that tile in the strip, once the
  // drag has ended.
  void TakeDropOnTile(int32_t tile, const std::vector<std::string>& paths, bool ctrl);
  // The tooltips of the strips: "Textur 503 – Palette 12", "Palette 58 – benutzt von 14 Texturen".
  QString TileToolTip(int32_t tile) const;
  QString PaletteToolTip(int32_t palette) const;

  // What the commands ask of the window beyond what the document tells its views: the strips drawn
  // again whole in the command's order, or the palette strip alone.
  void DrawStripsAgain(StripOrder order);
  void DrawPaletteStripAgain();
  // Runs a change that can touch the selected tile alone (a palette given to it): told of it, the
  // tile strip draws that slot alone, not the whole strip.
  void ChangeSelectedTileAlone(const std::function<void()>& change);

  // The strip image k (1..18): 1..8 the tiles, 9..18 the palettes.
  ImageControl* SlotImage(int k) const;

  // What the window shows and holds, for the tests and the benchmarks to look at.
  int32_t SelectedTile() const { return tiles_->Selected(); }
  int32_t FirstTile() const { return tiles_->First(); }
  int SelectedTileSlot() const { return tiles_->Slot(); }
  int32_t DrawnTile() const { return tiles_->DrawnFirst(); }
  int TileStripDraws() const { return tiles_->Draws(); }
  int32_t SelectedPalette() const { return palettes_->Selected(); }
  int32_t FirstPalette() const { return palettes_->First(); }
  int SelectedPaletteSlot() const { return palettes_->Slot(); }
  int32_t DrawnPalette() const { return palettes_->DrawnFirst(); }
  int PaletteStripDraws() const { return palettes_->Draws(); }
  // The store holds changes that are not saved yet; the caption shows a "*" then.
  bool Changed() const { return document_.Unsaved(); }
  const UndoHistory& History() const { return document_.History(); }
  bool QuitOnShow() const { return quitOnShow_; }

  const std::array<ImageControl*, 8>& TileSlots() const { return tiles_->Slots(); }
  const std::array<ImageControl*, 10>& PaletteSlots() const { return palettes_->Slots(); }
  ShapeControl* TileSelectionFrame() const { return tiles_->SelectionFrame(); }
  ShapeControl* PaletteSelectionFrame() const { return palettes_->SelectionFrame(); }
  QScrollBar* TileScrollBar() const { return tiles_->ScrollBar(); }
  QScrollBar* PaletteScrollBar() const { return palettes_->ScrollBar(); }
  ImageControl* EnlargedTile() const { return enlarged_->Picture(); }
  QFrame* EnlargedTileFrame() const { return enlarged_->Frame(); }
  QLabel* TileLabel() const { return enlarged_->Label(); }
  QLabel* PaletteLabel() const { return palettes_->Label(); }
  QLabel* PalettesUsedLabel() const { return palettesUsedLabel_; }
  QLabel* CreditLabel() const { return creditLabel_; }
  QCheckBox* AutoPaletteCheck() const { return autoPaletteCheck_; }
  QPushButton* ExportTileButton() const { return buttons_.exportTile; }
  QPushButton* ChangePaletteButton() const { return buttons_.changePalette; }
  QPushButton* ImportPaletteButton() const { return buttons_.importPalette; }
  QPushButton* ExportPaletteButton() const { return buttons_.exportPalette; }
  QPushButton* ImportNewPaletteButton() const { return buttons_.importNewPalette; }
  QPushButton* ImportExistingPaletteButton() const { return buttons_.importExistingPalette; }
  QPushButton* ImportOntoBestPaletteButton() const { return buttons_.importOntoBestPalette; }
  QPushButton* ImportOntoChosenPaletteButton() const { return buttons_.importOntoChosenPalette; }
  QPushButton* BatchImportButton() const { return buttons_.batchImport; }
  QPushButton* LoadButton() const { return buttons_.load; }
  QPushButton* SaveButton() const { return buttons_.save; }
  QMenu* TileMenu() const { return tileMenu_; }
  // The commands on the selected tile, in the tiles' menus of this window and the overview.
  const TileActions& TileCommands() const { return *tileActions_; }
  QAction* ExportSheetAction() const { return exportSheetAction_; }
  QAction* ImportSheetAction() const { return importSheetAction_; }
  QAction* ImportMixedSheetAction() const { return importMixedSheetAction_; }
  QAction* OverviewAction() const { return overviewAction_; }
  QAction* TileEditorAction() const { return tileEditorAction_; }
  QMenu* PaletteMenu() const { return paletteMenu_; }
  QAction* TidyPalettesAction() const { return tidyPalettesAction_; }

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
  void ConnectCommands();
  // The signal runs the command as one step of the history; a failure that leaves it is reported.
  template <typename Sender, typename Signal>
  void ConnectCommand(Sender* sender, Signal signal, std::function<void()> command);
  void ConnectUndoKeys();
  // The commands' buttons name the steps that undo and redo would take.
  void UpdateUndoToolTips();
  // The ways in besides the mouse: Ctrl+O, Ctrl+S and Ctrl+G, Enter on a button, the Tab order,
  // and the wheel and tooltips of the strips.
  void ConnectKeysAndStrips();
  void DocumentChanged(const DocumentChange& change) override;
  void UpdateCaption();
  void UpdatePalettesUsed();
  void CreateTileMenu();
  void CreatePaletteMenu();
  // The overview follows the selection; the document tells it its changes.
  void OverviewFollowsSelection();
  void TileEditorFollowsSelection();
  // The enlarged tile shows the selected slot of the tile strip as it is drawn there.
  void ShowSelectedTile();
  // While AutoPaletteCheck is ticked, the palette strip selects the selected tile's palette; the
  // overview follows the selection.
  void FollowSelectedTile();

  StyleDocument document_;
  EditorCommands commands_{*this, document_};
  std::unique_ptr<TileStripView> tiles_;
  std::unique_ptr<PaletteStripView> palettes_;
  std::unique_ptr<EnlargedTileView> enlarged_;
  std::array<ImageControl*, 18> slotImages_{};
  QLabel* palettesUsedLabel_ = nullptr;
  QLabel* creditLabel_ = nullptr;
  QCheckBox* autoPaletteCheck_ = nullptr;
  struct Buttons {
    QPushButton* exportTile;
    QPushButton* changePalette;
    QPushButton* importPalette;
    QPushButton* exportPalette;
    QPushButton* importNewPalette;
    QPushButton* importExistingPalette;
    QPushButton* importOntoBestPalette;
    QPushButton* importOntoChosenPalette;
    QPushButton* batchImport;
    QPushButton* load;
    QPushButton* save;
  } buttons_{};
  QMenu* tileMenu_ = nullptr;
  TileActions* tileActions_ = nullptr;
  QAction* exportSheetAction_ = nullptr;
  QAction* importSheetAction_ = nullptr;
  QAction* importMixedSheetAction_ = nullptr;
  QMenu* paletteMenu_ = nullptr;
  QAction* tidyPalettesAction_ = nullptr;
  QAction* overviewAction_ = nullptr;
  QAction* tileEditorAction_ = nullptr;
  OverviewWindow* overview_ = nullptr;
  TileEditorWindow* tileEditor_ = nullptr;

  bool quitOnShow_ = false;
  // What changes that a failure ended touched, not drawn yet.
  DocumentChange unshown_;
};

}  // namespace tilewerk
