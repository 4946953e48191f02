// The PNG reader on any bytes, its tile corner against the whole, then both conversions of whatever
// it accepted and a save as PNG, which libpng's own reader must read as the very same colours.
#include <cstring>

#include "files/PictureFiles.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Image.h"
#include "support/PngMaker.h"

using namespace tilewerk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (DeclaresHugePicture(data, size)) return 0;
  std::string path = WriteScratch("input.png", data, size);
  try {
    Image image;
    image = LoadPicture(path);
    CheckTilePart(path, image);
    Image copy = image;
    copy.ConvertTo8();
    const std::string output = ScratchFolder() + "/output.png";
    SavePicture(image, output);
    // The writer wrote the colours of the picture converted as here.
    image.ConvertTo24();
    const std::vector<uint8_t> written = ReadScratch(output);
    bool sized = false;
    const bool decoded = DecodeWithLibpng(
        written, [&](int width, int height) { return sized = width == image.Width() && height == image.Height(); },
        [&](int y, const uint8_t* bgr) {
          if (std::memcmp(bgr, image.Row(y), 3 * static_cast<size_t>(image.Width())) != 0) __builtin_trap();
        });
    if (!decoded || !sized) __builtin_trap();
  } catch (const Failure&) {
  }
  return 0;
}
