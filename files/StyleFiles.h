#pragma once
// The style file reader and writer, and JASC text palettes. They read, write and throw failures
// that carry the user's text; they report their progress through the Progress they are handed.
// The operations (ops/FileOperations.h) decide what the user sees of it.

#include <chrono>
#include <functional>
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

// Reads the style file into the store in those two stages; StyleFileName becomes path, also after
// a failure. A failure of the reading is handed to readingFailed, with the file closed, before the
// second stage begins: the tiles are made from what was read all the same. False when it failed.
// With keepOpen, a load that succeeded hands over its open file instead of closing it, so that
// whatever else the caller reads of the file comes from the very file the store was read from,
// even if a save has put another in its place since.
bool ReadStyleFile(const std::string& path, Progress& progress,
                   const std::function<void(const Failure&)>& readingFailed,
                   StyleAccess access = StyleAccess::ReadWrite, std::optional<BinaryFile>* keepOpen = nullptr);

// How a save waits for another program's save (then SaveBusyError and nothing is written), and
// whether it may write over a file that another program has changed or replaced since it was
// loaded or saved: mayOverwriteChanged, when given, is called under the lock, and false saves
// nothing. beforeWaiting, when given, is called once before the save waits for another program.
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

// Writes the store back into the style file, keeping the previous file as the backup, in those two
// stages. False when mayOverwriteChanged said no; a failure is thrown, SaveBusyError among them.
bool WriteStyleFile(const std::string& path, Progress& progress, const EditorSaveRules& rules = {});
// Whether path is the style file itself, its backup or a temporary file of its save: by name (links
// in the folders resolved) or as another name of the same file (a symbolic or hard link).
bool IsStyleFileOrWorkFile(const std::string& style, const std::string& path);

// Writes one palette as a JASC text palette file; a file that fails part-way keeps its old content.
void WriteJascPalette(const std::string& fileName, const Palette& palette);
// Reads a JASC text palette file into one palette, entry by entry; on a failure the entries read
// before it stay.
void ReadJascPalette(const std::string& fileName, Palette& palette);

}  // namespace tilewerk
