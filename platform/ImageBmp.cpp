/*
 * Loading, saving and converting to 8 bits each throw ImageError here, and HalftonePalette hands
 * out one shared table that stays empty.
 */
#include "platform/Image.h"

// Placeholders until the BMP codec lands.
void TImage::LoadFromFile(const std::string&) { throw ImageError("Ungültige Bitmap: noch nicht unterstützt"); }
void TImage::SaveToFile(const std::string&) const { throw ImageError("Ungültige Bitmap: noch nicht unterstützt"); }
void TImage::ConvertTo8() { throw ImageError("Ungültige Bitmap: noch nicht unterstützt"); }
const std::vector<TRgb>& HalftonePalette() {
  static std::vector<TRgb> none;
  return none;
}
