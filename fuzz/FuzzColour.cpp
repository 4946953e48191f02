// Colour matching on whatever image the picture reader accepts: the first 1024 bytes are a palette,
// the rest a BMP (or PNG) file. Every operation must end in its result or a clean failure.
#include <cstring>

#include "files/PictureFiles.h"
#include "fuzz/FuzzSupport.h"
#include "imaging/ColourMatching.h"
#include "ops/ColourImports.h"

using namespace tilewerk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NullHost host;
  if (size < 1024 || DeclaresHugePicture(data + 1024, size - 1024)) return 0;
  static StyleStore store;
  StoreAsBeforeALoad(store);
  KeepFilesInMemory();
  // The operations below read palettes 1 and 2, set from the input here, and no tile; they write
  // tiles 1, 2, 3 and 991 and set palette 3 whole. The rest of the tables may keep whatever an
  // earlier run left there: clearing five megabytes every run cost more than the run itself.
  std::memcpy(store.PaletteOf(1).data(), data, 1024);
  for (int i = 0; i < 1024; ++i) store.PaletteOf(2)[i] = static_cast<uint8_t>(data[i] ^ 0x55);
  store.PaletteCount = 2;
  std::string path = WriteScratch("input.bmp", data + 1024, size - 1024);
  Image image;
  try {
    image = LoadPicture(path);
  } catch (const Failure&) {
    return 0;
  }
  // The remapping takes the picture as read, so that its own conversion to 24 bits is explored; it
  // only reads the picture and leaves it converted, and the others take it so (every operation
  // converts first, and fuzz_bmp explores the conversions). Neither a second conversion nor a
  // copy per operation: a picture of a quarter million pixels cost more to convert and copy than
  // to match. The batch takes it from memory, not from the file twice per pass.
  try {
    RemapToPalette(image, store.PaletteOf(1), store.TileOf(1));
  } catch (const Failure&) {
  }
  // Where the remapping failed before it converted.
  image.ConvertTo24();
  try {
    ImportBestPalette(host, store, image, 2);
  } catch (const Failure&) {
  }
  try {
    std::array<int32_t, MaxBatchImages + 1> targets{};
    targets[1] = 3;
    targets[2] = 991;
    ImportMixedImages(
        host, store, 2, [&](size_t, Image& into) { into = image; }, targets);
  } catch (const Failure&) {
  }
  return 0;
}
