// The main window under a scale factor of 2, as on a 4K screen: every tile pixel must stay a crisp
// block. Runs as its own program, since the factor must be set before the application object exists.

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTest>

#include "../ui/UiTestSupport.h"

namespace tilewerk {

namespace {

#ifdef _WIN32
// Under Wine no QT_ variable from outside reaches the program: the factor is set here, before the
// application object exists.
[[maybe_unused]] const bool scaleSet = qputenv("QT_SCALE_FACTOR", "2");
#endif

std::string Hex(QRgb colour) { return QString::number(colour & 0xFFFFFF, 16).rightJustified(6, u'0').toStdString(); }

// Compares the picture of control against its surface enlarged by blockSize with nearest-neighbour
// scaling; the message names the first pixel that differs.
::testing::AssertionResult ShowsSurfaceInBlocks(const QImage& window, const QWidget& root, const QWidget& control,
                                                const Image& surface, int blockSize) {
  const QPoint origin = control.mapTo(&root, QPoint(0, 0)) * 2;
  for (int y = 0; y < surface.Height() * blockSize; ++y) {
    for (int x = 0; x < surface.Width() * blockSize; ++x) {
      const uint8_t* bgr = surface.Row(y / blockSize) + 3 * (x / blockSize);
      const QRgb expected = qRgb(bgr[2], bgr[1], bgr[0]);
      const QRgb actual = window.pixel(origin.x() + x, origin.y() + y);
      if ((actual & 0xFFFFFF) != (expected & 0xFFFFFF))
        return ::testing::AssertionFailure()
               << "device pixel (" << x << ", " << y << ") of " << control.objectName().toStdString() << " is "
               << Hex(actual) << ", the surface's pixel (" << x / blockSize << ", " << y / blockSize << ") is "
               << Hex(expected);
    }
  }
  return ::testing::AssertionSuccess();
}

using ScaleTwoTest = MainWindowFixture;

TEST_F(ScaleTwoTest, TilePixelsAreBlocksOfTwoInTheStripAndFourInTheEnlargedView) {
  ASSERT_EQ(qgetenv("QT_SCALE_FACTOR"), "2") << "run through CTest, which sets the factor";
  MainWindow& w = Open();
  // Another tile than the first, so that the enlarged view follows a click.
  QTest::mouseClick(w.TileSlots()[2], Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(w.SelectedTile(), 3);

  const QPixmap shot = w.grab();
  ASSERT_EQ(shot.devicePixelRatio(), 2.0);
  const QImage window = shot.toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(window.size(), QSize(2 * 544, 2 * 409));

  for (ImageControl* tile : w.TileSlots()) EXPECT_TRUE(ShowsSurfaceInBlocks(window, w, *tile, tile->Surface(), 2));
  EXPECT_TRUE(ShowsSurfaceInBlocks(window, w, *w.EnlargedTile(), w.TileSlots()[2]->Surface(), 4));
}

}  // namespace

}  // namespace tilewerk
