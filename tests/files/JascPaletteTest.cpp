// JASC text palettes: the exact text written, and what every kind of file does to the palette.

#include <gtest/gtest.h>

#include <filesystem>

#include "ops/FileOperations.h"
#include "platform/FileFaults.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// Checks both directions of JASC palette files: palettes are saved and compared as exact text, and
// hand-built texts are loaded and compared byte by byte. Small builders produce the lines of a
// well-formed file, in which a case can swap one entry or change the line end. The outcome of each
// save or load goes through the recording host, whose collected errors are compared with the
// expected German messages. Loads start from a palette already holding known bytes, so a test sees
// which bytes were stored before an error and which were left alone.
const std::string LoadPrefix = "Fehler beim Laden der Palette: \r";
const std::string SavePrefix = "Fehler beim Speichern der Palette: \r";
const char* const WrongFormat = "Falsches Dateiformat!";
const char* const EndTooSoon = "Falsches Dateiformat: Lesen hinter Dateiende!";
const std::string RangeText = "Fehler bei Bereichsprüfung";

// An empty text gives a message with empty quotes, which is what a missing number is reported as.
std::string NotAnInteger(const std::string& text) { return "'" + text + "' ist kein gültiger Integerwert"; }

// The colour of entry i in the files these tests build.
int Red(int i) { return i; }
int Green(int i) { return 255 - i; }
// Together with the rising red and falling green, this makes swapped channels show: entry 7 is 7,
// 248, 49.
int Blue(int i) { return (i * 7) % 256; }

std::string EntryLine(int i) {
  return std::to_string(Red(i)) + " " + std::to_string(Green(i)) + " " + std::to_string(Blue(i));
}

// A palette file of the given lines, joined by the given line end.
std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  // The last line gets its line end too, so a text that must stop without one is written out by
  // hand.
  std::string text;
  for (const auto& l : lines) text += l + end;
  return text;
}

// "JASC-PAL", "0100", "256" and entry lines; entry `at` replaced by `odd` when given.
std::vector<std::string> GoodLines(int entries = 256, int at = -1, const std::string& odd = "") {
  std::vector<std::string> lines{"JASC-PAL", "0100", "256"};
  for (int i = 0; i < entries; ++i) lines.push_back(i == at ? odd : EntryLine(i));
  return lines;
}

Palette Marked() {
  Palette p;
  p.fill(0xEE);
  return p;
}

class JascTest : public ::testing::Test {
 protected:
  RecordingHost host;
  TempDir dir;
  // Built from dir, so it must be declared after it. This is only a path; no file exists until a
  // test writes one.
  std::string file = dir.File("pal.pal");
};

TEST_F(JascTest, SavesTheExactText) {
  Palette palette{};
  for (int i = 0; i < 256; ++i) {
    // An entry is four bytes in the order blue, green, red, reserved, while the text lists red
    // first.
    palette[4 * i + 2] = static_cast<uint8_t>(Red(i));
    palette[4 * i + 1] = static_cast<uint8_t>(Green(i));
    palette[4 * i] = static_cast<uint8_t>(Blue(i));
    palette[4 * i + 3] = 0x5A;  // never written
  }
  // The expected text is 3019 bytes long, so leftovers of these 10000 bytes would show behind it.
  WriteFileBytes(file, Bytes(10000, 'x'));  // replaced, not overwritten in place
  host.Show(SaveJascPalette(file, palette));
  EXPECT_TRUE(host.Errors().empty());
  std::string expected = Lines(GoodLines());
  Bytes bytes = ReadFileBytes(file);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  EXPECT_NE(expected.find("\r\n7 248 49\r\n"), std::string::npos);  // no leading zeros
}

TEST_F(JascTest, RoundTripKeepsTheReservedBytesOfTheTarget) {
  Palette source;
  for (int i = 0; i < 1024; ++i) source[i] = static_cast<uint8_t>(i * 37 + 11);
  host.Show(SaveJascPalette(file, source));
  Palette target;
  // No byte of the target equals its source byte: they differ by 32 * i + 11, which is odd and so
  // never a multiple of 256. A byte wrongly copied or wrongly kept therefore always shows.
  for (int i = 0; i < 1024; ++i) target[i] = static_cast<uint8_t>(i * 5);
  Palette expected = target;
  for (int e = 0; e < 256; ++e)
    for (int b = 0; b < 3; ++b) expected[4 * e + b] = source[4 * e + b];
  host.Show(LoadJascPalette(file, target));
  EXPECT_TRUE(host.Errors().empty());
  EXPECT_EQ(target, expected);
}

TEST_F(JascTest, SaveFailuresUseThePlatformTextsAndKeepTheOldFileWhole) {
  host.Show(SaveJascPalette(dir.File("no/such/folder.pal"), Marked()));
  const Bytes old = Bytes(5000, 'x');
  WriteFileBytes(file, old);
  FileFaults faults;
  // The palette needs 3349 bytes as text, so the space runs out part-way through the save.
  faults.spaceLeft = 100;
  {
    ScopedFileFaults plan(faults);
    host.Show(SaveJascPalette(file, Marked()));
  }
  // The messages are not cleared between the two saves, so both errors are expected here, in
  // order.
  EXPECT_EQ(host.Errors(),
            (std::vector<std::string>{SavePrefix + "Datei nicht gefunden", SavePrefix + "Zu wenig Speicherplatz"}));
  // A palette file that fails part-way is not left half written: the old one stays as it was.
  EXPECT_EQ(ReadFileBytes(file), old);
  // Also shows that the failed save left no second file behind.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"pal.pal"});
}

// Every case starts from a palette of 0xEE bytes; `replaced` entries must come out of the file,
// then `components` of the next entry (red, then green: broken lines begin with red 1, green 2),
// and everything else stay 0xEE.
std::string Repeated(const std::string& text, int times) {
  // Needed for "ä", which is two bytes long and cannot be repeated with the fill constructor of
  // std::string.
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct LoadCase {
  const char* name;
  std::string content;
  std::string message;  // empty: the load succeeds
  int replaced;
  // Runs from 0 to 2: a bad blue still leaves red and green stored.
  int components;
};

TEST_F(JascTest, LoadCases) {
  std::string megabyte(1 << 20, '7');
  std::string binary;
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>((i * 131 + 7) % 256);
  auto good = [](int entries, int at, const std::string& odd) { return Lines(GoodLines(entries, at, odd)); };
  std::vector<std::string> line2Free = GoodLines();
  line2Free[1] = "";
  std::vector<std::string> line2Text = GoodLines();
  line2Text[1] = "irgendwas \x1f\xff";
  // Both extra lines would be errors if they were parsed as entries.
  std::vector<std::string> behind = GoodLines();
  behind.push_back("kein Eintrag");
  behind.push_back("-1 -1 -1");
  std::vector<std::string> bigLine2 = GoodLines();
  bigLine2[1] = megabyte;

  // Red and green each run up to the next blank, and blue is the rest of the line. So "1 2 3 4"
  // complains about "3 4", "1 2" has no blank to end green, and blanks are accepted before blue
  // but not after it. The 4096-byte line is 6 + 4088 + 2 bytes and spells entry 3's usual colour
  // 3, 252, 21. Literals are split after \x1a and \0 because the digit that follows would
  // otherwise join the escape.
  const LoadCase cases[] = {
      {"valid", good(256, -1, ""), "", 256, 0},
      {"line 2 empty", Lines(line2Free), "", 256, 0},
      {"line 2 any text", Lines(line2Text), "", 256, 0},
      {"line 2 a megabyte long", Lines(bigLine2), "", 256, 0},
      {"lines after 259 ignored", Lines(behind), "", 256, 0},
      {"lines ended by carriage returns alone", Lines(GoodLines(), "\r"), "", 256, 0},
      {"signs and leading zeros", good(256, 255, "+255 -0 0249"), "", 256, 0},
      {"two blanks before blue", good(256, 255, "255 0  249"), "", 256, 0},
      {"byte 26 ends the file after the last entry", good(256, -1, "") + "\x1a" + "garbage", "", 256, 0},

      {"empty file", "", WrongFormat, 0, 0},
      {"lower case", "jasc-pal\r\n0100\r\n256\r\n", WrongFormat, 0, 0},
      {"trailing blank", "JASC-PAL \r\n0100\r\n256\r\n", WrongFormat, 0, 0},
      {"byte-order mark", "\xEF\xBB\xBF" + good(256, -1, ""), WrongFormat, 0, 0},
      {"line 3 says 16", "JASC-PAL\r\n0100\r\n16\r\n", WrongFormat, 0, 0},
      {"line 3 with a leading zero", "JASC-PAL\r\n0100\r\n0256\r\n", WrongFormat, 0, 0},
      {"line feeds alone", Lines(GoodLines(), "\n"), WrongFormat, 0, 0},
      {"binary", binary, WrongFormat, 0, 0},
      {"a megabyte on line 1", megabyte + "\r\n", WrongFormat, 0, 0},

      {"255 entry lines", good(255, -1, ""), EndTooSoon, 255, 0},
      {"byte 26 after 100 entries", Lines(GoodLines(100)) + "\x1a" + Lines(GoodLines(156)), EndTooSoon, 100, 0},
      {"header only", "JASC-PAL\r\n0100\r\n256", EndTooSoon, 0, 0},

      {"two numbers", good(256, 10, "1 2"), NotAnInteger(""), 10, 1},
      {"four numbers", good(256, 10, "1 2 3 4"), NotAnInteger("3 4"), 10, 2},
      {"leading blank", good(256, 10, " 1 2 3"), NotAnInteger(""), 10, 0},
      {"two blanks before green", good(256, 10, "1  2 3"), NotAnInteger(""), 10, 1},
      {"trailing blank after blue", good(256, 10, "1 2 3 "), NotAnInteger("3 "), 10, 2},
      {"tab", good(256, 10, "1\t2 3"), NotAnInteger("1\t2"), 10, 0},
      {"one number only", good(256, 10, "1"), NotAnInteger(""), 10, 0},
      {"empty entry line", good(256, 10, ""), NotAnInteger(""), 10, 0},
      {"overflow", good(256, 10, "1 99999999999 3"), NotAnInteger("99999999999"), 10, 1},
      {"hexadecimal", good(256, 10, "1 2 0x10"), NotAnInteger("0x10"), 10, 2},
      {"line feed inside a line", good(256, 10, "1 2 3\n4 5 6"), NotAnInteger("3\n4 5 6"), 10, 2},
      {"byte 26 inside an entry",
       good(256, 10,
            "1 2\x1a"
            "3"),
       NotAnInteger(""), 10, 1},
      // Beyond the kept part of a line (4096 bytes) the message quotes 40 characters of the number.
      {"a megabyte long number", good(256, 3, "1 2 " + megabyte), NotAnInteger(std::string(40, '7') + "…"), 3, 2},
      {"a line of 4096 bytes", good(256, 3, "3 252 " + std::string(4088, ' ') + "21"), "", 256, 0},
      {"a line of 4097 bytes", good(256, 3, "1 2 " + std::string(4092, ' ') + "3"),
       NotAnInteger(std::string(40, ' ') + "…"), 3, 2},
      {"a long line of two-byte characters", good(256, 3, "1 " + Repeated("ä", 3000) + " 3"),
       NotAnInteger(Repeated("ä", 40) + "…"), 3, 1},
      {"a long first number", good(256, 3, megabyte + " 2 3"), NotAnInteger(std::string(40, '7') + "…"), 3, 0},
      {"a NUL byte in a number",
       good(256, 3,
            std::string("1 2 4\0"
                        "5",
                        7)),
       NotAnInteger("4\\05"), 3, 2},

      // The range error, then which number broke it.
      {"red 256", good(256, 0, "256 0 0"),
       RangeText + "\rIn Zeile 4 (Farbe 0) steht der Rotwert 256; erlaubt sind 0 bis 255.", 0, 0},
      {"green -1", good(256, 40, "1 -1 0"),
       RangeText + "\rIn Zeile 44 (Farbe 40) steht der Grünwert -1; erlaubt sind 0 bis 255.", 40, 1},
      {"blue 256", good(256, 255, "1 2 256"),
       RangeText + "\rIn Zeile 259 (Farbe 255) steht der Blauwert 256; erlaubt sind 0 bis 255.", 255, 2},
  };

  for (const auto& c : cases) {
    WriteFileBytes(file, Bytes(c.content.begin(), c.content.end()));
    Palette palette = Marked();
    host.messages.clear();
    host.Show(LoadJascPalette(file, palette));
    if (c.message.empty()) {
      EXPECT_TRUE(host.Errors().empty()) << c.name;
    } else {
      EXPECT_EQ(host.Errors(), std::vector<std::string>{LoadPrefix + c.message}) << c.name;
    }
    for (int e = 0; e < 256; ++e)
      for (int b = 0; b < 4; ++b) {
        int want = 0xEE;
        // The array follows the byte order within an entry. The reserved byte, b == 3, must stay
        // 0xEE in every case.
        if (b < 3 && e < c.replaced) want = std::array{Blue(e), Green(e), Red(e)}[b];
        // For "four numbers", entry 10 must end as 0xEE, 2, 1, 0xEE. With replaced at 256 no entry
        // matches, so these two lines do nothing.
        if (e == c.replaced && b == 2 && c.components >= 1) want = 1;
        if (e == c.replaced && b == 1 && c.components >= 2) want = 2;
        ASSERT_EQ(palette[4 * e + b], want) << c.name << " entry " << e << " byte " << b;
      }
  }
}

TEST_F(JascTest, MissingFile) {
  Palette palette = Marked();
  host.Show(LoadJascPalette(dir.File("fehlt.pal"), palette));
  EXPECT_EQ(host.Errors(), std::vector<std::string>{LoadPrefix + "Datei nicht gefunden"});
  // The palette must come through untouched when the file cannot be opened.
  EXPECT_EQ(palette, Marked());
}

}  // namespace

}  // namespace tilewerk
