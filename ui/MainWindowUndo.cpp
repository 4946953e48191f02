// Undo and redo in the main window: the keys, the commands as steps of the history, and the
// refresh after a step back or forth.

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

#include "ui/MainWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/QtHost.h"

namespace tilewerk {

namespace {

const char* const kUndoKeysHint = "Rückgängig: Strg+Z, Wiederherstellen: Strg+Y";

}  // namespace

void MainWindow::ConnectUndoKeys() {
  // Shortcuts of the window rather than of a control: the keys work wherever the focus is, and the
  // layout stays as it is.
  auto addKey = [this](QKeySequence keys, void (MainWindow::*handler)()) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  addKey(QKeySequence(Qt::CTRL | Qt::Key_Z), &MainWindow::UndoStep);
  addKey(QKeySequence(Qt::CTRL | Qt::Key_Y), &MainWindow::RedoStep);
  addKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &MainWindow::RedoStep);

  for (QPushButton* button :
       {buttons_.changePalette, buttons_.importPalette, buttons_.importNewPalette, buttons_.importExistingPalette,
        buttons_.importOntoBestPalette, buttons_.importOntoChosenPalette, buttons_.batchImport})
    button->setToolTip(QString::fromUtf8(kUndoKeysHint));
}

void MainWindow::RunStoreCommand(const std::function<void()>& command) {
  // Every operation the command runs is a step of the document's history by itself, and the
  // document tells the caption when the saved state changed.
  const DrawsItself drawing(*this);
  command();
}

void MainWindow::UndoStep() { MoveInHistory(&StyleDocument::Undo); }

void MainWindow::RedoStep() { MoveInHistory(&StyleDocument::Redo); }

void MainWindow::MoveInHistory(bool (StyleDocument::*move)()) {
  // The progress window's input block does not reach shortcuts, and a command that runs its own
  // event loop (a dialog, a progress window) holds the store until it ends.
  const DrawsItself drawing(*this);
  if (CurrentProgress() || !(document_.*move)()) return;
  UpdatePalettesUsed();
  // Any tile, palette or index entry may have changed; the palette strip then follows the
  // selected tile as it does after an import.
  tiles_->MarkOutOfDate();
  palettes_->MarkOutOfDate();
  RefreshTileStrip();
  RefreshPaletteStrip();
  // The step's own tile and palette are brought into view, so that the user sees what went back
  // or forth; a step over many tiles shows its first.
  const StepPlace place = document_.History().LastPlace();
  if (place.tile != 0) SelectTile(place.tile);
  if (place.palette != 0) SelectPalette(place.palette);
}

}  // namespace tilewerk
