// BMP files: the reader takes every header, depth and compression that paint programs write and
// refuses the rest with a message that names the fault; the writer always writes the plainest
// form (40-byte header, no compression) so that every other program reads our files.

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/PictureFormats.h"
#include "platform/ByteOrder.h"
#include "platform/FileAccess.h"
#include "platform/Image.h"

namespace tilewerk {

namespace {

constexpr int64_t kMaxPixels = kMaxImagePixels;

constexpr int kFileHeaderSize = 14;
// File header, the largest information header, alpha bit-field masks and a 256-entry table.
constexpr int kMaxHeadBytes = kFileHeaderSize + 124 + 16 + 256 * 4;

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

[[noreturn]] void Refuse(const std::string& what) { throw ImageError("Ungültige Bitmap: " + what); }

std::string Hex(uint32_t v) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "0x%08X", v);
  return text.data();
}

// Bytes of one stored row: rows are padded to whole 32-bit words.
int64_t Stride(int64_t width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

std::string UnsupportedCompression(uint32_t compression, bool os2) {
  std::string text = "Kompression " + std::to_string(compression) + " wird nicht unterstützt";
  if (os2 && compression == 3) return text + " (OS/2-Huffman-Kodierung)";
  if (os2 && compression == 4) return text + " (OS/2-RLE24)";
  if (compression == 4) return text + " (JPEG-Daten)";
  if (compression == 5) return text + " (PNG-Daten)";
  if (compression >= 11 && compression <= 13) return text + " (CMYK)";
  return text;
}

void CheckMasks(const BitMasks& masks, int bitsPerPixel) {
  uint64_t limit = bitsPerPixel == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  uint32_t seen = 0;
  for (uint32_t mask : {masks.red, masks.green, masks.blue, masks.alpha}) {
    if (mask == 0) continue;
    if (mask > limit) Refuse("Farbmaske " + Hex(mask) + " passt nicht in " + std::to_string(bitsPerPixel) + " Bit");
    uint32_t shifted = mask >> std::countr_zero(mask);
    if ((shifted & (shifted + 1)) != 0) Refuse("Farbmaske " + Hex(mask) + " ist nicht zusammenhängend");
    if ((seen & mask) != 0) Refuse("Farbmasken überschneiden sich");
    seen |= mask;
  }
}

// What the headers say, checked: everything needed to take the pixels.
struct Layout {
  int width = 0;
  int height = 0;
  bool topDown = false;
  int bitsPerPixel = 0;
  uint32_t compression = kRgb;
  BitMasks masks;
  std::vector<Rgb> table;
  int64_t dataOffset = 0;
};

Layout ReadLayout(const uint8_t* head, int64_t headSize, int64_t fileSize) {
  auto need = [&](int64_t bytes, const char* what) {
    if (headSize < bytes) Refuse(std::string("Datei zu kurz, ") + what + " unvollständig");
  };
  need(2, "der Dateikopf ist");
  std::string signature(reinterpret_cast<const char*>(head), 2);
  if (signature == "BA") Refuse("OS/2-Bitmap-Arrays werden nicht unterstützt");
  if (signature == "CI" || signature == "CP" || signature == "IC" || signature == "PT")
    Refuse("OS/2-Symbole und -Zeiger werden nicht unterstützt");
  if (signature != "BM") Refuse("die Datei beginnt nicht mit der Kennung BM");
  need(kFileHeaderSize + 4, "der Dateikopf ist");
  uint32_t offBits = Little32(head + 10);
  uint32_t headerSize = Little32(head + 14);
  switch (headerSize) {
    case 12:   // the core header of OS/2 1.x and early Windows
    case 16:   // OS/2 2.x, shortened
    case 40:   // the information header
    case 52:   // with colour masks
    case 56:   // with colour and alpha masks
    case 64:   // OS/2 2.x
    case 108:  // version 4
    case 124:  // version 5
      break;
    default:
      Refuse("ein Informationskopf von " + std::to_string(headerSize) + " Bytes wird nicht unterstützt");
  }
  need(kFileHeaderSize + headerSize, "der Informationskopf ist");
  const uint8_t* info = head + kFileHeaderSize;
  bool core = headerSize == 12;
  bool os2 = headerSize == 16 || headerSize == 64;

  Layout layout;
  int64_t width, height;
  int planes;
  uint32_t coloursUsed = 0;
  if (core) {
    width = Little16(info + 4);
    height = Little16(info + 6);
    planes = Little16(info + 8);
    layout.bitsPerPixel = Little16(info + 10);
  } else {
    width = static_cast<int32_t>(Little32(info + 4));
    height = static_cast<int32_t>(Little32(info + 8));
    planes = Little16(info + 12);
    layout.bitsPerPixel = Little16(info + 14);
    if (headerSize >= 20) layout.compression = Little32(info + 16);
    if (headerSize >= 36) coloursUsed = Little32(info + 32);
  }
  if (planes != 1) Refuse("die Ebenenzahl ist " + std::to_string(planes) + " statt 1");
  int bpp = layout.bitsPerPixel;
  if (bpp == 64) Refuse("64 Bit pro Pixel werden nicht unterstützt");
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    Refuse("eine Farbtiefe von " + std::to_string(bpp) + " Bit pro Pixel gibt es nicht");
  layout.topDown = height < 0;
  height = height < 0 ? -height : height;
  if (width <= 0 || height == 0)
    Refuse("die Bildgröße " + std::to_string(width) + " x " + std::to_string(layout.topDown ? -height : height) +
           " ist ungültig");
  if (width * height > kMaxPixels)
    Refuse("das Bild ist mit " + std::to_string(width) + " x " + std::to_string(height) +
           " Pixeln zu groß (höchstens 64 Millionen Pixel)");
  layout.width = static_cast<int>(width);
  layout.height = static_cast<int>(height);

  uint32_t compression = layout.compression;
  bool rle = compression == kRle8 || compression == kRle4;
  bool bitFields = compression == kBitFields || compression == kAlphaBitFields;
  if (os2 && compression > kRle4) Refuse(UnsupportedCompression(compression, true));
  if (compression != kRgb && !rle && !bitFields) Refuse(UnsupportedCompression(compression, false));
  if ((compression == kRle8 && bpp != 8) || (compression == kRle4 && bpp != 4) || (bitFields && bpp != 16 && bpp != 32))
    Refuse("Kompression " + std::to_string(compression) + " passt nicht zu " + std::to_string(bpp) + " Bit pro Pixel");
  if (rle && layout.topDown) Refuse("komprimierte Bilddaten können nicht von oben nach unten gespeichert sein");

  int64_t tableStart = kFileHeaderSize + headerSize;
  if (bitFields) {
    const uint8_t* masks = info + 40;
    if (headerSize == 40) {
      // The masks follow the information header.
      int maskBytes = compression == kAlphaBitFields ? 16 : 12;
      need(tableStart + maskBytes, "die Farbmasken sind");
      tableStart += maskBytes;
    }
    layout.masks = {Little32(masks), Little32(masks + 4), Little32(masks + 8), 0};
    bool alphaMask = headerSize == 40 ? compression == kAlphaBitFields : headerSize >= 56;
    if (alphaMask) layout.masks.alpha = Little32(masks + 12);
    CheckMasks(layout.masks, bpp);
  } else if (bpp == 16) {
    layout.masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (bpp == 32) {
    layout.masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};
  }

  if (offBits != 0 && offBits < tableStart)
    Refuse("die Bilddaten beginnen bei Byte " + std::to_string(offBits) + " mitten in den Kopfdaten");
  if (bpp <= 8) {
    int64_t entrySize = core ? 3 : 4;
    // Writers that declare more colours than the depth can address exist; every common reader
    // takes the entries the pixels can reach and passes over the rest.
    const int64_t declared = coloursUsed != 0 ? int64_t{coloursUsed} : int64_t{1} << bpp;
    int64_t count = std::min<int64_t>(declared, int64_t{1} << bpp);
    // A table that would reach into the pixel data is as long as the room before them.
    if (offBits != 0) count = std::min(count, (offBits - tableStart) / entrySize);
    if (tableStart + count * entrySize > std::min<int64_t>(headSize, fileSize))
      Refuse("Datei zu kurz, die Farbtabelle ist unvollständig");
    layout.table.resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
      const uint8_t* e = head + tableStart + i * entrySize;
      layout.table[static_cast<size_t>(i)] = {e[0], e[1], e[2]};
    }
    layout.dataOffset = offBits != 0 ? offBits : tableStart + declared * entrySize;
  } else {
    layout.dataOffset = offBits != 0 ? offBits : tableStart;
  }
  return layout;
}

// Only the rows the image holds (the top ones), and of each only the bytes it holds: the rows are
// read in file order so that the file is read straight through.
void ReadRows(BinaryFile& file, const Layout& layout, Image& image) {
  const int64_t stride = Stride(layout.width, layout.bitsPerPixel);
  const int rows = image.Height(), rowBytes = image.RowBytes();
  for (int i = 0; i < rows; ++i) {
    const int y = layout.topDown ? i : rows - 1 - i;
    const int64_t stored = layout.topDown ? y : layout.height - 1 - y;
    file.Seek(layout.dataOffset + stored * stride);
    if (file.Read(image.Row(y), rowBytes) != rowBytes) Refuse("Datei zu kurz, die Bilddaten sind unvollständig");
  }
}

// Run-length data: runs of one index, absolute runs, line ends, jumps. Pixels that no run
// reaches keep index 0; runs beyond the right edge or the top are cut off. The whole stream is
// walked, as the picture's top rows come last, but only the pixels inside the image (the
// picture's top-left region) are put.
void DecodeRle(BinaryFile& file, const Layout& layout, int64_t fileSize, Image& image) {
  if (layout.dataOffset >= fileSize) Refuse("Datei zu kurz, die Bilddaten fehlen");
  const int64_t width = layout.width, height = layout.height;
  const int64_t columns = image.Width(), rows = image.Height();
  // No sensible encoder needs more than two bytes per pixel and two per row; the rest of a longer
  // file is not read.
  int64_t limit = 2 * width * height + 2 * height + 2;
  int64_t available = std::min(fileSize - layout.dataOffset, limit);
  std::vector<uint8_t> data(static_cast<size_t>(available));
  file.Seek(layout.dataOffset);
  size_t n = static_cast<size_t>(file.Read(data.data(), static_cast<int>(available)));
  bool rle8 = layout.compression == kRle8;

  int64_t x = 0, y = 0;    // y counts from the bottom row of the whole picture
  uint8_t* row = nullptr;  // the image's row at y, where it has one
  auto toRow = [&] {
    row = y < height && height - 1 - y < rows ? image.Row(static_cast<int>(height - 1 - y)) : nullptr;
  };
  toRow();
  auto put = [&](int64_t at, unsigned index) {
    if (rle8) {
      row[at] = static_cast<uint8_t>(index);
    } else {
      int shift = (at & 1) ? 0 : 4;
      uint8_t& b = row[at >> 1];
      b = static_cast<uint8_t>((b & ~(0xF << shift)) | (index & 0xF) << shift);
    }
  };
  // pixels from x on, the k-th of them index(k); x moves past all of them.
  auto run = [&](unsigned pixels, auto index) {
    const int64_t inside = row ? std::clamp<int64_t>(columns - x, 0, pixels) : 0;
    for (int64_t k = 0; k < inside; ++k) put(x + k, index(static_cast<unsigned>(k)));
    x += pixels;
  };
  auto nextRows = [&](int64_t count) {
    y += count;
    toRow();
  };

  size_t i = 0;
  bool ended = false;
  while (y < height && i + 2 <= n) {
    unsigned count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      // The part beyond the edge is cut off; at 4 bits the run alternates the byte's high and low
      // halves.
      run(static_cast<unsigned>(std::min<int64_t>(count, width - x)),
          [&](unsigned k) { return rle8 ? value : (k & 1 ? value & 0xF : value >> 4); });
    } else if (value == 0) {
      x = 0;
      nextRows(1);
    } else if (value == 1) {
      ended = true;
      break;
    } else if (value == 2) {
      if (i + 2 > n) break;
      x = std::min(x + data[i], width);
      nextRows(data[i + 1]);
      i += 2;
    } else {
      size_t bytes = rle8 ? value : (value + 1) / 2;
      if (i + bytes > n) break;
      const uint8_t* values = data.data() + i;
      run(static_cast<unsigned>(std::min<int64_t>(value, width - x)),
          [&](unsigned k) { return rle8 ? values[k] : (k & 1 ? values[k / 2] & 0xF : values[k / 2] >> 4); });
      i += (bytes + 1) & ~size_t{1};  // absolute runs are padded to whole words
    }
  }
  if (!ended && y < height) {
    if (n == static_cast<size_t>(limit)) Refuse("die komprimierten Bilddaten sind zu lang");
    Refuse("Datei zu kurz, die komprimierten Bilddaten sind unvollständig");
  }
}

}  // namespace

Image ReadBmp(BinaryFile& file, const SizeCheck& check, PictureRegion region) {
  file.Seek(0);
  int64_t fileSize = file.Size();
  std::array<uint8_t, kMaxHeadBytes> head{};
  int headSize = file.Read(head.data(), static_cast<int>(std::min<int64_t>(fileSize, kMaxHeadBytes)));
  Layout layout = ReadLayout(head.data(), headSize, fileSize);
  if (check) check(layout.width, layout.height);

  bool rle = layout.compression == kRle8 || layout.compression == kRle4;
  if (!rle) {
    // Checked before the image takes its memory. The last row may come without its padding.
    int64_t stride = Stride(layout.width, layout.bitsPerPixel);
    int64_t needed = stride * (layout.height - 1) + (int64_t{layout.width} * layout.bitsPerPixel + 7) / 8;
    if (layout.dataOffset + needed > fileSize)
      Refuse("Datei zu kurz, es fehlen " + std::to_string(layout.dataOffset + needed - fileSize) +
             " Bytes der Bilddaten");
  }
  Image image(std::min(layout.width, region.columns), std::min(layout.height, region.rows), layout.bitsPerPixel);
  if (layout.bitsPerPixel <= 8) image.SetColourTable(std::move(layout.table));
  if (layout.bitsPerPixel == 16 || layout.bitsPerPixel == 32) image.SetMasks(layout.masks);
  if (rle) {
    DecodeRle(file, layout, fileSize, image);
  } else {
    ReadRows(file, layout, image);
  }
  return image;
}

void SaveBmp(const std::string& path, const Image& image) {
  const int width = image.Width(), height = image.Height(), bitsPerPixel = image.BitsPerPixel();
  const std::vector<Rgb>& colourTable = image.ColourTable();
  const BitMasks& masks = image.Masks();
  // Few programs read 2 bits per pixel; 4 bits hold the same indices.
  int fileBpp = bitsPerPixel == 2 ? 4 : bitsPerPixel;
  int64_t stride = Stride(width, fileBpp);
  int64_t imageSize = stride * height;

  std::vector<Rgb> table;
  uint32_t coloursUsed = 0;
  if (bitsPerPixel <= 8) {
    size_t full = size_t{1} << fileBpp;
    size_t reachable = size_t{1} << bitsPerPixel;
    table.assign(colourTable.begin(), colourTable.begin() + static_cast<long>(std::min(colourTable.size(), reachable)));
    // An empty table would mean "all 2^bpp colours follow": black ones, as the pixels show.
    if (table.empty()) table.assign(full, Rgb{});
    if (table.size() < full) coloursUsed = static_cast<uint32_t>(table.size());
  }
  bool defaultMasks = (bitsPerPixel == 16 && masks == BitMasks{0x7C00, 0x03E0, 0x001F, 0}) ||
                      (bitsPerPixel == 32 && masks == BitMasks{0xFF0000, 0x00FF00, 0x0000FF, 0});
  // Other masks are written as bit fields; an alpha mask has no place in the 40-byte header and
  // is dropped (no colour depends on it).
  bool bitFields = (bitsPerPixel == 16 || bitsPerPixel == 32) && !defaultMasks;
  int64_t headerBytes = kFileHeaderSize + 40 + (bitFields ? 12 : 0) + 4 * static_cast<int64_t>(table.size());
  int64_t fileSize = headerBytes + imageSize;
  if (fileSize > INT32_MAX) throw ImageError("Ungültige Bitmap: das Bild ist zu groß für eine BMP-Datei");

  std::vector<uint8_t> head(static_cast<size_t>(headerBytes), 0);
  uint8_t* h = head.data();
  h[0] = 'B';
  h[1] = 'M';
  PutLittle32(h + 2, static_cast<uint32_t>(fileSize));
  PutLittle32(h + 10, static_cast<uint32_t>(headerBytes));
  PutLittle32(h + 14, 40);
  PutLittle32(h + 18, static_cast<uint32_t>(width));
  PutLittle32(h + 22, static_cast<uint32_t>(height));  // positive: bottom row first
  PutLittle16(h + 26, 1);
  PutLittle16(h + 28, static_cast<uint32_t>(fileBpp));
  PutLittle32(h + 30, bitFields ? kBitFields : kRgb);
  PutLittle32(h + 34, static_cast<uint32_t>(imageSize));
  PutLittle32(h + 46, coloursUsed);
  uint8_t* p = h + 54;
  if (bitFields) {
    PutLittle32(p, masks.red);
    PutLittle32(p + 4, masks.green);
    PutLittle32(p + 8, masks.blue);
    p += 12;
  }
  for (const Rgb& c : table) {
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
    p += 4;
  }

  WriteFileSafely(path, [&](BinaryFile& file) {
    std::vector<uint8_t> buffer;
    buffer.reserve(1 << 20);
    buffer.insert(buffer.end(), head.begin(), head.end());
    auto flush = [&] {
      if (file.Write(buffer.data(), static_cast<int>(buffer.size())) != static_cast<int>(buffer.size()))
        throw FileError(ENOSPC);
      buffer.clear();
    };
    for (int y = height - 1; y >= 0; --y) {
      size_t at = buffer.size();
      buffer.resize(at + static_cast<size_t>(stride), 0);
      const uint8_t* row = image.Row(y);
      if (fileBpp == bitsPerPixel) {
        std::memcpy(buffer.data() + at, row, static_cast<size_t>(image.RowBytes()));
      } else {
        for (int x = 0; x < width; ++x) {
          unsigned index = (row[x / 4] >> (6 - 2 * (x % 4))) & 3;
          buffer[at + static_cast<size_t>(x / 2)] |= static_cast<uint8_t>(index << (x % 2 ? 0 : 4));
        }
      }
      if (buffer.size() >= (1 << 20)) flush();
    }
    flush();
  });
}

}  // namespace tilewerk
