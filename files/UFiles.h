#pragma once
// The style file reader and writer, and JASC text palettes. Each operation reports its own
// failures in an error box and tells its caller whether it had to.

#include <string>

#include "store/UGlob.h"

namespace tilewerk {

// Reads the style file into the store; StyleFileName becomes path, also after a failure.
// Returns false when it reported a failure.
bool LoadStyleFile(const std::string& path);

// Writes the store back into the style file, keeping the previous file as the backup.
// Returns false when it reported a failure.
bool SaveStyleFile(const std::string& path);

// Writes one palette as a JASC text palette file. Returns false when it reported a failure.
bool SaveJascPalette(const std::string& fileName, const TPalette& palette);
// Reads a JASC text palette file into one palette, entry by entry. Returns false when it reported
// a failure; the entries read before it stay.
bool LoadJascPalette(const std::string& fileName, TPalette& palette);

}  // namespace tilewerk
