/*
 * Composes BMP files byte by byte, including ones whose fields contradict each other. The setters
 * store their values unchecked and return the builder for chaining; nothing is laid out until
 * Build, so they may come in any order. Pixel data comes either from Pixel calls or as a raw block
 * through Data, which wins if both are given. The Rle functions make pieces of compressed data
 * that Concat joins for Data, and the last two functions put whole pictures together this way or
 * pixel by pixel.
 */
#include "support/BmpBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/ByteOrder.h"

namespace tilewerk {

BmpBuilder::BmpBuilder(int width, int height, int bitsPerPixel)
    : width_(width), height_(height), bitsPerPixel_(bitsPerPixel) {}

BmpBuilder& BmpBuilder::Header(int size) {
  headerSize_ = size;
  return *this;
}
// Sets only the header field: Build compresses nothing, so matching encoded bytes must come
// through Data.
BmpBuilder& BmpBuilder::Compression(uint32_t compression) {
  compression_ = compression;
  return *this;
}
BmpBuilder& BmpBuilder::Planes(int planes) {
  planes_ = planes;
  return *this;
}
BmpBuilder& BmpBuilder::ColoursUsed(uint32_t count) {
  coloursUsed_ = count;
  return *this;
}
BmpBuilder& BmpBuilder::Table(std::vector<Rgb> table) {
  table_ = std::move(table);
  return *this;
}
BmpBuilder& BmpBuilder::Masks(const BitMasks& masks) {
  masks_ = masks;
  return *this;
}
BmpBuilder& BmpBuilder::Gap(int bytes) {
  gap_ = bytes;
  return *this;
}
BmpBuilder& BmpBuilder::DataOffsetField(uint32_t offset) {
  dataOffsetField_ = offset;
  return *this;
}
BmpBuilder& BmpBuilder::Data(Bytes data) {
  data_ = std::move(data);
  return *this;
}

// Row 0 is the top row whatever the sign of the height; Build puts the rows into file order. A y
// outside the picture, or an x past the row's last byte, throws std::out_of_range.
BmpBuilder& BmpBuilder::Pixel(int x, int y, uint32_t value) {
  if (rows_.empty()) {
    // Taken only when pixels are set, so that huge sizes with short data stay cheap.
    size_t rowBytes = (static_cast<size_t>(std::max(width_, 0)) * static_cast<size_t>(bitsPerPixel_) + 7) / 8;
    rows_.assign(static_cast<size_t>(std::abs(height_)), Bytes(rowBytes, 0));
  }
  Bytes& row = rows_.at(static_cast<size_t>(y));
  int bpp = bitsPerPixel_;
  if (bpp < 8) {
    size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bpp);
    // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and gets shift
    // 4, the upper half of byte 1; x = 3 gets shift 0, the lower half.
    int shift = 8 - bpp - static_cast<int>(bit % 8);
    uint8_t mask = static_cast<uint8_t>(((1u << bpp) - 1) << shift);
    uint8_t& b = row.at(bit / 8);
    b = static_cast<uint8_t>((b & ~mask) | ((value << shift) & mask));
  } else {
    size_t bytes = static_cast<size_t>(bpp / 8);
    for (size_t i = 0; i < bytes; ++i)
      row.at(static_cast<size_t>(x) * bytes + i) = static_cast<uint8_t>(value >> (8 * i));
  }
  return *this;
}

Bytes BmpBuilder::Build() const {
  bool core = headerSize_ == 12;
  Bytes info;
  AppendLittle32(info, static_cast<uint32_t>(headerSize_));
  if (core) {
    AppendLittle16(info, static_cast<uint32_t>(width_));
    AppendLittle16(info, static_cast<uint32_t>(height_));
    AppendLittle16(info, static_cast<uint32_t>(planes_));
    AppendLittle16(info, static_cast<uint32_t>(bitsPerPixel_));
  } else {
    AppendLittle32(info, static_cast<uint32_t>(width_));
    AppendLittle32(info, static_cast<uint32_t>(height_));
    AppendLittle16(info, static_cast<uint32_t>(planes_));
    AppendLittle16(info, static_cast<uint32_t>(bitsPerPixel_));
    AppendLittle32(info, compression_);
    AppendLittle32(info, 0);  // size of the pixel data: readers must not need it
    AppendLittle32(info, 2835);
    AppendLittle32(info, 2835);
    AppendLittle32(info, coloursUsed_);
    AppendLittle32(info, 0);
    if (headerSize_ >= 52 && masks_) {
      AppendLittle32(info, masks_->red);
      AppendLittle32(info, masks_->green);
      AppendLittle32(info, masks_->blue);
      if (headerSize_ >= 56) AppendLittle32(info, masks_->alpha);
    }
  }
  // The fields above fill 12 or 40 bytes, or more with masks. A larger header is padded with zeros
  // and a smaller one cut off, but the size field itself always stays.
  info.resize(static_cast<size_t>(std::max(headerSize_, 4)), 0);
  // A 40-byte header has no room for masks, so they follow it and push the colour table back; from
  // 52 bytes on they were written inside the header.
  if (headerSize_ == 40 && masks_) {
    AppendLittle32(info, masks_->red);
    AppendLittle32(info, masks_->green);
    AppendLittle32(info, masks_->blue);
    if (compression_ == 6) AppendLittle32(info, masks_->alpha);
  }
  for (const Rgb& c : table_) {
    info.push_back(c.blue);
    info.push_back(c.green);
    info.push_back(c.red);
    if (!core) info.push_back(0);
  }
  info.resize(info.size() + static_cast<size_t>(gap_), 0xEE);

  Bytes pixels;
  if (data_) {
    pixels = *data_;
  } else {
    // Rows are padded to a multiple of four bytes: 5 pixels of 8 bits give (40 + 31) / 32 * 4 = 8,
    // so three zero bytes follow the row.
    size_t stride = (static_cast<size_t>(std::max(width_, 0)) * static_cast<size_t>(bitsPerPixel_) + 31) / 32 * 4;
    if (rows_.empty()) pixels.assign(stride * static_cast<size_t>(std::abs(height_)), 0);
    for (size_t i = 0; i < rows_.size(); ++i) {
      // A positive height means the bottom row is stored first, a negative one the top row.
      const Bytes& row = height_ < 0 ? rows_[i] : rows_[rows_.size() - 1 - i];
      pixels.insert(pixels.end(), row.begin(), row.end());
      pixels.resize(pixels.size() + stride - row.size(), 0);
    }
  }

  Bytes file{'B', 'M'};
  uint32_t offset = static_cast<uint32_t>(14 + info.size());
  AppendLittle32(file, static_cast<uint32_t>(offset + pixels.size()));
  AppendLittle32(file, 0);
  // An override changes only this number; the pixel data and the file size above keep the real
  // offset.
  AppendLittle32(file, dataOffsetField_.value_or(offset));
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

void BmpBuilder::WriteTo(const std::string& path) const {
  Bytes bytes = Build();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The count must be 1 to 255: a zero would turn the pair into an escape code, as in RleEnd.
Bytes RleRun(int count, uint8_t value) { return {static_cast<uint8_t>(count), value}; }

// The pixel count is separate from the byte count because 4-bit pixels share bytes: 5 pixels take
// 3 bytes, plus one zero to reach an even length. Counts below 3 would read as the escape codes
// below.
Bytes RleAbsolute(const Bytes& values, int pixelCount) {
  Bytes b{0, static_cast<uint8_t>(pixelCount)};
  b.insert(b.end(), values.begin(), values.end());
  if (values.size() % 2) b.push_back(0);
  return b;
}

Bytes RleEndOfLine() { return {0, 0}; }
Bytes RleDelta(int right, int up) { return {0, 2, static_cast<uint8_t>(right), static_cast<uint8_t>(up)}; }
Bytes RleEnd() { return {0, 1}; }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Only the top left 64 by 64 pixels are encoded, so the file stays small at any side; the side
// must be at least 64 for them to fit.
Bytes SmallFileOfAHugePicture(int side) {
  Bytes data;
  for (int jumped = 0; jumped < side - 64;) {
    // A delta holds at most 255 rows in its byte. For a side of 1000 the 936 rows to skip take
    // jumps of 255, 255, 255 and 171.
    const int up = std::min(255, side - 64 - jumped);
    data = Concat({data, RleDelta(0, up)});
    jumped += up;
  }
  // The data runs upwards, so the values fall from 63 to 0 and row y from the top ends up with
  // value y.
  for (int row = 0; row < 64; ++row) data = Concat({data, RleRun(64, static_cast<uint8_t>(63 - row)), RleEndOfLine()});
  data = Concat({data, RleEnd()});
  std::vector<Rgb> table;
  for (int i = 0; i < 256; ++i) table.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 77});
  return BmpBuilder(side, side, 8).Compression(1).Table(std::move(table)).Data(std::move(data)).Build();
}

std::string WriteIndexedPicture(const std::string& path, int width, int height) {
  std::vector<Rgb> table;
  for (int i = 0; i < 256; ++i) table.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  BmpBuilder bmp(width, height, 8);
  bmp.Table(table);
  // The index grows by 1 to the right and by 2 downwards, wrapping at 256, so swapped or shifted
  // axes show: x = 10, y = 125 gives 260 % 256 = 4.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bmp.Pixel(x, y, static_cast<uint32_t>((x + 2 * y) % 256));
  bmp.WriteTo(path);
  return path;
}

}  // namespace tilewerk
