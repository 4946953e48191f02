// The public BMP test images: every good file decodes to its reference pixels, every bad file is
// refused or decoded safely, and every good file cut short is refused.

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "files/PictureFiles.h"
#include "platform/Image.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

const std::string kSuite = std::string(TILEWERK_TEST_DATA) + "/bmpsuite";

struct SuiteEntry {
  std::string folder, file, expected;
};

std::vector<SuiteEntry> ReadIndex() {
  std::ifstream in(kSuite + "/INDEX.tsv");
  std::vector<SuiteEntry> entries;
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream fields(line);
    std::string cell;
    while (std::getline(fields, cell, '\t')) cells.push_back(cell);
    if (cells.size() >= 8) entries.push_back({cells[0], cells[1], cells[7]});
  }
  return entries;
}

struct Reference {
  int width = 0, height = 0;
  Bytes rgb;  // red, green, blue per pixel, rows from the top
};

Reference ReadPpm(const std::string& path) {
  Bytes bytes = ReadFileBytes(path);
  std::string text(bytes.begin(), bytes.end());
  std::istringstream in(text);
  std::string magic;
  int maxValue = 0;
  Reference ref;
  in >> magic >> ref.width >> ref.height >> maxValue;
  in.get();  // the one blank after the header
  EXPECT_EQ(magic, "P6");
  EXPECT_EQ(maxValue, 255);
  auto start = static_cast<size_t>(in.tellg());
  ref.rgb.assign(bytes.begin() + static_cast<long>(start), bytes.end());
  return ref;
}

std::vector<SuiteEntry> Entries(const std::string& folder) {
  std::vector<SuiteEntry> chosen;
  for (const auto& e : ReadIndex())
    if (e.folder == folder) chosen.push_back(e);
  return chosen;
}

std::string BaseName(const std::string& file) { return file.substr(0, file.rfind('.')); }

TEST(BmpSuite, IndexListsEveryFile) {
  EXPECT_EQ(Entries("g").size(), 27u);
  EXPECT_EQ(Entries("b").size(), 20u);
}

TEST(BmpSuite, GoodFilesDecodeToTheirReferencePixels) {
  for (const auto& e : Entries("g")) {
    SCOPED_TRACE(e.file);
    Image image;
    ASSERT_NO_THROW(image = LoadPicture(kSuite + "/g/" + e.file));
    Reference ref = ReadPpm(kSuite + "/ref/" + BaseName(e.file) + ".ppm");
    ASSERT_EQ(image.Width(), ref.width);
    ASSERT_EQ(image.Height(), ref.height);
    int wrong = 0;
    for (int y = 0; y < ref.height; ++y)
      for (int x = 0; x < ref.width; ++x) {
        const uint8_t* want = &ref.rgb[3 * (static_cast<size_t>(y) * ref.width + x)];
        Rgb got = image.PixelColour(x, y);
        if (got != Rgb{want[2], want[1], want[0]} && wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y << ": got " << int(got.red) << "," << int(got.green) << ","
                        << int(got.blue) << " want " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(BmpSuite, BadFilesAreRefusedOrDecodedSafely) {
  for (const auto& e : Entries("b")) {
    SCOPED_TRACE(e.file);
    Image image(3, 3, 24);
    image.Fill({1, 2, 3});
    // The suite would refuse a table declared longer than the depth addresses; Tilewerk, like
    // the common readers, takes the 2^bpp entries the pixels can reach.
    bool mustRefuse = e.expected.rfind("reject (", 0) == 0 && e.file != "badpalettesize.bmp";
    try {
      image = LoadPicture(kSuite + "/b/" + e.file);
      EXPECT_FALSE(mustRefuse) << "decoded " << image.Width() << "x" << image.Height();
      // Whatever was decoded can be read in full.
      for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) image.PixelColour(x, y);
    } catch (const ImageError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("Ungültige Bitmap: ", 0), 0u) << error.what();
      // A refused file leaves the image as it was.
      EXPECT_EQ(image.Width(), 3);
      EXPECT_EQ(image.PixelColour(2, 2), (Rgb{1, 2, 3}));
    }
  }
}

TEST(BmpSuite, GoodFilesCutShortAreRefused) {
  TempDir dir;
  for (const auto& e : Entries("g")) {
    SCOPED_TRACE(e.file);
    Bytes whole = ReadFileBytes(kSuite + "/g/" + e.file);
    uint32_t dataOffset = whole[10] | whole[11] << 8 | whole[12] << 16 | whole[13] << 24;
    size_t data = whole.size() - dataOffset;
    for (size_t length : {size_t{0}, size_t{1}, size_t{13}, size_t{30}, size_t{dataOffset - 1}, dataOffset + data / 2,
                          dataOffset + data * 7 / 8}) {
      SCOPED_TRACE(length);
      std::string path = dir.File("cut.bmp");
      WriteFileBytes(path, Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
      Image image;
      EXPECT_THROW(image = LoadPicture(path), ImageError);
    }
  }
}

// Random bytes in the headers and the table: a clean refusal or a readable image, never a crash or
// a read outside the file (the sanitizer build watches the latter).
TEST(BmpSuite, DamagedHeadersAreRefusedOrReadSafely) {
  TempDir dir;
  std::mt19937 random(2024);
  for (const auto& e : Entries("g")) {
    SCOPED_TRACE(e.file);
    Bytes whole = ReadFileBytes(kSuite + "/g/" + e.file);
    for (int round = 0; round < 12; ++round) {
      Bytes damaged = whole;
      for (int k = 0; k < 3; ++k) damaged[2 + random() % 120] = static_cast<uint8_t>(random());
      WriteFileBytes(dir.File("damaged.bmp"), damaged);
      Image image;
      try {
        image = LoadPicture(dir.File("damaged.bmp"));
        for (int y = 0; y < image.Height(); y += std::max(1, image.Height() / 16))
          for (int x = 0; x < image.Width(); x += std::max(1, image.Width() / 16)) image.PixelColour(x, y);
      } catch (const ImageError&) {
      }
    }
  }
}

}  // namespace

}  // namespace tilewerk
