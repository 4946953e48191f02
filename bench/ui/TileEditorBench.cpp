// The tile editor, offscreen, on the demo file with the main window and the overview open: one
// mouse move of a stroke with every view drawn and painted (target 1 ms), one committed stroke
// (2 ms), the whole-tile fill (0.1 ms), the history of 10,000 one-pixel strokes (16 MB), and the
// window's opening (50 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QStandardPaths>
#include <cstdlib>
#include <memory>
#include <string>

#include "imaging/PixelShapes.h"
#include "ops/Painting.h"
#include "support/DocumentSetUp.h"
#include "support/StyleBuilder.h"
#include "ui/MainWindow.h"
#include "ui/OverviewWindow.h"
#include "ui/QtHost.h"
#include "ui/TileCanvas.h"
#include "ui/TileEditorWindow.h"

namespace tilewerk {

namespace {

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "tilewerk_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  [[maybe_unused]] static Application* app = new Application(argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  QSettings(QStringLiteral("Tilewerk"), QStringLiteral("Tilewerk")).clear();
}

const std::string& DemoFile() {
  static TempDir dir;
  static const std::string path = [] {
    std::string p = dir.File("demo.sty");
    std::string command = std::string(TILEWERK_CLI_PATH) + " sample '" + p + "' >/dev/null";
    if (std::system(command.c_str()) != 0) WriteFileBytes(p, StandardStyle());
    return p;
  }();
  return path;
}

void Mouse(TileCanvas* canvas, QEvent::Type type, Pixel at, Qt::MouseButton button) {
  const QPointF point = canvas->CentreOf(at);
  QMouseEvent event(type, point, canvas->mapToGlobal(point), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                    Qt::NoModifier);
  QApplication::sendEvent(canvas, &event);
}

// The main window on the demo file with the overview and the tile editor open on its tile.
struct Editing {
  QtHost host;
  MainWindow window{host, {DemoFile()}};
  Editing() {
    window.show();
    window.OverviewClicked();
    window.TileEditorClicked();
    QCoreApplication::processEvents();
  }
  TileCanvas* Canvas() const { return window.TileEditor()->Canvas(); }
};

void BM_TileEditorStrokeMoveWithEveryViewPainted(benchmark::State& state) {
  EnsureApplication();
  Editing editing;
  TileCanvas* canvas = editing.Canvas();
  Mouse(canvas, QEvent::MouseButtonPress, {0, 10}, Qt::LeftButton);
  int x = 0, step = 1;
  for (auto _ : state) {
    // Back and forth along a row: each move paints, is told live and drawn in every view.
    x += step;
    if (x == 63 || x == 0) step = -step;
    Mouse(canvas, QEvent::MouseMove, {x, 10 + (x & 1)}, Qt::NoButton);
    QCoreApplication::processEvents();
  }
  Mouse(canvas, QEvent::MouseButtonRelease, {x, 10}, Qt::LeftButton);
}
BENCHMARK(BM_TileEditorStrokeMoveWithEveryViewPainted)->Unit(benchmark::kMicrosecond);

void BM_TileEditorCommittedStroke(benchmark::State& state) {
  EnsureApplication();
  Editing editing;
  TileCanvas* canvas = editing.Canvas();
  int i = 0;
  for (auto _ : state) {
    // A one-pixel stroke that changes its pixel each time, pressed and released.
    const Pixel at{i % 64, i / 64 % 64};
    Mouse(canvas, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(canvas, QEvent::MouseButtonRelease, at, Qt::LeftButton);
    ++i;
    if (i % 4096 == 0) {
      state.PauseTiming();
      editing.window.Commands().Undo();  // keeps changing pixels: the first pass left them painted
      state.ResumeTiming();
    }
  }
  state.counters["history_steps"] = static_cast<double>(editing.window.History().Steps());
}
BENCHMARK(BM_TileEditorCommittedStroke)->Unit(benchmark::kMicrosecond);

void BM_FillWholeTile(benchmark::State& state) {
  Tile tile;
  tile.fill(3);
  uint8_t entry = 4;
  for (auto _ : state) {
    for (const Pixel p : FillArea(tile, {31, 31})) EntryAt(tile, p) = entry;
    entry ^= 7;
    benchmark::DoNotOptimize(tile.data());
  }
}
BENCHMARK(BM_FillWholeTile)->Unit(benchmark::kMicrosecond);

void BM_HistoryOfTenThousandOnePixelStrokes(benchmark::State& state) {
  EnsureApplication();
  QtHost host;
  size_t bytes = 0;
  for (auto _ : state) {
    StyleDocument document(host);
    StyleStore& store = StoreToSetUp(document);
    store.CreateTables();
    for (auto& tile : *store.Tiles) tile.fill(0);
    for (auto& palette : *store.Palettes) palette.fill(0);
    for (int i = 0; i < 10000; ++i) {
      PaintStroke stroke(document, 1 + i % MaxTiles, PaintTool::Pencil, 1, {i / MaxTiles, 5});
      stroke.Finish();
    }
    bytes = document.History().BytesHeld();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["history_mb"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_HistoryOfTenThousandOnePixelStrokes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenTileEditor(benchmark::State& state) {
  EnsureApplication();
  QtHost host;
  MainWindow window(host, {DemoFile()});
  window.show();
  for (auto _ : state) {
    auto editor = std::make_unique<TileEditorWindow>(&window, window.Document(), TileEditorLinks{});
    editor->ShowTile(window.SelectedTile());
    editor->Open();
    editor->repaint();
    state.PauseTiming();
    editor.reset();
    state.ResumeTiming();
  }
  window.close();
}
BENCHMARK(BM_OpenTileEditor)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tilewerk
