#pragma once
// The style file reader and writer, and JASC text palettes. Each operation reports its own
// failures in an error box and tells its caller whether it had to.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/FileAccess.h"
#include "store/StyleStore.h"

namespace tilewerk {

// How a load opens the style file. The editor and every command that changes the file open it for
// reading and writing, so that a file they could not save fails at once, before any work; the
// command-line tool's commands that never change it need only read access (a file of another
// user, mode 0444, a read-only mount).
enum class StyleAccess { ReadWrite, ReadOnly };

// Reads the style file into the store; StyleFileName becomes path, also after a failure.
// Returns false when it reported a failure. With keepOpen, a load that succeeded hands over its
// open file instead of closing it, so that whatever else the caller reads of the file comes from
// the very file the store was read from, even if a save has put another in its place since.
bool LoadStyleFile(const std::string& path, StyleAccess access = StyleAccess::ReadWrite,
                   std::optional<BinaryFile>* keepOpen = nullptr);

// Writes the store back into the style file, keeping the previous file as the backup.
// Returns false when it reported a failure.
bool SaveStyleFile(const std::string& path);

// The style file as the last load read it (from its open handle) or the last save wrote it;
// nothing when unknown. The editor compares it with the file before it writes.
std::optional<FileIdentity>& LoadedIdentity();

// How the editor saves: it waits for another program's save only so long (then "Die Texturdatei
// wird gerade von einem anderen Programm gespeichert. ..." and nothing is written), and asks before
// it writes over a file that another program has changed or replaced since the editor loaded or
// saved it: mayOverwriteChanged is called under the lock, and false saves nothing.
struct EditorSaveRules {
  std::chrono::milliseconds lockWait;
  std::function<bool()> mayOverwriteChanged;
};
bool SaveStyleFile(const std::string& path, const EditorSaveRules& rules);
// Whether path is the style file itself, its backup or a temporary file of its save: by name (links
// in the folders resolved) or as another name of the same file (a symbolic or hard link).
bool IsStyleFileOrWorkFile(const std::string& style, const std::string& path);

// Writes one palette as a JASC text palette file. Returns false when it reported a failure.
bool SaveJascPalette(const std::string& fileName, const Palette& palette);
// Reads a JASC text palette file into one palette, entry by entry. Returns false when it reported
// a failure; the entries read before it stay.
bool LoadJascPalette(const std::string& fileName, Palette& palette);

}  // namespace tilewerk
