// The ways through the main window besides clicking: the keys of the commands and of undo and
// redo, Enter on a button, the Tab order's companions, the wheel and the tooltips over the strips,
// and going to a tile by its number.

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

// "Rückgängig: Strg+Z", or with the step it would take back: "Rückgängig: Zeichnen (Strg+Z)".
QString StepHint(const char* what, const std::string& label, const char* keys) {
  if (label.empty()) return QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromUtf8(keys);
  return QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromStdString(label) + QStringLiteral(" (") +
         QString::fromUtf8(keys) + QStringLiteral(")");
}

}  // namespace

QString UndoToolTip(const UndoHistory& history) { return StepHint("Rückgängig", history.UndoLabel(), "Strg+Z"); }

QString RedoToolTip(const UndoHistory& history) { return StepHint("Wiederherstellen", history.RedoLabel(), "Strg+Y"); }

void MainWindow::UpdateUndoToolTips() {
  const QString hint = UndoToolTip(document_.History()) + QStringLiteral(", ") + RedoToolTip(document_.History());
  for (QPushButton* button :
       {buttons_.changePalette, buttons_.importPalette, buttons_.importNewPalette, buttons_.importExistingPalette,
        buttons_.importOntoBestPalette, buttons_.importOntoChosenPalette, buttons_.batchImport})
    button->setToolTip(hint);
}

QString MainWindow::TileToolTip(int32_t tile) const {
  return QStringLiteral("Textur %1").arg(tile) + kDash +
         QStringLiteral("Palette %1").arg(document_.Store().PalIndexOf(tile) + 1);
}

QString MainWindow::PaletteToolTip(int32_t palette) const {
  // The index entries of the editor's tiles only: the entries beyond them belong to no tile shown.
  const auto users = std::count(document_.Store().PalIndex.begin() + 1,
                                document_.Store().PalIndex.begin() + 1 + MaxTiles, static_cast<uint16_t>(palette - 1));
  return QStringLiteral("Palette %1").arg(palette) + kDash +
         (users == 1 ? QStringLiteral("benutzt von 1 Textur") : QStringLiteral("benutzt von %1 Texturen").arg(users));
}

void MainWindow::ConnectUndoKeys() {
  // Shortcuts of the window rather than of a control: the keys work wherever the focus is, and the
  // layout stays as it is.
  auto addKey = [this](QKeySequence keys, void (EditorCommands::*move)()) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, move] { Guarded([&] { (commands_.*move)(); }); });
  };
  addKey(QKeySequence(Qt::CTRL | Qt::Key_Z), &EditorCommands::Undo);
  addKey(QKeySequence(Qt::CTRL | Qt::Key_Y), &EditorCommands::Redo);
  addKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &EditorCommands::Redo);

  UpdateUndoToolTips();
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
  // holds the store. A held key runs its command once: a held Ctrl+S would save again and again.
  auto addKey = [this](QKeySequence keys, std::function<void()> handler) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this, [this, handler = std::move(handler)] {
      Guarded([&] {
        if (commands_.Idle()) handler();
      });
    });
  };
  addKey(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { commands_.LoadChosenStyleFile(); });
  addKey(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { commands_.SaveWithQuestions(); });
  addKey(QKeySequence(Qt::CTRL | Qt::Key_G), [this] { GoToTileClicked(); });
  addKey(QKeySequence(Qt::CTRL | Qt::Key_U), [this] { OverviewClicked(); });
  addKey(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { TileEditorClicked(); });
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

}  // namespace tilewerk
