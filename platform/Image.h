#pragma once
// The image object: a picture of 1, 2, 4, 8, 16, 24 or 32 bits per pixel with direct access to its
// pixel rows (row 0 at the top), a colour table for the indexed formats, drawing and conversion.
// Its files (BMP, PNG) are the file layer's (files/PictureFiles.h).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace tilewerk {

struct Rgb {
  uint8_t blue = 0, green = 0, red = 0;
  bool operator==(const Rgb&) const = default;
};

// Channel masks of 16- and 32-bit pixels (a pixel is a little-endian 16- or 32-bit value).
struct BitMasks {
  uint32_t red = 0, green = 0, blue = 0, alpha = 0;
  bool operator==(const BitMasks&) const = default;
};

// The image refuses a row outside it with this error.
class RowIndexError : public Failure {
 public:
  RowIndexError() : Failure("Bereichsüberschreitung bei Zeilenindex") {}
};

// A file or image the bitmap facility cannot handle ("Ungültige Bitmap: ...").
class ImageError : public Failure {
 public:
  explicit ImageError(const std::string& message) : Failure(message) {}
};

class Image {
 public:
  Image() = default;  // 0 x 0 pixels, 24 bits per pixel
  Image(int width, int height, int bitsPerPixel = 24);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int BitsPerPixel() const { return bitsPerPixel_; }
  // Bytes of pixel data in one row: (width * bits per pixel + 7) / 8, without padding.
  int RowBytes() const { return rowBytes_; }

  // New size with the same pixel format; every pixel becomes 0.
  void SetSize(int width, int height);
  // New pixel format with the same size; every pixel becomes 0. 16 bits start with 5-5-5 masks,
  // 32 bits with 8-8-8; indexed formats keep their table.
  void SetPixelFormat(int bitsPerPixel);

  const std::vector<Rgb>& ColourTable() const { return colourTable_; }
  void SetColourTable(std::vector<Rgb> table);
  const BitMasks& Masks() const { return masks_; }
  void SetMasks(const BitMasks& masks);

  // Row y, top row 0; a row outside the image raises RowIndexError.
  uint8_t* Row(int y);
  const uint8_t* Row(int y) const;

  // The colour of one pixel, whatever the format (an index outside the table reads as black).
  Rgb PixelColour(int x, int y) const;
  // Sets one pixel to a colour: exact at 24 and 32 bits, the channels' precision at 16, the
  // nearest table entry for the indexed formats.
  void SetPixelColour(int x, int y, Rgb colour);

  void Fill(Rgb colour);
  // Draws source with its top-left corner at (x, y), unscaled and clipped to this image.
  void Draw(const Image& source, int x, int y);
  // Draws source stretched into the rectangle [left, right) x [top, bottom), nearest neighbour.
  void DrawScaled(const Image& source, int left, int top, int right, int bottom);

  // In place to 24 bits per pixel; every pixel keeps its colour. A 24-bit image stays as it is.
  void ConvertTo24();
  // In place to 8 bits per pixel: an 8-bit image keeps its table; any other receives the fixed
  // halftone palette and each pixel the index of its nearest colour, without dithering.
  void ConvertTo8();

 private:
  int width_ = 0;
  int height_ = 0;
  int bitsPerPixel_ = 24;
  int rowBytes_ = 0;
  std::vector<uint8_t> pixels_;  // rows top first, each rowBytes_ long
  std::vector<Rgb> colourTable_;
  BitMasks masks_;
};

// The fixed 256-colour halftone palette used by ConvertTo8: a 6x6x6 colour cube (entry
// 36 * r + 6 * g + b has the levels 51 * r, 51 * g, 51 * b) followed by 40 greys between the cube's.
const std::vector<Rgb>& HalftonePalette();
// The index of the halftone colour nearest to colour (the sum of the absolute differences of red,
// green and blue; among equal distances the lowest index).
uint8_t NearestHalftoneIndex(Rgb colour);

}  // namespace tilewerk
