#pragma once
// The style file reader and writer, and JASC text palettes. They read, write and throw failures
// that carry the user's text; they report their progress through the Progress they are handed.
// The operations (ops/FileOperations.h) decide what the user sees of it.

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/Progress.h"
#include "platform/SaveLock.h"
#include "store/StyleStore.h"

namespace tilewerk {

// The steps of the load's first stage (the tiles, the palettes, the palette index), and of its
// second, the tiles made from the pages read.
inline constexpr int LoadChunkSteps = 3;
inline constexpr int LoadTileSteps = 64;

// How a load opens the style file. The editor and every command that changes the file open it for
// reading and writing, so that a file they could not save fails at once, before any work; the
// command-line tool's commands that never change it need only read access (a file of another
// user, mode 0444, a read-only mount).
enum class StyleAccess { ReadWrite, ReadOnly };

// What a load read, for the caller to take into its store. The tiles and palettes are read into
// the tables the caller hands over: every palette is zero but what the PPAL pages read filled,
// every tile is cut from the pages read (zero where the load did not reach). Of the palette index
// and PalBase the reader returns the bytes read, from the first on: only the first palIndexBytes
// and palBaseBytes bytes come from the file, and a failure may have cut them short.
struct StyleRead {
  PalIndexTable palIndex{};
  size_t palIndexBytes = 0;
  std::array<uint8_t, 16> palBase{};
  size_t palBaseBytes = 0;
  // From a PPAL chunk read to its end; before the trimming of palettes that are all zero.
  std::optional<int32_t> paletteCount;
  // The chunk each table was read from (the last of its type that the load began to read): none
  // where the load reached no chunk of that type.
  TableChunks chunks{std::nullopt, std::nullopt, std::nullopt};
  // The file read, once its header was read.
  std::optional<FileIdentity> identity;
};

// A reading failed. It carries the failure's text and what was read before it, which counts all
// the same: the caller takes it as it would take a whole read.
template <class Value>
class PartlyReadError : public Failure {
 public:
  PartlyReadError(const Failure& failure, const Value& read) : Failure(failure.what()), read_(read) {}
  const Value& Read() const { return read_; }

 private:
  Value read_;
};
using StyleReadError = PartlyReadError<StyleRead>;

// The tables a load reads into.
struct StyleTables {
  TileTable& tiles;
  PaletteTable& palettes;
};

// The 64 pages of tiles, in the style file's layout, that a load reads into and a save packs into:
// four megabytes. Whoever loads and saves again and again keeps one for all of them (a document
// keeps its own), so that only the first pays the page faults of fresh memory, and no other
// document or thread ever writes into it. One load or save uses it at a time.
class TilePageMemory {
 public:
  static constexpr int Count = 64;
  // Taken at the first use; what an earlier load or save left in it is of no meaning.
  uint8_t* Pages();

 private:
  std::unique_ptr<uint8_t[]> pages_;
};

// One load of a style file, in two stages: the chunks are read (the palettes and the tile pages),
// then the tiles are made from the pages read. The caller comes in between, to tell of a failure
// of the reading while the tiles are still to come.
class StyleLoad {
 public:
  // The tile pages go through pages, which the load has to itself until it ends.
  StyleLoad(StyleTables into, TilePageMemory& pages);
  ~StyleLoad();
  StyleLoad(const StyleLoad&) = delete;
  StyleLoad& operator=(const StyleLoad&) = delete;

  // The first stage: returns what was read, or throws StyleReadError with what was read before the
  // failure, the file closed by then. With keepOpen, a reading that succeeded hands over its open
  // file instead of closing it, so that whatever else the caller reads of the file comes from the
  // very file the tables were read from, even if a save has put another in its place since.
  StyleRead ReadChunks(const std::string& path, Progress& progress, StyleAccess access = StyleAccess::ReadWrite,
                       std::optional<BinaryFile>* keepOpen = nullptr);
  // The second stage, after the first returned or threw: every tile is cut from the pages read,
  // and is zero where the reading did not reach.
  void MakeTiles(Progress& progress);

 private:
  class Pages;
  StyleTables into_;
  std::unique_ptr<Pages> pages_;
};

// How a save waits for another program's save (then SaveBusyError and nothing is written), and
// whether it may write over a file that another program has changed or replaced since it was
// loaded or saved: mayOverwriteChanged, when given, is called before the lock is taken (never
// while the save holds it), again whenever the file changed once more before the lock was taken,
// and false saves nothing. beforeWaiting, when given, is called before the save waits for another
// program.
struct EditorSaveRules {
  std::chrono::milliseconds lockWait = SaveLock::Forever;
  std::function<bool()> mayOverwriteChanged;
  std::function<void()> beforeWaiting;
};

// Another program holds the save lock longer than the save waits.
class SaveBusyError : public Failure {
 public:
  SaveBusyError()
      : Failure(
            "Die Texturdatei wird gerade von einem anderen Programm gespeichert. Bitte später noch einmal "
            "versuchen.") {}
};

// The steps of the save's two stages: the tiles packed into pages, and the file written.
inline constexpr int SavePackSteps = 64;
inline constexpr int SaveWriteSteps = 3;

// What a save wrote: nothing when mayOverwriteChanged said no, else the new file.
struct StyleWrite {
  bool written = false;
  std::optional<FileIdentity> identity;
};
// Writes the store back into the style file, keeping the previous file as the backup, in those two
// stages; the store's identity is the file it was loaded from or last saved to. A failure is
// thrown, SaveBusyError among them.
// The tiles are packed into pages, which the save has to itself until it ends.
StyleWrite WriteStyleFile(const StyleStore& store, const std::string& path, TilePageMemory& pages, Progress& progress,
                          const EditorSaveRules& rules = {});
// Whether path is the style file itself, its backup or a temporary file of its save: by name (links
// in the folders resolved) or as another name of the same file (a symbolic or hard link).
bool IsStyleFileOrWorkFile(const std::string& style, const std::string& path);

// Writes one palette as a JASC text palette file; a file that fails part-way keeps its old content.
void WriteJascPalette(const std::string& fileName, const Palette& palette);
// The colours of a JASC palette as far as they were read, in the order of the file: entry e's red,
// green and blue are values 3e, 3e + 1 and 3e + 2, and components counts the values read (768 for
// a whole palette).
struct JascColours {
  std::array<uint8_t, 768> rgb{};
  int components = 0;
};
using JascReadError = PartlyReadError<JascColours>;
// Reads a JASC text palette file entry by entry: all 256 entries, or JascReadError with the values
// read before the failure.
JascColours ReadJascPalette(const std::string& fileName);
// The values read into a palette, in their places; the other bytes, reserved ones included, stay.
void TakeJascColours(const JascColours& colours, Palette& palette);

}  // namespace tilewerk
