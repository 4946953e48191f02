// The image object: row access, pixel formats, drawing and the two conversions.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <tuple>

#include "platform/Image.h"
#include "support/ProcessSync.h"

namespace tilewerk {

namespace {

std::vector<Rgb> Colours(int n) {
  std::vector<Rgb> table;
  for (int i = 0; i < n; ++i)
    table.push_back(
        {static_cast<uint8_t>(i * 53 + 3), static_cast<uint8_t>(200 - i * 7), static_cast<uint8_t>(i * 13)});
  return table;
}

// An image of any depth with varied raw bytes and, for the indexed formats, a table.
Image Sample(int bpp, int width = 11, int height = 6) {
  Image image(width, height, bpp);
  if (bpp <= 8) image.SetColourTable(Colours(1 << bpp));
  if (bpp == 16) image.SetMasks({0xF800, 0x07E0, 0x001F, 0});
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < image.RowBytes(); ++i) image.Row(y)[i] = static_cast<uint8_t>(i * 31 + y * 97 + 5);
  return image;
}

std::string RowErrorText(const std::function<void()>& access) {
  try {
    access();
  } catch (const RowIndexError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(Image, RowsAreUnpaddedAndRefusedOutsideTheImage) {
  EXPECT_EQ(Image(5, 1, 24).RowBytes(), 15);
  EXPECT_EQ(Image(13, 1, 1).RowBytes(), 2);
  EXPECT_EQ(Image(3, 1, 4).RowBytes(), 2);
  EXPECT_EQ(Image(3, 1, 2).RowBytes(), 1);
  EXPECT_EQ(Image(7, 1, 16).RowBytes(), 14);

  Image image(4, 3, 8);
  const Image& constImage = image;
  const std::string text = "Bereichsüberschreitung bei Zeilenindex";
  EXPECT_EQ(RowErrorText([&] { image.Row(-1); }), text);
  EXPECT_EQ(RowErrorText([&] { image.Row(3); }), text);
  EXPECT_EQ(RowErrorText([&] { constImage.Row(3); }), text);
  EXPECT_EQ(RowErrorText([&] { image.PixelColour(0, 3); }), text);
  EXPECT_EQ(RowErrorText([] { Image().Row(0); }), text);
  EXPECT_NO_THROW(image.Row(2));
  EXPECT_THROW(image.PixelColour(4, 0), RangeError);
  EXPECT_THROW(image.SetPixelColour(-1, 0, {}), RangeError);
}

TEST(Image, SizeAndFormatChangesClearThePixelsAndKeepTheTable) {
  Image image(2, 2, 8);
  image.SetColourTable(Colours(4));
  image.Row(1)[1] = 3;
  image.SetSize(3, 4);
  EXPECT_EQ(image.Width(), 3);
  EXPECT_EQ(image.BitsPerPixel(), 8);
  EXPECT_EQ(image.Row(3)[2], 0);
  image.SetPixelFormat(4);
  EXPECT_EQ(image.ColourTable(), Colours(4));
  EXPECT_EQ(image.RowBytes(), 2);
  image.SetPixelFormat(16);
  EXPECT_TRUE(image.ColourTable().empty());
  EXPECT_EQ(image.Masks(), (BitMasks{0x7C00, 0x03E0, 0x001F, 0}));
  EXPECT_THROW(image.SetPixelFormat(12), ImageError);
  EXPECT_THROW(image.SetColourTable(Colours(257)), ImageError);
}

TEST(Image, PixelColoursInEveryFormat) {
  Image packed(9, 1, 2);
  packed.SetColourTable(Colours(4));
  packed.Row(0)[0] = 0b00011011;  // pixels 0, 1, 2, 3 from the high bits
  packed.Row(0)[2] = 0b11000000;  // pixel 8
  EXPECT_EQ(packed.PixelColour(1, 0), Colours(4)[1]);
  EXPECT_EQ(packed.PixelColour(3, 0), Colours(4)[3]);
  EXPECT_EQ(packed.PixelColour(8, 0), Colours(4)[3]);

  Image high(1, 1, 16);
  high.SetMasks({0xF800, 0x07E0, 0x001F, 0});
  high.SetPixelColour(0, 0, {8, 130, 255});
  EXPECT_EQ(high.Row(0)[0] | high.Row(0)[1] << 8, 31 << 11 | 32 << 5 | 1);
  EXPECT_EQ(high.PixelColour(0, 0), (Rgb{8, 130, 255}));

  Image indexed(1, 1, 8);
  indexed.SetColourTable({{0, 0, 0}, {250, 250, 250}, {10, 10, 200}});
  indexed.SetPixelColour(0, 0, {20, 0, 180});
  EXPECT_EQ(indexed.Row(0)[0], 2);  // the nearest table colour
}

TEST(Image, ConvertTo24KeepsEveryColour) {
  for (int bpp : {1, 2, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bpp);
    Image image = Sample(bpp);
    Image converted = image;
    converted.ConvertTo24();
    ASSERT_EQ(converted.BitsPerPixel(), 24);
    ASSERT_EQ(converted.Width(), image.Width());
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) {
        Rgb c = image.PixelColour(x, y);
        const uint8_t* p = converted.Row(y) + 3 * x;
        ASSERT_EQ((Rgb{p[0], p[1], p[2]}), c) << x << "," << y;
      }
  }
}

TEST(Image, ConvertTo8KeepsAn8BitImageAndGivesOthersTheNearestHalftoneColour) {
  Image indexed = Sample(8);
  indexed.SetColourTable(Colours(20));  // a short table stays short
  Image before = indexed;
  indexed.ConvertTo8();
  EXPECT_EQ(indexed.ColourTable(), Colours(20));
  for (int y = 0; y < before.Height(); ++y)
    EXPECT_TRUE(std::equal(before.Row(y), before.Row(y) + before.RowBytes(), indexed.Row(y)));

  // Random colours against a plain search of the whole palette.
  std::mt19937 random(4);
  Image rgb(64, 16, 24);
  for (int y = 0; y < rgb.Height(); ++y)
    for (int i = 0; i < rgb.RowBytes(); ++i) rgb.Row(y)[i] = static_cast<uint8_t>(random() % 256);
  rgb.Row(0)[0] = rgb.Row(0)[3];  // repeated colours take the cached answer
  rgb.Row(0)[1] = rgb.Row(0)[4];
  rgb.Row(0)[2] = rgb.Row(0)[5];
  for (int bpp : {24, 4, 32}) {
    SCOPED_TRACE(bpp);
    Image source = bpp == 24 ? rgb : Sample(bpp, 64, 16);
    Image converted = source;
    converted.ConvertTo8();
    ASSERT_EQ(converted.BitsPerPixel(), 8);
    ASSERT_EQ(converted.ColourTable(), HalftonePalette());
    for (int y = 0; y < source.Height(); ++y)
      for (int x = 0; x < source.Width(); ++x) {
        Rgb c = source.PixelColour(x, y);
        int best = 0, bestDistance = 1000;
        for (int i = 0; i < 256; ++i) {
          Rgb h = HalftonePalette()[static_cast<size_t>(i)];
          int d = std::abs(h.red - c.red) + std::abs(h.green - c.green) + std::abs(h.blue - c.blue);
          if (d < bestDistance) best = i, bestDistance = d;
        }
        ASSERT_EQ(converted.Row(y)[x], best) << x << "," << y;
      }
  }
}

// Many more colours than the conversion remembers at once, repeated in random order, and the
// pixels exactly those of searching every pixel's colour afresh.
TEST(Image, ConvertTo8OfManyColoursEqualsSearchingEveryPixel) {
  std::mt19937 random(16);
  for (int bpp : {24, 32, 16}) {
    SCOPED_TRACE(bpp);
    Image source(700, 500, bpp);
    for (int y = 0; y < source.Height(); ++y)
      for (int i = 0; i < source.RowBytes(); ++i) source.Row(y)[i] = static_cast<uint8_t>(random());
    for (int y = 1; y < source.Height(); y += 2)  // every other row repeats an earlier one, shuffled
      for (int x = 0; x < source.Width(); ++x) {
        int from = static_cast<int>(random() % static_cast<unsigned>(source.Width()));
        std::memcpy(source.Row(y) + x * bpp / 8, source.Row(y - 1) + from * bpp / 8, static_cast<size_t>(bpp / 8));
      }
    Image converted = source;
    converted.ConvertTo8();
    for (int y = 0; y < source.Height(); ++y)
      for (int x = 0; x < source.Width(); ++x)
        ASSERT_EQ(converted.Row(y)[x], NearestHalftoneIndex(source.PixelColour(x, y))) << x << "," << y;
  }
}

// The memory of the conversion depends on the picture, not on its number of colours: a million
// colours, measured in a child process of its own.
TEST(Image, ConvertTo8OfAMillionColoursNeedsLittleMoreThanTheNewPicture) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ChildProcess child = ForkChild();
  if (child.Pid() == 0) {
    Image picture(1000, 1000, 24);
    for (int y = 0; y < 1000; ++y)
      for (int x = 0; x < 1000; ++x) {
        uint32_t colour = static_cast<uint32_t>(y * 1000 + x) * 16u + 7u;  // all different
        std::memcpy(picture.Row(y) + 3 * x, &colour, 3);
      }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    picture.ConvertTo8();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    long grownKb = after.ru_maxrss - before.ru_maxrss;
    _exit(write(pipeEnds[1], &grownKb, sizeof grownKb) == sizeof grownKb ? 0 : 1);
  }
  close(pipeEnds[1]);
  long grownKb = -1;
  ASSERT_EQ(read(pipeEnds[0], &grownKb, sizeof grownKb), static_cast<ssize_t>(sizeof grownKb));
  close(pipeEnds[0]);
  child.Wait();
  // The 8-bit picture is 1 MB; a cache of every colour met took some 40 MB.
  EXPECT_LT(grownKb, 4 * 1024);
}

TEST(Image, HalftonePaletteHas256DistinctColoursWithTheCorners) {
  const auto& table = HalftonePalette();
  ASSERT_EQ(table.size(), 256u);
  std::set<std::tuple<int, int, int>> distinct;
  for (const Rgb& c : table) distinct.insert({c.red, c.green, c.blue});
  EXPECT_EQ(distinct.size(), 256u);
  for (Rgb corner : {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{0, 0, 255}, Rgb{255, 0, 255}, Rgb{0, 255, 0}})
    EXPECT_EQ(table[NearestHalftoneIndex(corner)], corner);
  EXPECT_EQ(table[NearestHalftoneIndex({128, 128, 128})], (Rgb{130, 130, 130}));  // a grey between the cube's
}

TEST(Image, NearestHalftoneIndexEqualsAPlainSearchOverTheColourCube) {
  const auto& table = HalftonePalette();
  auto plain = [&](Rgb c) {
    int best = 0, bestDistance = 1000;
    for (int i = 0; i < 256; ++i) {
      Rgb h = table[static_cast<size_t>(i)];
      int d = std::abs(h.red - c.red) + std::abs(h.green - c.green) + std::abs(h.blue - c.blue);
      if (d < bestDistance) best = i, bestDistance = d;
    }
    return best;
  };
  // Every level near a tie between cube levels, and a coarse grid of all the rest.
  std::vector<int> levels;
  for (int v = 0; v < 256; v += 5) levels.push_back(v);
  for (int k = 0; k < 5; ++k)
    for (int v = 51 * k + 24; v <= 51 * k + 27; ++v) levels.push_back(v);
  for (int r : levels)
    for (int g : levels)
      for (int b : levels) {
        Rgb c{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
        ASSERT_EQ(NearestHalftoneIndex(c), plain(c)) << r << "," << g << "," << b;
      }
}

TEST(Image, FillDrawAndStretchDraw) {
  Image target(6, 5, 24);
  target.Fill({1, 2, 3});
  EXPECT_EQ(target.PixelColour(5, 4), (Rgb{1, 2, 3}));

  // A 3x3 source drawn half outside at the top left and at the bottom right: clipped.
  Image source(3, 3, 8);
  source.SetColourTable(Colours(9));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) source.Row(y)[x] = static_cast<uint8_t>(3 * y + x);
  target.Draw(source, -1, -2);
  EXPECT_EQ(target.PixelColour(0, 0), Colours(9)[7]);
  EXPECT_EQ(target.PixelColour(1, 0), Colours(9)[8]);
  EXPECT_EQ(target.PixelColour(2, 0), (Rgb{1, 2, 3}));
  EXPECT_EQ(target.PixelColour(0, 1), (Rgb{1, 2, 3}));
  target.Draw(source, 5, 4);
  EXPECT_EQ(target.PixelColour(5, 4), Colours(9)[0]);
  EXPECT_EQ(target.PixelColour(4, 4), (Rgb{1, 2, 3}));
  target.Draw(target, 1, 0);  // onto itself: reads the pixels as they were
  EXPECT_EQ(target.PixelColour(1, 0), Colours(9)[7]);
  EXPECT_EQ(target.PixelColour(2, 0), Colours(9)[8]);

  // A 64x64 tile stretched to 128x128: every pixel a 2x2 block, at 24 and at 32 bits alike.
  Image tile = Sample(24, 64, 64);
  for (int bpp : {24, 32}) {
    SCOPED_TRACE(bpp);
    Image big(130, 130, bpp);
    big.Fill({9, 9, 9});
    big.DrawScaled(tile, 1, 1, 129, 129);
    for (int y = 0; y < 130; ++y)
      for (int x = 0; x < 130; ++x) {
        bool inside = x >= 1 && x < 129 && y >= 1 && y < 129;
        Rgb want = inside ? tile.PixelColour((x - 1) / 2, (y - 1) / 2) : Rgb{9, 9, 9};
        ASSERT_EQ(big.PixelColour(x, y), want) << x << "," << y;
      }
  }
  // Shrinking takes every other pixel; a rectangle beyond the target is clipped.
  Image small(40, 40, 24);
  small.DrawScaled(tile, -4, -4, 28, 28);
  EXPECT_EQ(small.PixelColour(0, 0), tile.PixelColour(8, 8));
  EXPECT_EQ(small.PixelColour(27, 27), tile.PixelColour(62, 62));
}

}  // namespace

}  // namespace tilewerk
