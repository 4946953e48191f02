// PNG files. Reading goes through libpng, which reports its failures with longjmp; that must never
// pass a C++ object with a destructor, so every call that may fail sits in a small function of its
// own that does nothing but set the jump target and call libpng, and whatever our callbacks catch
// (a read failure) waits in the context until that function has returned. Only then does the
// failure become an exception.
//
// Writing is our own: the few chunks of an RGB or palette picture around one zlib stream made by
// libdeflate, which deflates a whole sheet several times faster than zlib at a smaller size.

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "files/PictureFormats.h"

namespace tilewerk {

namespace {

constexpr int kSignatureBytes = 8;

// Reading feeds libpng's progressive reader block by block and stops as soon as the last row is
// complete: whatever follows (more compressed data, the end chunk) is never read, so a small
// picture with a long compressed tail costs no more than the picture itself.
constexpr int kHeadBlock = 1024;  // until the header is taken: a refused size reads little
constexpr int kRowBlock = 64 * 1024;
// For an image of the picture's top rows only: a block of well compressed rows inflates to a
// thousand times its size, all of it decoded before the next look at the rows, and a large
// block would so decode thousands of rows beyond the image.
constexpr int kPartBlock = 1024;

// What the jumping steps and libpng's call-backs hand back to the C++ side.
struct PngContext {
  BinaryFile* file = nullptr;
  const SizeCheck* check = nullptr;
  PictureRegion region;
  std::exception_ptr failure;  // a failure of our own, raised after the jump
  bool cut = false;            // the file ended before the rows were complete
  bool ended = false;          // libpng reached the end chunk
  bool interlaced = false;
  std::optional<Image> image;  // made once the header is taken: the picture, or its region
  // An interlaced picture cut at the side: its rows whole, as each pass merges into what the
  // passes before left, until they go into the image.
  std::vector<uint8_t> wholeRows;
  size_t wholeRowBytes = 0;
  char message[160] = {};  // libpng's first complaint
};

[[noreturn]] void Refuse(const std::string& what) { throw ImageError("Ungültige Bitmap: " + what); }
// A damaged PNG is named as one: "Bitmap" would send the user looking for a BMP file.
[[noreturn]] void RefuseDamaged(const std::string& what) { throw ImageError("Ungültige PNG-Datei: " + what); }

PngContext& ContextOf(png_structp png) { return *static_cast<PngContext*>(png_get_error_ptr(png)); }

void OnError(png_structp png, png_const_charp message) {
  PngContext& context = ContextOf(png);
  if (context.message[0] == 0) std::snprintf(context.message, sizeof context.message, "%s", message);
  png_longjmp(png, 1);
}

// Ancillary oddities (an unusual colour profile, a bad text chunk) do not stop a picture loading.
void OnWarning(png_structp, png_const_charp) {}

// Runs a step of our own inside a call-back; what it throws waits in the context. Nothing with a
// destructor is alive once it has returned, so the caller may jump.
template <class Step>
bool Caught(PngContext& context, Step step) {
  try {
    return step();
  } catch (...) {
    context.failure = std::current_exception();
    return false;
  }
}

// The header's size, before any memory is taken for the rows.
bool TakeSize(png_structp png, png_infop info, PngContext& context) {
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
  context.interlaced = interlace != PNG_INTERLACE_NONE;
  // libpng refuses a width or height beyond 2^31 - 1 while it reads the header.
  if (*context.check) (*context.check)(static_cast<int>(width), static_cast<int>(height));
  if (int64_t{width} * height > kMaxImagePixels)
    Refuse("das Bild ist mit " + std::to_string(width) + " x " + std::to_string(height) +
           " Pixeln zu groß (höchstens 64 Millionen Pixel)");
  return true;
}

bool MakeImage(png_structp png, png_infop info, PngContext& context, bool palette) {
  const int width = static_cast<int>(png_get_image_width(png, info));
  const int height = static_cast<int>(png_get_image_height(png, info));
  const int depth = palette ? png_get_bit_depth(png, info) : 24;
  Image& image =
      context.image.emplace(std::min(width, context.region.columns), std::min(height, context.region.rows), depth);
  // Whatever the file holds, libpng must now deliver exactly our rows.
  context.wholeRowBytes = (static_cast<size_t>(width) * static_cast<size_t>(depth) + 7) / 8;
  if (png_get_rowbytes(png, info) != context.wholeRowBytes) Refuse("die PNG-Pixel lassen sich nicht umwandeln");
  if (context.interlaced && image.Width() < width)
    context.wholeRows.resize(context.wholeRowBytes * static_cast<size_t>(image.Height()));
  if (palette) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    std::vector<Rgb> table;
    for (int i = 0; i < count; ++i) table.push_back({entries[i].blue, entries[i].green, entries[i].red});
    image.SetColourTable(std::move(table));
  }
  return true;
}

// The header is complete. Sets up the conversion to the image's pixel layout: palette rows stay
// as stored (their packing matches ours), everything else becomes 8-bit blue-green-red.
void OnInfo(png_structp png, png_infop info) {
  PngContext& context = ContextOf(png);
  if (!Caught(context, [&] { return TakeSize(png, info, context); })) png_error(png, "refused");
  const bool palette = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  if (!palette) {
    png_set_strip_16(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_bgr(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (!Caught(context, [&] { return MakeImage(png, info, context, palette); })) png_error(png, "refused");
}

// An interlaced file passes over the rows several times, and libpng merges each pass into what
// the row already holds. Rows below the image, and bytes beyond its side, are not kept.
void OnRow(png_structp png, png_bytep row, png_uint_32 y, int) {
  PngContext& context = ContextOf(png);
  if (!row || !context.image || y >= static_cast<png_uint_32>(context.image->Height())) return;
  Image& image = *context.image;
  const int at = static_cast<int>(y);
  if (!context.wholeRows.empty()) {
    png_progressive_combine_row(png, context.wholeRows.data() + context.wholeRowBytes * y, row);
  } else if (context.interlaced) {
    png_progressive_combine_row(png, image.Row(at), row);
  } else {
    std::memcpy(image.Row(at), row, static_cast<size_t>(image.RowBytes()));
  }
}

void OnEnd(png_structp png, png_infop) { ContextOf(png).ended = true; }

// After the image's last row libpng has moved past it: in an interlaced file, in the last pass,
// which holds the odd rows and follows the passes that hold all the others, so an image of the
// picture's top rows is complete once that pass has gone past them.
bool RowsComplete(png_structp png, const PngContext& context) {
  if (!context.image) return false;
  const auto rows = static_cast<png_uint_32>(context.image->Height());
  if (!context.interlaced) return png_get_current_row_number(png) >= rows;
  const int pass = png_get_current_pass_number(png);
  return pass >= 7 || (pass == 6 && png_get_current_row_number(png) >= rows);
}

// An interlaced picture cut at the side: its complete rows, cut, into the image.
void KeepWholeRows(PngContext& context) {
  Image& image = *context.image;
  for (int y = 0; y < image.Height(); ++y)
    std::memcpy(image.Row(y), context.wholeRows.data() + context.wholeRowBytes * static_cast<size_t>(y),
                static_cast<size_t>(image.RowBytes()));
}

int BlockSize(png_structp png, png_infop info, const PngContext& context) {
  if (!context.image) return kHeadBlock;
  return static_cast<png_uint_32>(context.image->Height()) < png_get_image_height(png, info) ? kPartBlock : kRowBlock;
}

int ReadBlock(PngContext& context, uint8_t* block, int size) {
  int got = -1;
  Caught(context, [&] {
    got = context.file->Read(block, size);
    return true;
  });
  return got;
}

// The jumping step: false when libpng or the file gave up; the reason is in the context.
bool FeedRows(png_structp png, png_infop info, PngContext& context, uint8_t* block) {
  if (setjmp(png_jmpbuf(png))) return false;
  while (!RowsComplete(png, context)) {
    if (context.ended) {
      // The end chunk came before the last row: the zlib stream ended early.
      std::snprintf(context.message, sizeof context.message, "%s", "Not enough image data");
      return false;
    }
    const int got = ReadBlock(context, block, BlockSize(png, info, context));
    if (got < 0) return false;
    if (got == 0) {
      context.cut = true;
      return false;
    }
    png_process_data(png, info, block, static_cast<size_t>(got));
  }
  return true;
}

[[noreturn]] void Fail(const PngContext& context) {
  if (context.failure) std::rethrow_exception(context.failure);
  if (context.cut) RefuseDamaged("Datei zu kurz, die PNG-Daten sind unvollständig");
  RefuseDamaged(std::string("die Datei ist beschädigt (libpng: ") + context.message + ")");
}

class PngReader {
 public:
  explicit PngReader(PngContext& context) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) throw std::bad_alloc();
    png_set_progressive_read_fn(png_, &context, OnInfo, OnRow, OnEnd);
    // Our own limit on the pixel count decides, with its own message; libpng's default would
    // refuse wide strips that BMP files may hold.
    png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Writing.

using Bytes = std::vector<uint8_t>;

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kIdatBytes = size_t{1} << 20;
// Pictures whose filtered rows take at least this many bytes are written for speed (a sheet),
// smaller ones (tiles, swatches) as small as per-row filter choice and libdeflate's strongest
// level make them.
constexpr size_t kLargePicture = size_t{1} << 20;
constexpr int kSmallLevel = 12;
constexpr int kLargeLevel = 1;

void PutBigEndian32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

struct CompressorFree {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

Compressor MakeCompressor(int level) {
  Compressor compressor(libdeflate_alloc_compressor(level));
  if (!compressor) throw std::bad_alloc();
  return compressor;
}

// Room for a whole picture's bytes, neither cleared nor touched beyond what is written: a sheet's
// megabytes cost their page faults only where they hold something.
std::unique_ptr<uint8_t[]> Room(size_t size) { return std::make_unique_for_overwrite<uint8_t[]>(size); }

// A zlib stream of the data, at most bound bytes, into a new buffer; returns its size.
size_t Deflate(const uint8_t* data, size_t size, int level, std::unique_ptr<uint8_t[]>& stream) {
  const Compressor compressor = MakeCompressor(level);
  const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
  stream = Room(bound);
  const size_t made = libdeflate_zlib_compress(compressor.get(), data, size, stream.get(), bound);
  if (made == 0) throw std::bad_alloc();  // cannot happen within the bound
  return made;
}

// One row of the picture in red-green-blue order.
void SwapRedBluePlain(const uint8_t* bgr, size_t width, uint8_t* rgb) {
  for (size_t x = 0; x < width; ++x) {
    rgb[3 * x] = bgr[3 * x + 2];
    rgb[3 * x + 1] = bgr[3 * x + 1];
    rgb[3 * x + 2] = bgr[3 * x];
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Five pixels per shuffle: 16 bytes are read and written, the 16th as it was, and the next step
// writes it again correctly.
__attribute__((target("ssse3"))) void SwapRedBlueSsse3(const uint8_t* bgr, size_t width, uint8_t* rgb) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  size_t x = 0;
  for (; 3 * x + 16 <= 3 * width; x += 5)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + 3 * x),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x)), order));
  SwapRedBluePlain(bgr + 3 * x, width - x, rgb + 3 * x);
}

const bool cpuHasSsse3 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}();
#endif

void RgbRow(const Image& image, int y, uint8_t* rgb) {
  const auto width = static_cast<size_t>(image.Width());
#if defined(__x86_64__) || defined(__i386__)
  if (cpuHasSsse3) return SwapRedBlueSsse3(image.Row(y), width, rgb);
#endif
  SwapRedBluePlain(image.Row(y), width, rgb);
}

// PNG filter `type` of one row of n bytes (3 to a pixel) against the row above (zeros above the
// first row): each byte less its prediction from the left, upper and upper left bytes.
int PaethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

void FilterRow(int type, const uint8_t* row, const uint8_t* up, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) {
    const int a = i >= 3 ? row[i - 3] : 0, b = up[i], c = i >= 3 ? up[i - 3] : 0;
    int prediction = 0;
    switch (type) {
      case 1:
        prediction = a;
        break;
      case 2:
        prediction = b;
        break;
      case 3:
        prediction = (a + b) / 2;
        break;
      case 4:
        prediction = PaethPredictor(a, b, c);
        break;
      default:
        break;
    }
    out[i] = static_cast<uint8_t>(row[i] - prediction);
  }
}

#if defined(__SSE2__)
// The Paeth prediction of eight bytes widened to 16 bits: the first of left, upper and upper left
// at the least distance.
__m128i PaethPrediction(__m128i a, __m128i b, __m128i c) {
  auto abs16 = [](__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); };
  const __m128i pa = abs16(_mm_sub_epi16(b, c));
  const __m128i pb = abs16(_mm_sub_epi16(a, c));
  const __m128i pc = abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
  const __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
  const __m128i takeA = _mm_cmpeq_epi16(pa, least);
  const __m128i takeB = _mm_andnot_si128(takeA, _mm_cmpeq_epi16(pb, least));
  const __m128i takeC = _mm_andnot_si128(_mm_or_si128(takeA, takeB), _mm_set1_epi16(-1));
  return _mm_or_si128(_mm_or_si128(_mm_and_si128(takeA, a), _mm_and_si128(takeB, b)), _mm_and_si128(takeC, c));
}
#endif

// The Paeth filter of a row, 16 bytes at a time where SSE2 is there (every x86-64 processor).
void PaethRow(const uint8_t* row, const uint8_t* up, size_t n, uint8_t* out) {
  size_t i = std::min<size_t>(n, 3);
  FilterRow(4, row, up, i, out);
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  for (; i + 16 <= n; i += 16) {
    const __m128i a = load(row + i - 3), b = load(up + i), c = load(up + i - 3);
    const __m128i low =
        PaethPrediction(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i high =
        PaethPrediction(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(load(row + i), _mm_packus_epi16(low, high)));
  }
#endif
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - PaethPredictor(row[i - 3], up[i], up[i - 3]));
}

// The filter whose bytes, taken as signed, add up to the least: the usual guess at what deflates
// best, tried on every row of a small picture.
void FilterRowAdaptively(const uint8_t* row, const uint8_t* up, size_t n, uint8_t* out, Bytes& trial) {
  trial.resize(n);
  uint64_t bestSum = UINT64_MAX;
  for (int type = 0; type <= 4; ++type) {
    FilterRow(type, row, up, n, trial.data());
    uint64_t sum = 0;
    for (uint8_t v : trial) sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(v)));
    if (sum < bestSum) {
      bestSum = sum;
      out[0] = static_cast<uint8_t>(type);
      std::memcpy(out + 1, trial.data(), n);
    }
  }
}

// Rows first..first+count-1 filtered into out, each as its filter type and its bytes: Paeth
// throughout for a large picture (near the best choice on drawn pictures, and no trials), the
// best guess per row for a small one.
void FilterRows(const Image& image, int first, int count, bool large, uint8_t* out) {
  const size_t n = 3 * static_cast<size_t>(image.Width());
  Bytes above(n, 0), current(n), trial;
  if (first > 0) RgbRow(image, first - 1, above.data());
  for (int y = first; y < first + count; ++y, out += n + 1) {
    RgbRow(image, y, current.data());
    if (large) {
      out[0] = 4;
      PaethRow(current.data(), above.data(), n, out + 1);
    } else {
      FilterRowAdaptively(current.data(), above.data(), n, out, trial);
    }
    std::swap(above, current);
  }
}

// Chunks written through a buffer, long stretches of data straight from where they are; a short
// write means a full disk.
class ChunkWriter {
 public:
  explicit ChunkWriter(BinaryFile& file) : file_(file) {}
  void Put(const uint8_t* bytes, size_t count) { buffer_.insert(buffer_.end(), bytes, bytes + count); }
  void Chunk(const char* type, const uint8_t* data, size_t count) {
    std::array<uint8_t, 8> head{};
    PutBigEndian32(head.data(), static_cast<uint32_t>(count));
    std::memcpy(head.data() + 4, type, 4);
    uint32_t crc = libdeflate_crc32(0, head.data() + 4, 4);
    if (count) crc = libdeflate_crc32(crc, data, count);
    std::array<uint8_t, 4> tail{};
    PutBigEndian32(tail.data(), crc);
    Put(head.data(), head.size());
    if (count >= kDirectBytes) {
      Flush();
      WriteOut(data, count);
    } else if (count) {
      Put(data, count);
    }
    Put(tail.data(), tail.size());
  }
  // The data as IDAT chunks of at most kIdatBytes.
  void Idat(const uint8_t* data, size_t count) {
    for (size_t at = 0; at < count; at += kIdatBytes) Chunk("IDAT", data + at, std::min(kIdatBytes, count - at));
  }
  void Flush() {
    WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

 private:
  static constexpr size_t kDirectBytes = 65536;
  void WriteOut(const uint8_t* bytes, size_t count) {
    const auto size = static_cast<int>(count);  // at most one IDAT chunk
    if (file_.Write(bytes, size) != size) throw FileError(ENOSPC);
  }
  BinaryFile& file_;
  Bytes buffer_;
};

// The whole picture's rows filtered and deflated into IDAT chunks.
void WriteDeflated(ChunkWriter& out, const Image& image, bool large, int level) {
  const size_t size = (3 * static_cast<size_t>(image.Width()) + 1) * static_cast<size_t>(image.Height());
  std::unique_ptr<uint8_t[]> rows = Room(size), stream;
  FilterRows(image, 0, image.Height(), large, rows.get());
  const size_t made = Deflate(rows.get(), size, level, stream);
  rows.reset();
  out.Idat(stream.get(), made);
}

// Whether deflating a large picture is worth its time, judged on one band of 16 rows in every 16:
// noise (a sheet of random tiles) shrinks by a percent or less at many times the cost of storing.
bool WorthDeflating(const Image& image) {
  constexpr int kBand = 16, kEvery = 16;
  const size_t rowBytes = 3 * static_cast<size_t>(image.Width()) + 1;
  Bytes sample;
  for (int y = 0; y < image.Height(); y += kBand * kEvery) {
    const int rows = std::min(kBand, image.Height() - y);
    const size_t at = sample.size();
    sample.resize(at + static_cast<size_t>(rows) * rowBytes);
    FilterRows(image, y, rows, true, sample.data() + at);
  }
  std::unique_ptr<uint8_t[]> stream;
  return Deflate(sample.data(), sample.size(), kLargeLevel, stream) < sample.size() - sample.size() / 16;
}

// The rows unfiltered in stored deflate blocks, streamed into IDAT chunks without the whole
// picture ever being copied.
void WriteStored(ChunkWriter& out, const Image& image) {
  const size_t n = 3 * static_cast<size_t>(image.Width());
  const uint64_t total = (n + 1) * static_cast<uint64_t>(image.Height());
  Bytes idat;
  idat.reserve(kIdatBytes);
  auto emit = [&](const uint8_t* bytes, size_t count) {
    while (count > 0) {
      const size_t take = std::min(count, kIdatBytes - idat.size());
      idat.insert(idat.end(), bytes, bytes + take);
      bytes += take, count -= take;
      if (idat.size() == kIdatBytes) out.Chunk("IDAT", idat.data(), idat.size()), idat.clear();
    }
  };
  const std::array<uint8_t, 2> zlibHeader = {0x78, 0x01};  // deflate, 32 KB window, fastest
  emit(zlibHeader.data(), zlibHeader.size());
  uint64_t left = total;  // bytes still to be stored
  size_t blockLeft = 0;   // bytes the current block still takes
  uint32_t adler = 1;
  auto store = [&](const uint8_t* bytes, size_t count) {
    adler = libdeflate_adler32(adler, bytes, count);
    while (count > 0) {
      if (blockLeft == 0) {
        blockLeft = static_cast<size_t>(std::min<uint64_t>(left, 65535));
        const auto length = static_cast<uint16_t>(blockLeft);
        const std::array<uint8_t, 5> head = {static_cast<uint8_t>(left == blockLeft ? 1 : 0),
                                             static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                             static_cast<uint8_t>(~length), static_cast<uint8_t>(~length >> 8)};
        emit(head.data(), head.size());
      }
      const size_t take = std::min(count, blockLeft);
      emit(bytes, take);
      bytes += take, count -= take, blockLeft -= take, left -= take;
    }
  };
  Bytes row(n + 1);
  row[0] = 0;  // filter type None
  for (int y = 0; y < image.Height(); ++y) {
    RgbRow(image, y, row.data() + 1);
    store(row.data(), row.size());
  }
  std::array<uint8_t, 4> trailer{};
  PutBigEndian32(trailer.data(), adler);
  emit(trailer.data(), trailer.size());
  if (!idat.empty()) out.Chunk("IDAT", idat.data(), idat.size());
}

}  // namespace

bool HasPngSignature(const uint8_t* head, int64_t size) {
  return size >= kSignatureBytes && png_sig_cmp(head, 0, kSignatureBytes) == 0;
}

Image ReadPng(BinaryFile& file, const SizeCheck& check, PictureRegion region) {
  PngContext context;
  context.file = &file;
  context.check = &check;
  context.region = region;
  file.Seek(0);
  auto block = std::make_unique_for_overwrite<uint8_t[]>(kRowBlock);
  PngReader reader(context);
  if (!FeedRows(reader.png(), reader.info(), context, block.get())) Fail(context);
  if (!context.wholeRows.empty()) KeepWholeRows(context);
  return std::move(*context.image);
}

void WritePng(BinaryFile& file, const Image& image) {
  ChunkWriter out(file);
  out.Put(kPngSignature.data(), kPngSignature.size());
  std::array<uint8_t, 13> header{};
  PutBigEndian32(header.data(), static_cast<uint32_t>(image.Width()));
  PutBigEndian32(header.data() + 4, static_cast<uint32_t>(image.Height()));
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB; compression, filter method and interlacing all 0
  out.Chunk("IHDR", header.data(), header.size());
  const size_t size = (3 * static_cast<size_t>(image.Width()) + 1) * static_cast<size_t>(image.Height());
  if (size < kLargePicture) {
    WriteDeflated(out, image, false, kSmallLevel);
  } else if (WorthDeflating(image)) {
    WriteDeflated(out, image, true, kLargeLevel);
  } else {
    WriteStored(out, image);
  }
  out.Chunk("IEND", nullptr, 0);
  out.Flush();
}

void WriteIndexedPng(BinaryFile& file, const Image& image) {
  const std::vector<Rgb>& table = image.ColourTable();
  if (image.BitsPerPixel() != 8 || table.empty() || table.size() > 256)
    throw ImageError("Ungültige Bitmap: nur ein 8-Bit-Bild mit Farbtabelle wird als Palettenbild gespeichert");
  ChunkWriter out(file);
  out.Put(kPngSignature.data(), kPngSignature.size());
  std::array<uint8_t, 13> header{};
  PutBigEndian32(header.data(), static_cast<uint32_t>(image.Width()));
  PutBigEndian32(header.data() + 4, static_cast<uint32_t>(image.Height()));
  header[8] = 8;  // bits per pixel
  header[9] = 3;  // palette; compression, filter method and interlacing all 0
  out.Chunk("IHDR", header.data(), header.size());
  Bytes colours;
  for (const Rgb& entry : table) colours.insert(colours.end(), {entry.red, entry.green, entry.blue});
  out.Chunk("PLTE", colours.data(), colours.size());
  // Entry 0 is transparent in the game; every later entry stays opaque.
  const uint8_t transparent = 0;
  out.Chunk("tRNS", &transparent, 1);
  // Entry numbers are no quantities that a neighbour predicts, so every row goes unfiltered.
  const size_t width = static_cast<size_t>(image.Width());
  const size_t size = (width + 1) * static_cast<size_t>(image.Height());
  std::unique_ptr<uint8_t[]> rows = Room(size), stream;
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* row = rows.get() + static_cast<size_t>(y) * (width + 1);
    row[0] = 0;
    std::memcpy(row + 1, image.Row(y), width);
  }
  const size_t made = Deflate(rows.get(), size, size < kLargePicture ? kSmallLevel : kLargeLevel, stream);
  rows.reset();
  out.Idat(stream.get(), made);
  out.Chunk("IEND", nullptr, 0);
  out.Flush();
}

}  // namespace tilewerk
