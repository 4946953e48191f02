#include "ui/MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

#include "imaging/TileRendering.h"
#include "ops/Host.h"
#include "store/StyleStore.h"
#include "ui/ProgressWindow.h"
#include "ui/QtHost.h"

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

MainWindow::MainWindow(const std::vector<std::string>& arguments)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("MainWindow"));
  setFont(DesignFont());
  setFixedSize(544, 409);
  move(198, 110);
  SetProgressOwner(this);
  RecordOperationsIn(&History);
  setAcceptDrops(true);
  CreateControls();
  OpenFirstStyleFile(arguments);
}

MainWindow::~MainWindow() {
  // The progress window is ours: it goes before we do, and the store with us.
  if (ProgressOwner() == this) {
    CloseProgressWindow();
    SetProgressOwner(nullptr);
  }
  RecordOperationsIn(nullptr);
  ReleaseStoreTables();
}

void MainWindow::CreateControls() {
  // The highlight frames come first, so that the images lie on top of them.
  PaletteSelectionFrame = new ShapeControl(this);
  PaletteSelectionFrame->setGeometry(282, 112, 260, 24);
  TileSelectionFrame = new ShapeControl(this);
  TileSelectionFrame->setGeometry(0, 0, 68, 68);

  for (int k = 1; k <= 8; ++k) {
    auto* image = new ImageControl(this, k);
    image->setObjectName(QStringLiteral("TileSlot%1").arg(k));
    image->setGeometry(2 + 68 * (k - 1), 2, 64, 64);
    connect(image, &ImageControl::clicked, this, [this](int slot) { Guarded([&] { TileSlotClicked(slot); }); });
    TileSlots[k - 1] = image;
  }
  for (int k = 1; k <= 10; ++k) {
    auto* image = new ImageControl(this, k);
    image->setObjectName(QStringLiteral("PaletteSlot%1").arg(k));
    image->setGeometry(284, 114 + 24 * (k - 1), 256, 20);
    connect(image, &ImageControl::clicked, this, [this](int slot) { Guarded([&] { PaletteSlotClicked(slot); }); });
    PaletteSlots[k - 1] = image;
  }

  TileLabel = MakeLabel(this, "Textur 1", 8, 96);
  PaletteLabel = MakeLabel(this, "Palette 1", 280, 96);
  PalettesUsedLabel = MakeLabel(this, "Benutzte Paletten: 0", 352, 96);
  CreditLabel = new QLabel(QStringLiteral("Tilewerk: Texturen und Paletten für GTA2"), this);
  CreditLabel->setGeometry(280, 396, 257, 13);
  CreditLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  TileScrollBar = new ScrollBar(Qt::Horizontal, this);
  TileScrollBar->setGeometry(1, 72, 543, 16);
  TileScrollBar->setRange(1, 984);
  TileScrollBar->setValue(1);
  TileScrollBar->setSingleStep(1);
  TileScrollBar->setPageStep(7);
  TileScrollBar->setFocusPolicy(Qt::StrongFocus);
  connect(TileScrollBar, &QScrollBar::valueChanged, this, [this] { Guarded([&] { TileScrollChanged(); }); });

  PaletteScrollBar = new ScrollBar(Qt::Vertical, this);
  PaletteScrollBar->setGeometry(262, 112, 16, 241);
  PaletteScrollBar->setRange(1, 100);
  PaletteScrollBar->setValue(1);
  PaletteScrollBar->setSingleStep(1);
  PaletteScrollBar->setPageStep(9);
  PaletteScrollBar->setFocusPolicy(Qt::StrongFocus);
  connect(PaletteScrollBar, &QScrollBar::valueChanged, this, [this] { Guarded([&] { PaletteScrollChanged(); }); });

  EnlargedTileFrame = new QFrame(this);
  EnlargedTileFrame->setGeometry(8, 112, 136, 136);
  EnlargedTileFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  EnlargedTileFrame->setLineWidth(4);
  EnlargedTile = new ImageControl(EnlargedTileFrame, 0);
  EnlargedTile->setObjectName(QStringLiteral("EnlargedTile"));
  EnlargedTile->setGeometry(4, 4, 128, 128);

  AutoPaletteCheck = new QCheckBox(QStringLiteral("Bildpalette automatisch rechts auswählen"), this);
  AutoPaletteCheck->setGeometry(8, 256, 225, 17);
  AutoPaletteCheck->setChecked(true);

  ExportTileButton = MakeButton(this, "Textur exportieren", 150, 112, 107);
  ChangePaletteButton = MakeButton(this, "<< Palette ändern <<", 150, 141, 107);
  ImportPaletteButton = MakeButton(this, "Palette importieren", 150, 166, 107);
  ExportPaletteButton = MakeButton(this, "Palette exportieren", 150, 191, 107);
  ImportNewPaletteButton = MakeButton(this, "Importieren und neue Palette einfügen", 0, 281, 257);
  ImportExistingPaletteButton = MakeButton(this, "Importieren und ausgewählte Palette verwenden", 0, 306, 257);
  ImportOntoBestPaletteButton = MakeButton(this, "Importieren und auf passende Palette umrechnen", 0, 331, 257);
  ImportOntoChosenPaletteButton = MakeButton(this, "Importieren und auf gewählte Palette umrechnen", 0, 356, 257);
  BatchImportButton = MakeButton(this, "Multiimport, neue Palette zusammenmischen", 0, 384, 257);
  LoadButton = MakeButton(this, "Texturdatei laden...", 280, 360, 121);
  SaveButton = MakeButton(this, "Texturdatei abspeichern", 401, 360, 136);

  // The Tab key goes the way the eye reads the window: the tile strip, the buttons beside the
  // enlarged tile from the top, the check box, the imports below it, then the palette side.
  const std::array<QWidget*, 14> focusOrder = {TileScrollBar,
                                               ExportTileButton,
                                               ChangePaletteButton,
                                               ImportPaletteButton,
                                               ExportPaletteButton,
                                               AutoPaletteCheck,
                                               ImportNewPaletteButton,
                                               ImportExistingPaletteButton,
                                               ImportOntoBestPaletteButton,
                                               ImportOntoChosenPaletteButton,
                                               BatchImportButton,
                                               PaletteScrollBar,
                                               LoadButton,
                                               SaveButton};
  for (size_t i = 0; i + 1 < focusOrder.size(); ++i) setTabOrder(focusOrder[i], focusOrder[i + 1]);
  TileScrollBar->setFocus();
  ConnectCommands();
  ConnectUndoKeys();
  ConnectKeysAndStrips();
}

ImageControl* MainWindow::SlotImage(int k) const { return CheckedAt(SlotImages, int64_t{k} - 1); }

void MainWindow::OpenFirstStyleFile(const std::vector<std::string>& arguments) {
  setWindowTitle(QString::fromUtf8(MainCaption));
  QuitOnShow = false;
  CreateStoreTables();
  PaletteScrollBar->setMaximum(631);

  SelectedTile = 1;
  FirstTile = 1;
  DrawnTile = 0;
  SelectedTileSlot = 1;
  SelectedPalette = 1;
  FirstPalette = 1;
  DrawnPalette = 0;
  SelectedPaletteSlot = 1;
  for (int k = 0; k < 8; ++k) SlotImages[k] = TileSlots[k];
  for (int k = 0; k < 10; ++k) SlotImages[8 + k] = PaletteSlots[k];

  if (!arguments.empty()) {
    LoadedStyleFile(arguments.front());
    return;
  }
  std::optional<FileDialogResult> chosen = CurrentHost().RunFileDialog(StyleFileOpenDialog());
  if (chosen && !chosen->paths.empty()) {
    LoadedStyleFile(chosen->paths.front());
  } else {
    QuitOnShow = true;
  }
}

void MainWindow::LoadedStyleFile(const std::string& path) {
  const Outcome loaded = LoadStyle(path);
  ShowOutcome(loaded);
  LoadIncomplete = !loaded.Done();
  // Undoing across a load would mix two files.
  History.Clear();
  SheetRecords.Clear();
  SavedState = History.State();
  Changed = false;
  UpdateCaption();
  UpdatePalettesUsed();
}

void MainWindow::UpdateCaption() {
  setWindowTitle(QString::fromUtf8(MainCaption) + QStringLiteral(" - ") + QString::fromStdString(Store.StyleFileName) +
                 (Changed ? QStringLiteral("*") : QString()));
}

void MainWindow::UpdatePalettesUsed() {
  SetLabel(PalettesUsedLabel, "Benutzte Paletten: " + std::to_string(Store.PaletteCount));
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Coming back from the task bar is no new showing of the window.
  if (event->spontaneous()) return;
  Guarded([&] { AfterShow(); });
}

void MainWindow::AfterShow() {
  if (QuitOnShow) {
    // Closed once the showing is complete: a window that hides in the middle of being shown would
    // still end up on the screen.
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  for (ImageControl* image : SlotImages) {
    image->EnsureSurface();
    image->Surface().Fill(Rgb{0, 0, 0});
    image->update();
  }
  RefreshTileStrip();
  RefreshPaletteStrip();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // While an operation runs it holds the store; it must end before the store can go.
  if (CurrentProgress()) {
    event->ignore();
    return;
  }
  bool mayClose = false;
  Guarded([&] { mayClose = MayDropChanges(); });
  if (!mayClose) {
    event->ignore();
    return;
  }
  BeforeClose();
  event->accept();
}

void MainWindow::BeforeClose() { ReleaseStoreTables(); }

void MainWindow::RefreshTileStrip() {
  if (DrawnTile != FirstTile) {
    ++TileStripDraws;
    for (int k = 1; k <= 8; ++k) {
      RenderTile(SlotImage(k)->Surface(), FirstTile + k - 1);
      SlotImage(k)->update();
    }
    DrawnTile = FirstTile;
  }

  EnlargedTile->EnsureSurface();
  EnlargedTile->Surface().DrawScaled(SlotImage(SelectedTileSlot)->Surface(), 0, 0, 128, 128);
  EnlargedTile->update();
  SetLabel(TileLabel, "Textur " + std::to_string(SelectedTile));

  if (!AutoPaletteCheck->isChecked()) return;

  SelectedPalette = int32_t{PalIndexOf(SelectedTile)} + 1;
  if (SelectedPalette < FirstPalette || SelectedPalette > FirstPalette + 9)
    FirstPalette = std::clamp(SelectedPalette - 5, 1, 631);
  SelectedPaletteSlot = SelectedPalette - FirstPalette + 1;
  PlacePaletteSelection();
  ScrollPalettesTo(FirstPalette);
  RefreshPaletteStrip();
}

void MainWindow::RefreshPaletteStrip() {
  if (DrawnPalette != FirstPalette) {
    ++PaletteStripDraws;
    for (int k = 1; k <= 10; ++k) {
      RenderPalette(SlotImage(8 + k)->Surface(), FirstPalette + k - 1);
      SlotImage(8 + k)->update();
    }
    DrawnPalette = FirstPalette;
  }
  SetLabel(PaletteLabel, "Palette " + std::to_string(SelectedPalette));
}

void MainWindow::TileSlotClicked(int slot) {
  SelectedTileSlot = slot;
  SelectedTile = FirstTile + SelectedTileSlot - 1;
  PlaceTileSelection();
  RefreshTileStrip();
}

void MainWindow::PaletteSlotClicked(int slot) {
  SelectedPaletteSlot = slot;
  SelectedPalette = FirstPalette + SelectedPaletteSlot - 1;
  PlacePaletteSelection();
  RefreshPaletteStrip();
}

void MainWindow::TileScrollChanged() {
  FirstTile = TileScrollBar->value();
  SelectedTile = FirstTile + SelectedTileSlot - 1;
  RefreshTileStrip();
}

void MainWindow::PaletteScrollChanged() {
  FirstPalette = PaletteScrollBar->value();
  SelectedPalette = FirstPalette + SelectedPaletteSlot - 1;
  RefreshPaletteStrip();
}

namespace {

// Sets the bar's value without its signals; true when the value changed.
bool MovedQuietly(QScrollBar* bar, int value) {
  const int before = bar->value();
  const QSignalBlocker quiet(bar);
  bar->setValue(value);
  return bar->value() != before;
}

}  // namespace

void MainWindow::ScrollTilesTo(int first) {
  if (MovedQuietly(TileScrollBar, first)) TileScrollChanged();
}

void MainWindow::ScrollPalettesTo(int first) {
  if (MovedQuietly(PaletteScrollBar, first)) PaletteScrollChanged();
}

void MainWindow::SetLabel(QLabel* label, const std::string& text) {
  label->setText(QString::fromStdString(text));
  label->adjustSize();
}

void MainWindow::PlaceTileSelection() { TileSelectionFrame->move((SelectedTileSlot - 1) * 68, 0); }

void MainWindow::PlacePaletteSelection() {
  // Only a damaged palette index names a palette beyond the last one; its frame would stand outside
  // the strip, so none is shown for it.
  bool onStrip = SelectedPaletteSlot >= 1 && SelectedPaletteSlot <= 10;
  PaletteSelectionFrame->setVisible(onStrip);
  if (onStrip) PaletteSelectionFrame->move(282, (SelectedPaletteSlot - 1) * 24 + 112);
}

}  // namespace tilewerk
