#include "files/PictureFiles.h"

#include <algorithm>
#include <array>

#include "platform/FileAccess.h"

namespace tilewerk {

Image LoadPicture(const std::string& path, const SizeCheck& check) {
  BinaryFile file = BinaryFile::OpenForReading(path);
  std::array<uint8_t, 8> head{};
  const int headSize = file.Read(head.data(), static_cast<int>(std::min<int64_t>(file.Size(), head.size())));
  // The content decides, not the name: a PNG saved as .bmp loads all the same.
  if (HasPngSignature(head.data(), headSize)) return ReadPng(file, check);
  return ReadBmp(file, check);
}

void SavePicture(const Image& image, const std::string& path) {
  if (image.Width() == 0 || image.Height() == 0)
    throw ImageError("Ungültige Bitmap: ein leeres Bild kann nicht gespeichert werden");
  if (AsciiUpper(FileExtension(path)) != ".PNG") return SaveBmp(path, image);
  // PNG files are always written as true colour; a copy takes the conversion.
  if (image.BitsPerPixel() == 24) {
    WriteFileSafely(path, [&](BinaryFile& file) { WritePng(file, image); });
  } else {
    Image colours = image;
    colours.ConvertTo24();
    WriteFileSafely(path, [&](BinaryFile& file) { WritePng(file, colours); });
  }
}

}  // namespace tilewerk
