#include "files/SheetRecord.h"

// Header-only, so that no build of Tilewerk needs a library for it.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileAccess.h"

namespace tilewerk {

namespace {

constexpr const char* kFirstLine = "Tilewerk-Exportdaten 1";
// A cell holds one tile.
constexpr int kSide = 64;
constexpr int kCellBytes = 3 * kSide * kSide;
// A record is about 70 KB; anything much larger is no record of ours, and is not read whole.
constexpr int64_t kMaxRecordBytes = 1 << 20;

// The cell's rows, top first, 192 bytes each, hashed as one block: a sheet's cell and a drawn tile
// then give the same fingerprint exactly when they show the same pixels.
Fingerprint RowsFingerprint(const Image& image, int left, int top) {
  std::array<uint8_t, kCellBytes> bytes;
  for (int y = 0; y < kSide; ++y) std::memcpy(&bytes[3 * kSide * y], image.Row(top + y) + 3 * left, 3 * kSide);
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.data(), bytes.size()));
  Fingerprint out;
  std::memcpy(out.data(), canonical.digest, out.size());
  return out;
}

std::string Hex(const Fingerprint& fingerprint) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : fingerprint) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// Capitals too: a text editor's "upper case" or a hand-copied fingerprint is the same value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Fingerprint> ParseHex(const std::string& text) {
  if (text.size() != 32) return std::nullopt;
  Fingerprint out;
  for (size_t i = 0; i < out.size(); ++i) {
    const int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return out;
}

// The length of the valid UTF-8 sequence at text[i] (no overlong forms, no surrogates), 0 if none.
size_t Utf8Length(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  size_t n;
  uint32_t low, high;
  if (lead >= 0xC2 && lead <= 0xDF)
    n = 2, low = 0x80, high = 0x7FF;
  else if (lead >= 0xE0 && lead <= 0xEF)
    n = 3, low = 0x800, high = 0xFFFF;
  else if (lead >= 0xF0 && lead <= 0xF4)
    n = 4, low = 0x10000, high = 0x10FFFF;
  else
    return 0;
  if (i + n > text.size()) return 0;
  uint32_t code = lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i + k) & 0x3F);
  }
  if (code < low || code > high || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

// The record's lines as text editors and version control may have left them: a byte order mark
// before the first, CR LF line ends, blanks after the last character and a missing last line end
// change nothing, nor do empty lines after the last cell (the name in the second line escapes a
// blank of its own at its end, so nothing of it is cut).
std::vector<std::string> Lines(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const size_t last = line.find_last_not_of(" \t\r");
    line = last == std::string_view::npos ? std::string_view() : line.substr(0, last + 1);
    lines.emplace_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A whole number of digits only, without a leading zero, at most max.
std::optional<int> ParseNumber(const std::string& text, int max) {
  if (text.empty() || text.size() > 6 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

std::optional<std::string> After(const std::string& line, const std::string& key) {
  if (line.rfind(key, 0) != 0) return std::nullopt;
  return line.substr(key.size());
}

}  // namespace

std::string SheetRecordPath(const std::string& picturePath) { return picturePath + ".tilewerk"; }

std::string RecordStyleName(const std::string& styleFilePath) {
  const std::string name = ResolveSymlinks(styleFilePath);
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < name.size();) {
    const uint8_t c = static_cast<uint8_t>(name[i]);
    const size_t n = Utf8Length(name, i);
    if (n == 0 || c < 0x20 || c == 0x7F || c == '%' || (c == ' ' && i + 1 == name.size())) {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
      ++i;
    } else {
      out.append(name, i, n);
      i += n;
    }
  }
  return out;
}

bool RecordIsOfStyleFile(const SheetRecord& record, const std::string& styleFilePath) {
  return SameFileName(record.styleFile, RecordStyleName(styleFilePath));
}

Fingerprint CellFingerprint(const Image& sheet, int columns, int32_t tile) {
  CheckRange(tile, 1, MaxTiles);
  if (sheet.BitsPerPixel() != 24) throw RangeError();
  return RowsFingerprint(sheet, (tile - 1) % columns * kSide, (tile - 1) / columns * kSide);
}

SheetRecord RecordOfDrawnSheet(const StyleStore& store, const Image& sheet, int columns,
                               const std::string& styleFilePath) {
  SheetRecord record;
  record.styleFile = RecordStyleName(styleFilePath);
  record.columns = columns;
  record.width = sheet.Width();
  record.height = sheet.Height();
  for (int32_t t = 1; t <= MaxTiles; ++t) {
    SheetRecordCell& cell = record.cells[t];
    cell.picture = CellFingerprint(sheet, columns, t);
    if (store.PalIndexOf(t) < MaxPalettes) cell.style = cell.picture;
  }
  return record;
}

std::string FormatSheetRecord(const SheetRecord& record) {
  std::string text = std::string(kFirstLine) + "\n";
  text += "Texturdatei: " + record.styleFile + "\n";
  text += "Spalten: " + std::to_string(record.columns) + "\n";
  text += "Bild: " + std::to_string(record.width) + " x " + std::to_string(record.height) + "\n";
  for (int32_t t = 1; t <= MaxTiles; ++t) {
    const SheetRecordCell& cell = record.cells[t];
    text += std::to_string(t) + " " + Hex(cell.picture) + " " + (cell.style ? Hex(*cell.style) : "-") + "\n";
  }
  return text;
}

std::optional<SheetRecord> ParseSheetRecord(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  if (lines.size() != 4 + MaxTiles || lines[0] != kFirstLine) return std::nullopt;
  SheetRecord record;
  const std::optional<std::string> name = After(lines[1], "Texturdatei: ");
  const std::optional<std::string> columns = After(lines[2], "Spalten: ");
  const std::optional<std::string> size = After(lines[3], "Bild: ");
  if (!name || !columns || !size) return std::nullopt;
  record.styleFile = *name;
  const std::optional<int> columnCount = ParseNumber(*columns, MaxTiles);
  const size_t by = size->find(" x ");
  if (!columnCount || by == std::string::npos) return std::nullopt;
  const std::optional<int> width = ParseNumber(size->substr(0, by), 1 << 20);
  const std::optional<int> height = ParseNumber(size->substr(by + 3), 1 << 20);
  if (!width || !height) return std::nullopt;
  record.columns = *columnCount;
  record.width = *width;
  record.height = *height;
  for (int32_t t = 1; t <= MaxTiles; ++t) {
    const std::string& line = lines[static_cast<size_t>(3 + t)];
    const std::string number = std::to_string(t) + " ";
    if (line.rfind(number, 0) != 0 || line.size() < number.size() + 34 || line[number.size() + 32] != ' ')
      return std::nullopt;
    const std::optional<Fingerprint> picture = ParseHex(line.substr(number.size(), 32));
    const std::string styleText = line.substr(number.size() + 33);
    if (!picture) return std::nullopt;
    record.cells[t].picture = *picture;
    if (styleText != "-") {
      record.cells[t].style = ParseHex(styleText);
      if (!record.cells[t].style) return std::nullopt;
    }
  }
  return record;
}

void SaveSheetRecord(const std::string& path, const SheetRecord& record) {
  const std::string text = FormatSheetRecord(record);
  WriteFileSafely(path, [&](BinaryFile& file) {
    if (file.Write(text.data(), static_cast<int>(text.size())) != static_cast<int>(text.size()))
      throw FileError(ENOSPC);
  });
}

std::optional<SheetRecord> LoadSheetRecord(const std::string& path) {
  if (!FileExists(path)) return std::nullopt;
  BinaryFile file = BinaryFile::OpenForReading(path);
  const int64_t size = file.Size();
  if (size > kMaxRecordBytes) throw NoSheetRecordError();
  std::string text(static_cast<size_t>(size), '\0');
  // Shorter than its size only when it shrank while it was read.
  if (file.Read(text.data(), static_cast<int>(size)) != size) throw Failure("Lesefehler/Lesen hinter Dateiende!");
  std::optional<SheetRecord> record = ParseSheetRecord(text);
  if (!record) throw NoSheetRecordError();
  return record;
}

}  // namespace tilewerk
