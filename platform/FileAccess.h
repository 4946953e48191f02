#pragma once
// Binary file access as the file operations use it: exact transfer counts, German error texts,
// and every handle closed by its owner on every path.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilewerk {

// What tells whether a file has been replaced or changed since it was last seen.
struct FileIdentity {
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  int64_t modified = 0, changed = 0;  // nanoseconds
  bool operator==(const FileIdentity&) const = default;
};
class BinaryFile {
 public:
  // Opens an existing file for reading and writing (on Windows also for being replaced, which fails
  // while another program holds it open without allowing that). Only a regular file opens: a
  // folder, device or pipe raises NotRegularFileError at once, without blocking.
  static BinaryFile OpenExisting(const std::string& path);
  // Opens an existing file for reading only (a write-protected picture loads as well); only a
  // regular file, as OpenExisting.
  static BinaryFile OpenForReading(const std::string& path);
  // Creates a file for reading and writing, replacing one of the same name.
  static BinaryFile Create(const std::string& path);
  // Creates a file that must not exist yet (fails with the platform's text when it does), so
  // that no other name's content is ever truncated through a link.
  static BinaryFile CreateNew(const std::string& path);
  // Creates a new file named prefix + six random letters and digits + suffix, a name nobody else
  // uses, and tells its name in path.
  static BinaryFile CreateUnique(const std::string& prefix, const std::string& suffix, std::string& path);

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
  // The same from the file a path names, when it is a regular file (stat, not open: a pipe of that
  // name cannot block); nothing happens when it names none.
  void TakePermissionsOfFileAt(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The identity of the open file.
  FileIdentity Identity() const;

 private:
  explicit BinaryFile(int fd);
  int ReadBuffered(uint8_t* out, int n);
  void DropReadAhead();
  int WriteAll(const uint8_t* in, int n);
  // The system's part, one twin per system (BinaryFilePosix.cpp, BinaryFileWindows.cpp): one
  // transfer at a position (0 at the end of the file, or when the disk is full), the flush, and the
  // handle let go without a word (destructor, move).
  int ReadAt(uint8_t* out, int n, int64_t position);
  int WriteAt(const uint8_t* in, int n, int64_t position);
  void FlushToDisk();
  static void Release(int fd) noexcept;
  // Where the file fault seam keeps contents in memory, points memory_ at this file's (POSIX).
  void AttachMemoryContent();

  int fd_ = -1;
  int64_t position_ = 0;  // the caller's position
  // Read-ahead: bytes [bufferStart_, bufferStart_ + bufferFill_) of the file.
  std::unique_ptr<uint8_t[]> buffer_;
  int64_t bufferStart_ = 0;
  int bufferFill_ = 0;
  // The content, where the file fault seam keeps contents in memory (platform/FileFaults.h).
  std::vector<uint8_t>* memory_ = nullptr;
};

// The identity of the file a path names now (links followed); nothing when it cannot be seen.
std::optional<FileIdentity> IdentityOf(const std::string& path);

bool FileExists(const std::string& path);
// Deletes a file; fails with the platform's text when it cannot (a missing one too).
void DeleteFile(const std::string& path);
// Renames a closed file; fails with the platform's text when the new name exists.
void RenameFileNoReplace(const std::string& from, const std::string& to);
// Renames a closed file over an existing one in one step.
void RenameFileReplace(const std::string& from, const std::string& to);
// Raises the platform's text where a rename could not put a file at path because of what holds
// the name (a folder; on Windows also a write-protected file); a free name passes.
void RefuseUnreplaceableName(const std::string& path);
// Flushes a folder's entries (after a rename) to the disk. A folder this program may not open for
// reading (write and search permission only) cannot be flushed by it and is passed over.
void SyncFolder(const std::string& folder);
// The longest file name, in bytes, that the file system of folder takes (255 where it does not say).
size_t LongestFileName(const std::string& folder);
// name cut to at most bytes bytes, never inside a UTF-8 sequence.
std::string CutName(const std::string& name, size_t bytes);
// Refuses with NotRegularFileError an output path that exists and is not a regular file once its
// links are followed (a folder, a device, a pipe, a socket): putting a file in its place would
// destroy it. A name that does not exist yet, or cannot be looked at, passes; creating the file
// then reports what keeps it.
void RefuseNonRegularOutput(const std::string& path);
// Makes a second name for a file; fails with the platform's text when the new name exists.
void CreateHardLink(const std::string& from, const std::string& to);
// Copies a file's bytes and permission bits to a new name that must not exist yet, and flushes it.
void CopyFileContent(const std::string& from, const std::string& to);
// A hard link where the file system allows one, else a copy.
void LinkOrCopyFile(const std::string& from, const std::string& to);
// The same under a new name prefix + six random letters and digits + suffix, one nobody else uses,
// told in path.
void LinkOrCopyToUniqueName(const std::string& from, const std::string& prefix, const std::string& suffix,
                            std::string& path);
// prefix + six random letters and digits + suffix; whether the name is free is the caller's to find.
std::string RandomName(const std::string& prefix, const std::string& suffix);
// path with its file name cut (never inside a UTF-8 sequence) so that added more bytes still make a
// name its folder's file system takes: the work files of a name near the longest fit beside it.
std::string CutToLeaveRoom(const std::string& path, size_t added);
// The one scheme of temporary names: path's name cut to leave room, ".", six random letters and
// digits, and suffix. TemporaryNamePrefix is what every such name of path and suffix begins with
// (for finding leftovers); CreateTemporaryBeside creates a new file under such a name, one nobody
// else uses, and tells it in temporary.
std::string TemporaryNamePrefix(const std::string& path, const std::string& suffix);
BinaryFile CreateTemporaryBeside(const std::string& path, const std::string& suffix, std::string& temporary);
// Where WriteFileSafely puts the finished file.
enum class Placement {
  Replace,    // over a file of that name; a link is followed, so that the file it names gets the content
  CreateNew,  // only where nothing of that name exists, not even a link: the final rename refuses with EEXIST
};

// Every file the program writes goes through here, the style file too. write fills a temporary
// file that is created exclusively under a name of its own beside the target; only when write has
// returned is it flushed, closed and renamed to the target's name, and then the folder flushed. A
// target that exists and is not a regular file is refused before anything is written
// (RefuseNonRegularOutput). A failure at any step before the rename leaves the target as it was
// and removes the temporary file. Once the new file has the target's name the write is done: a
// failed flush of the folder is not reported, for that would tell the user that the target is
// unchanged when it is not. A replaced file's permission bits are kept.
void WriteFileSafely(const std::string& path, const std::function<void(BinaryFile&)>& write,
                     Placement placement = Placement::Replace);

// What a write may change in that sequence: the temporary file's name (TemporaryNamePrefix of
// temporaryBeside, the target when empty, and temporarySuffix), a step between the flush and the
// rename (the style file's new backup), whose failure also leaves the target as it was, and a step
// after the rename (the backup taking its name), whose failure is no failure of the write: the new
// file is in place.
struct SafeWriteSteps {
  Placement placement = Placement::Replace;
  std::string temporaryBeside;
  std::string temporarySuffix = ".tw$";
  std::function<void()> beforeRename;
  std::function<void()> afterRename;
};
void WriteFileSafely(const std::string& path, const std::function<void(BinaryFile&)>& write,
                     const SafeWriteSteps& steps);

// The path with every symbolic link resolved, or the path unchanged when it cannot be resolved
// (a missing file is then reported by whoever opens it).
std::string ResolveSymlinks(const std::string& path);
// Whether two paths name one file as the system compares names: byte for byte on Linux, without
// regard to case on Windows (A.STY and a.sty are one file there). Neither is resolved first.
bool SameFileName(const std::string& a, const std::string& b);

// The extension of a file name with its dot ("" when there is none). Folder separators are "/" and,
// on Windows, "\" and a drive colon, so a dot in a folder name is never taken for the extension.
std::string FileExtension(const std::string& path);
// The path with its extension replaced by ext (which starts with a dot), or ext appended when
// the name has none.
std::string WithExtension(const std::string& path, const std::string& ext);
// The folder part of a path ("." for a bare file name).
std::string FolderPart(const std::string& path);
// The name after the last folder separator.
std::string FileNamePart(const std::string& path);
// ASCII upper case, for comparing endings without regard to case.
std::string AsciiUpper(std::string text);

}  // namespace tilewerk
