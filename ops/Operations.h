#pragma once
// The user's commands, once for the editor and the command-line tool. Each operation first makes
// every check that needs no change (limits, the picture, palette numbers), then changes the store,
// and says in its outcome how it ended and what it has to tell the user, in order; the front end
// shows or prints the messages. A failure that leaves the work becomes the application's default
// error report here, so no front end has to catch it. The one kind of message that cannot wait
// for the end is the style file's load or save failing: its error box is shown while the progress
// window is still up (the load's second stage follows it), through the document's host at that
// moment. The questions and the progress window go through that host too.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/SheetRecord.h"
#include "files/StyleChunks.h"
#include "imaging/ColourMatching.h"
#include "imaging/TileSheet.h"
#include "ops/Host.h"
#include "ops/Outcome.h"
#include "ops/StyleDocument.h"
#include "platform/FileAccess.h"
#include "platform/Image.h"
#include "store/StyleStore.h"
#include "store/UndoHistory.h"

namespace tilewerk {

// The default error report of a failure: a stop box captioned with the application's title, the
// failure's text with the full stop rule ("Zu wenig Arbeitsspeicher" when memory ran out).
Message FailureReport(const std::exception& failure);
// Shows it at once through the front end's host, for a failure that no operation caught (an event
// handler's, a command's own).
void ReportFailure(Host& host, const std::exception& failure);

// Loading and saving -------------------------------------------------------------------------------

// Reads the style file into the document's store, taking the store's tables first when there are
// none. Changed in any case: even a failed load leaves the store mixed with what it read.
Outcome LoadStyle(StyleDocument& document, const std::string& path);
// The same for a command that never changes the file: it needs only read access. With keepOpen,
// the open file is handed over (see LoadStyleFile).
Outcome LoadStyleForReading(StyleDocument& document, const std::string& path,
                            std::optional<BinaryFile>* keepOpen = nullptr);
// Who saves decides how long the save waits for another program's save and whether it asks.
enum class Saver {
  // A script's command: it waits as long as the other save takes, and the file it loaded moments
  // ago is its own to write.
  Script,
  // The editor: it waits up to 10 s, and asks "Die Texturdatei wurde inzwischen von einem anderen
  // Programm geändert. Trotzdem speichern?" before it writes over a file another program changed
  // since the editor loaded or saved it ("Nein" saves nothing).
  Editor,
};
// Writes the store into the style file, keeping the previous one as the backup. Declined when the
// editor's question was answered "Nein".
// Then the export records of the document's sheet imports follow the file saved; a record that
// cannot is a warning, the style file is saved.
Outcome SaveStyle(StyleDocument& document, const std::string& path, Saver saver = Saver::Script);

// Giving a tile a palette --------------------------------------------------------------------------

// What a command does with a target palette that is empty: beyond those in use, every byte zero.
// A tile given it, or remapped onto it, shows nothing but black.
enum class EmptyPalette {
  Refuse,  // an error box that says so and names the command line's --force; nothing changes
  Ask,     // the editor: the same words and "Trotzdem Palette N verwenden?"; "Nein" changes
           // nothing (declined)
  Take,    // taken all the same, as a script that says --force means it
};

// Tile 1..991 gets palette 1..640 in its palette index entry.
Outcome GivePalette(StyleDocument& document, int32_t tile, int32_t palette, EmptyPalette empty = EmptyPalette::Ask);

// Palette files ------------------------------------------------------------------------------------

// Palette files are told apart by their ending, in any case: ".pal" a JASC text palette, ".bmp"
// and ".png" a picture.
enum class PaletteFileKind { Jasc, Picture, Unknown };
PaletteFileKind PaletteFileKindOf(const std::string& path);

// A file named without an extension gets the one of the dialog's filter entry it was chosen with
// (filterIndex counted from 1), its first ending: "*.pal" gives ".pal", "*.bmp *.png" ".bmp", "*.*"
// ("Alle Dateien") none.
std::string WithFilterExtension(const std::string& path, const std::vector<FilterEntry>& filter, int filterIndex);

// Palette 1..640 from a JASC palette, a 16x16 swatch or a picture's own colour table. A reader
// whose failure has its own error box leaves the operation carried on (Result::CarriedOn).
Outcome ImportPalette(StyleDocument& document, const std::string& path, int32_t palette);
// Palette 1..640 as a JASC palette or a 16x16 swatch picture, as the path's ending says.
Outcome ExportPalette(StyleDocument& document, const std::string& path, int32_t palette);

// Palette entries -----------------------------------------------------------------------------------

// Entry 0..255 of palette 1..640 gets colour, one step "Farbe ändern"; its reserved byte stays.
Outcome SetColour(StyleDocument& document, int32_t palette, int entry, Rgb colour);
// Entry to of palette 1..640 gets the colour of its entry from, one step "Farbe kopieren"; the
// reserved byte of to stays.
Outcome CopyColour(StyleDocument& document, int32_t palette, int from, int to);
// "Eigene Palette für diese Textur": the palette of tile 1..991 copied into the first free palette
// (the one after those in use), which the tile alone then uses, one step. Refused with the limit
// box while 640 palettes are in use.
Outcome GiveTileOwnPalette(StyleDocument& document, int32_t tile);

// Who a change of palette 1..640 reaches: the tiles 1..991 whose palette index entry names it, and
// the other entries of the 16,384 (the file's other pictures) that name it.
struct PaletteReach {
  int tiles = 0;
  int otherEntries = 0;
  bool operator==(const PaletteReach&) const = default;
};
PaletteReach ReachOfPalette(const StyleStore& store, int32_t palette);
// "Palette 38 wird von 14 Texturen und 3 weiteren Einträgen benutzt."
std::string PaletteUsageText(int32_t palette, const PaletteReach& users);

// Palette clean-up ---------------------------------------------------------------------------------

enum class TidyRun {
  AskFirst,  // the editor: the findings as a question, "Nein" changes nothing
  Tell,      // a script: the findings as lines and an information box, then the clean-up
  FindOnly,  // the same findings, and nothing changes
};

// Palettes 1..PaletteCount that repeat an earlier palette or that no palette index entry names
// are removed, the others move down in their order, and every index entry is renumbered so that it
// names the same colours as before. Nothing found: an information box says so. Tell and FindOnly
// give one line per palette that goes or moves before their information box; "Nein" to the
// editor's question declines.
Outcome TidyPalettes(StyleDocument& document, TidyRun run);

// Tiles --------------------------------------------------------------------------------------------

enum class TileImportMode {
  New,       // the picture's own palette becomes a new last palette
  Existing,  // the pixel values are taken as indices into the given palette
  Best,      // remapped onto the palette in use that shows it with the least change
  Remap,     // remapped onto the given palette
};

// The picture at path as tile 1..991; palette 1..640 for Existing and Remap, unused otherwise.
// Remap onto an empty palette goes as empty says, before the picture is read. An 8-bit picture
// whose colour table agrees with the palette an import ends on (each of its entries with the
// palette's entry of that number, in blue, green and red, and every pixel within the table) is
// taken by its entries there without colour matching: Existing and Remap onto their palette, Best
// onto the tile's own palette when it agrees, else the lowest palette in use that does.
Outcome ImportTile(StyleDocument& document, const std::string& path, int32_t tile, TileImportMode mode,
                   int32_t palette = 0, EmptyPalette empty = EmptyPalette::Ask);

enum class TilePicture {
  Colours,  // the tile drawn in its palette, 24 bits
  Entries,  // 8 bits: each pixel its entry number, the colour table the tile's palette, all 256
};

// Tile 1..991 as a 64x64 picture (PNG for a path ending in .png): drawn in its palette, as the
// editor's strip draws it, or by its entries (a PNG then marks entry 0 transparent).
Outcome ExportTile(StyleDocument& document, int32_t tile, const std::string& path,
                   TilePicture kind = TilePicture::Colours);

// Every tile as DIR/tile-NNN.bmp, of the kind ExportTile writes, and palettes 1..PaletteCount as
// DIR/palette-NNN.pal. A tile that cannot be drawn is reported and skipped; the rest are still
// written, and the outcome is partly done.
Outcome ExportAll(StyleDocument& document, const std::string& folder, TilePicture kind = TilePicture::Colours);

// Any picture the program reads, written as a plain 24-bit picture.
Outcome ConvertPicture(StyleDocument& document, const std::string& from, const std::string& to);

// A tile's shape and place ---------------------------------------------------------------------

// Which sides of a tile change places.
enum class TileFlip {
  Horizontal,  // left and right ("Spiegeln (waagerecht)")
  Vertical,    // top and bottom ("Spiegeln (senkrecht)")
};

// Tile 1..991 mirrored: its entries move, its palette stays.
Outcome FlipTile(StyleDocument& document, int32_t tile, TileFlip flip);
// Tile 1..991 turned clockwise by quarterTurns quarters (1: the top row becomes the right
// column; 3 is a quarter to the left); its entries move, its palette stays. Other numbers of
// quarters are taken modulo 4.
Outcome RotateTile(StyleDocument& document, int32_t tile, int quarterTurns);
// Tile to gets the entries of tile from, and with withPalette its palette index entry as well.
Outcome CopyTile(StyleDocument& document, int32_t from, int32_t to, bool withPalette);
// Tiles a and b change places, each with its palette index entry.
Outcome SwapTiles(StyleDocument& document, int32_t a, int32_t b);
// A tile copied elsewhere (another file, another program of ours) written onto tile 1..991 by its
// entry numbers, exactly; with a palette 1..640 the tile gets that palette too, which goes as empty
// says when it is empty here.
Outcome PasteTile(StyleDocument& document, int32_t tile, const Tile& entries, std::optional<int32_t> palette,
                  EmptyPalette empty = EmptyPalette::Ask);

// The batch import ---------------------------------------------------------------------------------

// Target tile of the i-th image in entry i (1..30); entry 0 is not used.
using TargetTiles = std::array<int32_t, MaxBatchImages + 1>;

// Refused with the limit box while 640 palettes are in use. The editor asks before its dialogs.
Outcome CheckPaletteRoom(const StyleDocument& document);
// Refused with the limit box for more than 30 images.
Outcome CheckBatchSize(size_t count);

// Consecutive targets from the selected tile, moved down so that the last is at most tile 991.
TargetTiles ProposedTargets(int32_t selected, size_t count);
// The targets named one per image, in order.
TargetTiles ListedTargets(const std::vector<int32_t>& tiles);

// The images into their target tiles with one new palette mixed for all of them. The limits are
// checked first; a failure in the second pass leaves the tiles written so far.
Outcome ImportBatch(StyleDocument& document, const std::vector<std::string>& paths, const TargetTiles& targets);

// Tile sheets --------------------------------------------------------------------------------------

// Every tile in one picture of 1..991 columns, PNG for a path ending in .png, otherwise BMP, and
// beside it the export record (path + ".tilewerk"). A tile that cannot be drawn is reported as
// ExportAll reports it and its cell stays black; the picture is still written, and the outcome is
// partly done. When the record cannot be written, an older record of that name is removed and the
// outcome is failed.
Outcome ExportSheet(StyleDocument& document, const std::string& path, int columns);

// What a sheet import does when the picture has no fitting export record, so that the cells
// cannot be told from work done in the style file since the export: taking every cell that differs
// from its tile now would undo that work, so it is never done unasked.
enum class WithoutRecord {
  Refuse,   // an error box that names the command line's --without-record; nothing changes
  Ask,      // the no-record warning's text and "Trotzdem alle abweichenden Felder übernehmen?";
            // "Nein" changes nothing (declined)
  Compare,  // every cell that differs from its tile now is taken, after the no-record warning
};

// Which export record a sheet import compares with, and what it does without one that fits.
struct SheetRecordChoice {
  WithoutRecord withoutRecord = WithoutRecord::Refuse;
  // A record the user named (a sheet saved under another name has none beside it); empty for the
  // one beside the sheet. A named record that does not fit fails the import, naming why.
  std::string named;
  // With WithoutRecord::Ask: the file dialog behind the question's "Exportdaten wählen...", no
  // value when the user cancelled it. Without it the question offers no such button.
  std::function<std::optional<std::string>()> choose;
};

// Takes an edited sheet back (ImportTileSheet). A picture whose header gives a size that cannot be
// a sheet is refused with an error box before its pixels are read, more new palettes than are
// free with an information box; nothing changes then. With an export record that fits the picture
// (IN.tilewerk or the one named: the same columns and size, made from this very style file,
// RecordIsOfStyleFile), a cell is taken only when the user changed it since the export and its tile
// still is as exported; a cell whose tile changed since the export as well is a conflict, left as
// it is and named in a warning. Without such a record, the choice decides (a question answered
// "Nein" declines; a record chosen there is judged as one named). A tile that cannot be drawn is
// left as it is with a warning. The messages: the warnings as they arise (the no-record warning
// first), then one line per taken tile, then the summary's information box. The document keeps
// what the import changes in the record it used, for the saves that follow; the record is seen as
// the next save will leave it.
Outcome ImportSheet(StyleDocument& document, const std::string& path, SheetMode mode, const SheetRecordChoice& record);

// Brings the record up to date after the style file was saved with the import's cells in it: a
// cell is changed only where the record still holds what the import found, so a record exported
// anew meanwhile keeps its own. A failure is a warning in the outcome; the style file has changed.
Outcome UpdateSheetRecord(const SheetRecordUpdate& update);

// Looking into a style file, and a demo one ------------------------------------------------------

// What a look into a style file finds besides its chunks.
struct StyleFileFacts {
  int paletteCount = 0;
  // The palette of tile 1..991 in entry 0..990, numbered from 1 as the editor shows them.
  std::array<int, MaxTiles> tilePalettes{};
  // Palettes 1..paletteCount as the palette clean-up sees them: how many of the 16,384 index
  // entries name each (the tiles' and the file's other pictures' alike), and the earlier palette
  // it repeats byte for byte (numbered from 1), 0 for none.
  struct PaletteUse {
    int users = 0;
    int duplicateOf = 0;
  };
  std::vector<PaletteUse> palettes;
};
// Loads the style file for reading only, tells facts what the load read, and then hands each of
// its chunks to chunk as it is walked. The chunks come from the file the load read, still open: a
// save replacing the file in between must not mix the chunks of one file with the palettes of
// another; and a file of millions of chunks needs no list of them.
Outcome DescribeStyleFile(StyleDocument& document, const std::string& path,
                          const std::function<void(const StyleFileFacts&)>& facts,
                          const std::function<void(const StyleChunk&)>& chunk);

// Writes the demo style file under a name where nothing exists yet, not even a link: it never
// replaces a file ("Die Datei PATH existiert bereits.").
Outcome WriteSampleStyleFile(StyleDocument& document, const std::string& path);

}  // namespace tilewerk
