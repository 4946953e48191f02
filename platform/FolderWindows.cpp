#include <cerrno>

#include "platform/FileAccess.h"
#include "platform/Folder.h"
#include "platform/WindowsApi.h"

namespace tilewerk {

std::vector<std::string> FileNamesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(WidePath(folder + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(Narrow(name));
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return names;
}

bool SameFile(const std::string& a, const std::string& b) {
  // The volume and the file index: MinGW's stat gives every file the number 0.
  std::optional<FileIdentity> ia = IdentityOf(a), ib = IdentityOf(b);
  return ia && ib && ia->device == ib->device && ia->inode == ib->inode;
}

int CreateFolders(const std::string& folder) {
  try {
    RefuseTrimmedName(folder);
  } catch (const FileError& e) {
    return e.ErrorNumber();
  }
  std::wstring wide = WidePath(folder);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return 0;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : EEXIST;
  }
  if (error == ERROR_PATH_NOT_FOUND) {
    std::string parent = FolderPart(folder);
    if (parent != folder && parent != "." && !FileNamePart(folder).empty()) {
      if (int failed = CreateFolders(parent)) return failed;
      if (CreateDirectoryW(wide.c_str(), nullptr)) return 0;
      error = GetLastError();
    }
  }
  int mapped = ErrnoFor(error);
  return mapped != 0 ? mapped : static_cast<int>(error);
}

}  // namespace tilewerk
