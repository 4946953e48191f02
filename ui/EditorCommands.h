#pragma once
// The editor's commands: what the buttons, the menus, the keys and the drops of the main window
// ask for, run as the operations of the document, and their results presented as the editor
// presents them (boxes in order, questions, dialogs through the host). The window keeps the
// layout, the views and the wiring; this class keeps what a command does.

#include <cstdint>
#include <string>
#include <vector>

#include "ops/Host.h"
#include "ops/Operations.h"

namespace tilewerk {

class MainWindow;

// The order in which the strips are drawn again after a command.
enum class StripOrder { Tiles, TilesThenPalettes, PalettesThenTiles };

// The open dialog of style files, at start-up and for "Texturdatei laden...".
FileDialogSpec StyleFileOpenDialog();

class EditorCommands {
 public:
  // The window whose selection the commands work on, over its document; both outlive this. The
  // questions, dialogs and boxes go through the document's host.
  EditorCommands(MainWindow& window, StyleDocument& document);
  EditorCommands(const EditorCommands&) = delete;
  EditorCommands& operator=(const EditorCommands&) = delete;

  // Loads the style file named by the first argument, or the one chosen in the open dialog; false
  // when the dialog was cancelled and there is nothing to show.
  bool OpenAtStart(const std::vector<std::string>& arguments);

  // Whether a command may start now: not while another one holds the store.
  bool Idle() const;

  // "Texturdatei laden...": the question about unsaved changes, the open dialog, the load.
  void LoadChosenStyleFile();
  // The load once the file is named; a style file dropped onto the window comes here too.
  void OpenStyleFile(const std::string& path);
  // "Texturdatei abspeichern" after the questions that protect the file; true when it was saved
  // and the save reported no failure. A question answered "Nein" saves nothing and changes nothing.
  bool SaveWithQuestions();
  // Asks about unsaved changes before they would be dropped; true when the caller may go on.
  bool MayDropChanges();

  void ExportSelectedTile();
  // "<< Palette ändern <<" and the double click on a palette: the selected tile gets the selected
  // palette.
  void GiveSelectedPaletteToTile();
  void ExportSelectedPalette();
  void ImportIntoSelectedPalette();
  // The picture onto the selected tile with its own palette as a new one.
  void ImportTileWithNewPalette();
  // The three imports that choose one picture and change the selected tile only (Existing, Best,
  // Remap onto the selected palette).
  void ImportTileOntoPalette(TileImportMode mode);
  // "Multiimport": the files chosen, then their targets in the batch dialog, then the import, which
  // only "OK" there starts.
  void ChooseAndImportBatch();
  void ImportBatch(const std::vector<std::string>& paths);
  // The context menu of the tile strip: the whole tileset as one picture, and back in the given
  // mode.
  void ExportTileSheet();
  void ImportTileSheet(SheetMode mode);
  // The context menu of the palette strip: repeated and unused palettes removed after a question.
  void TidyUpPalettes();

  // The tiles' menu: the selected tile mirrored or turned (clockwise by quarter turns, 3 for a
  // quarter to the left), its palette kept.
  void FlipSelectedTile(TileFlip flip);
  void RotateSelectedTile(int quarterTurns);
  // "Textur kopieren nach...": the selected tile onto the tile named in a small dialog, with its
  // palette where the dialog says so; "Texturen tauschen...": the selected tile and the one named
  // change places with their palettes. Cancelled, nothing changes.
  void CopySelectedTileTo();
  void SwapSelectedTile();
  // "Eigene Palette für diese Textur": the selected tile's palette copied into the first free one,
  // which the tile alone then uses; at the limit its box.
  void GiveSelectedTileOwnPalette();

  // Ctrl+C: the selected tile onto the clipboard (TileClipboard.h).
  void CopySelectedTileToClipboard();
  // Ctrl+V onto the selected tile: a tile Tilewerk copied by its entries, keeping the tile's palette,
  // or with withPalette (Ctrl+Shift+V) with the copied tile's palette too; a picture of another
  // program as a picture file dropped on the tile is imported. Nothing there that a paste takes:
  // nothing happens.
  void PasteOntoSelectedTile(bool withPalette);

  // Ctrl+Z, and Ctrl+Y or Ctrl+Shift+Z: a step back and forth through the history of the commands
  // that changed the store. Nothing happens while an operation runs.
  void Undo();
  void Redo();

  // Pictures dropped onto a tile (several: a batch from it; one: best palette, or with ctrl the
  // palette selected before), and a palette file onto palette slot 1..10.
  void ImportDroppedPictures(int32_t tile, const std::vector<std::string>& paths, bool ctrl);
  void ImportDroppedPalette(int slot, const std::string& path);

  // The last load reported a failure: the store mixes the damaged file with what was there before.
  bool LoadIncomplete() const { return loadIncomplete_; }

 private:
  void MoveInHistory(bool (StyleDocument::*move)());
  // Shows an operation's messages as boxes, in order. An information box comes at the end of a
  // command's work: the views have drawn the change by then, and the change's first tile is
  // selected, for the user to compare while reading the box; what a failure left half done is not
  // shown.
  void ShowOutcome(const Outcome& outcome);
  // A check before a command's dialogs: its box when it stopped the command; true when it did not.
  bool Checked(const Outcome& check);
  // After a command that may have changed the store: the strips drawn again, in the command's order,
  // when its operation went to its end without a change for the document to tell; then the
  // operation's messages.
  void RefreshAfter(const Outcome& outcome, StripOrder strips);

  MainWindow& window_;
  StyleDocument& document_;
  Host& host_;
  bool loadIncomplete_ = false;
};

}  // namespace tilewerk
