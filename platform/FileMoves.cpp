// Renames, links and copies with the fault seam's points around the system's calls
// (FileSystem.h), the same on every system.
#include <vector>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/FileSystem.h"

namespace tilewerk {

void RenameFileNoReplace(const std::string& from, const std::string& to) {
  ReachPoint(FilePoint::BeforeRename, to);
  // A planned failure throws here, before the system call, so no name changes and AfterRename is
  // not reached. Both renames share the counter: with failRename 2, a no-replace rename followed
  // by a replacing one fails at the second.
  CountCall(&FileFaults::renames, &FileFaults::failRename);
  system::MoveNoReplace(from, to);
  ReachPoint(FilePoint::AfterRename, to);
}

void RenameFileReplace(const std::string& from, const std::string& to) {
  ReachPoint(FilePoint::BeforeRename, to);
  CountCall(&FileFaults::renames, &FileFaults::failRename);
  system::MoveReplace(from, to);
  ReachPoint(FilePoint::AfterRename, to);
}

void RefuseUnreplaceableName(const std::string& path) { system::RefuseUnreplaceable(path); }

void SyncFolder(const std::string& folder) {
  ReachPoint(FilePoint::BeforeSync, folder);
  CountCall(&FileFaults::syncs, &FileFaults::failSync);
  system::FlushFolder(folder);
  ReachPoint(FilePoint::AfterSync, folder);
}

void CreateHardLink(const std::string& from, const std::string& to) {
  ReachPoint(FilePoint::BeforeLink, to);
  CountCall(&FileFaults::links, &FileFaults::failLink);
  system::MakeHardLink(from, to);
  ReachPoint(FilePoint::AfterLink, to);
}

void CopyFileContent(const std::string& from, const std::string& to) {
  BinaryFile in = BinaryFile::OpenForReading(from);
  // Outside the try: if the new file cannot be created, perhaps because the name is taken, the
  // handler must not delete a file this call did not make.
  BinaryFile out = BinaryFile::CreateNew(to);
  try {
    out.TakePermissionsOf(in);
    std::vector<uint8_t> block(1 << 20);
    for (;;) {
      int got = in.Read(block.data(), static_cast<int>(block.size()));
      if (got == 0) break;
      if (out.Write(block.data(), got) != got) throw FileError(ENOSPC);
    }
    // Inside the try, so that a failed flush or close removes the copy too.
    out.Sync();
    out.Close();
  } catch (...) {
    // Half a copy would pass for a good one. Closed first: Windows deletes no open file.
    try {
      out.Close();
    } catch (const Failure&) {
    }
    try {
      DeleteFile(to);
    } catch (const Failure&) {
    }
    // Rethrows the failure that stopped the copy, not one met while cleaning up.
    throw;
  }
}

void LinkOrCopyFile(const std::string& from, const std::string& to) {
  try {
    CreateHardLink(from, to);
  } catch (const FileError& e) {
    // EEXIST is not among these errors, so a taken name goes up to LinkOrCopyToUniqueName, which
    // tries another.
    if (!system::NoHardLinks(e.ErrorNumber())) throw;
    CopyFileContent(from, to);
  }
}

void LinkOrCopyToUniqueName(const std::string& from, const std::string& prefix, const std::string& suffix,
                            std::string& path) {
  for (int attempt = 0;; ++attempt) {
    std::string name = RandomName(prefix, suffix);
    try {
      LinkOrCopyFile(from, name);
      path = std::move(name);
      return;
    } catch (const FileError& e) {
      // Attempts count from 0, so the hundredth taken name ends the search; path is set only on
      // success.
      if (e.ErrorNumber() != EEXIST || attempt == 99) throw;
    }
  }
}

}  // namespace tilewerk
