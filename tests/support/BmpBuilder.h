#pragma once
// Builds BMP files byte by byte in tests: any header size, depth, compression, colour table, masks
// and pixel data, including lying fields and cut files.
//
//   Bytes file = BmpBuilder(4, 2, 8).Table({{0, 0, 0}, {255, 255, 255}}).Pixel(1, 0, 1).Build();

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Image.h"

namespace tilewerk {

using Bytes = std::vector<uint8_t>;

class BmpBuilder {
 public:
  // A negative height stores the rows top row first.
  BmpBuilder(int width, int height, int bitsPerPixel);

  // 12 (core: 16-bit sizes, 3-byte table entries), 16, 40, 52, 56, 64, 108, 124 or any other.
  BmpBuilder& Header(int size);
  BmpBuilder& Compression(uint32_t compression);
  BmpBuilder& Planes(int planes);
  BmpBuilder& ColoursUsed(uint32_t count);
  BmpBuilder& Table(std::vector<Rgb> table);
  // Written inside headers of 52 bytes or more, after a 40-byte header (12 bytes, or 16 with
  // compression 6).
  BmpBuilder& Masks(const BitMasks& masks);
  // Bytes between the colour table and the pixel data.
  BmpBuilder& Gap(int bytes);
  // The offset field as given instead of the true start of the pixel data.
  BmpBuilder& DataOffsetField(uint32_t offset);

  // Uncompressed pixels: value (an index or a packed 16/32-bit pixel, or 0xRRGGBB at 24 bits) of
  // pixel (x, y), y counted from the top. Unset pixels are 0.
  BmpBuilder& Pixel(int x, int y, uint32_t value);
  // The stored pixel data exactly as given (RLE streams, short data), instead of the pixels.
  BmpBuilder& Data(Bytes data);

  Bytes Build() const;
  void WriteTo(const std::string& path) const;

 private:
  int width_, height_, bitsPerPixel_;
  int headerSize_ = 40;
  uint32_t compression_ = 0;
  int planes_ = 1;
  uint32_t coloursUsed_ = 0;
  std::vector<Rgb> table_;
  std::optional<BitMasks> masks_;
  int gap_ = 0;
  std::optional<uint32_t> dataOffsetField_;
  std::vector<Bytes> rows_;  // top row first, without padding; empty until a pixel is set
  std::optional<Bytes> data_;
};

// RLE pieces for Data(): a run of count pixels of one value, an absolute run (padded to a word),
// the line end, a jump right/up and the end of the bitmap.
Bytes RleRun(int count, uint8_t value);
Bytes RleAbsolute(const Bytes& values, int pixelCount);
Bytes RleEndOfLine();
Bytes RleDelta(int right, int up);
Bytes RleEnd();
Bytes Concat(std::initializer_list<Bytes> parts);

// A run-length (RLE8) BMP file of a few hundred bytes that claims side x side pixels: its data
// jumps up to the top 64 rows and fills their first 64 pixels, pixel (x, y) of them with index y;
// every other pixel stays 0. The table is 256 distinct colours.
Bytes SmallFileOfAHugePicture(int side);

// An 8-bit picture whose pixel (x, y) holds index (x + 2y) % 256, with a table of its own that
// matches no palette of the standard style; written to path, which it returns.
std::string WriteIndexedPicture(const std::string& path, int width = 64, int height = 64);

}  // namespace tilewerk
