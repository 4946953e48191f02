/*
 * Makes, alters and reads PNG data in memory. MakePng writes through libpng, while BlackPng and
 * WithExtraImageData assemble chunks themselves around zlib streams, so they can produce files
 * that libpng's writer would not. The decoders feed libpng from a byte vector; a failure jumps
 * back to the setjmp in DecodeRows or ReadIndexedRows, and the outer function then frees libpng's
 * structures and reports the message. The chunk walkers share one layout: after the 8-byte
 * signature come 4 bytes of length, 4 of type, the data and 4 of checksum.
 */
#include "support/PngMaker.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tilewerk {

// A palette picture has one channel because its sample is the index. Whatever is not listed counts
// as four, which covers RGB with alpha.
int PngChannels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

namespace {

// libpng calls this for each piece of output; its io pointer is the vector handed to
// png_set_write_fn.
void Append(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Memory needs no flushing, but libpng's default flush would take the io pointer for a FILE.
void NoFlush(png_structp) {}

// A maker that fails has a fault of its own; the test program stops there (an exception must
// not pass through libpng).
[[noreturn]] void Abort(png_structp, png_const_charp message) {
  std::fprintf(stderr, "MakePng: %s\n", message);
  std::abort();
}

}  // namespace

Bytes MakePng(const PngSpec& spec) {
  const int channels = PngChannels(spec.colourType);
  // Rounded up to whole bytes: 5 grey pixels of 2 bits are 10 bits, (10 + 7) / 8 = 2 bytes.
  const size_t rowBytes = (static_cast<size_t>(spec.width) * channels * spec.bitDepth + 7) / 8;
  std::vector<Bytes> rows(static_cast<size_t>(spec.height), Bytes(rowBytes, 0));
  for (int y = 0; y < spec.height; ++y) {
    Bytes& row = rows[static_cast<size_t>(y)];
    for (int x = 0; x < spec.width; ++x)
      for (int c = 0; c < channels; ++c) {
        // Below 16 bits the sample must fit the bit depth: a larger one would spill into its left
        // neighbour's bits, as the value is not masked. At 2 bits, x = 1 and v = 3 in a
        // one-channel row give a shift of 4 and so 0x30.
        unsigned v = spec.sample(x, y, c);
        size_t bit = (static_cast<size_t>(x) * channels + c) * spec.bitDepth;
        if (spec.bitDepth == 16) {
          // PNG stores 16-bit samples high byte first.
          row[bit / 8] = static_cast<uint8_t>(v >> 8);
          row[bit / 8 + 1] = static_cast<uint8_t>(v);
        } else {
          // Samples below 8 bits are packed leftmost pixel in the high bits.
          row[bit / 8] |= static_cast<uint8_t>(v << (8 - spec.bitDepth - bit % 8));
        }
      }
  }
  std::vector<png_bytep> pointers;
  for (Bytes& row : rows) pointers.push_back(row.data());

  Bytes out;
  // Errors raise only from libpng's writer calls below, which allocate nothing we own.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Abort, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, Append, NoFlush);
  // The header values go in first because libpng checks the palette and the transparency against
  // the colour type.
  png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height), spec.bitDepth,
               spec.colourType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> plte;
  for (const Rgb& c : spec.palette) plte.push_back({c.red, c.green, c.blue});
  if (!plte.empty()) png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
  // For grey and RGB pictures this zero value is the transparent colour, so black is what becomes
  // transparent; palette pictures use the alpha list instead.
  png_color_16 transparentValue{};
  if (!spec.transparency.empty() || spec.greyOrRgbTransparency)
    png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()), &transparentValue);
  png_write_info(png, info);
  // All rows are handed over at once because an interlaced picture is written in several passes
  // over them.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Returns where the first chunk of that type begins, at its length field and not its type, or -1.
// FixPngChunkCrc takes the same offset.
long FindPngChunk(const Bytes& file, const char* type) {
  size_t at = 8;
  while (at + 8 <= file.size()) {
    uint32_t length = static_cast<uint32_t>(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]);
    if (std::memcmp(file.data() + at + 4, type, 4) == 0) return static_cast<long>(at);
    // 12 is the length, type and checksum fields; the length itself counts only the data.
    at += 12 + length;
  }
  return -1;
}

// Call this after changing a chunk's type or data, with an offset that was found, not -1. The
// length field must be right, as it decides where the checksum goes.
void FixPngChunkCrc(Bytes& file, long offset) {
  size_t at = static_cast<size_t>(offset);
  uint32_t length = static_cast<uint32_t>(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]);
  // The checksum covers the type and the data but not the length, hence the start at + 4 and the 4
  // extra bytes.
  uLong crc = crc32(0, file.data() + at + 4, 4 + length);
  for (int i = 0; i < 4; ++i) file[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

namespace {

uint32_t BigEndian32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 |
         at[3];
}

// The checksum is computed over the bytes already appended, so type and data need no joint buffer.
// A length of 0 with null data gives an empty chunk, as IEND needs.
void AppendChunk(Bytes& out, const char* type, const uint8_t* data, size_t length) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(length >> (24 - 8 * i)));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + length);
  uLong crc = crc32(0, out.data() + start, static_cast<uInt>(4 + length));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
}

}  // namespace

// Inflates the picture data, deflates it again with extraBytes zeros behind it and puts the result
// in place of the old IDAT chunks. The header stays as it was, so the stream holds more than the
// stated size calls for, while checksums and stream stay valid.
Bytes WithExtraImageData(const Bytes& png, size_t extraBytes) {
  // The filtered rows, as the file's IDAT chunks hold them.
  Bytes compressed;
  size_t first = 0, end = 0;
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = BigEndian32(png.data() + at);
    if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0) {
      // 0 can mean "none yet" because the signature occupies the start of the file. Everything
      // from first to end is replaced, which relies on the IDAT chunks following one another, as
      // PNG demands.
      if (first == 0) first = at;
      end = at + 12 + length;
      compressed.insert(compressed.end(), png.begin() + static_cast<long>(at + 8),
                        png.begin() + static_cast<long>(at + 8 + length));
    }
    at += 12 + length;
  }
  // Room for 1 MiB of filtered rows; a picture with more makes uncompress fail and the program
  // abort.
  Bytes rows(1 << 20);
  uLongf rowBytes = rows.size();
  if (uncompress(rows.data(), &rowBytes, compressed.data(), compressed.size()) != Z_OK) std::abort();
  rows.resize(rowBytes);

  // One stream: the rows, then the zeros, deflated a block at a time.
  z_stream stream{};
  if (deflateInit(&stream, 1) != Z_OK) std::abort();
  Bytes data, out(1 << 16);
  const Bytes zeros(1 << 16, 0);
  // Feeds one piece of input and collects the output. A completely filled buffer may mean that
  // more is waiting, so deflate is called again until it leaves space.
  auto deflateSome = [&](const uint8_t* in, size_t n, int flush) {
    stream.next_in = const_cast<uint8_t*>(in);
    stream.avail_in = static_cast<uInt>(n);
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      data.insert(data.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  };
  deflateSome(rows.data(), rows.size(), Z_NO_FLUSH);
  for (size_t left = extraBytes; left > 0;) {
    // The same 64 KiB of zeros is fed repeatedly, so a very large extraBytes costs no matching
    // memory.
    const size_t n = std::min(left, zeros.size());
    deflateSome(zeros.data(), n, Z_NO_FLUSH);
    left -= n;
  }
  // Without this call the stream would lack its last block and checksum.
  deflateSome(nullptr, 0, Z_FINISH);
  deflateEnd(&stream);

  Bytes result(png.begin(), png.begin() + static_cast<long>(first));
  // The new stream is cut into chunks of 64 KiB: 150000 bytes become 65536, 65536 and 18928.
  for (size_t at = 0; at < data.size(); at += 1 << 16)
    AppendChunk(result, "IDAT", data.data() + at, std::min<size_t>(1 << 16, data.size() - at));
  result.insert(result.end(), png.begin() + static_cast<long>(end), png.end());
  return result;
}

namespace {

// One object serves as libpng's io pointer and its error pointer. An empty error text means that
// libpng reported no failure.
struct MemoryInput {
  const Bytes* file;
  size_t at;
  char error[200];
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
  auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
  // at never passes the file's size, so the subtraction cannot wrap. png_error does not return, so
  // the copy runs only when enough bytes are left.
  if (length > input->file->size() - input->at) png_error(png, "Read Error: the file ends here");
  std::memcpy(out, input->file->data() + input->at, length);
  input->at += length;
}

// libpng requires an error handler not to return. The message is copied, cut to 199 characters if
// need be, before the jump.
void KeepError(png_structp png, png_const_charp message) {
  auto* input = static_cast<MemoryInput*>(png_get_error_ptr(png));
  std::snprintf(input->error, sizeof input->error, "%s", message);
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// libpng jumps out of here on a failure: nothing in it has a destructor. The rows are handed over
// one at a time, from row (rowSize bytes).
bool DecodeRows(png_structp png, png_infop info, uint8_t* row, size_t rowSize,
                const std::function<bool(int, int)>& header, const std::function<void(int, const uint8_t*)>& take) {
  // setjmp returns 0 when first called and another value when KeepError jumps back here, so every
  // libpng failure below ends in this return.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  // These settings bring every colour type to 8-bit blue, green, red. Expanding turns indices and
  // low-depth grey into full samples and transparency into alpha, which is then dropped.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // Tilewerk writes no interlaced file, and one row buffer could not take their passes.
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_error(png, "interlaced: not decoded here");
  // Needed after the settings above, so that png_get_rowbytes tells the size of the converted row.
  png_read_update_info(png, info);
  const auto width = static_cast<int>(png_get_image_width(png, info));
  const auto height = static_cast<int>(png_get_image_height(png, info));
  // The row must fit the one shared buffer. header learns the size before any row is read and can
  // end the decoding by returning false.
  if (png_get_rowbytes(png, info) > rowSize || !header(width, height)) return false;
  for (int y = 0; y < height; ++y) {
    png_read_row(png, row, nullptr);
    take(y, row);
  }
  // Reads on to the end of the file, so damage behind the last row also counts as a failure.
  png_read_end(png, nullptr);
  return true;
}

// As DecodeRows: libpng may jump out of here, and nothing in it has a destructor.
bool ReadIndexedRows(png_structp png, png_infop info, IndexedPngFile& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.bitDepth = png_get_bit_depth(png, info);
  out.colourType = png_get_color_type(png, info);
  // One byte per pixel is what lets the rows below be read straight into pixels at a distance of
  // width bytes. The size limits are tested before that memory is requested.
  if (out.bitDepth != 8 || png_get_channels(png, info) != 1 ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || out.width > (1 << 16) || out.height > (1 << 16))
    png_error(png, "not an 8-bit picture of one channel and one pass: not read here");
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &entries, &count) & PNG_INFO_PLTE)
    for (int i = 0; i < count; ++i) out.palette.push_back({entries[i].blue, entries[i].green, entries[i].red});
  png_bytep alpha = nullptr;
  int alphas = 0;
  // The list may be shorter than the palette; PNG treats the remaining entries as opaque.
  if (png_get_tRNS(png, info, &alpha, &alphas, nullptr) & PNG_INFO_tRNS) out.transparency.assign(alpha, alpha + alphas);
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y)
    png_read_row(png, out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width), nullptr);
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool ReadIndexedWithLibpng(const Bytes& png, IndexedPngFile& out, std::string* error) {
  MemoryInput input{&png, 0, {}};
  // Clears what an earlier read left. After a failure out may still hold the parts read before it.
  out = {};
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, KeepError, IgnoreWarning);
  png_infop info = png_create_info_struct(reader);
  png_set_read_fn(reader, &input, ReadFromMemory);
  const bool read = ReadIndexedRows(reader, info, out);
  // Reached on failure too, since the jump lands inside ReadIndexedRows and that returns normally.
  png_destroy_read_struct(&reader, &info, nullptr);
  if (!read && error) *error = input.error;
  return read;
}

bool DecodeWithLibpng(const Bytes& png, const std::function<bool(int width, int height)>& header,
                      const std::function<void(int y, const uint8_t* bgr)>& row, std::string* error) {
  MemoryInput input{&png, 0, {}};
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, KeepError, IgnoreWarning);
  png_infop info = png_create_info_struct(reader);
  png_set_read_fn(reader, &input, ReadFromMemory);
  // Lifts libpng's default limit of a million pixels a side, so that the row buffer and header
  // decide on the size.
  png_set_user_limits(reader, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // As wide as a PNG the tests meet may be: a strip of a million pixels.
  Bytes buffer(3 << 20);
  const bool decoded = DecodeRows(reader, info, buffer.data(), buffer.size(), header, row);
  png_destroy_read_struct(&reader, &info, nullptr);
  if (!decoded && error) *error = input.error[0] ? input.error : "refused by the caller";
  return decoded;
}

// Reads the header at its fixed places, width at 16, height at 20, depth at 24 and colour type at
// 25, and returns the filter type of each row. It assumes a picture without interlacing.
std::vector<int> PngRowFilters(const Bytes& png) {
  const uint32_t width = BigEndian32(png.data() + 16), height = BigEndian32(png.data() + 20);
  const int channels = PngChannels(png[25]);
  // The leading 1 is the filter byte before each row: 3 RGB pixels of 8 bits take 1 + 9 = 10
  // bytes.
  const size_t rowBytes = 1 + (static_cast<size_t>(width) * static_cast<size_t>(channels) * png[24] + 7) / 8;
  Bytes compressed;
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = BigEndian32(png.data() + at);
    if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0)
      compressed.insert(compressed.end(), png.begin() + static_cast<long>(at + 8),
                        png.begin() + static_cast<long>(at + 8 + length));
    at += 12 + length;
  }
  Bytes rows(rowBytes * height);
  uLongf size = rows.size();
  // Data that is damaged, or does not fill the rows exactly, gives an empty list.
  if (uncompress(rows.data(), &size, compressed.data(), compressed.size()) != Z_OK || size != rows.size()) return {};
  std::vector<int> filters;
  for (size_t y = 0; y < height; ++y) filters.push_back(rows[y * rowBytes]);
  return filters;
}

// Streams one black row into the deflater height times, so a huge picture needs memory for a
// single row and the compressed data only.
Bytes BlackPng(int width, int height) {
  Bytes result = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t header[13] = {};
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (24 - 8 * i));
    header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (24 - 8 * i));
  }
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  AppendChunk(result, "IHDR", header, sizeof header);
  z_stream stream{};
  if (deflateInit(&stream, 9) != Z_OK) std::abort();
  const Bytes row(3 * static_cast<size_t>(width) + 1, 0);  // filter type None, black
  Bytes data, out(1 << 16);
  // The extra round at y == height has no input and only finishes the stream.
  for (int y = 0; y <= height; ++y) {
    stream.next_in = const_cast<uint8_t*>(row.data());
    stream.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
    const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      data.insert(data.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  AppendChunk(result, "IDAT", data.data(), data.size());
  AppendChunk(result, "IEND", nullptr, 0);
  return result;
}

}  // namespace tilewerk
