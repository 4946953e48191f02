#pragma once
// What the two picture formats share inside the file layer: the size limit and the codecs that the
// one picture entry (files/PictureFiles.h) hands a file over to.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/FileAccess.h"
#include "platform/Image.h"

namespace tilewerk {

// Larger pictures are refused before any memory is taken for them: no tile source needs more,
// and a damaged size field must not cost gigabytes.
constexpr int64_t kMaxImagePixels = 64'000'000;

using SizeWanted = std::function<bool(int width, int height)>;

// Whether the first bytes of a file are the PNG signature.
bool HasPngSignature(const uint8_t* head, int64_t size);

// Decodes the PNG file open in file (read from its start). Palette images keep their depth and
// table; every other kind becomes 24 bits per pixel, alpha dropped. A damaged file raises
// ImageError, a failed read FileError. wanted, when given, hears the size from the header first;
// when it says no, nothing more is read and the result is empty.
std::optional<Image> ReadPng(BinaryFile& file, const SizeWanted& wanted = {});

// Writes a 24-bit image as an RGB PNG with 8 bits per channel.
void WritePng(BinaryFile& file, const Image& image);

// Decodes the BMP file open in file (read from its start), with the same contract as ReadPng: the
// image takes the file's depth, its colour table (1 to 8 bits) or its masks (16 and 32 bits).
std::optional<Image> ReadBmp(BinaryFile& file, const SizeWanted& wanted = {});

// Writes a non-empty image as an uncompressed BMP file through the program's safe write.
void SaveBmp(const std::string& path, const Image& image);

}  // namespace tilewerk
