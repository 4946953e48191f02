// The style file writer. The new file is built beside the old one from the old file's chunks, with
// TILE, PPAL and PALX taken from the store, and only a complete, flushed new file ever takes the
// style file's name. That name never stands empty, not even for a moment:
//
//   the name refused (it is the temporary or backup name itself)  nothing is touched
//   opening the old file or creating the temporary file fails     nothing changed
//   reading, writing or flushing the temporary file fails         style file and backup unchanged,
//                                                                 the temporary file removed
//   making the backup fails                                       style file unchanged, the old
//                                                                 backup gone, the temporary file
//                                                                 removed
//   the rename over the style file fails                          style file unchanged, backup
//                                                                 holds the same bytes, the
//                                                                 temporary file removed
//   flushing the folder fails                                     new style file, backup of the
//                                                                 old one: the save is done, for
//                                                                 the file is in its place
//
// The temporary file is removed after a failure because it holds nothing that the store does not
// still hold: saving again rebuilds it, and a stale half-written ".ST$" only invites a user to
// take it for a good copy.
//
// Two programs saving at once take turns on the folder's save lock (platform/SaveLock.h), so the
// backup and the rename of one save never mix with another's. Each temporary file has a name of its
// own; a save killed before its rename leaves its file behind, and the next save under the lock
// removes it.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "files/StyleFormat.h"
#include "files/TileLayout.h"
#include "files/StyleFiles.h"
#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/Folder.h"
#include "platform/Host.h"
#include "platform/SaveLock.h"

namespace tilewerk {

namespace {

const std::string SavePrefix = "Fehler beim Speichern der Texturdatei: \r";
const char* const ReadPastEnd = "Lesefehler/Lesen hinter Dateiende!";
const char* const WriteFailed = "Fehler beim Schreiben!";
const char* const TileWriteFailed = "Fehler beim Schreiben in TILE-Sektion!";
const char* const PaletteWriteFailed = "Fehler beim Schreiben in PPAL-Sektion!";
const char* const PalIndexWriteFailed = "Fehler beim Schreiben in PALX-Sektion!";

constexpr int TileChunkBytes = CompleteTilePages * StylePageBytes;
constexpr int MaxPalettePages = MaxPalettes / PalettesPerPage;
constexpr int TileZeroRows = 64;
// Copied chunks go through in large blocks: a real style file carries megabytes of sprites.
constexpr int CopyBlockBytes = 64 * 1024;

int32_t ChunkSize(const std::array<uint8_t, 8>& header) {
  return static_cast<int32_t>(static_cast<uint32_t>(header[4]) | static_cast<uint32_t>(header[5]) << 8 |
                              static_cast<uint32_t>(header[6]) << 16 | static_cast<uint32_t>(header[7]) << 24);
}

void SetChunkSize(std::array<uint8_t, 8>& header, int64_t size) {
  if (size > INT32_MAX) throw OverflowError();
  auto u = static_cast<uint32_t>(size);
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(u >> (8 * i));
}

bool IsType(const std::array<uint8_t, 8>& header, const char* type) { return std::memcmp(header.data(), type, 4) == 0; }

// The store's tiles in the file's page layout; the place of file tile 0 is filled per TILE chunk.
void PackTiles(uint8_t* pages) {
  for (int p = 0; p < 64; ++p) {
    uint8_t* page = pages + static_cast<size_t>(p) * StylePageBytes;
    for (int q = 0; q < 16; ++q) {
      int t = 16 * p + q;
      if (t == 0) continue;
      if (t == MaxTiles + 1) return;
      TransposeTileToPage((*Store.Tiles)[static_cast<size_t>(t - 1)], q, page);
    }
    StepProgress();
  }
}

// Walks the old file chunk by chunk and writes the new one.
class StyleWriter {
 public:
  StyleWriter(BinaryFile& old, BinaryFile& out, uint8_t* tilePages)
      : old_(old),
        out_(out),
        pages_(tilePages),
        oldSize_(old.Size()),
        block_(std::make_unique_for_overwrite<uint8_t[]>(CopyBlockBytes)) {}

  void Run() {
    std::array<uint8_t, StyleHeaderBytes> header{};
    if (old_.Read(header.data(), StyleHeaderBytes) < StyleHeaderBytes) throw Failure(ReadPastEnd);
    Put(header.data(), StyleHeaderBytes, WriteFailed);
    position_ = StyleHeaderBytes;
    do {
      std::array<uint8_t, 8> chunk{};
      if (old_.Read(chunk.data(), 8) < 8) throw Failure(ReadPastEnd);
      position_ = CheckedAdd(position_, 8);
      int32_t size = ChunkSize(chunk);
      // A negative size would put the chunk's end before its data and walk the old file backwards.
      if (size < 0) throw Failure(ReadPastEnd);
      int32_t end = CheckedAdd(position_, size);
      if (IsType(chunk, "TILE"))
        WriteTiles(chunk, end);
      else if (IsType(chunk, "PPAL"))
        WritePalettes(chunk, end);
      else if (IsType(chunk, "PALX"))
        WritePalIndex(chunk, end);
      else
        CopyChunk(chunk, end);
    } while (!old_.Eof());
  }

 private:
  void WriteTiles(std::array<uint8_t, 8> chunk, int32_t end) {
    int32_t dataStart = position_;
    TakeOldTileZero(dataStart, end);
    int64_t extra = ExtraBytes(dataStart, end, TileChunkBytes);
    SetChunkSize(chunk, TileChunkBytes + extra);
    Put(chunk.data(), 8, TileWriteFailed);
    Put(pages_, TileChunkBytes, TileWriteFailed);
    CopyExtra(dataStart + static_cast<int64_t>(TileChunkBytes), extra, TileWriteFailed);
    SkipTo(end);
    StepProgress();
  }

  void WritePalettes(std::array<uint8_t, 8> chunk, int32_t end) {
    // One page more than the palettes in use need, as the file has always had, but never more
    // than the table holds: 640 palettes make 10 pages.
    int pages = std::min(Store.PaletteCount / PalettesPerPage + 1, MaxPalettePages);
    // Every byte of every page is set below: no zeroing first.
    const size_t bytes = static_cast<size_t>(pages) * StylePageBytes;
    auto data = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    for (int k = 0; k < pages; ++k)
      for (int c = 0; c < PalettesPerPage; ++c) {
        const Palette& palette = CheckedAt(*Store.Palettes, PalettesPerPage * k + c);
        uint8_t* page = data.get() + static_cast<size_t>(k) * StylePageBytes;
        for (int e = 0; e < 256; ++e) std::memcpy(page + PaletteByteOffset(c, e, 0), palette.data() + 4 * e, 4);
      }
    SetChunkSize(chunk, static_cast<int64_t>(bytes));
    Put(chunk.data(), 8, PaletteWriteFailed);
    Put(data.get(), static_cast<int>(bytes), PaletteWriteFailed);
    SkipTo(end);
    StepProgress();
  }

  void WritePalIndex(std::array<uint8_t, 8> chunk, int32_t end) {
    int32_t dataStart = position_;
    int64_t extra = ExtraBytes(dataStart, end, PalIndexBytes);
    std::array<uint8_t, PalIndexBytes> data{};
    for (int t = 0; t < PalIndexEntries; ++t) {
      data[2 * t] = static_cast<uint8_t>(Store.PalIndex[t]);
      data[2 * t + 1] = static_cast<uint8_t>(Store.PalIndex[t] >> 8);
    }
    SetChunkSize(chunk, PalIndexBytes + extra);
    Put(chunk.data(), 8, PalIndexWriteFailed);
    Put(data.data(), PalIndexBytes, PalIndexWriteFailed);
    CopyExtra(dataStart + static_cast<int64_t>(PalIndexBytes), extra, PalIndexWriteFailed);
    SkipTo(end);
    StepProgress();
  }

  void CopyChunk(const std::array<uint8_t, 8>& chunk, int32_t end) {
    Put(chunk.data(), 8, WriteFailed);
    while (position_ < end) {
      int n = std::min(end - position_, CopyBlockBytes);
      if (old_.Read(block_.get(), n) < n) throw Failure(ReadPastEnd);
      Put(block_.get(), n, WriteFailed);
      position_ += n;
    }
  }

  // The old chunk's bytes beyond what the store fills, as far as the old file holds them: they
  // stay behind the store's data so that nothing the program does not edit is dropped.
  int64_t ExtraBytes(int32_t dataStart, int32_t end, int storeBytes) const {
    int64_t present = std::min<int64_t>(end, oldSize_) - dataStart;
    return std::max<int64_t>(0, present - storeBytes);
  }

  void CopyExtra(int64_t from, int64_t count, const char* writeFailed) {
    if (count == 0) return;
    old_.Seek(from);
    while (count > 0) {
      int n = static_cast<int>(std::min<int64_t>(count, CopyBlockBytes));
      if (old_.Read(block_.get(), n) < n) throw Failure(ReadPastEnd);
      Put(block_.get(), n, writeFailed);
      count -= n;
    }
  }

  // File tile 0 is not in the store; it keeps what the old chunk holds (zero where the old chunk
  // or file ends before it).
  void TakeOldTileZero(int32_t dataStart, int32_t end) {
    std::array<uint8_t, TileZeroRows * 256> rows{};
    int64_t present = std::min<int64_t>(end, oldSize_) - dataStart;
    int n = static_cast<int>(std::clamp<int64_t>(present, 0, (TileZeroRows - 1) * 256 + 64));
    old_.Seek(dataStart);
    old_.Read(rows.data(), n);
    for (int r = 0; r < TileZeroRows; ++r) std::memcpy(pages_ + r * 256, rows.data() + r * 256, 64);
  }

  void SkipTo(int32_t end) {
    old_.Seek(end);
    position_ = end;
  }

  void Put(const void* data, int n, const char* writeFailed) {
    if (out_.Write(data, n) < n) throw Failure(writeFailed);
  }

  BinaryFile& old_;
  BinaryFile& out_;
  uint8_t* pages_;
  int64_t oldSize_;
  int32_t position_ = 0;
  std::unique_ptr<uint8_t[]> block_;  // read into before every use
};

// Removes the temporary file unless it has taken the style file's place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) DeleteFile(path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void Placed() { path_.clear(); }

 private:
  std::string path_;
};

const std::string TemporarySuffix = ".ST$";
const std::string BackupExtension = ".$$$";

// The style file's path without its extension, its name cut so that adding `added` bytes still
// gives a name the file system takes: a style file of a name near the longest must save too.
std::string StemFor(const std::string& target, size_t added) {
  const std::string stem = ChangeFileExt(target, "");
  // ExtractFileName knows the folder separators: on Windows a backslash or a drive colon ends a folder too.
  const std::string name = ExtractFileName(stem);
  const std::string folder = stem.substr(0, stem.size() - name.size());
  const size_t longest = LongestFileName(folder.empty() ? "." : folder);
  return folder + CutName(name, longest > added ? longest - added : 1);
}

// A save's temporary file: "NAME." + six random letters and digits + ".ST$" beside the style file.
// The cleanup of leftovers finds them by this very prefix.
std::string TemporaryPrefix(const std::string& target) { return StemFor(target, 1 + 6 + TemporarySuffix.size()) + "."; }

// "NAME.$$$", NAME cut where a long name leaves no room for the ending.
std::string BackupName(const std::string& target) { return StemFor(target, BackupExtension.size()) + BackupExtension; }

bool IsTemporaryNameOf(const std::string& prefixName, const std::string& name) {
  if (name.size() != prefixName.size() + 6 + TemporarySuffix.size()) return false;
  if (name.compare(0, prefixName.size(), prefixName) != 0) return false;
  if (name.compare(name.size() - TemporarySuffix.size(), TemporarySuffix.size(), TemporarySuffix) != 0) return false;
  return std::all_of(name.begin() + static_cast<long>(prefixName.size()),
                     name.end() - static_cast<long>(TemporarySuffix.size()),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Temporary files that killed saves of this name left behind. Only a save holding the lock may
// remove them: without it, one of them could be another save's file in the making.
void RemoveLeftoverTemporaries(const std::string& target) {
  const std::string prefix = TemporaryPrefix(target);
  const std::string folder = ExtractFileDir(target);
  const std::string prefixName = ExtractFileName(prefix);
  std::vector<std::string> leftovers;
  for (const std::string& name : FileNamesIn(folder))
    if (IsTemporaryNameOf(prefixName, name)) leftovers.push_back(name);
  for (const auto& name : leftovers) DeleteFile(folder + "/" + name);
}

void WriteAndReplace(const std::string& target, uint8_t* tilePages, bool locked) {
  ResetProgress("Speichere Texturdatei...", 3);
  BinaryFile old = BinaryFile::OpenExisting(target);
  if (locked) RemoveLeftoverTemporaries(target);
  // A name of its own, created exclusively: no other save ever writes into it or deletes it, and
  // no link of that name can lead the writes into another file.
  std::string tempName;
  BinaryFile temp = BinaryFile::CreateUnique(TemporaryPrefix(target), TemporarySuffix, tempName);
  TemporaryFile cleanup(tempName);
  temp.TakePermissionsOf(old);
  StyleWriter(old, temp, tilePages).Run();
  temp.Sync();
  old.Close();
  temp.Close();

  const std::string backupName = BackupName(target);
  DeleteFile(backupName);
  LinkOrCopyFile(target, backupName);
  RenameFileReplace(tempName, target);
  cleanup.Placed();
  // The new file is in place: the save is done, whatever the flush of the folder says. Reporting a
  // failure now would tell the user that the file is unchanged when it is not.
  try {
    SyncFolder(ExtractFileDir(target));
  } catch (const Failure&) {
  }
}

bool IsWorkName(const std::string& path) {
  return ChangeFileExt(path, TemporarySuffix) == path || ChangeFileExt(path, BackupExtension) == path;
}

}  // namespace

namespace {

// The path with its folder's links resolved, and the last part too when it is a link.
std::string ResolvedName(const std::string& path) {
  std::string resolved = ResolveSymlinks(path);
  if (resolved != path) return resolved;
  return ResolveSymlinks(ExtractFileDir(path)) + "/" + ExtractFileName(path);
}

}  // namespace

bool IsStyleFileOrWorkFile(const std::string& style, const std::string& path) {
  const std::string target = ResolveSymlinks(style);
  const std::string backup = BackupName(target);
  if (SameFile(path, target) || SameFile(path, backup)) return true;
  const std::string name = ResolvedName(path);
  if (name == target || name == backup) return true;
  const std::string prefix = TemporaryPrefix(target);
  // The last separator's place (npos + 1 == 0 when there is none).
  size_t cut = prefix.size() - ExtractFileName(prefix).size() - 1;
  return name.compare(0, cut + 1, prefix, 0, cut + 1) == 0 &&
         IsTemporaryNameOf(prefix.substr(cut + 1), name.substr(std::min(name.size(), cut + 1)));
}

namespace {

const char* const BusyText =
    "Die Texturdatei wird gerade von einem anderen Programm gespeichert. Bitte später noch einmal versuchen.";
bool Save(const std::string& path, std::chrono::milliseconds lockWait,
          const std::function<bool()>& mayOverwriteChanged) {
  // Saved at a link's target, so that the link stays a link and the work files lie beside the
  // file they belong to.
  const std::string target = ResolveSymlinks(path);
  if (IsWorkName(path) || IsWorkName(target)) {
    ErrorBox(SavePrefix + "Die Datei kann nicht unter ihrem Sicherungsnamen gespeichert werden.");
    return false;
  }
  // Lives once, like the load's page buffer; PackTiles sets every byte the writer takes from it.
  static const auto tilePages = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(64) * StylePageBytes);
  ProgressGuard progress("Konvertiere Texturen...", 64);
  PackTiles(tilePages.get());
  try {
    // Shares the lock when the caller already holds it for the folder (the command-line tool holds
    // it from its load on).
    std::optional<SaveLock> lock =
        SaveLock::Take(target, lockWait, [] { ResetProgress("Warte auf ein anderes Programm...", 0); });
    if (!lock) {
      ErrorBox(BusyText);
      return false;
    }
    // Under the lock, so that no other save can come between the look and the write. A missing
    // file is left to the save to report.
    std::optional<FileIdentity> now = IdentityOf(target);
    if (mayOverwriteChanged && now && LoadedIdentity() && *now != *LoadedIdentity() && !mayOverwriteChanged())
      return false;
    WriteAndReplace(target, tilePages.get(), lock->Held());
    LoadedIdentity() = IdentityOf(target);
  } catch (const Failure& e) {
    ErrorBox(SavePrefix + e.what());
    return false;
  }
  return true;
}

}  // namespace

bool SaveStyleFile(const std::string& path) { return Save(path, SaveLock::Forever, nullptr); }

bool SaveStyleFile(const std::string& path, const EditorSaveRules& rules) {
  return Save(path, rules.lockWait, rules.mayOverwriteChanged);
}

}  // namespace tilewerk
