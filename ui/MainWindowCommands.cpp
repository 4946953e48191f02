// The commands of the main window wired to its buttons, its menus and the double click on a
// palette: each runs as one step of the history.

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "ui/MainWindow.h"
#include "ui/QtHost.h"
#include "ui/TileActions.h"

namespace tilewerk {

template <typename Sender, typename Signal>
void MainWindow::ConnectCommand(Sender* sender, Signal signal, std::function<void()> command) {
  connect(sender, signal, this, [this, command = std::move(command)] { Guarded([&] { command(); }); });
}

void MainWindow::ConnectCommands() {
  const std::pair<QPushButton*, std::function<void()>> commands[] = {
      {buttons_.load, [this] { commands_.LoadChosenStyleFile(); }},
      {buttons_.save, [this] { commands_.SaveWithQuestions(); }},
      {buttons_.exportTile, [this] { commands_.ExportSelectedTile(); }},
      {buttons_.changePalette, [this] { commands_.GiveSelectedPaletteToTile(); }},
      {buttons_.exportPalette, [this] { commands_.ExportSelectedPalette(); }},
      {buttons_.importPalette, [this] { commands_.ImportIntoSelectedPalette(); }},
      {buttons_.importNewPalette, [this] { commands_.ImportTileWithNewPalette(); }},
      {buttons_.importExistingPalette, [this] { commands_.ImportTileOntoPalette(TileImportMode::Existing); }},
      {buttons_.importOntoBestPalette, [this] { commands_.ImportTileOntoPalette(TileImportMode::Best); }},
      {buttons_.importOntoChosenPalette, [this] { commands_.ImportTileOntoPalette(TileImportMode::Remap); }},
      {buttons_.batchImport, [this] { commands_.ChooseAndImportBatch(); }},
  };
  for (const auto& [button, command] : commands) ConnectCommand(button, &QPushButton::clicked, command);
  for (ImageControl* image : PaletteSlots())
    ConnectCommand(image, &ImageControl::doubleClicked, [this] { commands_.GiveSelectedPaletteToTile(); });
  connect(EnlargedTile(), &ImageControl::doubleClicked, this, [this] { Guarded([&] { TileEditorClicked(); }); });
  CreateTileMenu();
  CreatePaletteMenu();
}

void MainWindow::CreateTileMenu() {
  // A menu that opens where the tiles are, so that the window's layout stays as it is.
  tileMenu_ = new QMenu(this);
  tileMenu_->setObjectName(QStringLiteral("tileMenu_"));
  // Keys as the shortcuts of the window: only while no command holds the store.
  tileActions_ = new TileActions(this, commands_, [this](const std::function<void()>& command) {
    Guarded([&] {
      if (commands_.Idle()) command();
    });
  });
  // Painting the tile first: the command a modder reaches for most.
  tileEditorAction_ = tileMenu_->addAction(QStringLiteral("Textur bearbeiten..."));
  tileEditorAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  connect(tileEditorAction_, &QAction::triggered, this, [this] { Guarded([&] { TileEditorClicked(); }); });
  tileMenu_->addSeparator();
  tileActions_->AddTo(*tileMenu_);
  tileActions_->AddKeysTo(*this);
  exportSheetAction_ = tileMenu_->addAction(QStringLiteral("Texturbogen exportieren..."));
  importSheetAction_ = tileMenu_->addAction(QStringLiteral("Texturbogen importieren..."));
  importMixedSheetAction_ = tileMenu_->addAction(QStringLiteral("Texturbogen importieren (neue Mischpaletten)..."));
  overviewAction_ = tileMenu_->addAction(QStringLiteral("Übersicht aller Texturen..."));
  overviewAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  connect(overviewAction_, &QAction::triggered, this, [this] { Guarded([&] { OverviewClicked(); }); });
  ConnectCommand(exportSheetAction_, &QAction::triggered, [this] { commands_.ExportTileSheet(); });
  ConnectCommand(importSheetAction_, &QAction::triggered, [this] { commands_.ImportTileSheet(SheetMode::Best); });
  ConnectCommand(importMixedSheetAction_, &QAction::triggered, [this] { commands_.ImportTileSheet(SheetMode::Mixed); });
  // The menu's commands work on the selected tile: a tile of the strip is selected first, as a
  // click selects it.
  for (ImageControl* image : TileSlots()) {
    image->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(image, &QWidget::customContextMenuRequested, this, [this, image](const QPoint& at) {
      Guarded([&] {
        if (commands_.Idle()) TileSlotClicked(image->Slot());
      });
      tileMenu_->popup(image->mapToGlobal(at));
    });
  }
  EnlargedTile()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(EnlargedTile(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { tileMenu_->popup(EnlargedTile()->mapToGlobal(at)); });
}

void MainWindow::CreatePaletteMenu() {
  paletteMenu_ = new QMenu(this);
  paletteMenu_->setObjectName(QStringLiteral("PaletteMenu"));
  tidyPalettesAction_ = paletteMenu_->addAction(QStringLiteral("Paletten aufräumen..."));
  ConnectCommand(tidyPalettesAction_, &QAction::triggered, [this] { commands_.TidyUpPalettes(); });
  for (ImageControl* image : PaletteSlots()) {
    image->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(image, &QWidget::customContextMenuRequested, this,
            [this, image](const QPoint& at) { paletteMenu_->popup(image->mapToGlobal(at)); });
  }
}

}  // namespace tilewerk
