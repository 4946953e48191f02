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

// Reads the style file into the store; StyleFileName becomes path, also after a failure.
// Returns false when it reported a failure.
bool LoadStyleFile(const std::string& path);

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
