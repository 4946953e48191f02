// The ways through the main window besides clicking: the keys of the commands, Enter on a button,
// the Tab order's companions, the wheel and the tooltips over the strips, going to a tile by its
// number, and the window's word before a command's information box.

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <algorithm>

#include "platform/Errors.h"
#include "ui/GoToTileDialog.h"
#include "ui/MainWindow.h"
#include "ui/QtHost.h"

namespace tilewerk {

namespace {

// The dash between the two halves of a tooltip: U+2013, as German typesetting has it.
const QString kDash = QStringLiteral(" \u2013 ");
// The strip's tooltips tell the key of the overview, the place to find a tile without its number.
const QString kOverviewKeyHint = QStringLiteral("\nÜbersicht aller Texturen: Strg+U");

}  // namespace

QString MainWindow::TileToolTip(int32_t tile) const {
  return QStringLiteral("Textur %1").arg(tile) + kDash + QStringLiteral("Palette %1").arg(document_.Store().PalIndexOf(tile) + 1);
}

QString MainWindow::PaletteToolTip(int32_t palette) const {
  // The index entries of the editor's tiles only: the entries beyond them belong to no tile shown.
  const auto users =
      std::count(document_.Store().PalIndex.begin() + 1, document_.Store().PalIndex.begin() + 1 + MaxTiles, static_cast<uint16_t>(palette - 1));
  return QStringLiteral("Palette %1").arg(palette) + kDash +
         (users == 1 ? QStringLiteral("benutzt von 1 Textur") : QStringLiteral("benutzt von %1 Texturen").arg(users));
}

void MainWindow::ConnectKeysAndStrips() {
  for (ImageControl* tile : TileSlots()) {
    tile->SetWheelTarget(TileScrollBar());
    tile->SetToolTipSource([this, tile] { return TileToolTip(FirstTile() + tile->Slot() - 1) + kOverviewKeyHint; });
  }
  EnlargedTile()->SetWheelTarget(TileScrollBar());
  EnlargedTile()->SetToolTipSource([this] { return TileToolTip(SelectedTile()) + kOverviewKeyHint; });
  for (ImageControl* palette : PaletteSlots()) {
    palette->SetWheelTarget(PaletteScrollBar());
    palette->SetToolTipSource([this, palette] { return PaletteToolTip(FirstPalette() + palette->Slot() - 1); });
  }

  // Window shortcuts, as Ctrl+Z is: they work wherever the focus is, and only while no command
  // holds the store.
  auto addKey = [this](QKeySequence keys, void (MainWindow::*handler)()) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, handler] {
      Guarded([&] {
        if (Idle()) (this->*handler)();
      });
    });
  };
  addKey(QKeySequence(Qt::CTRL | Qt::Key_O), &MainWindow::LoadClicked);
  addKey(QKeySequence(Qt::CTRL | Qt::Key_S), &MainWindow::SaveClicked);
  addKey(QKeySequence(Qt::CTRL | Qt::Key_G), &MainWindow::GoToTileClicked);
  addKey(QKeySequence(Qt::CTRL | Qt::Key_U), &MainWindow::OverviewClicked);
  buttons_.load->setToolTip(QStringLiteral("Texturdatei laden: Strg+O"));
  buttons_.save->setToolTip(QStringLiteral("Texturdatei abspeichern: Strg+S"));

  for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) button->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Qt's buttons take Enter only in a dialog; here it presses the focused button as Space does.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* button = qobject_cast<QPushButton*>(watched);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (button && enter && modifiers == Qt::NoModifier && !key->isAutoRepeat()) {
      button->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::SelectTile(int32_t tile) {
  CheckRange(tile, 1, MaxTiles);
  if (tile < FirstTile() || tile > FirstTile() + 7) {
    ScrollTilesTo(std::clamp(tile - 3, 1, MaxTiles - 7));
  }
  TileSlotClicked(tile - FirstTile() + 1);
}

void MainWindow::SelectPalette(int32_t palette) {
  CheckRange(palette, 1, MaxPalettes);
  if (palette < FirstPalette() || palette > FirstPalette() + 9) {
    ScrollPalettesTo(std::clamp(palette - 5, 1, MaxPalettes - 9));
  }
  PaletteSlotClicked(palette - FirstPalette() + 1);
}

void MainWindow::GoToTileClicked() {
  if (std::optional<int32_t> tile = AskTileNumber(this, SelectedTile())) SelectTile(*tile);
}

void MainWindow::ShowOutcome(const Outcome& outcome) {
  const bool information = !outcome.Texts(MessageKind::Information).empty();
  if (information && outcome.changed && outcome.WentToEnd()) {
    try {
      ShowLastChange();
    } catch (const std::exception&) {
      // The box comes first; the next refresh draws again and reports the failure.
    }
  }
  ShowBoxes(CurrentHost(), outcome);
}

bool MainWindow::Checked(const Outcome& check) {
  ShowOutcome(check);
  return check.Done();
}

void MainWindow::ShowLastChange() {
  const StepPlace place = document_.History().LastPlace();
  if (place.tile == 0 && place.palette == 0) return;
  tiles_->MarkOutOfDate();
  if (place.palette != 0) palettes_->MarkOutOfDate();
  if (place.tile != 0)
    SelectTile(place.tile);
  else
    RefreshTileStrip();
  RefreshPaletteStrip();
}

}  // namespace tilewerk
