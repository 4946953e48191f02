// convert IN OUT from outside: the program writes a plain 24-bit copy of any readable BMP and
// refuses a damaged one with the reader's message, leaving no output behind.

#include <gtest/gtest.h>

#include "CliProcess.h"
#include "files/PictureFiles.h"
#include "platform/FileAccess.h"
#include "platform/Image.h"
#include "support/BmpBuilder.h"
#include "support/StyleBuilder.h"
#include "support/WrittenPictures.h"

namespace tilewerk {

namespace {

TEST(ConvertCommand, WritesAnRleFileAsPlain24Bits) {
  TempDir dir;
  BmpBuilder(5, 2, 8)
      .Compression(1)
      .Table({{0, 0, 0}, {10, 20, 30}, {40, 50, 60}})
      .Data(Concat({RleRun(5, 1), RleEndOfLine(), RleRun(2, 2), RleEnd()}))
      .WriteTo(dir.File("in.bmp"));
  CliResult run = RunCli({"convert", dir.File("in.bmp"), dir.File("out.bmp")}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  Bytes out = ReadFileBytes(dir.File("out.bmp"));
  ASSERT_EQ(out.size(), 54u + 2 * 16);
  EXPECT_EQ(out[28], 24);  // bits per pixel
  EXPECT_EQ(out[30], 0);   // no compression
  Image image;
  image = LoadWrittenPicture(dir.File("out.bmp"));
  EXPECT_EQ(image.PixelColour(4, 1), (Rgb{10, 20, 30}));  // bottom row: the first run
  EXPECT_EQ(image.PixelColour(1, 0), (Rgb{40, 50, 60}));
  EXPECT_EQ(image.PixelColour(2, 0), (Rgb{0, 0, 0}));  // after the end marker: index 0
}

TEST(ConvertCommand, RefusesADamagedFileWithTheReadersMessage) {
  TempDir dir;
  BmpBuilder(4, 4, 24).Compression(4).WriteTo(dir.File("in.bmp"));
  CliResult run = RunCli({"convert", dir.File("in.bmp"), dir.File("out.bmp")}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Fehler: Ungültige Bitmap: Kompression 4 wird nicht unterstützt"), std::string::npos)
      << run.err;
  EXPECT_FALSE(FileExists(dir.File("out.bmp")));

  run = RunCli({"convert", dir.File("missing.bmp"), dir.File("out.bmp")}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Datei nicht gefunden"), std::string::npos) << run.err;
}

}  // namespace

}  // namespace tilewerk
