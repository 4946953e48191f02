#pragma once
// Looking into folders: the names a folder holds, and whether two paths name one file.

#include <string>
#include <vector>

namespace tilewerk {

// The names of the entries of a folder (without "." and ".."); fails with the platform's text when
// it cannot be read.
std::vector<std::string> FileNamesIn(const std::string& folder);
// True when both paths name one existing file (links followed): one device and file number on
// Linux, one volume and file index on Windows.
bool SameFile(const std::string& a, const std::string& b);
// Creates a folder and the folders above it that are missing, and passes over those that are there
// already; fails with the platform's text where a folder cannot be made.
void CreateFolders(const std::string& folder);

}  // namespace tilewerk
