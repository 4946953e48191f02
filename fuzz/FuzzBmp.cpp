// The BMP reader on any bytes, its tile corner against the whole, then both conversions of whatever
// it accepted, and a save as BMP that a plain reading of the format and the reader itself must both
// read as the same picture.
#include "files/PictureFiles.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Image.h"
#include "support/PlainBmp.h"

using namespace tilewerk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (DeclaresHugePicture(data, size)) return 0;
  std::string path = WriteScratch("input.bmp", data, size);
  try {
    Image image;
    image = LoadPicture(path);
    CheckTilePart(path, image);
    const std::string output = ScratchFolder() + "/output.bmp";
    SavePicture(image, output);
    if (!PlainBmpDifference(ReadScratch(output), image).empty()) __builtin_trap();
    Image back;
    back = LoadPicture(output);
    if (back.Width() != image.Width() || back.Height() != image.Height()) __builtin_trap();
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x)
        if (back.PixelColour(x, y) != image.PixelColour(x, y)) __builtin_trap();
    Image copy = image;
    image.ConvertTo24();
    copy.ConvertTo8();
    for (int y = 0; y < image.Height(); y += 7) (void)image.Row(y);
  } catch (const Failure&) {
  }
  return 0;
}
