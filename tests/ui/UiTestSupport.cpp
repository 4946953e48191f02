/*
 * Sets up the application object before the tests run and gives each test a window over a style
 * file in its own temporary directory. Create notes the window in lastWindow, and WindowStore
 * reaches the store through that pointer, so the store may be used only between Create and
 * TearDown. Open then overwrites the loaded content with a computed pattern.
 */
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QtGlobal>
#include <cstring>

#include "store/StyleStore.h"
#include "support/DocumentSetUp.h"
#include "ui/QtHost.h"

namespace tilewerk {

namespace {

// One application object for the whole test program, on the offscreen platform unless told otherwise.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Qt reads the platform when the application object is constructed, so this has to come first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<Application>(argc_, argv_);
    QCoreApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
  }
  void TearDown() override { app_.reset(); }

 private:
  // Qt keeps referring to argc and argv while the application lives, so they are members declared
  // before it.
  int argc_ = 1;
  char name_[8] = "test_ui";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<Application> app_;
};

// Registered during static initialisation; googletest takes ownership and deletes the object.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void WhenModalAppears(std::function<void(QWidget*)> action) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopped before the action, which may run an event loop of its own in which the timer would
      // fire again. Deletion is deferred because the timer is still emitting.
      timer->stop();
      timer->deleteLater();
      action(modal);
    }
  });
  timer->start();
}

void FillStoreWithPattern() {
  for (int n = 1; n <= MaxTiles; ++n) {
    Tile& tile = WindowStore().TileOf(n);
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 64; ++y) tile[x * 64 + y] = PatternPixel(n, x, y);
  }
  // Palettes past the used count are zeroed, so the whole table is known.
  for (int p = 1; p <= MaxPalettes; ++p) {
    Palette& palette = WindowStore().PaletteOf(p);
    for (int e = 0; e < 256; ++e)
      for (int b = 0; b < 4; ++b)
        palette[4 * e + b] = p <= WindowStore().PaletteCount ? PatternPaletteByte(p - 1, e, b) : uint8_t{0};
  }
  // Entries cycle through 0 to 39; entry 40 holds 0 again.
  for (int t = 0; t < PalIndexEntries; ++t) WindowStore().PalIndex[t] = static_cast<uint16_t>(t % 40);
}

::testing::AssertionResult SameImage(const Image& a, const Image& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.BitsPerPixel() != b.BitsPerPixel())
    return ::testing::AssertionFailure() << "size " << a.Width() << "x" << a.Height() << "x" << a.BitsPerPixel()
                                         << " against " << b.Width() << "x" << b.Height() << "x" << b.BitsPerPixel();
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Row(y), b.Row(y), static_cast<size_t>(a.RowBytes())) != 0)
      return ::testing::AssertionFailure() << "row " << y << " differs";
  return ::testing::AssertionSuccess();
}

namespace {

MainWindow* lastWindow = nullptr;

}  // namespace

StyleStore& WindowStore() { return StoreToSetUp(lastWindow->Document()); }

void MainWindowFixture::SetUp() {
  stylePath = dir.File("demo.sty");
  WriteFileBytes(stylePath, StandardStyle());
}

void MainWindowFixture::TearDown() {
  window.reset();
  lastWindow = nullptr;
}

MainWindow& MainWindowFixture::Create(const std::vector<std::string>& arguments, Host* with) {
  window = std::make_unique<MainWindow>(with ? *with : host, arguments);
  lastWindow = window.get();
  return *window;
}

MainWindow& MainWindowFixture::Open() {
  Create({stylePath});
  // Needs the window Create has just noted.
  FillStoreWithPattern();
  window->show();
  return *window;
}

}  // namespace tilewerk
