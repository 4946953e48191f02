#include <cerrno>
#include <memory>

#include "platform/FileAccess.h"
#include "platform/Folder.h"
#include "platform/WindowsApi.h"

namespace tilewerk {

std::vector<std::string> FileNamesIn(const std::string& folder) {
  struct CloseFind {
    void operator()(HANDLE find) const { FindClose(find); }
  };
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  HANDLE first = FindFirstFileW(WidePath(folder + "\\*").c_str(), &entry);
  if (first == INVALID_HANDLE_VALUE) {
    // A drive's root holds no "." or "..": when it is empty, nothing matches at all.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return names;
    ThrowLastError();
  }
  std::unique_ptr<void, CloseFind> find(first);
  do {
    std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(Narrow(name));
  } while (FindNextFileW(find.get(), &entry));
  if (GetLastError() != ERROR_NO_MORE_FILES) ThrowLastError();
  return names;
}

bool SameFile(const std::string& a, const std::string& b) {
  // The volume and the file index: MinGW's stat gives every file the number 0.
  std::optional<FileIdentity> ia = IdentityOf(a), ib = IdentityOf(b);
  return ia && ib && ia->device == ib->device && ia->inode == ib->inode;
}

void CreateFolders(const std::string& folder) {
  RefuseTrimmedName(folder);
  std::wstring wide = WidePath(folder);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    // A file where this folder or one above it should be, told as Linux tells it.
    throw FileError(ENOTDIR);
  }
  if (error == ERROR_PATH_NOT_FOUND) {
    std::string parent = FolderPart(folder);
    if (parent != folder && parent != "." && !FileNamePart(folder).empty()) {
      CreateFolders(parent);
      if (CreateDirectoryW(wide.c_str(), nullptr)) return;
      error = GetLastError();
    }
  }
  throw WindowsFileError(error);
}

}  // namespace tilewerk
