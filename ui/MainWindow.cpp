#include "ui/MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

#include "imaging/TileRendering.h"
#include "ops/Host.h"
#include "ui/OverviewWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/QtHost.h"
#include "ui/TileEditorWindow.h"

namespace tilewerk {

namespace {

QPushButton* MakeButton(QWidget* parent, const char* caption, int left, int top, int width) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setGeometry(left, top, width, 25);
  return button;
}

QLabel* MakeLabel(QWidget* parent, const char* text, int left, int top) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

MainWindow::MainWindow(Host& host, const std::vector<std::string>& arguments)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      document_(host) {
  setObjectName(QStringLiteral("MainWindow"));
  setFont(DesignFont());
  setFixedSize(544, 409);
  move(198, 110);
  // A desktop host serves this window: its boxes stand over it and its progress window is ours.
  if (auto* desktop = dynamic_cast<QtHost*>(&host)) desktop->SetWindow(this);
  document_.AddObserver(*this);
  setAcceptDrops(true);
  CreateControls();
  OpenFirstStyleFile(arguments);
}

MainWindow::~MainWindow() {
  // The overview is a view of the document: it goes first.
  delete overview_;
  overview_ = nullptr;
  delete tileEditor_;
  tileEditor_ = nullptr;
  // The progress window is ours: it goes before we do, and the store with us.
  if (auto* desktop = dynamic_cast<QtHost*>(&document_.Host()); desktop && desktop->Window() == this)
    desktop->SetWindow(nullptr);
  document_.RemoveObserver(*this);
  document_.Release();
}

void MainWindow::CreateControls() {
  tiles_ = std::make_unique<TileStripView>(this, document_);
  palettes_ = std::make_unique<PaletteStripView>(this, document_);
  enlarged_ = std::make_unique<EnlargedTileView>(this, document_);
  for (ImageControl* image : tiles_->Slots())
    connect(image, &ImageControl::clicked, this, [this](int slot) { Guarded([&] { TileSlotClicked(slot); }); });
  for (ImageControl* image : palettes_->Slots())
    connect(image, &ImageControl::clicked, this, [this](int slot) { Guarded([&] { PaletteSlotClicked(slot); }); });
  connect(TileScrollBar(), &QScrollBar::valueChanged, this, [this] { Guarded([&] { TileScrollChanged(); }); });
  connect(PaletteScrollBar(), &QScrollBar::valueChanged, this, [this] { Guarded([&] { PaletteScrollChanged(); }); });

  palettesUsedLabel_ = MakeLabel(this, "Benutzte Paletten: 0", 352, 96);
  creditLabel_ = new QLabel(QStringLiteral("Tilewerk: Texturen und Paletten für GTA2"), this);
  creditLabel_->setGeometry(280, 396, 257, 13);
  creditLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  autoPaletteCheck_ = new QCheckBox(QStringLiteral("Bildpalette automatisch rechts auswählen"), this);
  autoPaletteCheck_->setGeometry(8, 256, 225, 17);
  autoPaletteCheck_->setChecked(true);

  buttons_.exportTile = MakeButton(this, "Textur exportieren", 150, 112, 107);
  buttons_.changePalette = MakeButton(this, "<< Palette ändern <<", 150, 141, 107);
  buttons_.importPalette = MakeButton(this, "Palette importieren", 150, 166, 107);
  buttons_.exportPalette = MakeButton(this, "Palette exportieren", 150, 191, 107);
  buttons_.importNewPalette = MakeButton(this, "Importieren und neue Palette einfügen", 0, 281, 257);
  buttons_.importExistingPalette = MakeButton(this, "Importieren und ausgewählte Palette verwenden", 0, 306, 257);
  buttons_.importOntoBestPalette = MakeButton(this, "Importieren und auf passende Palette umrechnen", 0, 331, 257);
  buttons_.importOntoChosenPalette = MakeButton(this, "Importieren und auf gewählte Palette umrechnen", 0, 356, 257);
  buttons_.batchImport = MakeButton(this, "Multiimport, neue Palette zusammenmischen", 0, 384, 257);
  buttons_.load = MakeButton(this, "Texturdatei laden...", 280, 360, 121);
  buttons_.save = MakeButton(this, "Texturdatei abspeichern", 401, 360, 136);

  // The Tab key goes the way the eye reads the window: the tile strip, the buttons beside the
  // enlarged tile from the top, the check box, the imports below it, then the palette side.
  const std::array<QWidget*, 14> focusOrder = {TileScrollBar(),
                                               buttons_.exportTile,
                                               buttons_.changePalette,
                                               buttons_.importPalette,
                                               buttons_.exportPalette,
                                               autoPaletteCheck_,
                                               buttons_.importNewPalette,
                                               buttons_.importExistingPalette,
                                               buttons_.importOntoBestPalette,
                                               buttons_.importOntoChosenPalette,
                                               buttons_.batchImport,
                                               PaletteScrollBar(),
                                               buttons_.load,
                                               buttons_.save};
  for (size_t i = 0; i + 1 < focusOrder.size(); ++i) setTabOrder(focusOrder[i], focusOrder[i + 1]);
  TileScrollBar()->setFocus();
  ConnectCommands();
  ConnectUndoKeys();
  ConnectKeysAndStrips();
}

ImageControl* MainWindow::SlotImage(int k) const { return CheckedAt(slotImages_, int64_t{k} - 1); }

void MainWindow::OpenFirstStyleFile(const std::vector<std::string>& arguments) {
  setWindowTitle(QString::fromUtf8(MainCaption));
  quitOnShow_ = false;
  tiles_->Reset();
  palettes_->Reset();
  for (int k = 0; k < 8; ++k) slotImages_[k] = TileSlots()[k];
  for (int k = 0; k < 10; ++k) slotImages_[8 + k] = PaletteSlots()[k];

  quitOnShow_ = !commands_.OpenAtStart(arguments);
}

void MainWindow::UpdateCaption() {
  setWindowTitle(QString::fromUtf8(MainCaption) + QStringLiteral(" - ") + QString::fromStdString(document_.FileName()) +
                 (document_.Unsaved() ? QStringLiteral("*") : QString()));
}

void MainWindow::DocumentChanged(const DocumentChange& change) {
  UpdateUndoToolTips();
  // A load names another file, whatever the saved state did.
  if (change.savedState || change.everything) UpdateCaption();
  if (change.Content()) UpdatePalettesUsed();
  // Before the window's first showing there is nothing drawn to bring up to date.
  if (!change.Content() || tiles_->Draws() == 0) return;
  // What a failure left half done stays on the screen as it was, and is drawn with the next change
  // that goes to its end, wherever that one lies: until then the strips may show it as it was.
  if (!change.complete) {
    unshown_.Include(change);
    return;
  }
  DocumentChange shown = change;
  shown.Include(unshown_);
  unshown_ = {};
  for (DocumentObserver* view :
       std::initializer_list<DocumentObserver*>{tiles_.get(), enlarged_.get(), palettes_.get()})
    view->DocumentChanged(shown);
  // The selected tile may have another palette now.
  FollowSelectedTile();
}

void MainWindow::UpdatePalettesUsed() {
  palettesUsedLabel_->setText(QStringLiteral("Benutzte Paletten: %1").arg(document_.Store().PaletteCount));
  palettesUsedLabel_->adjustSize();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Coming back from the task bar is no new showing of the window.
  if (event->spontaneous()) return;
  Guarded([&] { AfterShow(); });
}

void MainWindow::AfterShow() {
  if (quitOnShow_) {
    // Closed once the showing is complete: a window that hides in the middle of being shown would
    // still end up on the screen.
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  for (ImageControl* image : slotImages_) {
    image->EnsureSurface();
    image->Surface().Fill(Rgb{0, 0, 0});
    image->update();
  }
  RefreshTileStrip();
  RefreshPaletteStrip();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // While an operation runs it holds the store; it must end before the store can go.
  if (document_.Host().ProgressShown()) {
    event->ignore();
    return;
  }
  bool mayClose = false;
  Guarded([&] { mayClose = commands_.MayDropChanges(); });
  if (!mayClose) {
    event->ignore();
    return;
  }
  BeforeClose();
  event->accept();
}

void MainWindow::BeforeClose() {
  // The overview draws from the store's tables: it goes with the window that holds them.
  if (overview_) overview_->close();
  if (tileEditor_) tileEditor_->close();
  document_.Release();
}

void MainWindow::RefreshTileStrip() {
  tiles_->Refresh();
  ShowSelectedTile();
  FollowSelectedTile();
}

void MainWindow::FollowSelectedTile() {
  TileEditorFollowsSelection();
  if (autoPaletteCheck_->isChecked()) {
    palettes_->Follow(int32_t{document_.Store().PalIndexOf(SelectedTile())} + 1);
    ScrollPalettesTo(palettes_->First());
    palettes_->Refresh();
  }
  OverviewFollowsSelection();
}

void MainWindow::ShowSelectedTile() { enlarged_->Show(SelectedTile(), tiles_->SlotImage(tiles_->Slot())->Surface()); }

void MainWindow::ChangeSelectedTileAlone(const std::function<void()>& change) {
  const TileStripView::SelectedTileAlone alone(*tiles_);
  change();
}

void MainWindow::DrawPaletteStripAgain() {
  palettes_->MarkOutOfDate();
  RefreshPaletteStrip();
}

void MainWindow::DrawStripsAgain(StripOrder order) {
  tiles_->MarkOutOfDate();
  if (order == StripOrder::Tiles) {
    RefreshTileStrip();
  } else if (order == StripOrder::TilesThenPalettes) {
    palettes_->MarkOutOfDate();
    RefreshTileStrip();
    RefreshPaletteStrip();
  } else {
    palettes_->MarkOutOfDate();
    RefreshPaletteStrip();
    RefreshTileStrip();
  }
}

void MainWindow::RefreshPaletteStrip() {
  palettes_->Refresh();
  OverviewFollowsSelection();
}

void MainWindow::TileSlotClicked(int slot) {
  tiles_->ChooseSlot(slot);
  RefreshTileStrip();
}

void MainWindow::PaletteSlotClicked(int slot) {
  palettes_->ChooseSlot(slot);
  RefreshPaletteStrip();
}

void MainWindow::TileScrollChanged() {
  tiles_->FollowScrollBar();
  RefreshTileStrip();
}

void MainWindow::PaletteScrollChanged() {
  palettes_->FollowScrollBar();
  RefreshPaletteStrip();
}

void MainWindow::ScrollTilesTo(int first) {
  if (tiles_->MoveScrollBarQuietly(first)) TileScrollChanged();
}

void MainWindow::ScrollPalettesTo(int first) {
  if (palettes_->MoveScrollBarQuietly(first)) PaletteScrollChanged();
}

}  // namespace tilewerk
