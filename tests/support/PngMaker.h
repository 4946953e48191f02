#pragma once
// Writes PNG files of every kind with libpng itself, so that the tests read files made by the
// reference encoder rather than by our own writer.
//
//   PngSpec spec{5, 3, PNG_COLOR_TYPE_GRAY, 16};
//   spec.sample = [](int x, int y, int channel) { return x * 1000 + y; };
//   Bytes file = MakePng(spec);

#include <png.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Image.h"

namespace tilewerk {

using Bytes = std::vector<uint8_t>;

struct PngSpec {
  PngSpec(int width, int height, int colourType, int bitDepth, bool interlaced = false)
      : width(width), height(height), colourType(colourType), bitDepth(bitDepth), interlaced(interlaced) {}

  int width;
  int height;
  int colourType;
  int bitDepth;
  bool interlaced;
  std::vector<Rgb> palette;            // the PLTE chunk of palette images
  std::vector<uint8_t> transparency;   // a tRNS chunk for palette images (alpha per entry)
  bool greyOrRgbTransparency = false;  // a tRNS chunk naming sample value 0 as transparent
  // Channel value (0 .. 2^bitDepth - 1) of pixel (x, y), y from the top; channels in PNG order
  // (grey or red, green, blue, then alpha; an index for palette images).
  std::function<unsigned(int x, int y, int channel)> sample = [](int, int, int) { return 0u; };
};

// The channels a pixel of the colour type has.
int PngChannels(int colourType);

Bytes MakePng(const PngSpec& spec);

// Offset of the first byte of the first chunk of this type ("IDAT", "IEND", ...), or -1.
long FindPngChunk(const Bytes& file, const char* type);
// Recomputes the CRC of the chunk starting at offset, after a test changed its data.
void FixPngChunkCrc(Bytes& file, long offset);

// The same PNG (not interlaced) with extraBytes zero bytes more in its compressed image data, behind
// the rows and within the same zlib stream, in IDAT chunks of 64 KB: the shape of a decompression
// bomb, whose tail inflates to far more than the header's size.
Bytes WithExtraImageData(const Bytes& png, size_t extraBytes);

// The PNG decoded by libpng's own reader, a reading that shares nothing with Tilewerk's reader
// beyond the library, to judge what Tilewerk writes: header hears the size (false stops there),
// row then gets every row, top first, as 8-bit blue, green, red (grey expanded, alpha and the low
// bytes of 16-bit channels dropped), one row at a time so that a large picture costs no copy.
// false, with libpng's complaint in error, for a file libpng refuses.
bool DecodeWithLibpng(const Bytes& png, const std::function<bool(int width, int height)>& header,
                      const std::function<void(int y, const uint8_t* bgr)>& row, std::string* error = nullptr);

// A palette PNG as libpng's own reader gives it, without any transformation: its header, its
// PLTE and tRNS chunks and every pixel's value (rows from the top).
struct IndexedPngFile {
  int width = 0, height = 0, bitDepth = 0, colourType = 0;
  std::vector<Rgb> palette;
  std::vector<uint8_t> transparency;  // the tRNS chunk's alpha values; empty without one
  std::vector<uint8_t> pixels;        // width * height values, one byte each (bit depth 8)
};
// false, with libpng's complaint in error, for a file libpng refuses or one that is not 8-bit.
bool ReadIndexedWithLibpng(const Bytes& png, IndexedPngFile& out, std::string* error = nullptr);

// The filter type of every row of a PNG that is not interlaced (its IDAT data inflated by zlib):
// which of a writer's ways a picture went.
std::vector<int> PngRowFilters(const Bytes& png);

// An RGB PNG of width x height black pixels, deflated straight by zlib: a picture of millions of
// pixels in a file of a few hundred kilobytes (8000 x 8000 take 186 KB), made in a fraction of
// the time libpng would take for it.
Bytes BlackPng(int width, int height);

}  // namespace tilewerk
