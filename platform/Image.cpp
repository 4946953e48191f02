/*
 * Keeps a picture as one block of rows without padding and reads, writes, draws and converts its
 * pixels at every supported depth. PixelColour and SetPixelColour translate between stored bits
 * and Rgb; drawing goes through them pixel by pixel unless both images have 24 bits, when bytes
 * are copied directly. Size, depth, row length and pixel block must agree, so a change of format
 * ends in SetSize, which rebuilds the block. The conversions fill a second image and then move it
 * over this one.
 */
#include "platform/Image.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/ByteOrder.h"

namespace tilewerk {

namespace {

bool ValidDepth(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

BitMasks DefaultMasks(int bitsPerPixel) {
  if (bitsPerPixel == 16) return {0x7C00, 0x03E0, 0x001F, 0};
  if (bitsPerPixel == 32) return {0xFF0000, 0x00FF00, 0x0000FF, 0};
  return {};
}

// A channel value v of a mask widened to 0..255 as round(v * 255 / max).
uint8_t ExpandChannel(uint32_t pixel, uint32_t mask) {
  // A zero mask means the channel is absent; without this test max would be 0 and the division
  // below would fail.
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  uint64_t max = mask >> shift;
  uint64_t v = (pixel & mask) >> shift;
  // Adding half of max rounds to nearest. With mask 0x7C00 the shift is 10 and max is 31, so v =
  // 16 gives (4080 + 15) / 31 = 132.
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

uint32_t NarrowChannel(uint8_t value, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  uint64_t max = mask >> shift;
  // The reverse of ExpandChannel, also rounded: 132 under mask 0x7C00 gives (132 * 31 + 127) / 255
  // = 16, the value it came from.
  return static_cast<uint32_t>((value * max + 127) / 255) << shift;
}

int ColourDistance(Rgb a, Rgb b) {
  return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

}  // namespace

Image::Image(int width, int height, int bitsPerPixel) {
  // The depth comes first because SetSize derives its limit and the row length from it.
  SetPixelFormat(bitsPerPixel);
  SetSize(width, height);
}

void Image::SetSize(int width, int height) {
  // A row must stay addressable with an int, whatever the depth.
  if (width < 0 || height < 0 || static_cast<int64_t>(width) * bitsPerPixel_ / 8 >= INT32_MAX)
    throw ImageError("Ungültige Bildgröße");
  width_ = width;
  height_ = height;
  // Rounds up to whole bytes: 5 pixels of 4 bits are 20 bits and take (20 + 7) / 8 = 3 bytes.
  rowBytes_ = static_cast<int>((static_cast<int64_t>(width) * bitsPerPixel_ + 7) / 8);
  pixels_.assign(static_cast<size_t>(rowBytes_) * static_cast<size_t>(height), 0);
}

void Image::SetPixelFormat(int bitsPerPixel) {
  if (!ValidDepth(bitsPerPixel)) throw ImageError("Ungültiges Pixelformat");
  bitsPerPixel_ = bitsPerPixel;
  masks_ = DefaultMasks(bitsPerPixel);
  if (bitsPerPixel > 8) colourTable_.clear();
  // Old bytes have no meaning at the new depth, so the block is rebuilt and cleared even when the
  // size is unchanged.
  SetSize(width_, height_);
}

void Image::SetColourTable(std::vector<Rgb> table) {
  if (table.size() > 256) throw ImageError("Ungültige Farbtabelle: mehr als 256 Farben");
  colourTable_ = std::move(table);
}

void Image::SetMasks(const BitMasks& masks) { masks_ = masks; }

uint8_t* Image::Row(int y) {
  if (y < 0 || y >= height_) throw RowIndexError();
  return pixels_.data() + static_cast<size_t>(y) * rowBytes_;
}

const uint8_t* Image::Row(int y) const {
  if (y < 0 || y >= height_) throw RowIndexError();
  return pixels_.data() + static_cast<size_t>(y) * rowBytes_;
}

Rgb Image::PixelColour(int x, int y) const {
  const uint8_t* row = Row(y);
  // Row has checked y only. An x beyond the width could otherwise reach the bytes of the next row.
  if (x < 0 || x >= width_) throw RangeError();
  switch (bitsPerPixel_) {
    case 24:
      return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    case 32:
    case 16: {
      const uint32_t v = bitsPerPixel_ == 16 ? Little16(row + 2 * x) : Little32(row + 4 * x);
      return {ExpandChannel(v, masks_.blue), ExpandChannel(v, masks_.green), ExpandChannel(v, masks_.red)};
    }
    default: {
      // The leftmost pixel sits in the highest bits of its byte. At 2 bits per pixel, x = 2 starts
      // at bit 4, so the byte is shifted right by 8 - 2 - 4 = 2 and masked with 3.
      int bit = x * bitsPerPixel_;
      int index = (row[bit / 8] >> (8 - bitsPerPixel_ - bit % 8)) & ((1 << bitsPerPixel_) - 1);
      if (static_cast<size_t>(index) >= colourTable_.size()) return {};
      return colourTable_[static_cast<size_t>(index)];
    }
  }
}

void Image::SetPixelColour(int x, int y, Rgb colour) {
  uint8_t* row = Row(y);
  if (x < 0 || x >= width_) throw RangeError();
  switch (bitsPerPixel_) {
    case 24:
      row[3 * x] = colour.blue;
      row[3 * x + 1] = colour.green;
      row[3 * x + 2] = colour.red;
      return;
    case 32:
    case 16: {
      // Alpha takes no part, so any bits outside the three colour masks are written as 0.
      uint32_t v = NarrowChannel(colour.blue, masks_.blue) | NarrowChannel(colour.green, masks_.green) |
                   NarrowChannel(colour.red, masks_.red);
      if (bitsPerPixel_ == 16) {
        PutLittle16(row + 2 * x, v);
      } else {
        PutLittle32(row + 4 * x, v);
      }
      return;
    }
    default: {
      int best = 0;
      // Greater than the largest possible distance, 3 * 255 = 765, so the first entry is always
      // accepted. The strict comparison below keeps the lowest index on a tie, and an empty table
      // leaves index 0.
      int bestDistance = 1000;
      for (size_t i = 0; i < colourTable_.size(); ++i) {
        int d = ColourDistance(colour, colourTable_[i]);
        if (d < bestDistance) {
          bestDistance = d;
          best = static_cast<int>(i);
        }
      }
      int bit = x * bitsPerPixel_;
      int shift = 8 - bitsPerPixel_ - bit % 8;
      uint8_t mask = static_cast<uint8_t>(((1 << bitsPerPixel_) - 1) << shift);
      // Replaces only this pixel's bits; its neighbours in the same byte keep theirs.
      row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~mask) | ((best << shift) & mask));
    }
  }
}

void Image::Fill(Rgb colour) {
  if (width_ == 0 || height_ == 0) return;
  for (int x = 0; x < width_; ++x) SetPixelColour(x, 0, colour);
  // Copying the finished first row spares the other rows the colour conversion or table search.
  for (int y = 1; y < height_; ++y) std::memcpy(Row(y), Row(0), static_cast<size_t>(rowBytes_));
}

void Image::Draw(const Image& source, int x, int y) {
  if (&source == this) {
    // Drawing an image onto itself must read the pixels as they were before.
    Image copy = source;
    Draw(copy, x, y);
    return;
  }
  // Clips in this image's coordinates. A source 10 wide drawn at x = -3 covers columns 0 to 6
  // here, read from source columns 3 to 9.
  int x0 = std::max(0, x), y0 = std::max(0, y);
  int x1 = std::min(width_, x + source.width_), y1 = std::min(height_, y + source.height_);
  if (x0 >= x1 || y0 >= y1) return;
  bool sameRgb = bitsPerPixel_ == 24 && source.bitsPerPixel_ == 24;
  for (int ty = y0; ty < y1; ++ty) {
    if (sameRgb) {
      std::memcpy(Row(ty) + 3 * x0, source.Row(ty - y) + 3 * (x0 - x), static_cast<size_t>(3) * (x1 - x0));
    } else {
      for (int tx = x0; tx < x1; ++tx) SetPixelColour(tx, ty, source.PixelColour(tx - x, ty - y));
    }
  }
}

void Image::DrawScaled(const Image& source, int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top || source.width_ == 0 || source.height_ == 0) return;
  if (&source == this) {
    Image copy = source;
    DrawScaled(copy, left, top, right, bottom);
    return;
  }
  int64_t w = static_cast<int64_t>(right) - left, h = static_cast<int64_t>(bottom) - top;
  bool sameRgb = bitsPerPixel_ == 24 && source.bitsPerPixel_ == 24;
  for (int ty = std::max(0, top); ty < std::min(height_, bottom); ++ty) {
    // The offset counts from the unclipped top, so clipping does not shift the picture. A source 2
    // rows high stretched over 5 takes its rows as 0, 0, 0, 1, 1.
    int sy = static_cast<int>((ty - static_cast<int64_t>(top)) * source.height_ / h);
    uint8_t* out = Row(ty);
    const uint8_t* in = source.Row(sy);
    for (int tx = std::max(0, left); tx < std::min(width_, right); ++tx) {
      int sx = static_cast<int>((tx - static_cast<int64_t>(left)) * source.width_ / w);
      if (sameRgb) {
        std::memcpy(out + 3 * static_cast<size_t>(tx), in + 3 * static_cast<size_t>(sx), 3);
      } else {
        SetPixelColour(tx, ty, source.PixelColour(sx, sy));
      }
    }
  }
}

void Image::ConvertTo24() {
  if (bitsPerPixel_ == 24) return;
  Image converted(width_, height_, 24);
  for (int y = 0; y < height_; ++y) {
    uint8_t* out = converted.Row(y);
    for (int x = 0; x < width_; ++x) {
      Rgb c = PixelColour(x, y);
      out[3 * x] = c.blue;
      out[3 * x + 1] = c.green;
      out[3 * x + 2] = c.red;
    }
  }
  *this = std::move(converted);
}

namespace {

// Remembers the nearest halftone index of recently met colours. Pictures hold far fewer colours
// than pixels, so most pixels find their colour here; but a picture may hold millions of colours,
// so the memory is fixed: each colour has one slot, and a newcomer takes it over. A slot holds the
// colour in its upper 24 bits and the index in its lower 8; the empty slot (all zero) reads as
// black with index 0, which is black's true answer, so it needs no mark of its own.
class HalftoneCache {
 public:
  // As many slots as pixels, from 256 up to 65,536, so that a small picture clears little.
  explicit HalftoneCache(int64_t pixels)
      : bits_(std::clamp(static_cast<int>(std::bit_width(static_cast<uint64_t>(std::max<int64_t>(pixels, 1) - 1))), 8,
                         kMaxSlotBits)),
        slots_(std::make_unique<uint32_t[]>(size_t{1} << bits_)) {}

  uint8_t Nearest(Rgb c) {
    uint32_t key = static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue;
    // The multiplication wraps at 32 bits, and its top bits_ bits choose the slot.
    uint32_t& slot = slots_[(key * 0x9E3779B1u) >> (32 - bits_)];
    // Comparing the whole colour means that two colours sharing a slot cost a new search but never
    // yield a wrong index.
    if ((slot >> 8) != key) slot = key << 8 | NearestHalftoneIndex(c);
    return static_cast<uint8_t>(slot);
  }

 private:
  static constexpr int kMaxSlotBits = 16;
  // The slot count is 2 to this power: 1000 pixels give bit_width(999) = 10, hence 1024 slots.
  int bits_;
  std::unique_ptr<uint32_t[]> slots_;
};

}  // namespace

void Image::ConvertTo8() {
  if (bitsPerPixel_ == 8) return;
  Image converted(width_, height_, 8);
  // Must be the table that NearestHalftoneIndex searches, since the indices written below refer to
  // its entries.
  converted.colourTable_ = HalftonePalette();
  HalftoneCache nearest(static_cast<int64_t>(width_) * height_);
  for (int y = 0; y < height_; ++y) {
    uint8_t* out = converted.Row(y);
    for (int x = 0; x < width_; ++x) out[x] = nearest.Nearest(PixelColour(x, y));
  }
  *this = std::move(converted);
}

}  // namespace tilewerk
