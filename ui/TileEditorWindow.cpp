/*
 * Runs the tile painting window: it builds the controls, turns mouse and keys into strokes and
 * tool changes, and shows what the document reports. The canvas hands over tile pixels: Press
 * opens a PaintStroke, Move extends it, and FinishStroke or CancelStroke ends it, with stroke_
 * being set only in between. tools_ holds the tool and the two entries, which UpdateMarks passes
 * on to the swatches. UpdateTitle derives palette_ from the tile, and the pointer line relies on
 * it, so it has to run first whenever the tile or its palette may have changed. Zoom, check boxes,
 * size and place are kept in the settings.
 */
#include "ui/TileEditorWindow.h"
#include "ui/Settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "ui/QtHost.h"
#include "ui/SwatchView.h"
#include "ui/TileCanvas.h"
#include "ui/WindowPlace.h"

namespace tilewerk {

namespace {


struct ToolSpec {
  PaintTool tool;
  const char* name;
  QKeySequence key;
};

const std::array<ToolSpec, 7>& ToolSpecs() {
  // The order here is the order of the buttons, and toolButtons_ uses the same index. A new tool
  // needs both array sizes raised.
  static const std::array<ToolSpec, 7> specs = {{
      {PaintTool::Pencil, "Stift", QKeySequence(Qt::Key_B)},
      {PaintTool::Eraser, "Radierer", QKeySequence(Qt::Key_E)},
      {PaintTool::Line, "Linie", QKeySequence(Qt::Key_L)},
      {PaintTool::Rectangle, "Rechteck", QKeySequence(Qt::Key_U)},
      {PaintTool::FilledRectangle, "Gefülltes Rechteck", QKeySequence(Qt::SHIFT | Qt::Key_U)},
      {PaintTool::Fill, "Füllen", QKeySequence(Qt::Key_G)},
      {PaintTool::Picker, "Pipette", QKeySequence(Qt::Key_I)},
  }};
  return specs;
}

// The entry the tile uses most; the lowest of equals.
uint8_t MostUsedEntry(const Tile& tile) {
  std::array<int, 256> counts{};
  for (const uint8_t entry : tile) ++counts[entry];
  // max_element returns the first of several equal maxima, which is what makes the lowest entry
  // win.
  return static_cast<uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

}  // namespace

TileEditorWindow::TileEditorWindow(QWidget* owner, StyleDocument& document, TileEditorLinks links)
    : QWidget(owner, Qt::Window), document_(document), links_(std::move(links)) {
  setObjectName(QStringLiteral("TileEditorWindow"));
  setWindowTitle(QString::fromUtf8(TileEditorCaption));
  setFont(DesignFont());
  // The controls have to exist before the settings are read, since SetZoom and the check boxes
  // below work on them.
  CreateControls();
  ConnectKeys();

  const QSettings settings = Settings();
  SetZoom(settings.value(QStringLiteral("TileEditor/zoom"), 8).toInt());
  grid_->setChecked(settings.value(QStringLiteral("TileEditor/grid"), false).toBool());
  transparent_->setChecked(settings.value(QStringLiteral("TileEditor/transparent"), true).toBool());
  wholeTile_->setChecked(settings.value(QStringLiteral("TileEditor/wholeTile"), false).toBool());
  resize(settings.value(QStringLiteral("TileEditor/size"), QSize(900, 640)).toSize());
  // Whether a place was stored is kept apart from its value, because Open passes it on when it
  // places the window.
  placed_ = settings.contains(QStringLiteral("TileEditor/place"));
  if (placed_) move(settings.value(QStringLiteral("TileEditor/place")).toPoint());
  // Only now: remembering while the remembered values are read would overwrite them.
  remembering_ = true;
  document_.AddObserver(*this);
}

TileEditorWindow::~TileEditorWindow() {
  // A stroke still open goes back whole before the window does.
  stroke_.reset();
  // The document outlives the window and must not go on calling it.
  document_.RemoveObserver(*this);
}

void TileEditorWindow::CreateControls() {
  canvas_ = new TileCanvas(nullptr, document_);
  area_ = new QScrollArea(this);
  area_->setObjectName(QStringLiteral("CanvasArea"));
  // The scroll area takes ownership of the canvas, which is why it was created without a parent.
  area_->setWidget(canvas_);
  area_->setAlignment(Qt::AlignCenter);
  area_->setBackgroundRole(QPalette::Dark);
  for (QScrollBar* bar : {area_->horizontalScrollBar(), area_->verticalScrollBar()}) bar->setSingleStep(16);
  pointerLine_ = new QLabel(this);
  pointerLine_->setObjectName(QStringLiteral("PointerLine"));
  pointerLine_->setMinimumWidth(260);

  auto* toolRow = new QHBoxLayout;
  for (size_t i = 0; i < ToolSpecs().size(); ++i) {
    const ToolSpec& spec = ToolSpecs()[i];
    auto* button = new QToolButton(this);
    button->setText(QString::fromUtf8(spec.name));
    button->setToolTip(QString::fromUtf8(spec.name) + QStringLiteral(" (") +
                       spec.key.toString(QKeySequence::NativeText) + QStringLiteral(")"));
    button->setCheckable(true);
    // Checking one button unchecks the others with the same parent.
    button->setAutoExclusive(true);
    // The focus stays where it was when a tool is clicked.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, tool = spec.tool] { SetTool(tool); });
    toolButtons_[i] = button;
    toolRow->addWidget(button);
  }
  toolRow->addStretch(1);
  // Only marks the button: setChecked does not emit clicked, so SetTool is not called.
  toolButtons_[0]->setChecked(true);

  swatches_ = new SwatchView(this);
  transparent_ = new QCheckBox(QStringLiteral("Farbe 0 durchsichtig zeigen"), this);
  wholeTile_ = new QCheckBox(QStringLiteral("ganze Textur"), this);
  // The key name comes from Qt in the user's notation; its plus is removed because the text brings
  // its own.
  wholeTile_->setToolTip(QStringLiteral("Füllen ersetzt die Farbe überall in der Textur (%1+Klick)")
                             .arg(QKeySequence(Qt::SHIFT).toString(QKeySequence::NativeText).remove('+')));
  grid_ = new QCheckBox(QStringLiteral("Pixelgitter"), this);
  grid_->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_Apostrophe).toString(QKeySequence::NativeText));
  zoomLabel_ = new QLabel(this);
  for (QCheckBox* check : {transparent_, wholeTile_, grid_}) check->setFocusPolicy(Qt::NoFocus);

  auto* left = new QVBoxLayout;
  left->addLayout(toolRow);
  left->addWidget(area_, 1);
  left->addWidget(pointerLine_);
  auto* right = new QVBoxLayout;
  right->addWidget(swatches_);
  right->addWidget(transparent_);
  right->addWidget(wholeTile_);
  right->addWidget(grid_);
  right->addWidget(zoomLabel_);
  right->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(right);

  canvas_->onPress = [this](Pixel at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    Press(at, button, modifiers);
  };
  canvas_->onMove = [this](Pixel at, Qt::KeyboardModifiers modifiers) { Move(at, modifiers); };
  // Only the button that began the stroke ends it. With the left button painting, a right click in
  // between is ignored by Press and its release here. After a cancel strokeButton_ is NoButton, so
  // the late release of the pen does nothing either.
  canvas_->onRelease = [this](Pixel, Qt::MouseButton button) {
    if (button == strokeButton_) Release();
  };
  // Without a pointer, UpdateMarks and DocumentChanged leave the cleared line empty.
  canvas_->onLeave = [this] {
    pointer_.reset();
    pointerLine_->clear();
  };
  canvas_->onZoomWheel = [this](int steps) { StepZoom(steps); };
  swatches_->onPick = [this](uint8_t entry, bool secondary) {
    (secondary ? tools_.secondary : tools_.primary) = entry;
    // From now on ShowTile keeps the user's entries instead of choosing new ones for each tile.
    chosenEntries_ = true;
    UpdateMarks();
  };
  // Stores a box's state under key at every toggle, except while the constructor is still loading.
  // The connection keeps the bare pointer, so key must be a string literal or live as long.
  const auto remembered = [this](const char* key, QCheckBox* check) {
    connect(check, &QCheckBox::toggled, this, [this, key](bool on) {
      if (remembering_) Settings().setValue(QString::fromLatin1(key), on);
    });
  };
  remembered("TileEditor/grid", grid_);
  remembered("TileEditor/transparent", transparent_);
  remembered("TileEditor/wholeTile", wholeTile_);
  connect(grid_, &QCheckBox::toggled, canvas_, &TileCanvas::SetGrid);
  connect(transparent_, &QCheckBox::toggled, canvas_, &TileCanvas::SetTransparentZero);
  // A check box starts unchecked, but the canvas starts with entry 0 transparent. Checking the box
  // brings them into line; otherwise a remembered "false" would change nothing in the box, emit no
  // toggled, and leave the canvas transparent.
  transparent_->setChecked(true);
}

void TileEditorWindow::ConnectKeys() {
  // Shortcuts of the window: they work wherever the focus is in it.
  const auto addKey = [this](QKeySequence keys, std::function<void()> handler, bool repeat = true) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(repeat);
    connect(shortcut, &QShortcut::activated, this, [handler = std::move(handler)] { Guarded([&] { handler(); }); });
  };
  for (const ToolSpec& spec : ToolSpecs()) addKey(spec.key, [this, tool = spec.tool] { SetTool(tool); });
  addKey(QKeySequence(Qt::Key_X), [this] {
    tools_.Swap();
    UpdateMarks();
  });
  addKey(QKeySequence(Qt::Key_BracketLeft), [this] {
    tools_.StepPrimary(-1);
    UpdateMarks();
  });
  addKey(QKeySequence(Qt::Key_BracketRight), [this] {
    tools_.StepPrimary(1);
    UpdateMarks();
  });
  // The codes of the digit keys follow one another, so Key_1 + 3 is the key 4 and chooses
  // Zooms[3], which is 8.
  for (int i = 0; i < 6; ++i) addKey(QKeySequence(Qt::Key_1 + i), [this, zoom = Zooms[i]] { SetZoom(zoom); });
  addKey(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { StepZoom(1); });
  // On a US keyboard plus is Shift with the equals key; this makes zooming in work without Shift.
  addKey(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { StepZoom(1); });
  addKey(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { StepZoom(-1); });
  addKey(QKeySequence(Qt::CTRL | Qt::Key_Apostrophe), [this] { grid_->toggle(); });
  addKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), [this] { grid_->toggle(); });
  addKey(QKeySequence(Qt::Key_Escape), [this] { CancelStroke(); });
  // The history's and the file's keys run the main window's commands; a stroke under the pen
  // keeps the document busy, so they wait for its end as every command does.
  addKey(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] {
    if (links_.undo) links_.undo();
  });
  addKey(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] {
    if (links_.redo) links_.redo();
  });
  addKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] {
    if (links_.redo) links_.redo();
  });
  // Not repeated while held, so one press saves once, and not during a stroke, whose pixels are
  // not settled yet.
  addKey(
      QKeySequence(Qt::CTRL | Qt::Key_S),
      [this] {
        if (links_.save && !Painting()) links_.save();
      },
      false);
}

QToolButton* TileEditorWindow::ToolButton(PaintTool tool) const {
  for (size_t i = 0; i < ToolSpecs().size(); ++i)
    if (ToolSpecs()[i].tool == tool) return toolButtons_[i];
  // No button stands for this tool; SetTool then changes the tool without marking a button.
  return nullptr;
}

void TileEditorWindow::SetTool(PaintTool tool) {
  tools_.tool = tool;
  if (QToolButton* button = ToolButton(tool)) button->setChecked(true);
}

void TileEditorWindow::SetZoom(int zoom) {
  // Rounds up to the next zoom on offer, so that any remembered number gives a valid one: 5
  // becomes 8 and 0 becomes 1. The search stops before the last element, so 100 finds nothing
  // smaller and lands on 32 instead of past the end.
  zoom = *std::lower_bound(std::begin(Zooms), std::end(Zooms) - 1, zoom);
  canvas_->SetZoom(zoom);
  zoomLabel_->setText(QStringLiteral("%1x").arg(zoom));
  if (remembering_) Settings().setValue(QStringLiteral("TileEditor/zoom"), zoom);
}

void TileEditorWindow::StepZoom(int steps) {
  const auto at = std::find(std::begin(Zooms), std::end(Zooms), canvas_->Zoom()) - std::begin(Zooms);
  // Stops at both ends: from 8, index 3, two steps up reach index 5 and so 32, and five steps down
  // are held at index 0, zoom 1.
  SetZoom(Zooms[std::clamp<ptrdiff_t>(at + steps, 0, std::size(Zooms) - 1)]);
}

void TileEditorWindow::ShowTile(int32_t tile) {
  if (tile == tile_) return;
  // Has to come before tile_ changes: the stroke belongs to the old tile, and a change it reports
  // must still match that tile in DocumentChanged.
  FinishStroke();
  tile_ = tile;
  canvas_->SetTile(tile);
  const StyleStore& store = document_.Store();
  // Until the window has been opened or a swatch picked, each newly shown tile proposes its own
  // most used entry for painting, with 0 as the second.
  if (!chosenEntries_ && store.HasTables() && tile >= 1 && tile <= MaxTiles) {
    tools_.primary = MostUsedEntry(store.TileOf(tile));
    tools_.secondary = 0;
  }
  UpdateTitle();
  UpdateMarks();
}

void TileEditorWindow::Open() {
  // The entries chosen at the first opening stay from then on, whichever tile is shown.
  if (!isVisible()) PlaceInsideScreen(*this, placed_, shownBefore_);
  show();
  // Both flags were passed on above with their old values; set now, they tell the next opening
  // that the window has had a place and been shown.
  shownBefore_ = placed_ = true;
  chosenEntries_ = true;
  raise();
  activateWindow();
}

void TileEditorWindow::UpdateTitle() {
  const StyleStore& store = document_.Store();
  // The store's index counts from 0 and palette numbers from 1; 0 here means that there is no
  // palette.
  palette_ = tile_ >= 1 && tile_ <= MaxTiles ? int32_t{store.PalIndexOf(tile_)} + 1 : 0;
  swatches_->SetPalette(store.HasTables() && palette_ >= 1 && palette_ <= MaxPalettes ? &store.PaletteOf(palette_)
                                                                                      : nullptr);
  setWindowTitle(QString::fromUtf8(TileEditorCaption) +
                 QStringLiteral(" - Textur %1, Palette %2").arg(tile_).arg(palette_));
}

void TileEditorWindow::UpdateMarks() {
  swatches_->SetMarks(tools_.primary, tools_.secondary);
  if (pointer_) ShowPointer(*pointer_);
}

// Ignores changes to other tiles and palettes. A new palette for the shown tile must be reported
// as a change of that tile, because palette_ still holds the old number when this test runs.
void TileEditorWindow::DocumentChanged(const DocumentChange& change) {
  // Every change is drawn, what a failure left half done too: the window shows the store as it is.
  if (tile_ == 0 || !(change.Tile(tile_) || change.Palette(palette_))) return;
  // Goes first because it renews palette_, from which ShowPointer takes the colour below.
  UpdateTitle();
  canvas_->update();
  swatches_->update();
  if (pointer_) ShowPointer(*pointer_);
}

void TileEditorWindow::Press(Pixel at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  // One stroke at a time: a second button pressed while painting is ignored.
  if (stroke_ || (button != Qt::LeftButton && button != Qt::RightButton)) return;
  const bool secondary = button == Qt::RightButton;
  const StyleStore& store = document_.Store();
  if (!store.HasTables() || tile_ < 1 || tile_ > MaxTiles) return;
  // Alt held is the picker until it is released.
  const PaintTool tool = modifiers & Qt::AltModifier ? PaintTool::Picker : tools_.tool;
  Guarded([&] {
    if (tool == PaintTool::Picker) {
      // Picking only reads, so unlike painting it is allowed while the document is busy.
      if (!InTile(at)) return;
      (secondary ? tools_.secondary : tools_.primary) = PickEntry(document_, tile_, at);
      UpdateMarks();
      return;
    }
    // Another command holds the document (a box, a stroke in another window): no stroke now.
    if (document_.Busy() || !InTile(at)) return;
    const bool wholeTile = tool == PaintTool::Fill && (modifiers & Qt::ShiftModifier || wholeTile_->isChecked());
    // If starting the stroke throws, stroke_ stays empty and strokeButton_ is not set, so the
    // following moves and the release do nothing.
    stroke_ = std::make_unique<PaintStroke>(document_, tile_, tool, tools_.EntryFor(secondary), at, wholeTile);
    strokeButton_ = button;
  });
}

void TileEditorWindow::Move(Pixel at, Qt::KeyboardModifiers modifiers) {
  ShowPointer(at);
  if (!stroke_) return;
  // A pointer far outside the tile draws nothing more than one at its edge would.
  const Pixel kept{std::clamp(at.x, -TileSide, 2 * TileSide), std::clamp(at.y, -TileSide, 2 * TileSide)};
  Guarded([&] {
    try {
      stroke_->MoveTo(kept, modifiers & Qt::ShiftModifier);
    } catch (...) {
      // A stroke that failed is dropped at once, so that the next mouse move cannot continue it;
      // the error then goes on to Guarded.
      stroke_.reset();
      throw;
    }
  });
}

void TileEditorWindow::Release() { FinishStroke(); }

void TileEditorWindow::FinishStroke() {
  // Taken out of stroke_ before finishing, so Painting() is already false if Finish throws or
  // leads back into this window, and the same stroke cannot be ended twice.
  std::unique_ptr<PaintStroke> stroke = std::move(stroke_);
  strokeButton_ = Qt::NoButton;
  if (stroke) Guarded([&] { stroke->Finish(); });
}

void TileEditorWindow::CancelStroke() {
  std::unique_ptr<PaintStroke> stroke = std::move(stroke_);
  strokeButton_ = Qt::NoButton;
  // Runs without Guarded here: the Escape key brings its own, hideEvent calls it directly. With no
  // stroke open it does nothing.
  if (stroke) stroke->Cancel();
}

void TileEditorWindow::ShowPointer(Pixel at) {
  const StyleStore& store = document_.Store();
  if (!InTile(at) || !store.HasTables() || palette_ < 1 || palette_ > MaxPalettes) {
    pointer_.reset();
    pointerLine_->clear();
    return;
  }
  // Kept so that the line can be written again without a mouse move, when the tile, its colours or
  // the marks change under a resting pointer.
  pointer_ = at;
  const uint8_t entry = EntryAt(store.TileOf(tile_), at);
  // Four bytes per colour, in the order blue, green, red; the text shows them as red, green, blue.
  const uint8_t* bgr = store.PaletteOf(palette_).data() + 4 * entry;
  pointerLine_->setText(QStringLiteral("x %1, y %2: Farbe %3 (%4, %5, %6)")
                            .arg(at.x)
                            .arg(at.y)
                            .arg(entry)
                            .arg(bgr[2])
                            .arg(bgr[1])
                            .arg(bgr[0]));
}

void TileEditorWindow::Remember() const {
  QSettings settings = Settings();
  settings.setValue(QStringLiteral("TileEditor/size"), size());
  // pos() includes the window frame, as move() in the constructor expects, so the window does not
  // creep with each restart.
  settings.setValue(QStringLiteral("TileEditor/place"), pos());
}

void TileEditorWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Moves of the hidden window, such as the constructor restoring the place, are not written back.
  if (isVisible()) Remember();
}

void TileEditorWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isVisible()) Remember();
}

void TileEditorWindow::hideEvent(QHideEvent* event) {
  // Closing the window takes a stroke under the pen back.
  CancelStroke();
  Remember();
  QWidget::hideEvent(event);
}

}  // namespace tilewerk
