// The tile editor of the main window: opened on Ctrl+E, it shows the selected tile, and its keys
// of the history and the file run the main window's commands.

#include "ui/MainWindow.h"
#include "ui/QtHost.h"
#include "ui/TileActions.h"
#include "ui/TileEditorWindow.h"

namespace tilewerk {

void MainWindow::TileEditorClicked() {
  if (!tileEditor_) {
    TileEditorLinks links;
    links.undo = [this] { commands_.Undo(); };
    links.redo = [this] { commands_.Redo(); };
    links.save = [this] {
      if (commands_.Idle()) commands_.SaveWithQuestions();
    };
    tileEditor_ = new TileEditorWindow(this, document_, std::move(links));
    tileEditor_->ShowTile(SelectedTile());
    // The editor's tile is the selected one: mirrored and turned there with the strip's keys.
    tileActions_->AddKeysTo(*tileEditor_);
  }
  tileEditor_->Open();
}

void MainWindow::TileEditorFollowsSelection() {
  if (tileEditor_) tileEditor_->ShowTile(SelectedTile());
}

}  // namespace tilewerk
