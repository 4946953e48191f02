// The BMP reader and writer on files built in code: every header, depth and compression, the
// refusals and their messages, and what the writer puts into a file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/Image.h"
#include "support/BmpBuilder.h"
#include "support/StyleBuilder.h"

namespace {

using ::testing::HasSubstr;

uint32_t Le32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

TImage LoadBytes(const TempDir& dir, const Bytes& bytes) {
  std::string path = dir.File("in.bmp");
  WriteFileBytes(path, bytes);
  TImage image;
  image.LoadFromFile(path);
  return image;
}

std::string RefusalOf(const TempDir& dir, const Bytes& bytes) {
  try {
    LoadBytes(dir, bytes);
  } catch (const ImageError& e) {
    return e.what();
  }
  return "(loaded)";
}

TEST(BmpWriter, SwatchFileHasTheDocumentedBytes) {
  TempDir dir;
  TImage image(16, 16, 24);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      auto e = static_cast<uint8_t>(r * 16 + c);
      image.SetPixelColour(c, r, {e, static_cast<uint8_t>(e ^ 0x55), static_cast<uint8_t>(255 - e)});
    }
  image.SaveToFile(dir.File("swatch.bmp"));
  Bytes file = ReadFileBytes(dir.File("swatch.bmp"));
  ASSERT_EQ(file.size(), 822u);
  Bytes header(file.begin(), file.begin() + 54);
  Bytes expected = {'B', 'M', 0x36, 3, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0, 1,
                    0,   24,  0,    0, 0, 0, 0, 0, 3, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0};
  EXPECT_EQ(header, expected);
  // Stored bottom row first: entry 240 at offset 54, entry 15 at the end.
  EXPECT_EQ(file[54], 240);
  EXPECT_EQ(file[55], 240 ^ 0x55);
  EXPECT_EQ(file[56], 255 - 240);
  EXPECT_EQ(file[822 - 3], 15);
  EXPECT_EQ(file[822 - 1], 255 - 15);

  TImage tile(64, 64, 24);
  tile.SaveToFile(dir.File("tile.bmp"));
  EXPECT_EQ(ReadFileBytes(dir.File("tile.bmp")).size(), 12342u);
}

}  // namespace
