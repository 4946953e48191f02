#pragma once
// The export record of a tile sheet: a small text file beside the picture (NAME.tilewerk) that says
// what each cell held when the sheet was exported, so that an import can tell the user's edits in
// the sheet from later work in the style file. It lives beside the picture, not inside it, because
// paint programs rewrite pictures and drop what they do not know.
//
//   Tilewerk-Exportdaten 1
//   Texturdatei: /home/modder/gta2/data/demo.sty
//   Spalten: 32
//   Bild: 2048 x 1984
//   1 <picture side> <style file side>
//   ...
//   991 <picture side> <style file side>
//
// Each side is an XXH3-128 fingerprint in 32 lowercase hex digits: the picture side of the cell's
// pixels in the picture, the style file side of the tile as drawn from the style file ("-" for a
// tile that could not be drawn). Written in UTF-8 with LF line endings, the same bytes on every
// platform; read back as well after a text editor or version control gave it CR LF line ends, a
// byte order mark, blanks at the ends of lines, capital hex digits or no last line end.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Errors.h"
#include "platform/Image.h"
#include "store/StyleStore.h"

namespace tilewerk {

// The 16 bytes of an XXH3-128 hash in its canonical (big-endian) order.
using Fingerprint = std::array<uint8_t, 16>;

struct SheetRecordCell {
  Fingerprint picture{};
  std::optional<Fingerprint> style;  // none: the tile could not be drawn
  bool operator==(const SheetRecordCell&) const = default;
};

struct SheetRecord {
  // The style file the sheet was drawn from, as RecordStyleName writes it. Records of earlier
  // versions hold its name without the folder, which is no style file's full path.
  std::string styleFile;
  int columns = 0;
  int width = 0, height = 0;
  std::array<SheetRecordCell, MaxTiles + 1> cells{};  // tile t in entry t; entry 0 unused
  bool operator==(const SheetRecord&) const = default;
};

// The record's file beside a picture: the picture's name with ".tilewerk" appended.
std::string SheetRecordPath(const std::string& picturePath);

// The style file as a record names it: its full path with every link resolved, so that a copy of
// the same name in another folder is another file, and with every byte that would break the line
// or is no UTF-8 written as %XX (a '%' too, and a blank at the end), so that any path fits one text
// line that survives an editor's trimming.
std::string RecordStyleName(const std::string& styleFilePath);
// Whether the record was made for the style file at this path, its names compared as the system
// compares file names (without regard to case on Windows).
bool RecordIsOfStyleFile(const SheetRecord& record, const std::string& styleFilePath);

// The fingerprint of the 64x64 cell of tile 1..991 in a 24-bit sheet of the given columns.
Fingerprint CellFingerprint(const Image& sheet, int columns, int32_t tile);

// The record of a sheet just drawn by DrawTileSheet from the store: the picture side of every cell,
// the same value for the style file side of every tile that could be drawn.
// styleFilePath names the style file the store was read from.
SheetRecord RecordOfDrawnSheet(const StyleStore& store, const Image& sheet, int columns,
                               const std::string& styleFilePath);

std::string FormatSheetRecord(const SheetRecord& record);
// None when the text is not a record of this version as FormatSheetRecord writes it, give or take
// what text editors do to line ends, blanks and the case of hex digits.
std::optional<SheetRecord> ParseSheetRecord(const std::string& text);

// A file of a record's name that holds no record of this version, as ParseSheetRecord reads it.
class NoSheetRecordError : public Failure {
 public:
  NoSheetRecordError() : Failure("Die Exportdaten sind beschädigt oder von einer anderen Version von Tilewerk") {}
};

// Writes the record through the program's safe write.
void SaveSheetRecord(const std::string& path, const SheetRecord& record);
// The record at path; none when no file has that name. A file that cannot be read raises its
// failure, one that holds no record NoSheetRecordError.
std::optional<SheetRecord> LoadSheetRecord(const std::string& path);

}  // namespace tilewerk
