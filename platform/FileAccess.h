#pragma once
// Binary file access as the file operations use it: exact transfer counts, German error texts,
// and every handle closed by its owner on every path.

#include <cstdint>
#include <memory>
#include <string>

namespace tilewerk {

class BinaryFile {
 public:
  // Opens an existing file for reading and writing.
  static BinaryFile OpenExisting(const std::string& path);
  // Opens an existing file for reading only (a write-protected picture loads as well).
  static BinaryFile OpenForReading(const std::string& path);
  // Creates a file for reading and writing, replacing one of the same name.
  static BinaryFile Create(const std::string& path);
  // Creates a file that must not exist yet (fails with the platform's text when it does), so
  // that no other name's content is ever truncated through a link.
  static BinaryFile CreateNew(const std::string& path);

  BinaryFile(BinaryFile&& other) noexcept;
  BinaryFile& operator=(BinaryFile&& other) noexcept;
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;
  ~BinaryFile();

  // Reads up to n bytes; returns how many were read (fewer only at the end of the file).
  int Read(void* buffer, int n);
  // Writes n bytes; returns how many were written (fewer when the disk is full).
  int Write(const void* buffer, int n);
  // Sets the read and write position, counted from the start of the file.
  void Seek(int64_t position);
  int64_t Position() const { return position_; }
  // True when the position is at or beyond the end of the file.
  bool Eof();
  int64_t Size();
  // Flushes the file's data to the disk.
  void Sync();
  // Gives this file the permission bits (and, where allowed, the owner) of another open file.
  void TakePermissionsOf(const BinaryFile& other);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Handle() const { return fd_; }

 private:
  explicit BinaryFile(int fd);
  void DropReadAhead();
  int WriteAll(const uint8_t* in, int n);

  int fd_ = -1;
  int64_t position_ = 0;  // the caller's position
  // Read-ahead: bytes [bufferStart_, bufferStart_ + bufferFill_) of the file.
  std::unique_ptr<uint8_t[]> buffer_;
  int64_t bufferStart_ = 0;
  int bufferFill_ = 0;
};

bool FileExists(const std::string& path);
// Deletes a file; false when that failed.
bool DeleteFile(const std::string& path);
// Renames a closed file; fails with the platform's text when the new name exists.
void RenameFileNoReplace(const std::string& from, const std::string& to);
// Renames a closed file over an existing one in one step.
void RenameFileReplace(const std::string& from, const std::string& to);
// Flushes a folder's entries (after a rename) to the disk.
void SyncFolder(const std::string& folder);
// Makes a second name for a file; fails with the platform's text when the new name exists.
void CreateHardLink(const std::string& from, const std::string& to);
// Copies a file's bytes and permission bits to a new name that must not exist yet, and flushes it.
void CopyFileContent(const std::string& from, const std::string& to);
// A hard link where the file system allows one, else a copy.
void LinkOrCopyFile(const std::string& from, const std::string& to);
// The path with every symbolic link resolved, or the path unchanged when it cannot be resolved
// (a missing file is then reported by whoever opens it).
std::string ResolveSymlinks(const std::string& path);

// The extension of a file name with its dot ("" when there is none). Folder separators are "/" and
// "\" and a drive colon, so a dot in a folder name is never taken for the extension.
std::string ExtractFileExt(const std::string& path);
// The path with its extension replaced by ext (which starts with a dot), or ext appended when
// the name has none.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// The folder part of a path ("." for a bare file name).
std::string ExtractFileDir(const std::string& path);
// ASCII upper case, for comparing endings without regard to case.
std::string UpperCase(std::string text);

}  // namespace tilewerk
