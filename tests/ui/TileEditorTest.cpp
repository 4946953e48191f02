// "Textur bearbeiten": opened from the main window, painted with the mouse and the keys of each
// tool, every stroke one step of the history, and every view of the document in step with it.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <vector>

#include "UiTestSupport.h"
#include "imaging/PixelShapes.h"
#include "ui/OverviewWindow.h"
#include "ui/SwatchView.h"
#include "ui/TileCanvas.h"
#include "ui/TileEditorWindow.h"
#include "ui/TileOverview.h"

namespace tilewerk {

namespace {

constexpr int32_t kTile = 5;

class TileEditorTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    QStandardPaths::setTestModeEnabled(true);
    QSettings(QStringLiteral("Tilewerk"), QStringLiteral("Tilewerk")).clear();
  }

  // The main window on tile 5 (entry 3 but for a wall of entry 9 down column 20, and entry 4
  // at 40, 40), its tile editor opened with Ctrl+E.
  TileEditorWindow& OpenEditor() {
    MainWindow& w = Open();
    Tile& tile = WindowStore().TileOf(kTile);
    tile.fill(3);
    for (int y = 0; y < TileSide; ++y) EntryAt(tile, {20, y}) = 9;
    EntryAt(tile, {40, 40}) = 4;
    before = tile;
    w.SelectTile(kTile);
    w.DrawStripsAgain(StripOrder::Tiles);
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
    TileEditorWindow* editor = w.TileEditor();
    EXPECT_NE(editor, nullptr);
    // The offscreen platform leaves the main window active: the keys go to the editor once it is.
    QApplication::setActiveWindow(editor);
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
    return *editor;
  }

  const Tile& Pixels() const { return window->Document().Store().TileOf(kTile); }
  std::vector<Pixel> Changed() const {
    std::vector<Pixel> changed;
    for (int x = 0; x < TileSide; ++x)
      for (int y = 0; y < TileSide; ++y)
        if (EntryAt(Pixels(), {x, y}) != EntryAt(before, {x, y})) changed.push_back({x, y});
    return changed;
  }

  Tile before;
};

void Press(TileCanvas* canvas, Pixel p, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::mousePress(canvas, button, modifiers, canvas->CentreOf(p));
}
void Drag(TileCanvas* canvas, Pixel p) { QTest::mouseMove(canvas, canvas->CentreOf(p)); }
void Release(TileCanvas* canvas, Pixel p, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseRelease(canvas, button, Qt::NoModifier, canvas->CentreOf(p));
}

// The plain meaning of a line from (0, 0) to (dx, dy), dx the longer side and no half-way
// points: at each x the nearest y.
std::vector<Pixel> PlainLine(int dx, int dy) {
  std::vector<Pixel> line;
  for (int x = 0; x <= dx; ++x) line.push_back({x, static_cast<int>(std::lround(double(dy) * x / dx))});
  return line;
}

}  // namespace

TEST_F(TileEditorTest, OpensOnTheSelectedTileAndFollowsTheSelection) {
  TileEditorWindow& editor = OpenEditor();
  EXPECT_EQ(
      editor.windowTitle(),
      QStringLiteral("Textur bearbeiten - Textur 5, Palette %1").arg(window->Document().Store().PalIndexOf(kTile) + 1));
  EXPECT_EQ(editor.Canvas()->Zoom(), 8);
  EXPECT_FALSE(editor.Canvas()->Grid());
  EXPECT_TRUE(editor.TransparentCheck()->isChecked());
  // The entry the tile uses most, and entry 0.
  EXPECT_EQ(editor.Tools().primary, 3);
  EXPECT_EQ(editor.Tools().secondary, 0);
  EXPECT_EQ(editor.Tools().tool, PaintTool::Pencil);

  window->SelectTile(17);
  EXPECT_TRUE(editor.windowTitle().startsWith(QStringLiteral("Textur bearbeiten - Textur 17, Palette ")));
  EXPECT_EQ(editor.Canvas()->TileNumber(), 17);
  EXPECT_EQ(window->TileMenu()->actions().contains(window->TileEditorAction()), true);
  EXPECT_EQ(window->TileEditorAction()->text(), QStringLiteral("Textur bearbeiten..."));

  // Closed, it opens again with a double click on the enlarged tile.
  editor.close();
  QTest::mouseDClick(window->EnlargedTile(), Qt::LeftButton);
  EXPECT_TRUE(editor.isVisible());
}

TEST_F(TileEditorTest, EachToolPaintsItsShapeAsOneStepThatUndoAndRedoMove) {
  struct Case {
    const char* name;
    QKeySequence key;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    std::vector<Pixel> path;  // pressed, dragged through, released
    std::vector<Pixel> expected;
    uint8_t entry;
  };
  std::vector<Pixel> filled;
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < TileSide; ++y)
      if (x != 0 || y != 0) filled.push_back({x, y});
  std::vector<Pixel> threes;  // every pixel of entry 3 but (0, 0)
  for (int x = 0; x < TileSide; ++x)
    for (int y = 0; y < TileSide; ++y)
      if (x != 20 && (x != 40 || y != 40) && (x != 0 || y != 0)) threes.push_back({x, y});
  std::vector<Pixel> line = PlainLine(7, 3);
  line.erase(line.begin());
  const Case cases[] = {
      // A fast stroke leaves no gap: (1, 0) and (2, 0) are joined between the positions.
      {"pencil",
       QKeySequence(Qt::Key_B),
       Qt::LeftButton,
       {},
       {{0, 0}, {3, 0}, {3, 1}},
       {{1, 0}, {2, 0}, {3, 0}, {3, 1}},
       7},
      {"pencil, secondary", QKeySequence(Qt::Key_B), Qt::RightButton, {}, {{0, 0}, {1, 0}}, {{1, 0}}, 0},
      {"eraser", QKeySequence(Qt::Key_E), Qt::LeftButton, {}, {{0, 0}, {0, 1}}, {{0, 1}}, 0},
      {"line", QKeySequence(Qt::Key_L), Qt::LeftButton, {}, {{0, 0}, {30, 30}, {7, 3}}, line, 7},
      {"line held at 45 degrees",
       QKeySequence(Qt::Key_L),
       Qt::LeftButton,
       Qt::ShiftModifier,
       {{0, 0}, {3, 2}},
       {{1, 1}, {2, 2}, {3, 3}},
       7},
      {"rectangle",
       QKeySequence(Qt::Key_U),
       Qt::LeftButton,
       {},
       {{0, 0}, {2, 2}},
       {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}},
       7},
      {"filled rectangle",
       QKeySequence(Qt::SHIFT | Qt::Key_U),
       Qt::LeftButton,
       {},
       {{0, 0}, {1, 1}},
       {{0, 1}, {1, 0}, {1, 1}},
       7},
      // The wall of entry 9 stops the fill.
      {"fill", QKeySequence(Qt::Key_G), Qt::LeftButton, {}, {{0, 0}}, filled, 7},
      {"fill everywhere", QKeySequence(Qt::Key_G), Qt::LeftButton, Qt::ShiftModifier, {{0, 0}}, threes, 7},
  };
  TileEditorWindow& editor = OpenEditor();
  TileCanvas* canvas = editor.Canvas();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTest::keySequence(&editor, c.key);
    ASSERT_FALSE(editor.ToolButton(editor.Tools().tool)->isChecked() == false);
    // Primary 7 by a click on its swatch; the first pixel is given 3 again so that the stroke's
    // start is on (0, 0) in every case.
    QTest::mouseClick(editor.Swatches(), Qt::LeftButton, {}, editor.Swatches()->CentreOf(7));
    QTest::mousePress(canvas, c.button, c.modifiers, canvas->CentreOf(c.path.front()));
    for (size_t i = 1; i < c.path.size(); ++i) QTest::mouseMove(canvas, canvas->CentreOf(c.path[i]));
    // The line's Shift is read as the pointer moves.
    if (c.modifiers & Qt::ShiftModifier && c.key == QKeySequence(Qt::Key_L)) {
      QMouseEvent move(QEvent::MouseMove, canvas->CentreOf(c.path.back()),
                       canvas->mapToGlobal(canvas->CentreOf(c.path.back())), Qt::NoButton, c.button, Qt::ShiftModifier);
      QApplication::sendEvent(canvas, &move);
    }
    QTest::mouseRelease(canvas, c.button, {}, canvas->CentreOf(c.path.back()));
    EXPECT_EQ(window->History().Steps() - window->History().UndoneSteps(), 1u);
    // (0, 0) took the tool's entry, or kept it; all else as expected.
    std::vector<Pixel> changed = Changed();
    std::erase(changed, Pixel{0, 0});
    EXPECT_EQ(changed.size(), c.expected.size());
    for (const Pixel p : c.expected) EXPECT_EQ(EntryAt(Pixels(), p), c.entry) << p.x << "," << p.y;

    const Tile painted = Pixels();
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Pixels(), before);
    QTest::keyClick(&editor, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Pixels(), painted);
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Pixels(), painted);
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(Pixels(), before);
  }
}

TEST_F(TileEditorTest, EscapeTakesTheStrokeBackWholeAndTheWindowStays) {
  TileEditorWindow& editor = OpenEditor();
  TileCanvas* canvas = editor.Canvas();
  QTest::mouseClick(editor.Swatches(), Qt::LeftButton, {}, editor.Swatches()->CentreOf(7));
  Press(canvas, {0, 0});
  Drag(canvas, {10, 10});
  EXPECT_FALSE(Changed().empty());
  QTest::keyClick(&editor, Qt::Key_Escape);
  EXPECT_EQ(Pixels(), before);
  Drag(canvas, {12, 10});
  Release(canvas, {12, 10});
  EXPECT_EQ(Pixels(), before);
  EXPECT_EQ(window->History().Steps(), 0u);
  EXPECT_FALSE(window->Changed());
  EXPECT_TRUE(editor.isVisible());
  // A stroke that changes nothing makes no step either: entry 3 on entry 3.
  QTest::mouseClick(editor.Swatches(), Qt::LeftButton, {}, editor.Swatches()->CentreOf(3));
  Press(canvas, {1, 1});
  Release(canvas, {1, 1});
  EXPECT_EQ(window->History().Steps(), 0u);
}

TEST_F(TileEditorTest, TheStripTheEnlargedTileAndTheOverviewFollowThePen) {
  TileEditorWindow& editor = OpenEditor();
  window->OverviewClicked();
  TileCanvas* canvas = editor.Canvas();
  const StyleStore& store = window->Document().Store();
  const uint8_t* bgr = store.PaletteOf(store.PalIndexOf(kTile) + 1).data() + 4 * 0;
  const Rgb zero{bgr[0], bgr[1], bgr[2]};
  const Image overviewBefore = window->Overview()->Tiles()->Picture(kTile);
  QTest::keySequence(&editor, QKeySequence(Qt::Key_E));
  Press(canvas, {6, 9});
  Drag(canvas, {7, 9});
  // Still under the pen: every view shows it.
  EXPECT_TRUE(editor.Painting());
  EXPECT_EQ(window->SlotImage(window->SelectedTileSlot())->Surface().PixelColour(7, 9), zero);
  EXPECT_EQ(window->EnlargedTile()->Surface().PixelColour(14, 18), zero);
  EXPECT_FALSE(SameImage(window->Overview()->Tiles()->Picture(kTile), overviewBefore));
  EXPECT_EQ(editor.Canvas()->TileImage().pixel(7, 9), qRgba(0, 0, 0, 0));
  Release(canvas, {7, 9});
  EXPECT_EQ(window->History().UndoLabel(), "Radieren");
  // Undo from the main window: every view back.
  QApplication::setActiveWindow(window.get());
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Pixels(), before);
  EXPECT_TRUE(SameImage(window->Overview()->Tiles()->Picture(kTile), overviewBefore));
  EXPECT_NE(window->EnlargedTile()->Surface().PixelColour(14, 18), zero);
  EXPECT_NE(editor.Canvas()->TileImage().pixel(7, 9), qRgba(0, 0, 0, 0));
}

TEST_F(TileEditorTest, TwoEditorsOnOneDocumentShowEachOthersStrokesAndTakeTurns) {
  TileEditorWindow& first = OpenEditor();
  TileEditorWindow second(nullptr, window->Document(), {});
  second.ShowTile(kTile);
  second.show();
  QTest::mouseClick(second.Swatches(), Qt::LeftButton, {}, second.Swatches()->CentreOf(8));
  const QImage shown = second.Canvas()->TileImage();
  QTest::mouseClick(first.Swatches(), Qt::LeftButton, {}, first.Swatches()->CentreOf(8));
  Press(first.Canvas(), {2, 2});
  EXPECT_NE(second.Canvas()->TileImage(), shown);
  // The document is the first stroke's until its end: the second window paints nothing now.
  Press(second.Canvas(), {30, 30});
  EXPECT_FALSE(second.Painting());
  Release(first.Canvas(), {2, 2});
  EXPECT_EQ(Changed().size(), 1u);
  Press(second.Canvas(), {30, 30});
  Release(second.Canvas(), {30, 30});
  EXPECT_EQ(Changed().size(), 2u);
  EXPECT_EQ(window->History().Steps(), 2u);
}

TEST_F(TileEditorTest, TheEntriesThePointerLineTheZoomAndTheSwitches) {
  TileEditorWindow& editor = OpenEditor();
  TileCanvas* canvas = editor.Canvas();
  SwatchView* swatches = editor.Swatches();
  QTest::mouseClick(swatches, Qt::LeftButton, {}, swatches->CentreOf(17));
  QTest::mouseClick(swatches, Qt::RightButton, {}, swatches->CentreOf(200));
  EXPECT_EQ(editor.Tools().primary, 17);
  EXPECT_EQ(editor.Tools().secondary, 200);
  QTest::keyClick(&editor, Qt::Key_X);
  EXPECT_EQ(editor.Tools().primary, 200);
  QTest::keyClick(&editor, Qt::Key_BracketRight);
  EXPECT_EQ(editor.Tools().primary, 201);
  // The picker takes the entry under the pointer; Alt held is the picker without changing tools.
  Press(canvas, {20, 5}, Qt::LeftButton, Qt::AltModifier);
  Release(canvas, {20, 5});
  EXPECT_EQ(editor.Tools().primary, 9);
  EXPECT_EQ(editor.Tools().tool, PaintTool::Pencil);
  QTest::keyClick(&editor, Qt::Key_I);
  Press(canvas, {40, 40}, Qt::RightButton);
  Release(canvas, {40, 40}, Qt::RightButton);
  EXPECT_EQ(editor.Tools().secondary, 4);
  EXPECT_EQ(window->History().Steps(), 0u);

  Drag(canvas, {12, 40});
  const StyleStore& store = window->Document().Store();
  const uint8_t* bgr = store.PaletteOf(store.PalIndexOf(kTile) + 1).data() + 4 * 3;
  EXPECT_EQ(editor.PointerLine()->text(),
            QStringLiteral("x 12, y 40: Farbe 3 (%1, %2, %3)").arg(bgr[2]).arg(bgr[1]).arg(bgr[0]));

  struct Zoom {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int zoom;
  } zooms[] = {{Qt::Key_1, {}, 1},
               {Qt::Key_6, {}, 32},
               {Qt::Key_Plus, Qt::ControlModifier, 32},
               {Qt::Key_Minus, Qt::ControlModifier, 16},
               {Qt::Key_3, {}, 4}};
  for (const Zoom& z : zooms) {
    QTest::keyClick(&editor, z.key, z.modifiers);
    EXPECT_EQ(canvas->Zoom(), z.zoom);
    EXPECT_EQ(canvas->size(), QSize(64 * z.zoom, 64 * z.zoom));
  }
  QWheelEvent wheel(QPointF(5, 5), canvas->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(canvas, &wheel);
  EXPECT_EQ(canvas->Zoom(), 8);
  QTest::keyClick(&editor, Qt::Key_Apostrophe, Qt::ControlModifier);
  EXPECT_TRUE(canvas->Grid());
  editor.TransparentCheck()->click();
  EXPECT_FALSE(canvas->TransparentZero());

  // Remembered for the next window.
  TileEditorWindow next(nullptr, window->Document(), {});
  EXPECT_EQ(next.Canvas()->Zoom(), 8);
  EXPECT_TRUE(next.Canvas()->Grid());
  EXPECT_FALSE(next.Canvas()->TransparentZero());
}

}  // namespace tilewerk
