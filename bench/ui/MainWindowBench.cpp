// The editor's main window, offscreen: opening it on the demo file with both strips drawn, and one
// step of the tile strip. Targets: under 100 ms to open, under 2 ms per step.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <cstdlib>
#include <memory>
#include <string>

#include "support/StyleBuilder.h"
#include "ui/QtHost.h"
#include "ui/MainWindow.h"
#include "ui/OverviewWindow.h"
#include "ui/TileOverview.h"

namespace tilewerk {

namespace {

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "tilewerk_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: at the process's end Qt's own globals are gone before a static could go.
  [[maybe_unused]] static Application* app = new Application(argc, argv);
}

// The demo file the command line writes, as the editor is started on it.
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

void OpenMainWindow(benchmark::State& state, bool paint) {
  EnsureApplication();
  QtHost host;
  const std::string& path = DemoFile();
  for (auto _ : state) {
    auto window = std::make_unique<MainWindow>(host, std::vector<std::string>{path});
    window->show();  // draws both strips
    if (paint) window->repaint();
    benchmark::DoNotOptimize(window->DrawnPalette());
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}

void BM_OpenMainWindowOnDemoFile(benchmark::State& state) { OpenMainWindow(state, false); }
BENCHMARK(BM_OpenMainWindowOnDemoFile)->Unit(benchmark::kMillisecond);

void BM_OpenMainWindowOnDemoFileAndPaint(benchmark::State& state) { OpenMainWindow(state, true); }
BENCHMARK(BM_OpenMainWindowOnDemoFileAndPaint)->Unit(benchmark::kMillisecond);

void ScrollTileStrip(benchmark::State& state, bool paint) {
  EnsureApplication();
  QtHost host;
  MainWindow window(host, {DemoFile()});
  window.show();
  int step = 1;
  for (auto _ : state) {
    // Back and forth between two positions: every step draws the eight tiles and the enlarged one.
    window.TileScrollBar()->setValue(window.TileScrollBar()->value() + step);
    step = -step;
    // What the event loop then paints: the controls the step changed, not the whole window.
    if (paint) QCoreApplication::processEvents();
    benchmark::DoNotOptimize(window.DrawnTile());
  }
  window.close();
}

void BM_ScrollTileStripOneStep(benchmark::State& state) { ScrollTileStrip(state, false); }
BENCHMARK(BM_ScrollTileStripOneStep)->Unit(benchmark::kMicrosecond);

void BM_ScrollTileStripOneStepAndPaint(benchmark::State& state) { ScrollTileStrip(state, true); }
BENCHMARK(BM_ScrollTileStripOneStepAndPaint)->Unit(benchmark::kMicrosecond);

// The overview of every tile, on the demo file: opened with all 991 tiles drawn and painted at its
// own size (target 100 ms), and one changed tile drawn again (target 2 ms). The counter
// picture_bytes is the memory of the tile pictures it keeps (target 20 MB).
void BM_OpenOverviewWithEveryTileDrawn(benchmark::State& state) {
  EnsureApplication();
  QStandardPaths::setTestModeEnabled(true);
  QSettings(QStringLiteral("Tilewerk"), QStringLiteral("Tilewerk")).clear();
  QtHost host;
  MainWindow window(host, {DemoFile()});
  window.show();
  size_t bytes = 0;
  for (auto _ : state) {
    auto overview = std::make_unique<OverviewWindow>(&window, window.Document(), OverviewLinks{});
    overview->Open();
    overview->repaint();
    bytes = overview->Tiles()->PictureBytes();
    state.PauseTiming();
    overview.reset();
    state.ResumeTiming();
  }
  state.counters["picture_bytes"] = static_cast<double>(bytes);
  window.close();
}
BENCHMARK(BM_OpenOverviewWithEveryTileDrawn)->Unit(benchmark::kMillisecond);

void BM_OverviewRedrawsOneChangedTile(benchmark::State& state) {
  EnsureApplication();
  QtHost host;
  MainWindow window(host, {DemoFile()});
  window.show();
  OverviewWindow overview(&window, window.Document(), OverviewLinks{});
  overview.Open();
  overview.repaint();
  int32_t tile = 1;
  for (auto _ : state) {
    DocumentChange change;
    change.tiles.set(static_cast<size_t>(tile));
    overview.DocumentChanged(change);
    // Only the changed cell is painted; the whole window is not.
    overview.Tiles()->viewport()->repaint(overview.Tiles()->CellRect(tile));
    tile = tile % 40 + 1;
  }
  window.close();
}
BENCHMARK(BM_OverviewRedrawsOneChangedTile)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace tilewerk
