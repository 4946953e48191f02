#pragma once
// What the two picture formats share inside the file layer: the size limit and the codecs that the
// one picture entry (files/PictureFiles.h) hands a file over to.

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/FileAccess.h"
#include "platform/Image.h"

namespace tilewerk {

// Larger pictures are refused before any memory is taken for them: no tile source needs more,
// and a damaged size field must not cost gigabytes.
constexpr int64_t kMaxImagePixels = 64'000'000;

// Hears a picture's size from its header, before any pixel is decoded or any memory is taken for
// them, and throws to refuse the picture: the read stops there and the failure goes on.
using SizeCheck = std::function<void(int width, int height)>;

// The part of a picture that a command uses: its top-left columns x rows. The readers decode and
// keep no pixel beyond it, so that a small file that claims a huge picture costs no more than
// that part; a smaller picture is read whole. Everything else is checked as for the whole
// picture: its header, its size limit, and for an uncompressed BMP the length of its pixel data.
struct PictureRegion {
  int columns = INT_MAX;
  int rows = INT_MAX;
};

// Whether the first bytes of a file are the PNG signature.
bool HasPngSignature(const uint8_t* head, int64_t size);

// Decodes the PNG file open in file (read from its start), or its region. Palette images keep
// their depth and table; every other kind becomes 24 bits per pixel, alpha dropped. A damaged file
// raises ImageError, a failed read FileError. check, when given, hears the whole picture's size
// from the header first. The compressed data is read only up to the region's last row (for an
// interlaced file, up to that row of the last pass), so damage beyond it goes unnoticed.
Image ReadPng(BinaryFile& file, const SizeCheck& check = {}, PictureRegion region = {});

// Writes a 24-bit image as an RGB PNG with 8 bits per channel.
void WritePng(BinaryFile& file, const Image& image);
// Writes an 8-bit image as a palette PNG (colour type 3, 8 bits): its colour table (1 to 256
// entries) as the palette in its order, entry 0 transparent (tRNS), the pixels as they are.
// Any other image raises ImageError.
void WriteIndexedPng(BinaryFile& file, const Image& image);

// Decodes the BMP file open in file (read from its start), with the same contract as ReadPng: the
// image takes the file's depth, its colour table (1 to 8 bits) or its masks (16 and 32 bits).
Image ReadBmp(BinaryFile& file, const SizeCheck& check = {}, PictureRegion region = {});

// Writes a non-empty image as an uncompressed BMP file through the program's safe write.
void SaveBmp(const std::string& path, const Image& image);

}  // namespace tilewerk
