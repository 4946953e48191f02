// PNG files through libpng. libpng reports its failures with longjmp, which must never pass a C++
// object with a destructor; so every call that may fail sits in a small function of its own that
// does nothing but set the jump target and call libpng, and whatever our callbacks catch (a read
// or write failure) waits in the context until that function has returned. Only then does the
// failure become an exception.

#include <png.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/ImageFormats.h"

namespace tilewerk {

namespace {

constexpr int kSignatureBytes = 8;

// What the jumping steps hand back to the C++ side.
struct PngContext {
  BinaryFile* file = nullptr;
  std::exception_ptr failure;  // a read or write failure of our own, raised after the jump
  bool cut = false;            // the file ended before libpng had what it needed
  char message[160] = {};      // libpng's first complaint
};

[[noreturn]] void Refuse(const std::string& what) { throw ImageError("Ungültige Bitmap: " + what); }

PngContext& ContextOf(png_structp png) { return *static_cast<PngContext*>(png_get_error_ptr(png)); }

void OnError(png_structp png, png_const_charp message) {
  PngContext& context = ContextOf(png);
  if (context.message[0] == 0) std::snprintf(context.message, sizeof context.message, "%s", message);
  png_longjmp(png, 1);
}

// Ancillary oddities (an unusual colour profile, a bad text chunk) do not stop a picture loading.
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, size_t length) {
  PngContext& context = ContextOf(png);
  bool complete = false;
  try {
    complete = length <= INT_MAX && context.file->Read(data, static_cast<int>(length)) == static_cast<int>(length);
  } catch (...) {
    context.failure = std::current_exception();
  }
  // Nothing with a destructor is alive from here on: the jump may leave this frame.
  if (context.failure) png_error(png, "read failed");
  if (!complete) {
    context.cut = true;
    png_error(png, "file cut short");
  }
}

void OnWrite(png_structp png, png_bytep data, size_t length) {
  PngContext& context = ContextOf(png);
  bool complete = false;
  try {
    complete = length <= INT_MAX && context.file->Write(data, static_cast<int>(length)) == static_cast<int>(length);
    if (!complete) context.failure = std::make_exception_ptr(FileError(ENOSPC));
  } catch (...) {
    context.failure = std::current_exception();
  }
  if (context.failure) png_error(png, "write failed");
}

void OnFlush(png_structp) {}

// The jumping steps. Each returns false when libpng gave up; the reason is in the context.

bool ReadHeader(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

// Sets up the conversion to the image's pixel layout: palette rows stay as stored (their packing
// matches ours), everything else becomes 8-bit blue-green-red.
bool PrepareRows(png_structp png, png_infop info, bool palette, int* passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (!palette) {
    png_set_strip_16(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_bgr(png);
  }
  *passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

// Row by row, so that a tall picture needs no table of row pointers; an interlaced file passes
// over the rows several times and libpng merges each pass into what the row already holds.
bool ReadRows(png_structp png, Image* image, int passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < image->Height(); ++y) png_read_row(png, image->Row(y), nullptr);
  png_read_end(png, nullptr);
  return true;
}

bool WriteRows(png_structp png, png_infop info, const Image* image) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image->Width()), static_cast<png_uint_32>(image->Height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  // libpng copies each row before it transforms it; the image stays untouched.
  for (int y = 0; y < image->Height(); ++y) png_write_row(png, image->Row(y));
  png_write_end(png, nullptr);
  return true;
}

[[noreturn]] void Fail(const PngContext& context) {
  if (context.failure) std::rethrow_exception(context.failure);
  if (context.cut) Refuse("Datei zu kurz, die PNG-Daten sind unvollständig");
  Refuse(std::string("die PNG-Datei ist beschädigt (libpng: ") + context.message + ")");
}

class PngReader {
 public:
  explicit PngReader(PngContext& context) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) throw std::bad_alloc();
    png_set_read_fn(png_, &context, OnRead);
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

class PngWriter {
 public:
  explicit PngWriter(PngContext& context) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) throw std::bad_alloc();
    png_set_write_fn(png_, &context, OnWrite, OnFlush);
  }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
  ~PngWriter() { png_destroy_write_struct(&png_, &info_); }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

}  // namespace

bool HasPngSignature(const uint8_t* head, int64_t size) {
  return size >= kSignatureBytes && png_sig_cmp(head, 0, kSignatureBytes) == 0;
}

std::optional<Image> ReadPng(BinaryFile& file, const std::function<bool(int width, int height)>& wanted) {
  PngContext context;
  context.file = &file;
  file.Seek(0);
  PngReader reader(context);
  png_structp png = reader.png();
  png_infop info = reader.info();
  if (!ReadHeader(png, info)) Fail(context);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
  // libpng refuses a width or height beyond 2^31 - 1 while it reads the header.
  if (wanted && !wanted(static_cast<int>(width), static_cast<int>(height))) return std::nullopt;
  // Checked before libpng or the image take memory for the rows.
  if (int64_t{width} * height > kMaxImagePixels)
    Refuse("das Bild ist mit " + std::to_string(width) + " x " + std::to_string(height) +
           " Pixeln zu groß (höchstens 64 Millionen Pixel)");
  bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
  int passes = 1;
  if (!PrepareRows(png, info, palette, &passes)) Fail(context);

  Image image(static_cast<int>(width), static_cast<int>(height), palette ? depth : 24);
  // Whatever the file holds, libpng must now deliver exactly our rows.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(image.RowBytes()))
    Refuse("die PNG-Pixel lassen sich nicht umwandeln");
  if (palette) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    std::vector<Rgb> table;
    for (int i = 0; i < count; ++i) table.push_back({entries[i].blue, entries[i].green, entries[i].red});
    image.SetColourTable(std::move(table));
  }
  if (!ReadRows(png, &image, passes)) Fail(context);
  return image;
}

void WritePng(BinaryFile& file, const Image& image) {
  PngContext context;
  context.file = &file;
  PngWriter writer(context);
  if (!WriteRows(writer.png(), writer.info(), &image)) Fail(context);
}

}  // namespace tilewerk
