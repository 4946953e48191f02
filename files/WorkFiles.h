#pragma once
// The work files of a save beside the style file: the temporary file of a save in the making
// ("NAME." + six random letters and digits + ".ST$") and the backup ("NAME.$$$"), NAME cut where a
// long name leaves no room for the ending.

#include <string>

namespace tilewerk {

inline const std::string TemporarySuffix = ".ST$";
// What every temporary file name of the target begins with.
std::string TemporaryPrefix(const std::string& target);
std::string BackupName(const std::string& target);

// Whether the path itself has a work file's name.
bool IsWorkName(const std::string& path);

// Temporary files that killed saves of this name left behind. Only a save holding the lock may
// remove them: without it, one of them could be another save's file in the making.
void RemoveLeftoverTemporaries(const std::string& target);

}  // namespace tilewerk
