/*
 * Puts the tile and the palette overview on two tabs and stands between them and their
 * surroundings. Clicks, drops and menus go out through the links, and the frame moves only when
 * the owner answers with SelectionChanged. Changes of the document come in through
 * DocumentChanged, which redraws the touched tiles and recounts palette use only when palettes,
 * their count or the index changed. Zoom, size and place are read from the settings at
 * construction and written back as they change.
 */
#include "ui/OverviewWindow.h"
#include "ui/Settings.h"

#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

#include "ui/PaletteOverview.h"
#include "ui/ProgressWindow.h"
#include "ui/TileActions.h"
#include "ui/TileOverview.h"
#include "ui/WindowPlace.h"

namespace tilewerk {

namespace {


}  // namespace

OverviewWindow::OverviewWindow(QWidget* owner, StyleDocument& document, OverviewLinks links)
    : QWidget(owner, Qt::Window), links_(std::move(links)), document_(document) {
  setObjectName(QStringLiteral("OverviewWindow"));
  setWindowTitle(QString::fromUtf8(OverviewCaption));
  setFont(DesignFont());
  // Closing only hides the window: the owner keeps its pointer and shows the same object again
  // through Open.
  setAttribute(Qt::WA_DeleteOnClose, false);

  views_ = new QTabWidget(this);
  tiles_ = new TileOverview(views_, document_);
  palettes_ = new PaletteOverview(views_, document_);
  views_->addTab(tiles_, QStringLiteral("Texturen"));
  views_->addTab(palettes_, QStringLiteral("Paletten"));
  markLine_ = new QLabel(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(views_, 1);
  layout->addWidget(markLine_);

  tiles_->onClick = [this](int32_t tile) {
    // A link may be unset, and calling an empty std::function throws, so each is tested before its
    // call.
    if (links_.selectTile) links_.selectTile(tile);
  };
  tiles_->onDrop = [this](int32_t tile, const std::vector<std::string>& paths, bool ctrl) {
    if (links_.dropOnTile) links_.dropOnTile(tile, paths, ctrl);
  };
  tiles_->toolTip = [this](int32_t tile) {
    QString text = links_.tileToolTip ? links_.tileToolTip(tile) : QStringLiteral("Textur %1").arg(tile);
    if (tiles_->Crossed(tile))
      text += QStringLiteral("\nNicht darstellbar: es gibt nur die Paletten 1 bis %1.").arg(MaxPalettes);
    return text;
  };
  if (links_.tileActions) {
    tileMenu_ = new QMenu(this);
    tileMenu_->setObjectName(QStringLiteral("OverviewTileMenu"));
    links_.tileActions->AddTo(*tileMenu_);
    links_.tileActions->AddKeysTo(*this);
    tiles_->onMenu = [this](int32_t tile, const QPoint& globalPos) {
      // The menu's actions work on the selected tile, so the tile under the pointer has to be
      // selected before the menu appears.
      if (links_.selectTile) links_.selectTile(tile);
      tileMenu_->popup(globalPos);
    };
  }
  palettes_->onClick = [this](int32_t palette) {
    if (links_.selectPalette) links_.selectPalette(palette);
  };

  // The zoom keys work wherever the focus is in this window.
  auto addKey = [this](QKeySequence keys, int direction) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, direction] { tiles_->StepZoom(direction); });
  };
  addKey(QKeySequence(Qt::CTRL | Qt::Key_Plus), 1);
  // Where plus shares its key with the equals sign, this zooms in without Shift.
  addKey(QKeySequence(Qt::CTRL | Qt::Key_Equal), 1);
  addKey(QKeySequence(Qt::CTRL | Qt::Key_Minus), -1);

  const QSettings settings = Settings();
  tiles_->SetZoom(settings.value(QStringLiteral("Overview/zoom"), 100).toInt());
  // Size and place as plain values: a window not shown yet would take its layout's size over a
  // restored geometry at its first showing.
  resize(settings.value(QStringLiteral("Overview/size"), QSize(780, 560)).toSize());
  placed_ = settings.contains(QStringLiteral("Overview/place"));
  if (placed_) move(settings.value(QStringLiteral("Overview/place")).toPoint());
  // Only now: remembering while the remembered values are read would overwrite them.
  tiles_->onZoom = [this](int) { Remember(); };

  tiles_->RedrawAll();
  tiles_->TakeAsSaved();
  palettes_->Refresh();
  // Records what Refresh has just counted, so that the first change is compared with real values
  // and not with the blank table and -1.
  usePalIndex_ = document_.Store().PalIndex;
  usePaletteCount_ = document_.Store().PaletteCount;
  document_.AddObserver(*this);
}

// The document outlives the window and would go on calling a destroyed observer.
OverviewWindow::~OverviewWindow() { document_.RemoveObserver(*this); }

// Writes all three values whichever of them changed.
void OverviewWindow::Remember() const {
  QSettings settings = Settings();
  settings.setValue(QStringLiteral("Overview/zoom"), tiles_->Zoom());
  settings.setValue(QStringLiteral("Overview/size"), size());
  settings.setValue(QStringLiteral("Overview/place"), pos());
}

void OverviewWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Moves of a hidden window, such as the placing before it is shown, are not stored; hideEvent
  // stores the final state.
  if (isVisible()) Remember();
}

void OverviewWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isVisible()) Remember();
}

void OverviewWindow::hideEvent(QHideEvent* event) {
  Remember();
  QWidget::hideEvent(event);
}

void OverviewWindow::PlaceOnScreen() { PlaceInsideScreen(*this, placed_, shownBefore_); }

void OverviewWindow::Open() {
  // True whenever the window was hidden, not just at its first opening. An open window is only
  // raised, keeping its place and scroll position. The scrolling comes after show, when the layout
  // has its size, and makes up for the one SelectionChanged leaves out while hidden.
  const bool first = !isVisible();
  if (first) PlaceOnScreen();
  show();
  shownBefore_ = placed_ = true;
  raise();
  activateWindow();
  if (first) tiles_->ScrollTo(selectedTile_);
}

void OverviewWindow::DocumentChanged(const DocumentChange& change) {
  if (change.everything) {
    tiles_->RedrawAll();
    tiles_->TakeAsSaved();
  } else if (change.Content()) {
    // A tile is touched by its own change or by one of its palette. PalIndexOf counts from 0 and
    // change.Palette from 1: a tile with index 4 is redrawn when palette 5 changes, even if its
    // pixels stayed the same.
    for (int32_t tile = 1; tile <= MaxTiles; ++tile)
      if (change.Tile(tile) || change.Palette(int32_t{document_.Store().PalIndexOf(tile)} + 1)) tiles_->Redraw(tile);
  }
  // savedState reports a change in either direction, so the link is asked which one it was;
  // becoming unsaved leaves the tiles' saved state alone.
  if (change.savedState && links_.saved && links_.saved()) tiles_->TakeAsSaved();
  const StyleStore& store = document_.Store();
  // Giving a tile another palette alters no palette, only the index, so index and count are
  // compared with the last ones used.
  if (change.everything || change.palettes.any() ||
      (change.Content() && (store.PaletteCount != usePaletteCount_ || store.PalIndex != usePalIndex_)))
    RefreshPaletteUse();
}

void OverviewWindow::RefreshPaletteUse() {
  palettes_->Refresh();
  // The number is the same, but other tiles may use that palette now. The marks must be set before
  // UpdateMarkLine, which reads their count.
  tiles_->SetMarkedPalette(selectedPalette_);
  UpdateMarkLine();
  usePalIndex_ = document_.Store().PalIndex;
  usePaletteCount_ = document_.Store().PaletteCount;
}

void OverviewWindow::SelectionChanged(int32_t tile, int32_t palette) {
  selectedTile_ = tile;
  tiles_->SetSelected(tile);
  if (isVisible()) tiles_->ScrollTo(tile);
  palettes_->SetSelected(palette);
  // Covers a change of the selected number only; new users of the same palette arrive through
  // RefreshPaletteUse.
  if (palette != selectedPalette_) {
    selectedPalette_ = palette;
    tiles_->SetMarkedPalette(palette);
    UpdateMarkLine();
  }
}

void OverviewWindow::UpdateMarkLine() {
  const int32_t n = tiles_->MarkedCount();
  markLine_->setText((n == 1 ? QStringLiteral("1 Textur") : QStringLiteral("%1 Texturen").arg(n)) +
                     QStringLiteral(" mit Palette %1").arg(selectedPalette_));
}

}  // namespace tilewerk
