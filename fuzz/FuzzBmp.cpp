// The BMP reader on any bytes, its tile corner against the whole, then both conversions of whatever
// it accepted.
#include "files/PictureFiles.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Image.h"

using namespace tilewerk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (DeclaresHugeBmp(data, size)) return 0;
  std::string path = WriteScratch("input.bmp", data, size);
  try {
    Image image;
    image = LoadPicture(path);
    CheckTilePart(path, image);
    Image copy = image;
    image.ConvertTo24();
    copy.ConvertTo8();
    for (int y = 0; y < image.Height(); y += 7) (void)image.Row(y);
  } catch (const Failure&) {
  }
  return 0;
}
