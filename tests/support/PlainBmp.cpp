/*
 * Checks a BMP file's headers field by field, unpacks its pixels top row first, and compares the
 * result with an Image. ReadPlainBmp proves the file's length against the header before it reads
 * the table or the pixels, because Little does no bounds check. PlainBmpDifference starts with
 * that reader, so a malformed file is reported by its format fault; only then does it compare
 * size, depth, table, masks and pixels, in that order, and it stops at the first mismatch.
 */
#include "support/PlainBmp.h"

namespace tilewerk {

namespace {

// Joins up to four bytes, lowest first: 0x36 0x04 gives 0x0436, or 1078. The caller must make sure
// that at + bytes lies within the file.
uint32_t Little(const Bytes& file, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(file[at + i]) << (8 * i);
  return v;
}

// The constant false lets each check set its message and leave in one return statement.
bool Fail(std::string& error, const std::string& what) {
  error = what;
  return false;
}

}  // namespace

bool ReadPlainBmp(const Bytes& file, PlainBmp& out, std::string& error) {
  // 54 is the 14-byte file header plus the 40-byte picture header. The fixed fields read below end
  // at byte 50, so this one test covers them.
  if (file.size() < 54) return Fail(error, "shorter than the two headers");
  if (file[0] != 'B' || file[1] != 'M') return Fail(error, "no BM");
  if (Little(file, 2, 4) != file.size()) return Fail(error, "the size field is not the file's size");
  if (Little(file, 6, 4) != 0) return Fail(error, "reserved bytes set");
  if (Little(file, 14, 4) != 40) return Fail(error, "not a 40-byte header");
  // The signed casts make a top-down file's negative height show as negative, so that the next
  // check refuses it instead of taking it for a huge size.
  const auto width = static_cast<int32_t>(Little(file, 18, 4)), height = static_cast<int32_t>(Little(file, 22, 4));
  if (width <= 0 || height <= 0) return Fail(error, "not a positive size, bottom row first");
  if (Little(file, 26, 2) != 1) return Fail(error, "planes not 1");
  const int bpp = static_cast<int>(Little(file, 28, 2));
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return Fail(error, "an odd depth");
  const uint32_t compression = Little(file, 30, 4);
  if (compression != 0 && !(compression == 3 && (bpp == 16 || bpp == 32))) return Fail(error, "compressed");
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4 = 16
  // bytes. The 64-bit arithmetic keeps a large width from overflowing.
  const uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
  const uint64_t imageSize = stride * static_cast<uint64_t>(height);
  // 0 is allowed for uncompressed files; Tilewerk writes the size.
  if (Little(file, 34, 4) != imageSize && (compression == 3 || Little(file, 34, 4) != 0))
    return Fail(error, "the image size field is wrong");
  const uint32_t used = Little(file, 46, 4);
  size_t entries = 0;
  if (bpp <= 8) {
    // A count of 0 stands for the full table of the depth, 256 entries at 8 bits.
    entries = used ? used : size_t{1} << bpp;
    if (entries > size_t{1} << bpp) return Fail(error, "more colours than the depth reaches");
  } else if (used != 0) {
    return Fail(error, "a colour count without a table");
  }
  // With compression 3 three 4-byte masks follow the header, so what comes next starts at 66
  // instead of 54.
  const size_t tableAt = 54 + (compression == 3 ? 12 : 0);
  const size_t pixelsAt = tableAt + 4 * entries;
  if (Little(file, 10, 4) != pixelsAt) return Fail(error, "the pixels do not start behind the table");
  // Trailing bytes are refused as well as missing ones. The mask, table and pixel reads below rely
  // on this equality to stay within the file.
  if (file.size() != pixelsAt + imageSize) return Fail(error, "the pixel data is not stride x height");

  // Nothing is written to out before this point, so a refused file leaves it as it was.
  out = PlainBmp{};
  out.width = width;
  out.height = height;
  out.bitsPerPixel = bpp;
  if (compression == 3)
    out.masks = {Little(file, 54, 4), Little(file, 58, 4), Little(file, 62, 4), 0};
  else if (bpp == 16)
    out.masks = {0x7C00, 0x03E0, 0x001F, 0};
  else if (bpp == 32)
    out.masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};
  // An entry takes four bytes, blue, green, red and one more that is not looked at.
  for (size_t e = 0; e < entries; ++e) {
    const size_t at = tableAt + 4 * e;
    out.table.push_back({file[at], file[at + 1], file[at + 2]});
  }
  out.values.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Row 0 of the picture is the last one stored: with a height of 3, y = 0 reads at 2 * stride
    // and y = 2 at 0.
    const size_t row = pixelsAt + stride * static_cast<size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint32_t v = 0;
      if (bpp < 8) {
        const size_t bit = static_cast<size_t>(x) * bpp;
        // The leftmost pixel sits in the high bits. At 4 bits, x = 1 gives bit 4 and a shift of 8
        // - 4 - 4 = 0, the low half of the byte.
        v = (file[row + bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
      } else if (bpp == 24) {
        const size_t at = row + 3 * static_cast<size_t>(x);
        v = static_cast<uint32_t>(file[at + 2]) << 16 | static_cast<uint32_t>(file[at + 1]) << 8 | file[at];
      } else {
        v = Little(file, row + static_cast<size_t>(x) * (bpp / 8), bpp / 8);
      }
      out.values[static_cast<size_t>(y) * static_cast<size_t>(width) + x] = v;
    }
  }
  return true;
}

std::string PlainBmpDifference(const Bytes& file, const Image& image) {
  PlainBmp bmp;
  std::string error;
  if (!ReadPlainBmp(file, bmp, error)) return error;
  if (bmp.width != image.Width() || bmp.height != image.Height())
    return "the file is " + std::to_string(bmp.width) + " x " + std::to_string(bmp.height);
  const int bpp = image.BitsPerPixel();
  // Few programs read 2 bits: they are written as 4.
  if (bmp.bitsPerPixel != (bpp == 2 ? 4 : bpp)) return "written with " + std::to_string(bmp.bitsPerPixel) + " bits";
  if (bpp <= 8) {
    std::vector<Rgb> table = image.ColourTable();
    // A picture's table may be longer than its depth can index; the surplus is left out of the
    // comparison. At 2 bits the limit is 4 entries although the file has 4-bit pixels.
    if (table.size() > size_t{1} << bpp) table.resize(size_t{1} << bpp);
    // An empty table would mean every entry of the depth: black ones, as the pixels show.
    if (table.empty()) table.assign(size_t{1} << bmp.bitsPerPixel, Rgb{});
    // The lengths count too: a file that pads its table with extra black entries is reported as
    // different.
    if (bmp.table != table) return "another colour table";
  }
  if ((bpp == 16 || bpp == 32) && (bmp.masks.red != image.Masks().red || bmp.masks.green != image.Masks().green ||
                                   bmp.masks.blue != image.Masks().blue))
    return "other masks";
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      // What the picture holds at (x, y), in the form PlainBmp gives it.
      const uint8_t* row = image.Row(y);
      uint32_t held = 0;
      if (bpp <= 8) {
        const int bit = x * bpp;
        // The bit position follows the picture's own depth, so a 2-bit picture is unpacked at 2
        // bits here and at 4 in the reader; only the indices are compared.
        held = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
      } else if (bpp == 24) {
        held = static_cast<uint32_t>(row[3 * x + 2]) << 16 | static_cast<uint32_t>(row[3 * x + 1]) << 8 | row[3 * x];
      } else {
        for (int i = 0; i < bpp / 8; ++i) held |= static_cast<uint32_t>(row[x * bpp / 8 + i]) << (8 * i);
      }
      if (bmp.Value(x, y) != held) return "another pixel at " + std::to_string(x) + "," + std::to_string(y);
    }
  return "";
}

}  // namespace tilewerk
