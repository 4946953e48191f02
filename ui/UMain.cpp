/*
 * Lays out the main window, loads the first style file and keeps the two strips and the enlarged
 * tile in step with the selection. The constructor makes and connects the controls before
 * FormCreate resets the selection and loads; drawing waits for FormShow. The selected number is
 * the strip's first number plus the slot minus 1, for tiles and palettes alike. Clicks change the
 * slot, scroll bars change the first number, and both end in the Aktualize methods. These redraw a
 * strip when DrawnTexture or DrawnPalette differs from its first number, so a value that is no
 * valid number forces a redraw.
 */
#include "ui/UMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

#include "imaging/UProc.h"
#include "platform/Host.h"
#include "store/UGlob.h"
#include "ui/QtHost.h"
#include "ui/UProgress.h"

namespace tilewerk {

namespace {

// The parent owns the button. Captions are UTF-8, as they contain umlauts.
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

TFMain::TFMain(const std::vector<std::string>& arguments)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FMain"));
  setFont(DesignFont());
  // The size is fixed because the controls stand at absolute positions and no layout would move
  // them.
  setFixedSize(544, 409);
  move(198, 110);
  SetProgressOwner(this);
  setAcceptDrops(true);
  CreateControls();
  FormCreate(arguments);
}

TFMain::~TFMain() {
  // The progress window is ours: it goes before we do, and the store with us.
  if (ProgressOwner() == this) {
    // Closed only while this window is the owner, so that a progress window belonging to another
    // one is left alone.
    CloseProgressWindow();
    SetProgressOwner(nullptr);
  }
  // After a normal close FormClose has already made this call, so ReleaseStoreTables has to bear
  // being called twice.
  ReleaseStoreTables();
}

// Creation order is stacking order here: a later child lies above an earlier one. The scroll bars
// get their range and value before valueChanged is connected, so setting them up runs no handler.
void TFMain::CreateControls() {
  // The highlight frames come first, so that the images lie on top of them.
  ShPalSelection = new TShapeControl(this);
  ShPalSelection->setGeometry(282, 112, 260, 24);
  ShTexSelection = new TShapeControl(this);
  ShTexSelection->setGeometry(0, 0, 68, 68);

  for (int k = 1; k <= 8; ++k) {
    // The number given to the control comes back as the tag of its signals and is the slot number,
    // counted from 1.
    auto* image = new TImageControl(this, k);
    image->setObjectName(QStringLiteral("ImT%1").arg(k));
    image->setGeometry(2 + 68 * (k - 1), 2, 64, 64);
    connect(image, &TImageControl::clicked, this, [this](int tag) { Guarded([&] { ImTClick(tag); }); });
    ImT[k - 1] = image;
  }
  for (int k = 1; k <= 10; ++k) {
    auto* image = new TImageControl(this, k);
    image->setObjectName(QStringLiteral("ImP%1").arg(k));
    image->setGeometry(284, 114 + 24 * (k - 1), 256, 20);
    connect(image, &TImageControl::clicked, this, [this](int tag) { Guarded([&] { ImPClick(tag); }); });
    ImP[k - 1] = image;
  }

  LbTexture = MakeLabel(this, "Textur 1", 8, 96);
  LbPalette = MakeLabel(this, "Palette 1", 280, 96);
  LbPalettesUsed = MakeLabel(this, "Benutzte Paletten: 0", 352, 96);
  LbCredit = new QLabel(QStringLiteral("Tilewerk: Texturen und Paletten für GTA2"), this);
  LbCredit->setGeometry(280, 396, 257, 13);
  LbCredit->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  SBTextures = new TScrollBar(Qt::Horizontal, this);
  SBTextures->setGeometry(1, 72, 543, 16);
  // 984 is the last tile that can stand in the first slot: 984 + 7 = 991.
  SBTextures->setRange(1, 984);
  SBTextures->setValue(1);
  SBTextures->setSingleStep(1);
  SBTextures->setPageStep(7);
  SBTextures->setFocusPolicy(Qt::StrongFocus);
  connect(SBTextures, &QScrollBar::valueChanged, this, [this] { Guarded([&] { SBTexturesChange(); }); });

  SBPalettes = new TScrollBar(Qt::Vertical, this);
  SBPalettes->setGeometry(262, 112, 16, 241);
  // A provisional range; FormCreate sets the final maximum.
  SBPalettes->setRange(1, 100);
  SBPalettes->setValue(1);
  SBPalettes->setSingleStep(1);
  SBPalettes->setPageStep(9);
  SBPalettes->setFocusPolicy(Qt::StrongFocus);
  connect(SBPalettes, &QScrollBar::valueChanged, this, [this] { Guarded([&] { SBPalettesChange(); }); });

  PaImTexture = new QFrame(this);
  PaImTexture->setGeometry(8, 112, 136, 136);
  PaImTexture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  PaImTexture->setLineWidth(4);
  // A child of the panel, placed inside its 4-pixel frame: 4 + 128 + 4 = 136.
  ImTexture = new TImageControl(PaImTexture, 0);
  ImTexture->setObjectName(QStringLiteral("ImTexture"));
  ImTexture->setGeometry(4, 4, 128, 128);

  CbSelectActPal = new QCheckBox(QStringLiteral("Bildpalette automatisch rechts auswählen"), this);
  CbSelectActPal->setGeometry(8, 256, 225, 17);
  CbSelectActPal->setChecked(true);

  BtExport = MakeButton(this, "Textur exportieren", 150, 112, 107);
  BtChPalette = MakeButton(this, "<< Palette ändern <<", 150, 141, 107);
  BtImportPal = MakeButton(this, "Palette importieren", 150, 166, 107);
  BtExportPal = MakeButton(this, "Palette exportieren", 150, 191, 107);
  BtImportNewPal = MakeButton(this, "Importieren und neue Palette einfügen", 0, 281, 257);
  BtImportExistingPal = MakeButton(this, "Importieren und ausgewählte Palette verwenden", 0, 306, 257);
  BtImportRemapPal = MakeButton(this, "Importieren und auf passende Palette umrechnen", 0, 331, 257);
  BtImportRemapPal2 = MakeButton(this, "Importieren und auf gewählte Palette umrechnen", 0, 356, 257);
  BtImportMixPal = MakeButton(this, "Multiimport, neue Palette zusammenmischen", 0, 384, 257);
  BtLoadFile = MakeButton(this, "Texturdatei laden...", 280, 360, 121);
  BtSaveFile = MakeButton(this, "Texturdatei abspeichern", 401, 360, 136);

  const std::array<QWidget*, 14> focusOrder = {SBTextures,     BtExport,         BtImportNewPal, SBPalettes,
                                               BtChPalette,    BtLoadFile,       BtSaveFile,     BtImportExistingPal,
                                               CbSelectActPal, BtImportRemapPal, BtImportPal,    BtExportPal,
                                               BtImportMixPal, BtImportRemapPal2};
  // Links each control to its successor, so the pairs must be set in list order; the bound i + 1
  // keeps the last one from reaching past the end.
  for (size_t i = 0; i + 1 < focusOrder.size(); ++i) setTabOrder(focusOrder[i], focusOrder[i + 1]);
  SBTextures->setFocus();
  // Comes after all buttons and images exist, because the connections take their pointers as they
  // are now.
  ConnectCommands();
  ConnectUndoKeys();
}

// Slots 1 to 8 are the tiles and 9 to 18 the palettes. Widening before the subtraction keeps it
// from overflowing for any int.
TImageControl* TFMain::SlotImage(int k) const { return CheckedAt(SlotImages, int64_t{k} - 1); }

void TFMain::FormCreate(const std::vector<std::string>& arguments) {
  setWindowTitle(QString::fromUtf8(MainCaption));
  QuitOnShow = false;
  CreateStoreTables();
  // With ten palettes on the strip, 631 + 9 = 640 is the last one shown.
  SBPalettes->setMaximum(631);

  SelTexture = 1;
  FirstTexture = 1;
  // 0 is no tile number, so the first AktualizeTextures finds a difference from FirstTexture and
  // draws the strip. DrawnPalette works the same way.
  DrawnTexture = 0;
  TexSlot = 1;
  SelPalette = 1;
  FirstPalette = 1;
  DrawnPalette = 0;
  PalSlot = 1;
  for (int k = 0; k < 8; ++k) SlotImages[k] = ImT[k];
  for (int k = 0; k < 10; ++k) SlotImages[8 + k] = ImP[k];

  if (!arguments.empty()) {
    // Only the first argument is used, and it replaces the file dialog.
    LoadedStyleFile(arguments.front());
    return;
  }
  std::optional<FileDialogResult> chosen = CurrentHost().RunFileDialog(StyleFileOpenDialog());
  if (chosen && !chosen->paths.empty()) {
    LoadedStyleFile(chosen->paths.front());
  } else {
    // The constructor cannot close a window that is not shown yet, so a cancelled dialog is noted
    // here and acted on in FormShow.
    QuitOnShow = true;
  }
}

void TFMain::LoadedStyleFile(const std::string& path) {
  // A load that did not complete still becomes the current document; the flag makes
  // SaveWithQuestions ask before writing it back. The strips are not redrawn here: that is left to
  // OpenStyleFile or to the first FormShow.
  LoadIncomplete = !LoadStyle(path).Done();
  // Undoing across a load would mix two files.
  History.Clear();
  SavedState = History.State();
  Changed = false;
  UpdateCaption();
  UpdatePalettesUsed();
}

void TFMain::UpdateCaption() {
  setWindowTitle(QString::fromUtf8(MainCaption) + QStringLiteral(" - ") + QString::fromStdString(Store.StyleFileName) +
                 (Changed ? QStringLiteral("*") : QString()));
}

void TFMain::UpdatePalettesUsed() {
  SetLabel(LbPalettesUsed, "Benutzte Paletten: " + std::to_string(Store.PaletteCount));
}

void TFMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Coming back from the task bar is no new showing of the window.
  if (event->spontaneous()) return;
  Guarded([&] { FormShow(); });
}

void TFMain::FormShow() {
  if (QuitOnShow) {
    // Closed once the showing is complete: a window that hides in the middle of being shown would
    // still end up on the screen.
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  for (TImageControl* image : SlotImages) {
    // The surface has to exist before it is filled or drawn on.
    image->EnsureSurface();
    image->Surface().Fill(TRgb{0, 0, 0});
    image->update();
  }
  AktualizeTextures();
  AktualizePalettes();
}

void TFMain::closeEvent(QCloseEvent* event) {
  // While an operation runs it holds the store; it must end before the store can go.
  if (CurrentProgress()) {
    event->ignore();
    return;
  }
  // Stays false unless MayDropChanges returns true, so the window does not close on a question
  // left without an answer.
  bool mayClose = false;
  Guarded([&] { mayClose = MayDropChanges(); });
  if (!mayClose) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TFMain::FormClose() { ReleaseStoreTables(); }

void TFMain::AktualizeTextures() {
  if (DrawnTexture != FirstTexture) {
    ++TextureStripDraws;
    for (int k = 1; k <= 8; ++k) {
      RenderTile(SlotImage(k)->Surface(), FirstTexture + k - 1);
      SlotImage(k)->update();
    }
    DrawnTexture = FirstTexture;
  }

  ImTexture->EnsureSurface();
  // The enlarged picture is taken from the slot, not rendered from the store, so the strip must be
  // up to date first. It is redone on each call, since the selected slot may have changed while
  // the strip did not.
  ImTexture->Surface().StretchDraw(SlotImage(TexSlot)->Surface(), 0, 0, 128, 128);
  ImTexture->update();
  SetLabel(LbTexture, "Textur " + std::to_string(SelTexture));

  if (!CbSelectActPal->isChecked()) return;

  SelPalette = int32_t{PalIndexOf(SelTexture)} + 1;
  // A palette already on the strip leaves it in place. Otherwise the strip moves so that the
  // palette lands in the middle: palette 200 gives a first palette of 195 and slot 6. Near the end
  // the clamp holds, so palette 638 gives 631 and slot 8.
  if (SelPalette < FirstPalette || SelPalette > FirstPalette + 9) FirstPalette = std::clamp(SelPalette - 5, 1, 631);
  PalSlot = SelPalette - FirstPalette + 1;
  PlacePalSelection();
  // A changed value runs SBPalettesChange at once, which computes SelPalette from PalSlot; the
  // slot must therefore be set before this line.
  SBPalettes->setValue(FirstPalette);
  RethrowParkedFailure();
  // An unchanged scroll value sends no signal, so the label needs this call. If the signal did
  // run, the strip is already drawn and just the label is set again.
  AktualizePalettes();
}

void TFMain::AktualizePalettes() {
  if (DrawnPalette != FirstPalette) {
    ++PaletteStripDraws;
    for (int k = 1; k <= 10; ++k) {
      // The palette slots follow the eight tile slots, hence the 8 added.
      RenderPalette(SlotImage(8 + k)->Surface(), FirstPalette + k - 1);
      SlotImage(8 + k)->update();
    }
    DrawnPalette = FirstPalette;
  }
  SetLabel(LbPalette, "Palette " + std::to_string(SelPalette));
}

// With tile 41 in the first slot, a click on slot 3 selects tile 43.
void TFMain::ImTClick(int tag) {
  TexSlot = tag;
  SelTexture = FirstTexture + TexSlot - 1;
  PlaceTexSelection();
  AktualizeTextures();
}

void TFMain::ImPClick(int tag) {
  PalSlot = tag;
  SelPalette = FirstPalette + PalSlot - 1;
  PlacePalSelection();
  AktualizePalettes();
}

// The slot keeps its place while the tiles move beneath it, so the frame is not moved but the
// selected tile changes.
void TFMain::SBTexturesChange() {
  FirstTexture = SBTextures->value();
  SelTexture = FirstTexture + TexSlot - 1;
  AktualizeTextures();
}

void TFMain::SBPalettesChange() {
  FirstPalette = SBPalettes->value();
  SelPalette = FirstPalette + PalSlot - 1;
  AktualizePalettes();
}

void TFMain::SetLabel(QLabel* label, const std::string& text) {
  label->setText(QString::fromStdString(text));
  // No layout manages the labels, so a longer text would be cut off without this.
  label->adjustSize();
}

void TFMain::PlaceTexSelection() { ShTexSelection->move((TexSlot - 1) * 68, 0); }

void TFMain::PlacePalSelection() {
  // Only a damaged palette index names a palette beyond the last one; its frame would stand outside
  // the strip, so none is shown for it.
  bool onStrip = PalSlot >= 1 && PalSlot <= 10;
  ShPalSelection->setVisible(onStrip);
  if (onStrip) ShPalSelection->move(282, (PalSlot - 1) * 24 + 112);
}

}  // namespace tilewerk
