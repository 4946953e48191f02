#pragma once
// Picture files: BMP and PNG, told apart by their first bytes when read, by the name's ending when
// written.

#include <string>

#include "files/PictureFormats.h"
#include "platform/Image.h"

namespace tilewerk {

// Reads a BMP file (every header, depth and compression that image programs write) or a PNG file.
// A file that starts with the PNG signature is read as PNG whatever its name: palette images of
// 1, 2, 4 or 8 bits keep their depth and table (transparency is ignored); grey and true-colour
// images of any channel depth become 24 bits per pixel, alpha dropped. A BMP keeps its depth, its
// colour table or its masks. A file that cannot be opened raises FileError, one that cannot be
// read ImageError ("Ungültige Bitmap: ..."). check, when given, hears the picture's size from its
// header before any pixel is decoded or any memory is taken for them, and may refuse it.
Image LoadPicture(const std::string& path, const SizeCheck& check = {});

// A picture of which a command uses only a part: that part, and the whole picture's size.
struct PicturePart {
  Image image;  // the top-left region, or the whole of a smaller picture
  int width = 0;
  int height = 0;
};
// Reads only the region of the picture (see PictureRegion), with LoadPicture's checks and failures.
PicturePart LoadPicturePart(const std::string& path, PictureRegion region);

// Writes an uncompressed BMP file with a 40-byte header, bottom row first: the colour table for
// the indexed formats (2 bits are written as 4), bit-field masks for 16 and 32 bits unless they
// are the default ones. The file is written under a temporary name and then renamed, so a
// failure leaves an existing file of that name as it was.
// A path ending in ".png" (any case) gets an 8-bit RGB PNG instead, the colours of any other
// format converted on a copy.
void SavePicture(const Image& image, const std::string& path);

// Writes an 8-bit image with its colour table as it is, for a paint program that works with
// entries: an uncompressed 8-bit BMP, or for a path ending in ".png" (any case) a palette PNG
// whose entry 0 is transparent. Any other image raises ImageError; the write is as safe as
// SavePicture's.
void SaveIndexedPicture(const Image& image, const std::string& path);

}  // namespace tilewerk
