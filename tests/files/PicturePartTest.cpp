// Reading only a picture's top-left region: in every layout the readers know (bottom-up and
// top-down rows, packed depths, run-length data that jumps and runs past the edge, PNG rows plain
// and interlaced), the region holds exactly the whole picture's pixels there, and the whole size
// comes with it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files/PictureFiles.h"
#include "support/BmpBuilder.h"
#include "support/PngMaker.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

constexpr int kWidth = 100, kHeight = 90;

std::vector<Rgb> DistinctTable(int n) {
  std::vector<Rgb> table;
  for (int i = 0; i < n; ++i) table.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 77});
  return table;
}

unsigned Value(int x, int y, unsigned limit) { return static_cast<unsigned>(x * 7 + y * 13 + x * y) % limit; }

Bytes UncompressedBmp(int bitsPerPixel, bool topDown) {
  BmpBuilder bmp(kWidth, topDown ? -kHeight : kHeight, bitsPerPixel);
  if (bitsPerPixel <= 8) bmp.Table(DistinctTable(1 << bitsPerPixel));
  const unsigned limit = bitsPerPixel <= 8 ? 1u << bitsPerPixel : 1u << 24;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) bmp.Pixel(x, y, Value(x, y, limit) * (bitsPerPixel > 8 ? 2654435761u : 1u));
  return bmp.Build();
}

// Stored rows (bottom first) of runs, absolute runs, skips and a run past the right edge; every
// fifth row jumps up two rows, leaving one row untouched.
Bytes RleBmp(bool rle8) {
  Bytes data;
  int row = 0;
  while (row < kHeight) {
    const auto v = static_cast<uint8_t>(rle8 ? row % 200 + 3 : 0x10 * (row % 16) + (row + 5) % 16);
    Bytes absolute;
    for (int i = 0; i < (rle8 ? 30 : 15); ++i) absolute.push_back(static_cast<uint8_t>(v + 7 * i));
    data = Concat({data, RleRun(30, v), RleAbsolute(absolute, 30), RleDelta(10, 0), RleRun(60, v ^ 0x55)});
    if (row % 5 == 4) {
      data = Concat({data, RleDelta(3, 2)});
      row += 2;
    } else {
      data = Concat({data, RleEndOfLine()});
      row += 1;
    }
  }
  data = Concat({data, RleEnd()});
  return BmpBuilder(kWidth, kHeight, rle8 ? 8 : 4)
      .Compression(rle8 ? 1 : 2)
      .Table(DistinctTable(rle8 ? 256 : 16))
      .Data(data)
      .Build();
}

Bytes Png(int colourType, int depth, bool interlaced) {
  PngSpec spec(kWidth, kHeight, colourType, depth, interlaced);
  if (colourType == PNG_COLOR_TYPE_PALETTE) spec.palette = DistinctTable(1 << depth);
  spec.sample = [depth](int x, int y, int channel) { return Value(x + channel * 31, y, 1u << depth); };
  return MakePng(spec);
}

TEST(PicturePart, HoldsTheWholePicturesPixelsOfItsRegionInEveryLayout) {
  const struct {
    const char* name;
    std::function<Bytes()> file;
  } pictures[] = {
      {"BMP 24 bits", [] { return UncompressedBmp(24, false); }},
      {"BMP 8 bits top-down", [] { return UncompressedBmp(8, true); }},
      {"BMP 4 bits", [] { return UncompressedBmp(4, false); }},
      {"BMP 1 bit", [] { return UncompressedBmp(1, false); }},
      {"BMP 32 bits", [] { return UncompressedBmp(32, false); }},
      {"BMP RLE8", [] { return RleBmp(true); }},
      {"BMP RLE4", [] { return RleBmp(false); }},
      {"PNG RGB", [] { return Png(PNG_COLOR_TYPE_RGB, 8, false); }},
      {"PNG RGB interlaced", [] { return Png(PNG_COLOR_TYPE_RGB, 8, true); }},
      {"PNG grey 16 bits interlaced", [] { return Png(PNG_COLOR_TYPE_GRAY, 16, true); }},
      {"PNG palette 4 bits interlaced", [] { return Png(PNG_COLOR_TYPE_PALETTE, 4, true); }},
      {"PNG palette 2 bits", [] { return Png(PNG_COLOR_TYPE_PALETTE, 2, false); }},
  };
  const PictureRegion regions[] = {{64, 64}, {7, 5}, {kWidth, 1}, {1, kHeight}, {500, 500}};
  TempDir dir;
  const std::string path = dir.File("bild");
  for (const auto& picture : pictures) {
    WriteFileBytes(path, picture.file());
    const Image whole = LoadPicture(path);
    ASSERT_EQ(whole.Width(), kWidth) << picture.name;
    for (const PictureRegion& region : regions) {
      SCOPED_TRACE(std::string(picture.name) + ", " + std::to_string(region.columns) + " x " +
                   std::to_string(region.rows));
      const PicturePart part = LoadPicturePart(path, region);
      EXPECT_EQ(part.width, kWidth);
      EXPECT_EQ(part.height, kHeight);
      const Image& image = part.image;
      ASSERT_EQ(image.Width(), std::min(kWidth, region.columns));
      ASSERT_EQ(image.Height(), std::min(kHeight, region.rows));
      EXPECT_EQ(image.BitsPerPixel(), whole.BitsPerPixel());
      EXPECT_EQ(image.ColourTable(), whole.ColourTable());
      EXPECT_EQ(image.Masks(), whole.Masks());
      for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
          ASSERT_EQ(image.PixelColour(x, y), whole.PixelColour(x, y)) << x << "," << y;
    }
  }
}

// Files of a few hundred kilobytes or less that claim 8000 x 8000 pixels: the region is read from
// the end of the run-length data and from the start of the PNG rows.
TEST(PicturePart, OfAHugePictureInASmallFileIsItsTopLeftCorner) {
  constexpr int side = 8000;
  TempDir dir;
  WriteFileBytes(dir.File("riesig.bmp"), SmallFileOfAHugePicture(side));
  WriteFileBytes(dir.File("riesig.png"), BlackPng(side, side));
  ASSERT_LT(ReadFileBytes(dir.File("riesig.bmp")).size(), 2000u);
  for (const char* name : {"riesig.bmp", "riesig.png"}) {
    SCOPED_TRACE(name);
    const PicturePart part = LoadPicturePart(dir.File(name), {64, 64});
    EXPECT_EQ(part.width, side);
    EXPECT_EQ(part.height, side);
    ASSERT_EQ(part.image.Width(), 64);
    ASSERT_EQ(part.image.Height(), 64);
    for (int y = 0; y < 64; ++y) {
      const Rgb expected = name[7] == 'b' ? Rgb{static_cast<uint8_t>(y), static_cast<uint8_t>(255 - y), 77} : Rgb{};
      EXPECT_EQ(part.image.PixelColour(10, y), expected) << y;
    }
  }
}

}  // namespace

}  // namespace tilewerk
