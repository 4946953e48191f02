#pragma once
// The recovery journal of an open document: every step of its history since the file was loaded
// or last saved, and every undo and redo, appended to a file in the user's data folder, so that the
// work survives a crash, a kill or a power cut. The file begins with a header that names the style
// file (its full path, links resolved) and the fingerprint of the content the steps start from;
// each record after it carries its length and a CRC-32, so that a record cut by a kill is known and
// dropped with everything after it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ops/StyleDocument.h"
#include "platform/FileAccess.h"
#include "store/UndoHistory.h"

namespace tilewerk {

// What tells whether a style file still holds the content the steps start from: its size and a
// 64-bit FNV-1a hash of its bytes.
struct JournalFingerprint {
  uint64_t size = 0;
  uint64_t hash = 0;
  bool operator==(const JournalFingerprint&) const = default;
};
JournalFingerprint FingerprintOfBytes(const uint8_t* bytes, size_t n);
// Of the file as it is now; raises FileError when it cannot be read.
JournalFingerprint FingerprintOfFile(const std::string& path);

uint32_t Crc32(const uint8_t* bytes, size_t n);

struct JournalHeader {
  std::string styleFile;  // full path, links resolved
  JournalFingerprint start;
  int64_t created = 0;  // seconds since 1970 (UTC), when the first record was written
  bool operator==(const JournalHeader&) const = default;
};

enum class JournalRecordKind : uint8_t { Step = 1, Undo = 2, Redo = 3 };

struct JournalRecord {
  JournalRecordKind kind = JournalRecordKind::Step;
  // Of a step only: its label and its difference, as the history keeps it.
  std::string label;
  std::vector<ByteRange> ranges;
  std::vector<uint8_t> oldBytes, newBytes;
  bool operator==(const JournalRecord&) const = default;
};

std::vector<uint8_t> EncodeJournalHeader(const JournalHeader& header);
void AppendJournalRecord(std::vector<uint8_t>& out, const JournalRecord& record);

struct JournalContent {
  bool valid = false;  // the header is whole; without it nothing else is read
  JournalHeader header;
  std::vector<JournalRecord> records;  // the whole records, up to the first bad one
  bool damaged = false;                // bytes after them were dropped (a cut or a bad record)
};
JournalContent DecodeJournal(const uint8_t* bytes, size_t n);
// Raises FileError when the file cannot be read.
JournalContent ReadJournal(const std::string& path);

// The journal's file for a style file in folder: one name per style file (its resolved path), so
// that two editors on two files keep two journals.
std::string JournalPathFor(const std::string& folder, const std::string& styleFile);

// Whether the steps of a journal may be replayed onto the style file as it is now: the file still
// holds the content they start from. False, too, when it cannot be read.
bool JournalFitsFile(const JournalHeader& header, const std::string& styleFile);

// Replays records onto a document loaded from the journal's style file: each step becomes a step of
// its history (undoable, the document unsaved), each undo and redo moves through it. Stops at the
// first record that does not fit the store (its old bytes are not there, or there is nothing to
// undo or redo); returns how many were replayed.
size_t ReplayJournal(StyleDocument& document, const std::vector<JournalRecord>& records);

// Follows one document's history into its journal in folder. Records wait in memory until Flush,
// which writes them and flushes the file to the disk; the first record creates the file.
class RecoveryJournal final : public HistoryListener {
 public:
  // For a document that holds a file already, the steps start from that file as it is now.
  RecoveryJournal(StyleDocument& document, std::string folder);
  ~RecoveryJournal();
  RecoveryJournal(const RecoveryJournal&) = delete;
  RecoveryJournal& operator=(const RecoveryJournal&) = delete;

  // The journal of the document's file; empty before a file was loaded.
  const std::string& Path() const { return path_; }
  bool Waiting() const { return !waiting_.empty(); }
  // Writes what waits and flushes it to the disk; raises FileError when it cannot. What could
  // not be written is kept for the next Flush.
  void Flush();
  // Takes the bytes that wait, for a writer of its own (a thread): WriteOut writes them.
  std::vector<uint8_t> TakeWaiting();
  void WriteOut(const std::vector<uint8_t>& bytes);
  // Removes the journal's file, when there is one, and forgets what waits.
  void Delete();

  void StepKept(const UndoHistory& history) override;
  void StepUndone() override;
  void StepRedone() override;
  void NewStart(bool fileWritten) override;

 private:
  void Add(const JournalRecord& record);

  StyleDocument& document_;
  std::string folder_;
  std::string path_;
  JournalHeader header_;
  bool started_ = false;  // the header is among what waits or written
  std::vector<uint8_t> waiting_;
  std::unique_ptr<BinaryFile> file_;
  int64_t written_ = 0;  // the whole records in the file
};

}  // namespace tilewerk
