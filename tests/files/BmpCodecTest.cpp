// The BMP reader and writer on files built in code: every header, depth and compression, the
// refusals and their messages, and what the writer puts into a file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "files/PictureFiles.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/Image.h"
#include "support/BmpBuilder.h"
#include "support/ImageFiles.h"
#include "support/PlainBmp.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// The factors are odd, so the first 256 entries differ from one another even after the bytes wrap;
// entry 256 equals entry 0 again. None of them is black, so black in a result means that no table
// entry was used. Entry 0 is {1, 255, 0} and entry 1 is {38, 244, 5}.
std::vector<Rgb> DistinctColours(int n) {
  std::vector<Rgb> table;
  for (int i = 0; i < n; ++i)
    table.push_back(
        {static_cast<uint8_t>(i * 37 + 1), static_cast<uint8_t>(255 - i * 11), static_cast<uint8_t>(i * 5)});
  return table;
}

TEST(BmpReader, IndexedFilesOfEveryHeaderDepthAndRowOrder) {
  TempDir dir;
  constexpr int kWidth = 5, kHeight = 3;  // odd width: packed bits and row padding
  for (int header : {12, 16, 40, 52, 56, 64, 108, 124})
    for (int bpp : {1, 2, 4, 8})
      for (bool topDown : {false, true}) {
        if (header == 12 && topDown) continue;  // the core header has unsigned sizes
        SCOPED_TRACE("header " + std::to_string(header) + ", " + std::to_string(bpp) + " bpp" +
                     (topDown ? ", top-down" : ""));
        // A short table: three colours (two at 1 bit); the core header tells by the data offset.
        int colours = std::min(3, 1 << bpp);
        std::vector<Rgb> table = DistinctColours(colours);
        // A negative height is how a BMP file says that its top row is stored first.
        BmpBuilder builder(kWidth, topDown ? -kHeight : kHeight, bpp);
        builder.Header(header).Table(table);
        // Headers of 12 and 16 bytes end before the field for the number of colours, so there is
        // nowhere to put it.
        if (header != 12 && header != 16) builder.ColoursUsed(static_cast<uint32_t>(colours));
        // With three colours the rows start with 0, 2 and 1, so rows read in the wrong order show
        // up as wrong colours. With two colours all rows are alike.
        auto index = [&](int x, int y) { return (x + 2 * y) % colours; };
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x) builder.Pixel(x, y, static_cast<uint32_t>(index(x, y)));
        Image image = LoadImageBytes(dir, builder.Build());
        ASSERT_EQ(image.Width(), kWidth);
        ASSERT_EQ(image.Height(), kHeight);
        EXPECT_EQ(image.BitsPerPixel(), bpp);
        // The table must have its short length, not be filled up to 2^bpp entries.
        EXPECT_EQ(image.ColourTable(), table);
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x) EXPECT_EQ(image.PixelColour(x, y), table[static_cast<size_t>(index(x, y))]);
      }
}

TEST(BmpReader, ColourTableRules) {
  TempDir dir;
  // Colours used 0: the full table of 2^bpp entries.
  Image full = LoadImageBytes(dir, BmpBuilder(2, 1, 4).Table(DistinctColours(16)).Pixel(1, 0, 15).Build());
  // 2^4 = 16 entries; the pixel uses index 15 to reach the last of them.
  EXPECT_EQ(full.ColourTable().size(), 16u);
  EXPECT_EQ(full.PixelColour(1, 0), DistinctColours(16)[15]);

  // A gap before the pixel data, found through the offset field.
  Image gap =
      LoadImageBytes(dir, BmpBuilder(2, 1, 8).Table(DistinctColours(2)).ColoursUsed(2).Gap(37).Pixel(1, 0, 1).Build());
  // A reader that expected the pixels right after the table would take bytes of the gap for
  // indices.
  EXPECT_EQ(gap.PixelColour(0, 0), DistinctColours(2)[0]);
  EXPECT_EQ(gap.PixelColour(1, 0), DistinctColours(2)[1]);

  // Offset field 0: the pixels follow the table.
  Image noOffset = LoadImageBytes(
      dir, BmpBuilder(2, 1, 8).Table(DistinctColours(2)).ColoursUsed(2).DataOffsetField(0).Pixel(0, 0, 1).Build());
  EXPECT_EQ(noOffset.PixelColour(0, 0), DistinctColours(2)[1]);

  // An index beyond a short table reads as black and keeps its value in the row.
  Image beyond =
      LoadImageBytes(dir, BmpBuilder(1, 1, 8).Table(DistinctColours(2)).ColoursUsed(2).Pixel(0, 0, 200).Build());
  EXPECT_EQ(beyond.PixelColour(0, 0), (Rgb{0, 0, 0}));
  // Colour and stored value are separate: the missing entry gives black, but the row keeps 200 and
  // not an index that has been clamped to the table.
  EXPECT_EQ(beyond.Row(0)[0], 200);

  // More colours declared than the depth can address: the first 2^bpp are the table, the rest are
  // passed over, with and without the offset field.
  for (bool offsetField : {true, false}) {
    // The stored table takes 300 * 4 = 1200 bytes, of which the first 1024 are used. With the
    // offset field at 0 the reader must still pass over the other 176 to find the pixels, or it
    // would read table bytes as indices.
    BmpBuilder builder(2, 1, 8);
    builder.Table(DistinctColours(300)).ColoursUsed(300).Pixel(0, 0, 255).Pixel(1, 0, 7);
    if (!offsetField) builder.DataOffsetField(0);
    Image wide = LoadImageBytes(dir, builder.Build());
    EXPECT_EQ(wide.ColourTable().size(), 256u);
    EXPECT_EQ(wide.PixelColour(0, 0), DistinctColours(300)[255]);
    EXPECT_EQ(wide.PixelColour(1, 0), DistinctColours(300)[7]);
  }

  // A table in a true-colour file is ignored.
  Image rgb =
      LoadImageBytes(dir, BmpBuilder(1, 1, 24).Table(DistinctColours(4)).ColoursUsed(4).Pixel(0, 0, 0x102030).Build());
  // An Rgb in braces lists blue first, then green and red. The pixel 0x102030 has blue in its
  // lowest byte, hence 0x30 in front.
  EXPECT_EQ(rgb.PixelColour(0, 0), (Rgb{0x30, 0x20, 0x10}));
}

// One file with a single coloured pixel. The value in pixel is the raw number as stored, before
// masks and scaling; expected lists blue, green, red.
struct DirectCase {
  std::string name;
  int header;
  int bpp;
  // 0 stands for plain pixels, 3 for pixels with bit masks and 6 for bit masks that include alpha.
  uint32_t compression;
  // Empty means that the builder is given no masks, so the reader has to use the standard layout
  // of the depth.
  std::optional<BitMasks> masks;
  uint32_t pixel;
  Rgb expected;
};

TEST(BmpReader, DirectColourFilesExpandTheirChannels) {
  // Masks are listed red, green, blue, alpha, the other way round from the colours in an Rgb.
  const BitMasks k565{0xF800, 0x07E0, 0x001F, 0};
  const BitMasks kBgr565{0x001F, 0x07E0, 0xF800, 0};
  const BitMasks k4444{0x0F00, 0x00F0, 0x000F, 0xF000};
  const BitMasks k101010{0x3FF00000, 0x000FFC00, 0x000003FF, 0};
  const BitMasks kOdd32{0x0000FF00, 0xFF000000, 0x00FF0000, 0};
  // A channel is stretched so that its largest value becomes 255. Of 5 bits, 1 becomes 8 and 16
  // becomes 132 (16 * 255 / 31 = 131.6); of 6 bits, 32 becomes 130; of 10 bits, 512 becomes 128
  // and 1 becomes 0. Alpha has no place in the expected colour, so a pixel of 0x0F00 with alpha 0
  // is still full red.
  const std::vector<DirectCase> cases = {
      {"16 bit, 5-5-5 by default", 40, 16, 0, {}, 0x7C00 | 16 << 5 | 1, {8, 132, 255}},
      {"16 bit, 5-6-5 after the header", 40, 16, 3, k565, 31 << 11 | 32 << 5 | 0, {0, 130, 255}},
      {"16 bit, 5-6-5 in a 52-byte header", 52, 16, 3, k565, 1 << 11 | 63 << 5 | 31, {255, 255, 8}},
      {"16 bit, blue in the high bits, 124-byte header", 124, 16, 3, kBgr565, 31 << 11 | 0 << 5 | 16, {255, 0, 132}},
      {"16 bit, 4-4-4-4 alpha bit fields", 40, 16, 6, k4444, 0xF000 | 5 << 8 | 10 << 4 | 15, {255, 170, 85}},
      {"16 bit, alpha mask in a 56-byte header", 56, 16, 3, k4444, 0x0F00, {0, 0, 255}},
      {"16 bit, a channel without mask is 0", 40, 16, 3, BitMasks{0xF800, 0x07E0, 0, 0}, 0xFFFF, {0, 255, 255}},
      {"24 bit, core header", 12, 24, 0, {}, 0x112233, {0x33, 0x22, 0x11}},
      {"24 bit, version 4 header", 108, 24, 0, {}, 0xA0B0C0, {0xC0, 0xB0, 0xA0}},
      {"32 bit, unused byte ignored", 40, 32, 0, {}, 0xFF112233, {0x33, 0x22, 0x11}},
      {"32 bit, masks in odd order", 40, 32, 3, kOdd32, 0x11223344, {0x22, 0x11, 0x33}},
      {"32 bit, 10-10-10", 124, 32, 3, k101010, 1023u << 20 | 512u << 10 | 1, {0, 128, 255}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool topDown : {false, true}) {
      // As above, the core header cannot express a negative height.
      if (c.header == 12 && topDown) continue;
      // Three pixels of 24 bits take 9 bytes and are padded to 12, and the coloured pixel is the
      // last of its row. A wrong row length would therefore move it.
      BmpBuilder builder(3, topDown ? -2 : 2, c.bpp);
      builder.Header(c.header).Compression(c.compression).Pixel(2, 1, c.pixel);
      if (c.masks) builder.Masks(*c.masks);
      Image image = LoadImageBytes(dir, builder.Build());
      ASSERT_EQ(image.BitsPerPixel(), c.bpp);
      EXPECT_EQ(image.PixelColour(2, 1), c.expected) << (topDown ? "top-down" : "bottom-up");
      // The same column in the other row: if the row order were mistaken, the colour would appear
      // here.
      EXPECT_EQ(image.PixelColour(2, 0), (Rgb{0, 0, 0}));
      if (c.masks) {
        EXPECT_EQ(image.Masks().red, c.masks->red);
      }
    }
  }
}

TEST(BmpReader, Rle8RunsSkipsAndCutOffs) {
  TempDir dir;
  std::vector<Rgb> table = DistinctColours(8);
  // 6 x 4, stored bottom row first. Row 3 (bottom): run of 2 x 1, absolute 3 pixels (padded), EOL.
  // Row 2: a run of 9 beyond the edge (cut off), EOL. Then a jump 2 right and 1 up into row 0,
  // runs of 6 and 7, end of bitmap: row 1 and the rest stay index 0.
  Bytes data = Concat({RleRun(2, 1), RleAbsolute({2, 3, 4}, 3), RleEndOfLine(), RleRun(9, 5), RleEndOfLine(),
                       RleDelta(2, 1), RleRun(1, 6), RleRun(1, 7), RleEnd()});
  // The absolute block of 3 bytes is followed by a filler byte. A reader that did not skip it
  // would take it for the start of the next code and lose its place in everything after it.
  Image image = LoadImageBytes(dir, BmpBuilder(6, 4, 8).Compression(1).Table(table).Data(data).Build());
  std::vector<std::string> rows;
  for (int y = 0; y < 4; ++y) {
    std::string text;
    // Row gives the stored indices. They are all below 8, so each is one digit and a row becomes a
    // text of six characters.
    for (int x = 0; x < 6; ++x) text += std::to_string(image.Row(y)[x]);
    rows.push_back(text);
  }
  // The bottom row ends in 0 because its codes cover five of six pixels. The run of 9 fills its
  // row with six 5s, and the surplus three must not spill into the row above.
  EXPECT_EQ(rows, (std::vector<std::string>{"006700", "000000", "555555", "112340"}));
  EXPECT_EQ(image.PixelColour(2, 0), table[6]);
}

TEST(BmpReader, Rle4RunsAlternateNibbles) {
  TempDir dir;
  // 7 x 2. Bottom row: a run of 5 alternating 1 and 2, then absolute 3 pixels 3, 4, 5 (two bytes,
  // padded to a word), cut at the edge after 2. Top row: a jump of 3, a run of 2 x 6, end of line
  // without an end marker, which ends the data after the last row.
  Bytes data = Concat(
      {RleRun(5, 0x12), RleAbsolute({0x34, 0x50}, 3), RleEndOfLine(), RleDelta(3, 0), RleRun(2, 0x66), RleEndOfLine()});
  Image image = LoadImageBytes(dir, BmpBuilder(7, 2, 4).Compression(2).Table(DistinctColours(16)).Data(data).Build());
  std::string top, bottom;
  for (int x = 0; x < 7; ++x) {
    // Two pixels share a byte, with the left one in the high half: x = 2 is the high and x = 3 the
    // low half of byte 1.
    int shift = x % 2 ? 0 : 4;
    top += std::to_string(image.Row(0)[x / 2] >> shift & 15);
    bottom += std::to_string(image.Row(1)[x / 2] >> shift & 15);
  }
  // The run gives 1, 2, 1, 2, 1 and leaves room for two more pixels, so 3 and 4 are kept and the 5
  // falls beyond the width of 7.
  EXPECT_EQ(bottom, "1212134");
  // The jump starts at column 0 of the new row and leaves three pixels at index 0; the last two
  // are not covered by any code either.
  EXPECT_EQ(top, "0006600");
}

struct Refusal {
  std::string name;
  // A function rather than finished bytes, so the file is built when its case is checked.
  std::function<Bytes()> file;
  std::string message;
};

TEST(BmpReader, RefusesWhatItCannotReadWithAMessageThatSaysWhy) {
  // Changes the two signature bytes of a valid file, so the signature is the one thing the reader
  // can object to.
  auto withSignature = [](const char* signature) {
    Bytes b = BmpBuilder(1, 1, 24).Build();
    b[0] = static_cast<uint8_t>(signature[0]);
    b[1] = static_cast<uint8_t>(signature[1]);
    return b;
  };
  // Each file differs from a readable one at the point its case names, because the reader reports
  // one reason. Compression numbers depend on the header: with 64 bytes, 3 and 4 mean Huffman and
  // RLE24, while otherwise 3 means bit masks and 4 JPEG. The size limit is tested from both sides:
  // 8001 x 8000 is refused for its size, while exactly 64 million pixels get as far as the data,
  // where 8000 * 8000 * 3 - 100 = 191999900 bytes are missing.
  const std::vector<Refusal> cases = {
      {"JPEG inside", [] { return BmpBuilder(4, 4, 24).Compression(4).Build(); },
       "Ungültige Bitmap: Kompression 4 wird nicht unterstützt (JPEG-Daten)"},
      {"PNG inside", [] { return BmpBuilder(4, 4, 24).Compression(5).Build(); },
       "Ungültige Bitmap: Kompression 5 wird nicht unterstützt (PNG-Daten)"},
      {"OS/2 Huffman", [] { return BmpBuilder(8, 1, 1).Header(64).Compression(3).Table(DistinctColours(2)).Build(); },
       "Ungültige Bitmap: Kompression 3 wird nicht unterstützt (OS/2-Huffman-Kodierung)"},
      {"OS/2 RLE24", [] { return BmpBuilder(8, 1, 24).Header(64).Compression(4).Build(); },
       "Ungültige Bitmap: Kompression 4 wird nicht unterstützt (OS/2-RLE24)"},
      {"unknown compression", [] { return BmpBuilder(1, 1, 24).Compression(9).Build(); },
       "Ungültige Bitmap: Kompression 9 wird nicht unterstützt"},
      {"64 bits per pixel", [] { return BmpBuilder(1, 1, 64).Build(); },
       "Ungültige Bitmap: 64 Bit pro Pixel werden nicht unterstützt"},
      {"no depth", [] { return BmpBuilder(1, 1, 0).Build(); },
       "Ungültige Bitmap: eine Farbtiefe von 0 Bit pro Pixel gibt es nicht"},
      {"OS/2 bitmap array", [&] { return withSignature("BA"); },
       "Ungültige Bitmap: OS/2-Bitmap-Arrays werden nicht unterstützt"},
      {"OS/2 icon", [&] { return withSignature("IC"); },
       "Ungültige Bitmap: OS/2-Symbole und -Zeiger werden nicht unterstützt"},
      // The BMP reader's words, then why: neither of the two kinds of picture the program reads.
      {"no BMP at all", [&] { return withSignature("\x89P"); },
       "Ungültige Bitmap: die Datei beginnt nicht mit der Kennung BM.\rDie Datei ist weder ein BMP- noch ein "
       "PNG-Bild; nur diese beiden kann Tilewerk lesen."},
      {"a GIF", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}; },
       "Ungültige Bitmap: die Datei beginnt nicht mit der Kennung BM.\rDie Datei ist weder ein BMP- noch ein "
       "PNG-Bild; nur diese beiden kann Tilewerk lesen."},
      {"header size 20", [] { return BmpBuilder(1, 1, 24).Header(20).Build(); },
       "Ungültige Bitmap: ein Informationskopf von 20 Bytes wird nicht unterstützt"},
      {"two planes", [] { return BmpBuilder(1, 1, 24).Planes(2).Build(); },
       "Ungültige Bitmap: die Ebenenzahl ist 2 statt 1"},
      {"width 0", [] { return BmpBuilder(0, 1, 24).Build(); }, "Ungültige Bitmap: die Bildgröße 0 x 1 ist ungültig"},
      {"height 0", [] { return BmpBuilder(1, 0, 24).Build(); }, "Ungültige Bitmap: die Bildgröße 1 x 0 ist ungültig"},
      {"RLE8 at 4 bits", [] { return BmpBuilder(1, 1, 4).Compression(1).Data(RleEnd()).Build(); },
       "Ungültige Bitmap: Kompression 1 passt nicht zu 4 Bit pro Pixel"},
      {"bit fields at 24 bits",
       [] {
         return BmpBuilder(1, 1, 24).Compression(3).Masks({1, 2, 4, 0}).Build();
       },
       "Ungültige Bitmap: Kompression 3 passt nicht zu 24 Bit pro Pixel"},
      {"RLE top-down", [] { return BmpBuilder(1, -1, 8).Compression(1).Data(RleEnd()).Build(); },
       "Ungültige Bitmap: komprimierte Bilddaten können nicht von oben nach unten gespeichert sein"},
      {"mask with a hole",
       [] {
         // 0xF00F has set bits at both ends and a hole of eight zero bits between them.
         return BmpBuilder(1, 1, 16).Compression(3).Masks({0xF00F, 0x00F0, 0x0F00, 0}).Build();
       },
       "Ungültige Bitmap: Farbmaske 0x0000F00F ist nicht zusammenhängend"},
      {"masks overlap",
       [] {
         // 0x0FF0 and 0x00FF share the bits 0x00F0. Both are contiguous, so this file passes the
         // check for holes.
         return BmpBuilder(1, 1, 16).Compression(3).Masks({0x0FF0, 0x00FF, 0xF000, 0}).Build();
       },
       "Ungültige Bitmap: Farbmasken überschneiden sich"},
      {"mask beyond 16 bits",
       [] {
         // 0xF0000 reaches up to bit 19, which a 16-bit pixel does not have.
         return BmpBuilder(1, 1, 16).Compression(3).Masks({0xF0000, 0xF0, 0xF, 0}).Build();
       },
       "Ungültige Bitmap: Farbmaske 0x000F0000 passt nicht in 16 Bit"},
      {"300 colours declared, none stored",
       [] {
         Bytes b = BmpBuilder(1, 1, 8).ColoursUsed(300).DataOffsetField(0).Build();
         // Leaves room for 255 entries, one fewer than the 256 that 8 bits can address. The
         // surplus of a declared 300 may be passed over, but the first 256 have to be there.
         b.resize(14 + 40 + 255 * 4);
         return b;
       },
       "Ungültige Bitmap: Datei zu kurz, die Farbtabelle ist unvollständig"},
      {"pixel data inside the headers", [] { return BmpBuilder(1, 1, 24).DataOffsetField(20).Build(); },
       "Ungültige Bitmap: die Bilddaten beginnen bei Byte 20 mitten in den Kopfdaten"},
      {"more than 64 million pixels", [] { return BmpBuilder(8001, 8000, 8).Data({}).Build(); },
       "Ungültige Bitmap: das Bild ist mit 8001 x 8000 Pixeln zu groß (höchstens 64 Millionen Pixel)"},
      {"64 million pixels, data missing", [] { return BmpBuilder(8000, -8000, 24).Data(Bytes(100)).Build(); },
       "Ungültige Bitmap: Datei zu kurz, es fehlen 191999900 Bytes der Bilddaten"},
      {"bit fields, data missing",
       [] {
         // 2 x 2 pixels of 4 bytes need 16 bytes, so 12 leave 4 missing. The masks must not be
         // counted as pixel data.
         return BmpBuilder(2, 2, 32).Compression(3).Masks({1, 2, 4, 0}).Data(Bytes(12)).Build();
       },
       "Ungültige Bitmap: Datei zu kurz, es fehlen 4 Bytes der Bilddaten"},
      {"RLE without its end",
       [] {
         // The data stops after the first of two rows. An end of line may stand in for the end
         // marker after the last row, as in the RLE4 test, but not before it.
         return BmpBuilder(4, 2, 8).Compression(1).Data(Concat({RleRun(4, 1), RleEndOfLine()})).Build();
       },
       "Ungültige Bitmap: Datei zu kurz, die komprimierten Bilddaten sind unvollständig"},
      {"RLE without data", [] { return BmpBuilder(4, 2, 8).Compression(1).Data({}).Build(); },
       "Ungültige Bitmap: Datei zu kurz, die Bilddaten fehlen"},
      {"empty file", [] { return Bytes{}; }, "Ungültige Bitmap: Datei zu kurz, der Dateikopf ist unvollständig"},
      {"cut in the information header",
       [] {
         Bytes b = BmpBuilder(1, 1, 24).Build();
         // 14 bytes of file header and 30 of the 40 bytes of the information header.
         b.resize(14 + 30);
         return b;
       },
       "Ungültige Bitmap: Datei zu kurz, der Informationskopf ist unvollständig"},
      {"cut in the table",
       [] {
         Bytes b = BmpBuilder(1, 1, 8).Table(DistinctColours(256)).Build();
         // 100 bytes hold 25 of the 256 entries.
         b.resize(14 + 40 + 100);
         return b;
       },
       "Ungültige Bitmap: Datei zu kurz, die Farbtabelle ist unvollständig"},
      {"cut in the masks",
       [] {
         Bytes b = BmpBuilder(1, 1, 16).Compression(3).Masks({1, 2, 4, 0}).Build();
         // Three masks of 4 bytes follow the header; the cut is in the middle of the second.
         b.resize(14 + 40 + 6);
         return b;
       },
       "Ungültige Bitmap: Datei zu kurz, die Farbmasken sind unvollständig"},
  };
  TempDir dir;
  // The whole message is compared, and EXPECT lets the remaining cases run after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(ImageRefusalOf(dir, c.file()), c.message) << c.name;
}

// A file that cannot be opened and a file that cannot be understood throw different types, so
// callers can tell them apart.
TEST(BmpReader, MissingFileIsAFileErrorAndAFailedLoadKeepsTheImage) {
  TempDir dir;
  Image image(2, 2, 8);
  image.SetColourTable(DistinctColours(2));
  try {
    image = LoadPicture(dir.File("nothing.bmp"));
    // Reached when nothing was thrown; without it the test would pass on a load that succeeded.
    FAIL() << "loaded";
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(), "Datei nicht gefunden");
  }
  WriteFileBytes(dir.File("bad.bmp"), BmpBuilder(4, 4, 24).Compression(4).Build());
  // LoadPicture throws before the assignment takes place, so image still has the size, depth and
  // table it was given above.
  EXPECT_THROW(image = LoadPicture(dir.File("bad.bmp")), ImageError);
  EXPECT_EQ(image.Width(), 2);
  EXPECT_EQ(image.BitsPerPixel(), 8);
  EXPECT_EQ(image.ColourTable(), DistinctColours(2));
}

TEST(BmpWriter, SwatchAndTileFilesHaveTheDocumentedBytes) {
  TempDir dir;
  Image image(16, 16, 24);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      // The number of the swatch, counted row by row. The three channels are different functions
      // of it, so swapped channels or swapped positions change the bytes.
      auto e = static_cast<uint8_t>(r * 16 + c);
      image.SetPixelColour(c, r, {e, static_cast<uint8_t>(e ^ 0x55), static_cast<uint8_t>(255 - e)});
    }
  SavePicture(image, dir.File("swatch.bmp"));
  Bytes file = ReadFileBytes(dir.File("swatch.bmp"));
  // 16 pixels of 3 bytes make rows of 48 bytes that need no padding: 54 + 16 * 48 = 822.
  ASSERT_EQ(file.size(), 822u);
  EXPECT_EQ(PlainBmpDifference(file, image), "");
  Bytes header(file.begin(), file.begin() + 54);
  // Numbers are stored lowest byte first: 0x36, 3 is the file size 0x336 = 822, and the later 0, 3
  // is the size of the pixel data, 0x300 = 768.
  Bytes expected = {'B', 'M', 0x36, 3, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0, 1,
                    0,   24,  0,    0, 0, 0, 0, 0, 3, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0};
  EXPECT_EQ(header, expected);
  // Stored bottom row first: entry 240 at offset 54, entry 255 ending the first stored row, entry
  // 15 at the end; blue, green, red.
  EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 57), (Bytes{240, 240 ^ 0x55, 255 - 240}));
  // The last pixel of a row of 48 bytes starts at byte 45.
  EXPECT_EQ(Bytes(file.begin() + 54 + 45, file.begin() + 54 + 48), (Bytes{255, 255 ^ 0x55, 0}));
  EXPECT_EQ(Bytes(file.end() - 3, file.end()), (Bytes{15, 15 ^ 0x55, 255 - 15}));

  Image tile(64, 64, 24);
  SavePicture(tile, dir.File("tile.bmp"));
  // 54 + 64 * 64 * 3 = 12342.
  EXPECT_EQ(ReadFileBytes(dir.File("tile.bmp")).size(), 12342u);
}

TEST(BmpWriter, EveryFormatReadsBackWithTheSameColours) {
  struct Format {
    int bpp;
    std::vector<Rgb> table;
    std::optional<BitMasks> masks;
    // The depth expected in the file, which differs from that of the image for 2 bits.
    int fileBpp;
  };
  // Tables shorter than 2^bpp are included on purpose: the fill below also produces indices beyond
  // them, which must read as black both before and after saving.
  const std::vector<Format> formats = {
      {1, DistinctColours(2), {}, 1},
      {2, DistinctColours(3), {}, 4},  // few programs read 2 bits: written as 4
      {4, DistinctColours(16), {}, 4},
      {4, {}, {}, 4},  // no table: every pixel black
      {8, DistinctColours(5), {}, 8},
      {8, DistinctColours(256), {}, 8},
      {16, {}, {}, 16},
      {16, {}, BitMasks{0xF800, 0x07E0, 0x001F, 0}, 16},
      {24, {}, {}, 24},
      {32, {}, {}, 32},
      {32, {}, BitMasks{0x0000FF00, 0xFF000000, 0x00FF0000, 0}, 32},
  };
  TempDir dir;
  // Rows that need padding and rows that need none, one pixel wide, one row.
  for (auto [width, height] : {std::pair{13, 5}, std::pair{1, 7}, std::pair{32, 1}, std::pair{3, 2}})
    for (const auto& f : formats) {
      SCOPED_TRACE(std::to_string(f.bpp) + " bpp, table " + std::to_string(f.table.size()) + ", " +
                   std::to_string(width) + " x " + std::to_string(height));
      Image image(width, height, f.bpp);
      image.SetColourTable(f.table);
      if (f.masks) image.SetMasks(*f.masks);
      // Fills the raw bytes instead of setting colours, so indices, channel bits and any unused
      // bits all take varied values at every depth.
      for (int y = 0; y < image.Height(); ++y)
        for (int i = 0; i < image.RowBytes(); ++i) image.Row(y)[i] = static_cast<uint8_t>(i * 29 + y * 113 + 7);
      SavePicture(image, dir.File("out.bmp"));
      Bytes file = ReadFileBytes(dir.File("out.bmp"));
      // Byte 14 starts the information header with its own size. It stays 40 for images with masks
      // too, so the masks are not written by means of a longer header.
      EXPECT_EQ(file[14], 40);
      // The low byte of the depth field, at offset 14 within the information header.
      EXPECT_EQ(file[28], f.fileBpp);
      // Read the plain way too: a fault the program's reader shares cannot pass both.
      EXPECT_EQ(PlainBmpDifference(file, image), "");
      Image back;
      back = LoadPicture(dir.File("out.bmp"));
      ASSERT_EQ(back.Width(), width);
      ASSERT_EQ(back.Height(), height);
      EXPECT_EQ(back.BitsPerPixel(), f.fileBpp);
      // Compares colours and not row bytes, since an image of 2 bits comes back with 4 bits and
      // thus with a different row layout.
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(back.PixelColour(x, y), image.PixelColour(x, y)) << x << "," << y;
      // Covers the formats without masks of their own as well: what the image reports by default
      // must come back from the file.
      if (f.bpp == 16 || f.bpp == 32) {
        EXPECT_EQ(back.Masks(), image.Masks());
      }
      // For an image without a table the colours alone are compared, not the table that comes
      // back.
      if (f.bpp <= 8 && !f.table.empty()) {
        EXPECT_EQ(back.ColourTable(), f.table);
      }
    }
}

TEST(BmpWriter, ReplacesAnExistingFileAndLeavesNothingBehindOnFailure) {
  TempDir dir;
  std::string path = dir.File("out.bmp");
  // Longer than the new picture, so bytes left over from the old file would show in the size.
  WriteFileBytes(path, Bytes(5000, 1));
  Image image(2, 2, 24);
  SavePicture(image, path);
  // Two pixels take 6 bytes and are padded to 8 in each of the two rows, which makes 70 bytes in
  // all.
  EXPECT_EQ(ReadFileBytes(path).size(), 54u + 2 * 8);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.bmp"});  // no temporary file

  EXPECT_THROW(SavePicture(image, dir.File("no-such-folder/out.bmp")), FileError);
  // An image without pixels is refused as an ImageError, and the next line checks that the file at
  // path has not been emptied by the attempt.
  EXPECT_THROW(SavePicture(Image(), path), ImageError);
  EXPECT_EQ(ReadFileBytes(path).size(), 54u + 2 * 8);

  // A full disk and a failed rename: the old file stays whole and no temporary file remains.
  const Bytes old = ReadFileBytes(path);
  // With 270000 bytes of pixels the picture is far larger than the 1000 bytes of space allowed
  // below, so the write must fail part of the way through.
  Image big(300, 300, 24);
  for (int failure = 0; failure < 2; ++failure) {
    SCOPED_TRACE(failure);
    // A new plan for each round, so the limit on space from the first is gone when the rename is
    // made to fail.
    FileFaults faults;
    if (failure == 0) faults.spaceLeft = 1000;
    if (failure == 1) faults.failRename = 1;
    {
      // The faults apply within this block. They have to end before the checks below, which use
      // the file system themselves.
      ScopedFileFaults plan(faults);
      EXPECT_THROW(SavePicture(big, path), FileError);
    }
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.bmp"});  // no temporary file
  }
}

TEST(BmpWriter, WritesThroughALinkAndKeepsThePermissions) {
  TempDir dir;
  std::string real = dir.File("real.bmp");
  std::string link = dir.File("link.bmp");
  WriteFileBytes(real, Bytes(10, 0));
  // 0640 is not the mode a new file usually gets, so a file created anew without copying the old
  // mode would be noticed.
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  SavePicture(Image(3, 3, 24), link);
  struct stat st {};
  // lstat looks at the link itself. Had the writer renamed its file over the link, a regular file
  // would be found here and real.bmp would still have its 10 bytes.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Three pixels take 9 bytes, padded to 12, in three rows: 54 + 36 = 90 bytes, read from the
  // target and not through the link.
  EXPECT_EQ(ReadFileBytes(real).size(), 54u + 3 * 12);
}

}  // namespace

}  // namespace tilewerk
