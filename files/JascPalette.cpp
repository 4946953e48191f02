// JASC text palettes: 259 lines with carriage return and line feed, "JASC-PAL", "0100", "256",
// then red, green and blue of each entry. The reserved byte of an entry never leaves the store
// and is never touched by a load.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/StyleFiles.h"
#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/NumberText.h"

namespace tilewerk {

namespace {

const char* const WrongFormat = "Falsches Dateiformat!";
const char* const EndTooSoon = "Falsches Dateiformat: Lesen hinter Dateiende!";

constexpr uint8_t EndOfText = 26;
constexpr int ReadBlockBytes = 64 * 1024;

// The part of a line the reader keeps: every valid line fits with room to spare, and so does what
// a message quotes. A longer line (a link to an endless device, a file of one giant line) is kept
// only up to here; its rest is read past and dropped, so memory stays bounded.
constexpr size_t LineBound = 4096;
// What a message quotes of a line that went past LineBound.
constexpr size_t QuotedCharacters = 40;

struct Line {
  std::string text;  // at most LineBound bytes
  bool cut = false;  // the line went on beyond text
};

// Lines as the text files of old have them: a line ends at a carriage return, which takes a line
// feed right behind it along; a line feed alone is an ordinary character, and byte 26 ends the
// file. Reading at the end gives an empty line.
class TextLines {
 public:
  explicit TextLines(BinaryFile& file) : file_(file), block_(ReadBlockBytes) {}

  bool AtEnd() { return Peek() < 0; }

  Line ReadLine() {
    Line line;
    ReadLineInto(&line);
    return line;
  }

  void SkipLine() { ReadLineInto(nullptr); }

 private:
  void ReadLineInto(Line* line) {
    while (Fill()) {
      const uint8_t* start = block_.data() + next_;
      const uint8_t* stop = start;
      const uint8_t* limit = block_.data() + filled_;
      while (stop < limit && *stop != '\r' && *stop != EndOfText) ++stop;
      if (line) Keep(*line, start, static_cast<size_t>(stop - start));
      next_ += static_cast<size_t>(stop - start);
      if (stop == limit) continue;
      if (*stop == EndOfText) {
        ended_ = true;
        return;
      }
      ++next_;  // the carriage return
      if (Peek() == '\n') ++next_;
      return;
    }
  }

  static void Keep(Line& line, const uint8_t* bytes, size_t count) {
    size_t room = LineBound - line.text.size();
    if (count > room) line.cut = true;
    line.text.append(reinterpret_cast<const char*>(bytes), std::min(count, room));
  }

  // The next byte, or -1 at the end of the text.
  int Peek() {
    if (!Fill()) return -1;
    uint8_t c = block_[next_];
    if (c == EndOfText) {
      ended_ = true;
      return -1;
    }
    return c;
  }

  bool Fill() {
    if (ended_) return false;
    if (next_ < filled_) return true;
    filled_ = static_cast<size_t>(file_.Read(block_.data(), ReadBlockBytes));
    next_ = 0;
    if (filled_ == 0) ended_ = true;
    return !ended_;
  }

  BinaryFile& file_;
  std::vector<uint8_t> block_;
  size_t next_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;
};

// A text as a message shows it: a NUL byte written out instead of ending the text early, and a
// text that runs past the kept part of its line cut to its first characters (UTF-8 sequences kept
// whole) and marked with an ellipsis.
std::string Quoted(const std::string& text, bool runsOn) {
  std::string out;
  size_t characters = 0;
  for (char c : text) {
    bool startsCharacter = (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    if (runsOn && startsCharacter && characters++ == QuotedCharacters) break;
    if (c == '\0')
      out += "\\0";
    else
      out += c;
  }
  return runsOn ? out + "…" : out;
}

int32_t ComponentValue(const std::string& text, bool runsOn) {
  // Past the bound a number is no number the file could mean.
  if (runsOn) throw ConversionError(Quoted(text, true));
  try {
    return ParseDecimal(text);
  } catch (const ConversionError&) {
    throw ConversionError(Quoted(text, false));
  }
}

// Where a component stands in the file, for the words of its range error.
struct ComponentPlace {
  int entry;      // 0..255, on line entry + 4
  int component;  // 0 red, 1 green, 2 blue
};

// The range error alone does not say which of 768 numbers broke it: the line that follows does.
uint8_t InRange(int32_t value, ComponentPlace place) {
  if (value >= 0 && value <= 255) return static_cast<uint8_t>(value);
  static const char* const names[] = {"Rotwert", "Grünwert", "Blauwert"};
  throw Failure(std::string(RangeError().what()) + "\rIn Zeile " + std::to_string(place.entry + 4) + " (Farbe " +
                std::to_string(place.entry) + ") steht der " + names[place.component] + " " + std::to_string(value) +
                "; erlaubt sind 0 bis 255.");
}

// The number before the first blank of the line (none: the empty text), which is then cut off
// together with that blank.
uint8_t TakeComponent(Line& line, ComponentPlace place) {
  size_t blank = line.text.find(' ');
  bool runsOn = blank == std::string::npos && line.cut;
  int32_t value =
      ComponentValue(blank == std::string::npos && !runsOn ? std::string() : line.text.substr(0, blank), runsOn);
  const uint8_t component = InRange(value, place);
  if (blank != std::string::npos) line.text.erase(0, blank + 1);
  return component;
}

bool Is(const Line& line, const char* text) { return !line.cut && line.text == text; }

uint8_t LastComponent(const Line& rest, ComponentPlace place) {
  return InRange(ComponentValue(rest.text, rest.cut), place);
}

}  // namespace

void WriteJascPalette(const std::string& fileName, const Palette& palette) {
  std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
  for (int i = 0; i < 256; ++i)
    text += DecimalText(palette[4 * i + 2]) + ' ' + DecimalText(palette[4 * i + 1]) + ' ' +
            DecimalText(palette[4 * i]) + "\r\n";
  // A palette file that fails part-way keeps its old content whole.
  WriteFileSafely(fileName, [&](BinaryFile& file) {
    int size = static_cast<int>(text.size());
    if (file.Write(text.data(), size) < size) throw FileError(ENOSPC);
  });
}

JascColours ReadJascPalette(const std::string& fileName) {
  JascColours colours;
  try {
    BinaryFile file = BinaryFile::OpenForReading(fileName);
    TextLines lines(file);
    if (!Is(lines.ReadLine(), "JASC-PAL")) throw Failure(WrongFormat);
    lines.SkipLine();
    if (!Is(lines.ReadLine(), "256")) throw Failure(WrongFormat);
    // Each component counts as soon as it is read: a failure keeps what came before.
    auto take = [&](uint8_t value) { colours.rgb[static_cast<size_t>(colours.components++)] = value; };
    for (int i = 0; i < 256; ++i) {
      if (lines.AtEnd()) throw Failure(EndTooSoon);
      Line line = lines.ReadLine();
      take(TakeComponent(line, {i, 0}));
      take(TakeComponent(line, {i, 1}));
      take(LastComponent(line, {i, 2}));
    }
    file.Close();
  } catch (const Failure& failure) {
    throw JascReadError(failure, colours);
  }
  return colours;
}

void TakeJascColours(const JascColours& colours, Palette& palette) {
  // Red, green, blue in the file; blue, green, red, reserved in a palette.
  for (int c = 0; c < colours.components; ++c)
    palette[static_cast<size_t>(4 * (c / 3) + 2 - c % 3)] = colours.rgb[static_cast<size_t>(c)];
}

}  // namespace tilewerk
