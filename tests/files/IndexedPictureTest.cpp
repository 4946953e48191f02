// Pictures written by their entries: libpng's own reader and the BMP reader get back every
// pixel's value, the colour table in its order and, in the PNG, entry 0 as the one transparent
// entry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/PictureFiles.h"
#include "platform/Image.h"
#include "support/PngMaker.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// An 8-bit picture whose table has entries colours, with repeated colours (entries 0, 7 and the
// last all black) so that a writer or reader that matches colours instead of keeping values shows.
Image EntriesPicture(int width, int height, int entries) {
  std::vector<Rgb> table(static_cast<size_t>(entries));
  for (int e = 0; e < entries; ++e)
    table[static_cast<size_t>(e)] = {static_cast<uint8_t>(e * 3), static_cast<uint8_t>(255 - e),
                                     static_cast<uint8_t>(e * 7 + 1)};
  table[0] = Rgb{};
  if (entries > 7) table[7] = Rgb{};
  table.back() = Rgb{};
  Image image(width, height, 8);
  image.SetColourTable(table);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.Row(y)[x] = static_cast<uint8_t>((x * 13 + y * 5) % entries);
  return image;
}

TEST(IndexedPictures, LibpngAndTheBmpReaderGetBackEveryValueAndTheTableInItsOrder) {
  TempDir dir;
  const struct Case {
    const char* what;
    Image image;
  } cases[] = {
      {"a tile with 256 entries", EntriesPicture(64, 64, 256)},
      {"a table of 3 entries", EntriesPicture(64, 64, 3)},
      {"one entry, odd size", EntriesPicture(7, 3, 1)},
      {"large, deflated for speed", EntriesPicture(1500, 800, 256)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Image& image = c.image;
    SaveIndexedPicture(image, dir.File("out.PNG"));
    IndexedPngFile png;
    std::string error;
    ASSERT_TRUE(ReadIndexedWithLibpng(ReadFileBytes(dir.File("out.PNG")), png, &error)) << error;
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.bitDepth, 8);
    ASSERT_EQ(png.width, image.Width());
    ASSERT_EQ(png.height, image.Height());
    EXPECT_EQ(png.palette, image.ColourTable());
    EXPECT_EQ(png.transparency, std::vector<uint8_t>{0}) << "entry 0 transparent, every other opaque";
    for (int y = 0; y < image.Height(); ++y)
      ASSERT_EQ(std::vector<uint8_t>(png.pixels.begin() + y * png.width, png.pixels.begin() + (y + 1) * png.width),
                std::vector<uint8_t>(image.Row(y), image.Row(y) + image.Width()))
          << "row " << y;

    SaveIndexedPicture(image, dir.File("out.bmp"));
    for (const char* name : {"out.PNG", "out.bmp"}) {
      SCOPED_TRACE(name);
      const Image back = LoadPicture(dir.File(name));
      ASSERT_EQ(back.BitsPerPixel(), 8);
      EXPECT_EQ(back.ColourTable(), image.ColourTable());
      for (int y = 0; y < image.Height(); ++y)
        ASSERT_EQ(std::vector<uint8_t>(back.Row(y), back.Row(y) + back.Width()),
                  std::vector<uint8_t>(image.Row(y), image.Row(y) + image.Width()))
            << "row " << y;
    }
  }
}

TEST(IndexedPictures, OnlyAnEightBitPictureWithATableIsWrittenByItsEntries) {
  TempDir dir;
  Image noTable(4, 4, 8);
  for (const Image& image : {Image(64, 64, 24), Image(64, 64, 4), noTable})
    for (const char* name : {"out.png", "out.bmp"}) {
      SCOPED_TRACE(std::to_string(image.BitsPerPixel()) + " " + name);
      EXPECT_THROW(SaveIndexedPicture(image, dir.File(name)), ImageError);
    }
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace

}  // namespace tilewerk
