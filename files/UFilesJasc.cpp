// JASC text palettes: 259 lines with carriage return and line feed, "JASC-PAL", "0100", "256",
// then red, green and blue of each entry. The reserved byte of an entry never leaves the store
// and is never touched by a load.

#include <cerrno>
#include <cstring>
#include <vector>

#include "files/UFiles.h"
#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/Host.h"
#include "platform/NumberText.h"

namespace tilewerk {

namespace {

const std::string SavePrefix = "Fehler beim Speichern der Palette: \r";
const std::string LoadPrefix = "Fehler beim Laden der Palette: \r";
const char* const WrongFormat = "Falsches Dateiformat!";
const char* const EndTooSoon = "Falsches Dateiformat: Lesen hinter Dateiende!";

constexpr uint8_t EndOfText = 26;
constexpr int ReadBlockBytes = 64 * 1024;

// Lines as the text files of old have them: a line ends at a carriage return, which takes a line
// feed right behind it along; a line feed alone is an ordinary character, and byte 26 ends the
// file. Reading at the end gives an empty line.
class TextLines {
 public:
  explicit TextLines(BinaryFile& file) : file_(file), block_(ReadBlockBytes) {}

  bool AtEnd() { return Peek() < 0; }

  std::string ReadLine() {
    std::string line;
    ReadLineInto(&line);
    return line;
  }

  void SkipLine() { ReadLineInto(nullptr); }

 private:
  void ReadLineInto(std::string* line) {
    while (Fill()) {
      const uint8_t* start = block_.data() + next_;
      const uint8_t* stop = start;
      const uint8_t* limit = block_.data() + filled_;
      while (stop < limit && *stop != '\r' && *stop != EndOfText) ++stop;
      if (line) line->append(reinterpret_cast<const char*>(start), static_cast<size_t>(stop - start));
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

// The number before the first blank of the line (none: the empty text), which is then cut off
// together with that blank.
uint8_t TakeComponent(std::string& line) {
  size_t blank = line.find(' ');
  int32_t value = StrToInt(blank == std::string::npos ? std::string() : line.substr(0, blank));
  CheckRange(value, 0, 255);
  if (blank != std::string::npos) line.erase(0, blank + 1);
  return static_cast<uint8_t>(value);
}

uint8_t LastComponent(const std::string& rest) {
  int32_t value = StrToInt(rest);
  CheckRange(value, 0, 255);
  return static_cast<uint8_t>(value);
}

}  // namespace

bool SaveJascPalette(const std::string& fileName, const TPalette& palette) {
  try {
    BinaryFile file = BinaryFile::Create(fileName);
    std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
    for (int i = 0; i < 256; ++i)
      text +=
          IntToStr(palette[4 * i + 2]) + ' ' + IntToStr(palette[4 * i + 1]) + ' ' + IntToStr(palette[4 * i]) + "\r\n";
    int size = static_cast<int>(text.size());
    if (file.Write(text.data(), size) < size) throw FileError(ENOSPC);
    file.Close();
  } catch (const Failure& e) {
    ErrorBox(SavePrefix + e.what());
    return false;
  }
  return true;
}

bool LoadJascPalette(const std::string& fileName, TPalette& palette) {
  try {
    BinaryFile file = BinaryFile::OpenForReading(fileName);
    TextLines lines(file);
    if (lines.ReadLine() != "JASC-PAL") throw Failure(WrongFormat);
    lines.SkipLine();
    if (lines.ReadLine() != "256") throw Failure(WrongFormat);
    // Each component goes into the palette as soon as it is read: a failure keeps what came before.
    for (int i = 0; i < 256; ++i) {
      if (lines.AtEnd()) throw Failure(EndTooSoon);
      std::string line = lines.ReadLine();
      palette[4 * i + 2] = TakeComponent(line);
      palette[4 * i + 1] = TakeComponent(line);
      palette[4 * i] = LastComponent(line);
    }
    file.Close();
  } catch (const Failure& e) {
    ErrorBox(LoadPrefix + e.what());
    return false;
  }
  return true;
}

}  // namespace tilewerk
