// PNG files in the image object: every kind libpng writes decodes to the pixel format a BMP of the
// same kind gives, damaged files are refused with a message, and the PNGs Tilewerk writes read back
// exactly, through its reader and through libpng's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>

#include "files/PictureFiles.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/Image.h"
#include "support/ImageFiles.h"
#include "support/PngMaker.h"
#include "support/StyleBuilder.h"
#include "support/WrittenPictures.h"

namespace tilewerk {

namespace {

std::vector<Rgb> Table(int n) {
  std::vector<Rgb> table;
  for (int i = 0; i < n; ++i)
    table.push_back({static_cast<uint8_t>(i * 41 + 7), static_cast<uint8_t>(250 - i), static_cast<uint8_t>(i * 3)});
  return table;
}

// A sample value that differs in every channel and in the low bits of 16-bit channels.
unsigned Sample(int x, int y, int channel, int depth) {
  unsigned v = static_cast<unsigned>(x * 7919 + y * 104729 + channel * 15485863 + 12345);
  return v % (1u << depth);
}

// The index of pixel (x, y) of an indexed image, read from the packed row.
unsigned IndexAt(const Image& image, int x, int y) {
  int bpp = image.BitsPerPixel();
  int bit = x * bpp;
  return (image.Row(y)[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
}

uint8_t To8(unsigned v, int depth) {
  if (depth == 16) return static_cast<uint8_t>(v >> 8);
  return static_cast<uint8_t>(v * 255 / ((1u << depth) - 1));
}

struct PngKind {
  const char* name;
  int colourType;
  int depth;
  bool interlaced = false;
  int paletteSize = 0;  // entries in PLTE, for palette images
  bool tRNS = false;    // a transparency chunk, which the reader ignores
};

class PngKinds : public ::testing::TestWithParam<PngKind> {};

TEST_P(PngKinds, DecodeToTheFormatOfTheSameBmp) {
  const PngKind& kind = GetParam();
  const bool palette = kind.colourType == PNG_COLOR_TYPE_PALETTE;
  PngSpec spec{19, 11, kind.colourType, kind.depth, kind.interlaced};
  spec.sample = [&](int x, int y, int c) {
    // Palette images use the whole table, and index 0 and the last one.
    return palette ? static_cast<unsigned>((x + 3 * y) % kind.paletteSize) : Sample(x, y, c, kind.depth);
  };
  if (palette) spec.palette = Table(kind.paletteSize);
  if (kind.tRNS) {
    if (palette) spec.transparency.assign(static_cast<size_t>(kind.paletteSize), 0);
    spec.greyOrRgbTransparency = !palette;
  }
  TempDir dir;
  Image image = LoadImageBytes(dir, MakePng(spec));

  ASSERT_EQ(image.Width(), 19);
  ASSERT_EQ(image.Height(), 11);
  if (palette) {
    ASSERT_EQ(image.BitsPerPixel(), kind.depth);
    EXPECT_EQ(image.ColourTable(), Table(kind.paletteSize));
  } else {
    ASSERT_EQ(image.BitsPerPixel(), 24);
  }
  const bool grey = (kind.colourType & PNG_COLOR_MASK_COLOR) == 0;
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 19; ++x) {
      if (palette) {
        ASSERT_EQ(IndexAt(image, x, y), spec.sample(x, y, 0)) << x << "," << y;
        continue;
      }
      uint8_t r = To8(Sample(x, y, 0, kind.depth), kind.depth);
      Rgb expected =
          grey ? Rgb{r, r, r}
               : Rgb{To8(Sample(x, y, 2, kind.depth), kind.depth), To8(Sample(x, y, 1, kind.depth), kind.depth), r};
      ASSERT_EQ(image.PixelColour(x, y), expected) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PngKinds,
    ::testing::Values(
        PngKind{"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, 2},
        PngKind{"palette2", PNG_COLOR_TYPE_PALETTE, 2, false, 3},  // a short table stays short
        PngKind{"palette4", PNG_COLOR_TYPE_PALETTE, 4, false, 16},
        PngKind{"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, 200},
        PngKind{"palette8Transparent", PNG_COLOR_TYPE_PALETTE, 8, false, 256, true},
        PngKind{"palette4Interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, 16}, PngKind{"grey1", PNG_COLOR_TYPE_GRAY, 1},
        PngKind{"grey4", PNG_COLOR_TYPE_GRAY, 4}, PngKind{"grey8", PNG_COLOR_TYPE_GRAY, 8},
        PngKind{"grey16", PNG_COLOR_TYPE_GRAY, 16}, PngKind{"grey8Transparent", PNG_COLOR_TYPE_GRAY, 8, false, 0, true},
        PngKind{"greyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8}, PngKind{"greyAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        PngKind{"rgb8", PNG_COLOR_TYPE_RGB, 8}, PngKind{"rgb16", PNG_COLOR_TYPE_RGB, 16},
        PngKind{"rgb8Transparent", PNG_COLOR_TYPE_RGB, 8, false, 0, true}, PngKind{"rgba8", PNG_COLOR_TYPE_RGBA, 8},
        PngKind{"rgba16", PNG_COLOR_TYPE_RGBA, 16}, PngKind{"rgb8Interlaced", PNG_COLOR_TYPE_RGB, 8, true},
        PngKind{"grey16Interlaced", PNG_COLOR_TYPE_GRAY, 16, true}),
    [](const ::testing::TestParamInfo<PngKind>& info) { return std::string(info.param.name); });

PngSpec SmallRgb() {
  PngSpec spec{40, 30, PNG_COLOR_TYPE_RGB, 8};
  spec.sample = [](int x, int y, int c) { return Sample(x, y, c, 8); };
  return spec;
}

TEST(PngReader, TheContentDecidesTheFormatNotTheName) {
  TempDir dir;
  Image fromBmpName = LoadImageBytes(dir, MakePng(SmallRgb()), "picture.bmp");
  EXPECT_EQ(fromBmpName.Width(), 40);
  EXPECT_EQ(fromBmpName.PixelColour(3, 4).red, Sample(3, 4, 0, 8));

  Image bmp(3, 2, 8);
  bmp.SetColourTable(Table(4));
  SavePicture(bmp, dir.File("real.bmp"));
  Bytes bmpBytes = ReadFileBytes(dir.File("real.bmp"));
  Image fromPngName = LoadImageBytes(dir, bmpBytes, "picture.png");
  EXPECT_EQ(fromPngName.BitsPerPixel(), 8);
  EXPECT_EQ(fromPngName.ColourTable(), Table(4));
}

// A decompression bomb: a 64x64 header, then a compressed tail that would inflate to 64 MB. The
// reader stops at the last row, so what it reads (and could inflate) is bounded by the picture's
// stated size, however long the tail.
TEST(PngReader, StopsReadingWhenTheRowsAreComplete) {
  PngSpec spec{64, 64, PNG_COLOR_TYPE_RGB, 8};
  spec.sample = [](int x, int y, int c) { return Sample(x, y, c, 8); };
  const Bytes plain = MakePng(spec);
  const Bytes bomb = WithExtraImageData(plain, size_t{64} << 20);
  ASSERT_GT(bomb.size(), size_t{256} << 10);
  TempDir dir;
  FileFaults counting;
  Image image;
  {
    ScopedFileFaults scope(counting);
    image = LoadImageBytes(dir, bomb);
  }
  // The reader takes the file in blocks of 64 KB: at most two of them beyond the plain picture.
  EXPECT_LE(counting.bytesRead, static_cast<int64_t>(plain.size() + (128 << 10)));
  ASSERT_EQ(image.Width(), 64);
  ASSERT_EQ(image.Height(), 64);
  for (int y : {0, 31, 63})
    for (int x : {0, 40, 63}) EXPECT_EQ(image.PixelColour(x, y).red, Sample(x, y, 0, 8)) << x << "," << y;
}

TEST(PngReader, RefusesDamagedFilesAndKeepsTheImage) {
  TempDir dir;
  const Bytes good = MakePng(SmallRgb());
  const long ihdr = FindPngChunk(good, "IHDR");
  const long idat = FindPngChunk(good, "IDAT");
  const long iend = FindPngChunk(good, "IEND");
  ASSERT_EQ(ihdr, 8);
  ASSERT_GT(idat, 0);
  ASSERT_GT(iend, idat);

  const std::string cut = "Ungültige PNG-Datei: Datei zu kurz, die PNG-Daten sind unvollständig";
  // Cut in the signature's wake, in the header and in the pixel data.
  for (long length : {8L, 20L, idat + 30}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(ImageRefusalOf(dir, Bytes(good.begin(), good.begin() + length)), cut);
  }
  // Cut before the end chunk, every row there: nothing behind the rows is read.
  EXPECT_EQ(ImageRefusalOf(dir, Bytes(good.begin(), good.begin() + iend)), "(loaded 40x30)");

  const std::string damaged = "Ungültige PNG-Datei: die Datei ist beschädigt (libpng: ";
  Bytes flipped = good;
  flipped[static_cast<size_t>(idat) + 20] ^= 0x55;  // the stored checksum no longer fits
  EXPECT_EQ(ImageRefusalOf(dir, flipped).rfind(damaged, 0), 0u) << ImageRefusalOf(dir, flipped);

  Bytes badData = flipped;  // checksum right, compressed stream wrong
  FixPngChunkCrc(badData, idat);
  EXPECT_EQ(ImageRefusalOf(dir, badData).rfind(damaged, 0), 0u) << ImageRefusalOf(dir, badData);

  Bytes badDepth = good;  // RGB with 4 bits per channel does not exist
  badDepth[static_cast<size_t>(ihdr) + 16] = 4;
  FixPngChunkCrc(badDepth, ihdr);
  EXPECT_EQ(ImageRefusalOf(dir, badDepth).rfind(damaged, 0), 0u) << ImageRefusalOf(dir, badDepth);

  PngSpec indexed(4, 4, PNG_COLOR_TYPE_PALETTE, 8);
  indexed.palette = Table(4);
  Bytes noPalette = MakePng(indexed);
  long plte = FindPngChunk(noPalette, "PLTE");
  noPalette.erase(noPalette.begin() + plte, noPalette.begin() + plte + 12 + 12);
  EXPECT_EQ(ImageRefusalOf(dir, noPalette).rfind(damaged, 0), 0u) << ImageRefusalOf(dir, noPalette);

  // Too many pixels declared: refused by the size, before any memory is taken for the rows.
  for (auto [width, height] : {std::pair{10000u, 10000u}, std::pair{70'000'000u, 1u}}) {
    Bytes huge = good;
    for (int i = 0; i < 4; ++i) {
      huge[static_cast<size_t>(16 + i)] = static_cast<uint8_t>(width >> (24 - 8 * i));
      huge[static_cast<size_t>(20 + i)] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    FixPngChunkCrc(huge, ihdr);
    EXPECT_EQ(ImageRefusalOf(dir, huge), "Ungültige Bitmap: das Bild ist mit " + std::to_string(width) + " x " +
                                             std::to_string(height) + " Pixeln zu groß (höchstens 64 Millionen Pixel)");
  }

  Image image(2, 2, 8);
  image.SetColourTable(Table(2));
  WriteFileBytes(dir.File("bad.png"), flipped);
  EXPECT_THROW(image = LoadPicture(dir.File("bad.png")), ImageError);
  EXPECT_THROW(image = LoadPicture(dir.File("missing.png")), FileError);
  EXPECT_EQ(image.Width(), 2);
  EXPECT_EQ(image.BitsPerPixel(), 8);
  EXPECT_EQ(image.ColourTable(), Table(2));
}

TEST(PngWriter, SavesRgbPngsThatReadBackWithTheSameColours) {
  TempDir dir;
  for (int bpp : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bpp);
    Image image(21, 9, bpp);
    if (bpp <= 8) image.SetColourTable(Table(1 << bpp));
    for (int y = 0; y < 9; ++y)
      for (int i = 0; i < image.RowBytes(); ++i) image.Row(y)[i] = static_cast<uint8_t>(i * 29 + y * 83 + 1);
    const Image before = image;
    for (const char* name : {"out.png", "OUT.PNG", "out.pNg"}) {
      SavePicture(image, dir.File(name));
      Bytes file = ReadFileBytes(dir.File(name));
      ASSERT_GE(file.size(), 26u);
      EXPECT_EQ(file[1], 'P');
      EXPECT_EQ(file[25], PNG_COLOR_TYPE_RGB) << "always true colour";
      EXPECT_EQ(file[24], 8);
      EXPECT_TRUE(LibpngDecodesTo(file, image));
      Image back;
      back = LoadPicture(dir.File(name));
      ASSERT_EQ(back.BitsPerPixel(), 24);
      ASSERT_EQ(back.Width(), 21);
      ASSERT_EQ(back.Height(), 9);
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 21; ++x) ASSERT_EQ(back.PixelColour(x, y), image.PixelColour(x, y)) << x << "," << y;
    }
    // The conversion happened on a copy.
    EXPECT_EQ(image.BitsPerPixel(), before.BitsPerPixel());
    EXPECT_EQ(image.ColourTable(), before.ColourTable());
    for (int y = 0; y < 9; ++y)
      ASSERT_EQ(Bytes(image.Row(y), image.Row(y) + image.RowBytes()),
                Bytes(before.Row(y), before.Row(y) + before.RowBytes()));
  }
}

// Pictures of the kinds the writer treats differently: small ones with a filter chosen per row,
// large drawn ones Paeth-filtered and deflated, large noise stored.
Image Drawn(int width, int height) {
  Image image(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.SetPixelColour(x, y,
                           {static_cast<uint8_t>((x / 7) * 40), static_cast<uint8_t>(y * 3 + x / 50),
                            static_cast<uint8_t>((x + y) % 64 < 32 ? 250 : (x ^ y))});
  return image;
}

Image Noise(int width, int height) {
  Image image(width, height, 24);
  std::mt19937 rng(static_cast<unsigned>(width * 31 + height));
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < image.RowBytes(); ++i) image.Row(y)[i] = static_cast<uint8_t>(rng());
  return image;
}

TEST(PngWriter, SmallAndLargePicturesReadBackExactly) {
  TempDir dir;
  struct Case {
    const char* what;
    Image image;
    bool compressible;
  } cases[] = {
      {"small drawn", Drawn(64, 64), true},
      {"small noise", Noise(50, 30), false},
      {"large drawn, odd width", Drawn(1001, 400), true},
      {"large drawn, 6 pixels wide", Drawn(6, 60000), true},
      {"large drawn, 1 pixel wide", Drawn(1, 300000), true},
      {"large noise, two IDAT chunks", Noise(700, 600), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("out.png");
    SavePicture(c.image, path);
    EXPECT_TRUE(LibpngDecodesTo(ReadFileBytes(path), c.image));
    Image back;
    back = LoadPicture(path);
    ASSERT_EQ(back.BitsPerPixel(), 24);
    ASSERT_EQ(back.Width(), c.image.Width());
    ASSERT_EQ(back.Height(), c.image.Height());
    for (int y = 0; y < back.Height(); ++y)
      ASSERT_EQ(Bytes(back.Row(y), back.Row(y) + back.RowBytes()),
                Bytes(c.image.Row(y), c.image.Row(y) + c.image.RowBytes()))
          << "row " << y;
    // Deflate is used where it gains, and storing costs little beyond the pixels themselves.
    const auto raw = static_cast<size_t>(c.image.RowBytes() + 1) * static_cast<size_t>(c.image.Height());
    const size_t size = ReadFileBytes(path).size();
    if (c.compressible) {
      EXPECT_LT(size, raw / 4);
    }
    EXPECT_LT(size, raw + raw / 500 + 100);
  }
}

// Pictures at the edges of the five PNG filters. Every byte is one of four levels 85 apart.
uint8_t Level(unsigned r) { return static_cast<uint8_t>(r % 4 * 85); }

Image FourLevels(int width, int height) {
  Image image(width, height, 24);
  std::mt19937 rng(static_cast<unsigned>(width * 7 + height));
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < 3 * width; ++i) image.Row(y)[i] = Level(rng());
  return image;
}

// Each channel a plane of its own slope, wrapping at 256; the first one falls twice as fast
// downwards as it rises to the right, so that the left and upper left bytes are equally near the
// Paeth guess wherever it does not wrap.
Image Gradient(int width, int height) {
  Image image(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = image.Row(y) + 3 * x;
      pixel[0] = static_cast<uint8_t>(x - 2 * y + 128);
      pixel[1] = static_cast<uint8_t>(3 * x + y);
      pixel[2] = static_cast<uint8_t>(2 * y - x);
    }
  return image;
}

// The Paeth guess in the order the PNG standard gives: left, upper, upper left.
int PaethGuess(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Whether the guess for left a, upper b, upper left c is a tie that only the order decides.
bool PaethTie(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  // Left and upper are never tied to different bytes: |b - c| = |a - c| <= |a + b - 2c| means a = b.
  return (pa == pc && pa <= pb && a != c) || (pb == pc && pb < pa && b != c);
}

// Four levels where three bytes in four are exactly their Paeth guess: Paeth is the best filter
// of most rows, and with four levels its ties are frequent.
Image PaethDrawn(int width, int height) {
  Image image(width, height, 24);
  std::mt19937 rng(static_cast<unsigned>(width * 3 + height));
  const int n = 3 * width;
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < n; ++i) {
      const int a = i >= 3 ? image.Row(y)[i - 3] : 0, b = y > 0 ? image.Row(y - 1)[i] : 0;
      const int c = i >= 3 && y > 0 ? image.Row(y - 1)[i - 3] : 0;
      image.Row(y)[i] = rng() % 4 ? static_cast<uint8_t>(PaethGuess(a, b, c)) : Level(rng());
    }
  return image;
}

// Bytes of the rows written with the Paeth filter whose guess is a tie.
int PaethTiesWritten(const Image& image, const std::vector<int>& filters) {
  int ties = 0;
  for (int y = 0; y < image.Height(); ++y) {
    if (filters[static_cast<size_t>(y)] != 4) continue;
    for (int i = 0; i < 3 * image.Width(); ++i)
      ties += PaethTie(i >= 3 ? image.Row(y)[i - 3] : 0, y > 0 ? image.Row(y - 1)[i] : 0,
                       i >= 3 && y > 0 ? image.Row(y - 1)[i - 3] : 0);
  }
  return ties;
}

// What libpng's own reader makes of every picture the writer writes, on each of its ways: small
// pictures with the filter chosen row by row, large ones Paeth-filtered throughout (the vector
// code for most of a row, the plain code for its first pixel and its last bytes, every count of
// which the widths 1000 to 1015 give), large noise stored.
TEST(PngWriter, LibpngReadsEveryPictureOnEveryWayAsItWasWritten) {
  enum Way { ChosenPerRow, Paeth, Stored };
  struct Case {
    std::string what;
    Image image;
    Way way;
    bool ties = false;  // some Paeth row guesses by a tie
  };
  std::vector<Case> cases = {
      {"small, Paeth ties", PaethDrawn(61, 47), ChosenPerRow, true},
      {"small, four levels", FourLevels(64, 64), ChosenPerRow},
      {"small, gradients", Gradient(64, 64), ChosenPerRow},
      {"small, noise", Noise(50, 30), ChosenPerRow},
      {"small, one pixel wide", PaethDrawn(1, 200), ChosenPerRow},
      {"small, one row", FourLevels(500, 1), ChosenPerRow},
      {"small, one row of a gradient", Gradient(300, 1), ChosenPerRow},
      {"one pixel", FourLevels(1, 1), ChosenPerRow},
      {"large, Paeth ties", PaethDrawn(1001, 350), Paeth, true},
      {"large, gradients", Gradient(1001, 400), Paeth, true},
      {"large, four levels", FourLevels(700, 600), Paeth, true},
      {"large, one pixel wide", Gradient(1, 300000), Paeth},
      {"large, one row", FourLevels(350000, 1), Paeth},
      {"large noise", Noise(700, 600), Stored},
      {"large noise, one row", Noise(350000, 1), Stored},
  };
  for (int width = 1000; width < 1016; ++width)
    cases.push_back({"large, Paeth ties, " + std::to_string(width) + " wide", PaethDrawn(width, 350), Paeth, true});
  TempDir dir;
  const std::string path = dir.File("out.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SavePicture(c.image, path);
    const Bytes file = ReadFileBytes(path);
    EXPECT_TRUE(LibpngDecodesTo(file, c.image));
    // The picture went the way it is meant to test.
    const std::vector<int> filters = PngRowFilters(file);
    ASSERT_EQ(filters.size(), static_cast<size_t>(c.image.Height()));
    const auto all = [&](int type) { return std::count(filters.begin(), filters.end(), type) == std::ssize(filters); };
    if (c.way == Paeth) {
      EXPECT_TRUE(all(4));
    }
    if (c.way == Stored) {
      EXPECT_TRUE(all(0));
    }
    if (c.ties) {
      EXPECT_GT(PaethTiesWritten(c.image, filters), 0);
    }
  }
}

TEST(PngWriter, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  std::string path = dir.File("out.png");
  Image small(2, 2, 24);
  SavePicture(small, path);
  const Bytes old = ReadFileBytes(path);

  Image deflated(300, 300, 24);
  for (int y = 0; y < 300; ++y)
    for (int i = 0; i < deflated.RowBytes(); ++i) deflated.Row(y)[i] = static_cast<uint8_t>(i * 7 + y * y);
  struct HookFailure : Failure {
    HookFailure() : Failure("Abbruch im Test") {}
  };
  for (const Image& big : {deflated, Noise(700, 600)}) {
    for (int failure = 0; failure < 3; ++failure) {
      SCOPED_TRACE(std::to_string(big.Width()) + " wide, failure " + std::to_string(failure));
      FileFaults faults;
      if (failure == 0) faults.spaceLeft = 1000;
      if (failure == 1) faults.failRename = 1;
      // A failure raised by the file layer during a write travels out as itself.
      if (failure == 2)
        faults.hook = [](FilePoint point, const std::string&) {
          if (point == FilePoint::AfterWrite) throw HookFailure();
        };
      {
        ScopedFileFaults plan(faults);
        if (failure == 2) {
          EXPECT_THROW(SavePicture(big, path), HookFailure);
        } else {
          EXPECT_THROW(SavePicture(big, path), FileError);
        }
      }
      EXPECT_EQ(ReadFileBytes(path), old);
      EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.png"});  // no temporary file
    }
  }
}

}  // namespace

}  // namespace tilewerk
