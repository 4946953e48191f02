#pragma once
// Pictures that the program wrote, loaded as the program loads them and also read by a reader we
// did not build on the program's: libpng's own for PNG files (support/PngMaker.h), a plain reading
// of the one BMP form the program writes (support/PlainBmp.h). A writer's fault that the program's
// reader happened to share could not pass both.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files/PictureFiles.h"
#include "platform/Image.h"
#include "support/PlainBmp.h"
#include "support/PngMaker.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

// Whether libpng decodes the PNG to exactly the colours of image; the first differing pixel else.
inline ::testing::AssertionResult LibpngDecodesTo(const Bytes& png, const Image& image) {
  std::string error, difference;
  const bool decoded = DecodeWithLibpng(
      png,
      [&](int width, int height) {
        if (width == image.Width() && height == image.Height()) return true;
        difference = "libpng reads " + std::to_string(width) + " x " + std::to_string(height) + ", written " +
                     std::to_string(image.Width()) + " x " + std::to_string(image.Height());
        return false;
      },
      [&](int y, const uint8_t* bgr) {
        if (!difference.empty()) return;
        if (image.BitsPerPixel() == 24 && std::memcmp(bgr, image.Row(y), 3 * size_t(image.Width())) == 0) return;
        for (int x = 0; x < image.Width(); ++x)
          if (!(Rgb{bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2]} == image.PixelColour(x, y))) {
            difference = "libpng reads another colour at " + std::to_string(x) + "," + std::to_string(y);
            return;
          }
      },
      &error);
  if (!difference.empty()) return ::testing::AssertionFailure() << difference;
  if (!decoded) return ::testing::AssertionFailure() << "libpng refuses the file: " << error;
  return ::testing::AssertionSuccess();
}

// LoadPicture, and the same pixels from the other reader: libpng for a PNG in the forms the
// program writes (8-bit RGB, palette), the plain reading for a BMP.
inline Image LoadWrittenPicture(const std::string& path) {
  Image image;
  image = LoadPicture(path);
  const Bytes file = ReadFileBytes(path);
  if (file.size() > 28 && file[1] == 'P' && ((file[24] == 8 && file[25] == 2) || file[25] == 3) && file[28] == 0) {
    EXPECT_TRUE(LibpngDecodesTo(file, image)) << path;
  }
  if (file.size() > 2 && file[0] == 'B' && file[1] == 'M') {
    EXPECT_EQ(PlainBmpDifference(file, image), "") << path;
  }
  return image;
}

}  // namespace tilewerk
