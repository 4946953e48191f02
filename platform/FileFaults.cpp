/*
 * Gives fault points printable names and keeps file contents in memory, in a pool whose entries
 * are marked free and reused instead of being erased.
 */
#include "platform/FileFaults.h"

namespace tilewerk {

const char* FilePointName(FilePoint point) {
  switch (point) {
    case FilePoint::AfterWrite:
      return "AfterWrite";
    case FilePoint::BeforeSync:
      return "BeforeSync";
    case FilePoint::AfterSync:
      return "AfterSync";
    case FilePoint::BeforeLink:
      return "BeforeLink";
    case FilePoint::AfterLink:
      return "AfterLink";
    case FilePoint::BeforeRename:
      return "BeforeRename";
    case FilePoint::AfterRename:
      return "AfterRename";
  }
  return "?";
}

std::vector<uint8_t>& MemoryContents::Of(uint64_t device, uint64_t inode) {
  File* unused = nullptr;
  for (File& file : files_) {
    if (file.used && file.device == device && file.inode == inode) return file.content;
    // Only noted, as the match may sit further on: with entry 0 free and entry 1 holding (5, 9),
    // Of(5, 9) must return entry 1.
    if (!file.used && !unused) unused = &file;
  }
  if (!unused) unused = &files_.emplace_back();
  unused->device = device;
  unused->inode = inode;
  unused->used = true;
  // A reused entry still holds its former file's bytes.
  unused->content.clear();
  return unused->content;
}

const std::vector<uint8_t>* MemoryContents::Find(uint64_t device, uint64_t inode) const {
  for (const File& file : files_)
    if (file.used && file.device == device && file.inode == inode) return &file.content;
  return nullptr;
}

void MemoryContents::Clear() {
  for (File& file : files_) file.used = false;
}

}  // namespace tilewerk
