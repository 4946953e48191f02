#pragma once
// The system's part of the file moves and the safe write, one twin per system
// (FileSystemPosix.cpp, FileSystemWindows.cpp). The fault seam's points and the order of the steps
// are the shared files' (FileMoves.cpp, SafeWrite.cpp), so that both systems count alike.
// Included only by platform/.

#include <string>

namespace tilewerk::system {

void MoveNoReplace(const std::string& from, const std::string& to);
void MoveReplace(const std::string& from, const std::string& to);
void MakeHardLink(const std::string& from, const std::string& to);
void FlushFolder(const std::string& folder);
// True when a failed hard link's error says that the file system has none, so a copy stands in.
bool NoHardLinks(int errorNumber);
// Raises the failure a rename of a file over path would meet because of what holds the name now
// (a folder; on Windows also a write-protected file); nothing where the name is free or a file
// that a rename replaces.
void RefuseUnreplaceable(const std::string& path);

}  // namespace tilewerk::system
