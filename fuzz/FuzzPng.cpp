// The PNG reader on any bytes, its tile corner against the whole, then both conversions of whatever
// it accepted and a save as PNG.
#include "files/PictureFiles.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Image.h"

namespace tilewerk {

namespace {

// Whether the header chunk declares more pixels than a fuzz run can afford (the reader itself
// takes up to 64 million).
bool DeclaresHugePng(const uint8_t* data, size_t size) {
  if (size < 24) return false;
  auto get = [&](size_t at) {
    return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
           static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
  };
  return uint64_t{get(16)} * get(20) > (1 << 18);
}

}  // namespace

}  // namespace tilewerk

using namespace tilewerk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (DeclaresHugePng(data, size)) return 0;
  std::string path = WriteScratch("input.png", data, size);
  try {
    Image image;
    image = LoadPicture(path);
    CheckTilePart(path, image);
    Image copy = image;
    copy.ConvertTo8();
    SavePicture(image, ScratchFolder() + "/output.png");
    image.ConvertTo24();
    for (int y = 0; y < image.Height(); y += 7) (void)image.Row(y);
  } catch (const Failure&) {
  }
  return 0;
}
