#pragma once
// Pictures given as bytes, loaded through a file as the program loads them.

#include <string>

#include "files/PictureFiles.h"
#include "platform/Image.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

// Writes the bytes under name in dir and loads them; the reader goes by the content, not the name.
inline Image LoadImageBytes(const TempDir& dir, const Bytes& bytes, const std::string& name = "in.img") {
  WriteFileBytes(dir.File(name), bytes);
  Image image;
  image = LoadPicture(dir.File(name));
  return image;
}

// The reader's refusal of the bytes, or "(loaded WxH)" when it took them.
inline std::string ImageRefusalOf(const TempDir& dir, const Bytes& bytes) {
  try {
    Image image = LoadImageBytes(dir, bytes);
    return "(loaded " + std::to_string(image.Width()) + "x" + std::to_string(image.Height()) + ")";
  } catch (const ImageError& e) {
    return e.what();
  }
}

}  // namespace tilewerk
