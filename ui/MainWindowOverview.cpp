// The overview window of the main window: opened on Ctrl+U, kept in step with the store and the
// selection, and its clicks and drops taken as the strip takes them.

#include "ops/StyleDocument.h"
#include "ui/MainWindow.h"
#include "ui/OverviewWindow.h"
#include "ui/QtHost.h"

namespace tilewerk {

void MainWindow::OverviewClicked() {
  if (!overview_) {
    OverviewLinks links;
    // A click there is Ctrl+G with that number.
    links.selectTile = [this](int32_t tile) { Guarded([&] { SelectTile(tile); }); };
    links.selectPalette = [this](int32_t palette) { Guarded([&] { SelectPalette(palette); }); };
    links.dropOnTile = [this](int32_t tile, const std::vector<std::string>& paths, bool ctrl) {
      TakeDropOnTile(tile, paths, ctrl);
    };
    links.tileToolTip = [this](int32_t tile) { return TileToolTip(tile); };
    links.saved = [this] { return !document_.Unsaved(); };
    links.tileActions = tileActions_;
    overview_ = new OverviewWindow(this, document_, std::move(links));
    overview_->SelectionChanged(SelectedTile(), SelectedPalette());
  }
  overview_->Open();
}

void MainWindow::OverviewFollowsSelection() {
  if (overview_) overview_->SelectionChanged(SelectedTile(), SelectedPalette());
}

}  // namespace tilewerk
