#include "files/PictureFiles.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/FileAccess.h"

namespace tilewerk {

namespace {

// The BMP reader's own words only say what the file does not begin with; a GIF, a JPEG or a
// style file picked by mistake deserves to be told why.
const std::string NeitherBmpNorPng =
    "Die Datei ist weder ein BMP- noch ein PNG-Bild; nur diese beiden kann Tilewerk lesen.";

// "BM" and the OS/2 kinds of BMP file, which the BMP reader refuses with words of their own.
bool StartsLikeBmp(const uint8_t* head) {
  const std::string signature(reinterpret_cast<const char*>(head), 2);
  for (const char* known : {"BM", "BA", "CI", "CP", "IC", "PT"})
    if (signature == known) return true;
  return false;
}

Image ReadPicture(const std::string& path, const SizeCheck& check, PictureRegion region) {
  BinaryFile file = BinaryFile::OpenForReading(path);
  std::array<uint8_t, 8> head{};
  const int headSize = file.Read(head.data(), static_cast<int>(std::min<int64_t>(file.Size(), head.size())));
  // The content decides, not the name: a PNG saved as .bmp loads all the same.
  if (HasPngSignature(head.data(), headSize)) return ReadPng(file, check, region);
  if (headSize >= 2 && !StartsLikeBmp(head.data()))
    throw ImageError("Ungültige Bitmap: die Datei beginnt nicht mit der Kennung BM.\r" + NeitherBmpNorPng);
  return ReadBmp(file, check, region);
}

}  // namespace

Image LoadPicture(const std::string& path, const SizeCheck& check) { return ReadPicture(path, check, {}); }

PicturePart LoadPicturePart(const std::string& path, PictureRegion region) {
  PicturePart part;
  part.image = ReadPicture(
      path,
      [&](int width, int height) {
        part.width = width;
        part.height = height;
      },
      region);
  return part;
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

void SaveIndexedPicture(const Image& image, const std::string& path) {
  if (image.BitsPerPixel() != 8 || image.ColourTable().empty() || image.ColourTable().size() > 256)
    throw ImageError("Ungültige Bitmap: nur ein 8-Bit-Bild mit Farbtabelle wird als Palettenbild gespeichert");
  if (image.Width() == 0 || image.Height() == 0)
    throw ImageError("Ungültige Bitmap: ein leeres Bild kann nicht gespeichert werden");
  if (AsciiUpper(FileExtension(path)) != ".PNG") return SaveBmp(path, image);
  WriteFileSafely(path, [&](BinaryFile& file) { WriteIndexedPng(file, image); });
}

}  // namespace tilewerk
