#pragma once
// The BMP files Tilewerk writes, read the plain way, field by field, without the program's reader:
// an uncompressed file with a 40-byte header, bottom row first, a colour table for the indexed
// depths and bit-field masks for 16 and 32 bits where they are not the default ones. Every field
// is checked against the file itself, so that a writer's fault that the program's own reader
// forgives still shows.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Image.h"

namespace tilewerk {

using Bytes = std::vector<uint8_t>;

struct PlainBmp {
  int width = 0, height = 0, bitsPerPixel = 0;
  BitMasks masks;          // 16 and 32 bits: the file's masks or the default ones
  std::vector<Rgb> table;  // up to 8 bits
  // Pixel (x, y), y from the top: the index, the packed 16- or 32-bit value, or 0xRRGGBB.
  std::vector<uint32_t> values;
  uint32_t Value(int x, int y) const { return values[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// The file's picture, or in error what does not fit the format (and no value).
bool ReadPlainBmp(const Bytes& file, PlainBmp& out, std::string& error);

// "" when the file holds exactly the picture: its size, depth (2 bits as 4), colour table or masks,
// and every pixel's index, colour or packed value; else the first difference.
std::string PlainBmpDifference(const Bytes& file, const Image& image);

}  // namespace tilewerk
