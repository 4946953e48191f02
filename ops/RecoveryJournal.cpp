/*
 * Turns the history of a document into checksummed binary records and plays such records back. On
 * the way out, the listener calls build records that Add collects in memory, with the header in
 * front of the first, until Flush or the pair TakeWaiting and WriteOut brings them to the disk. On
 * the way back, ReadJournal decodes the file, JournalFitsFile compares fingerprints, and
 * ReplayJournal repeats the steps on a loaded document. Encoder and decoder share one field order
 * and must change together. NewStart has to run before records are kept, because it sets the path
 * and the starting fingerprint.
 */
#include "ops/RecoveryJournal.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/Errors.h"

namespace tilewerk {

namespace {

constexpr std::array<uint8_t, 4> Magic = {'T', 'W', 'R', 'J'};
// DecodeJournal refuses any other number, so a changed layout needs a new one here.
constexpr uint32_t Version = 1;
// A record's length and checksum before its payload.
constexpr size_t FrameBytes = 8;
// More than any step can hold: a length beyond it is damage, not a record to wait for.
constexpr uint64_t LargestPayload = uint64_t{3} * UndoHistory::ContentBytes + 65536;

// Entry n is what byte n leaves after eight steps of the reflected CRC-32 polynomial, hence the
// shifts to the right. For n = 128, seven shifts bring the bit down to 1 and the eighth step gives
// 0xEDB88320 itself.
constexpr std::array<uint32_t, 256> CrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> Crc = CrcTable();

// Writes the lowest byte first on every machine: 0x01020304 becomes 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads little-endian numbers and byte runs from a stretch; once a read runs past its end, every
// read after it fails as well.
class Reader {
 public:
  // The bytes are not copied: what GetBytes hands out points into the caller's buffer, which must
  // outlive both the reader and those pointers.
  Reader(const uint8_t* bytes, size_t n) : at_(bytes), end_(bytes + n) {}
  bool Get32(uint32_t& v) {
    uint64_t w = 0;
    if (!GetN(w, 4)) return false;
    v = static_cast<uint32_t>(w);
    return true;
  }
  bool Get64(uint64_t& v) { return GetN(v, 8); }
  bool GetBytes(size_t n, const uint8_t*& from) {
    // The request is compared with what is left, not at_ + n with the end, so that a huge n never
    // forms a pointer outside the buffer.
    if (static_cast<size_t>(end_ - at_) < n) return false;
    from = at_;
    at_ += n;
    return true;
  }
  bool AtEnd() const { return at_ == end_; }
  size_t Left() const { return static_cast<size_t>(end_ - at_); }

 private:
  bool GetN(uint64_t& v, int n) {
    const uint8_t* from = nullptr;
    if (!GetBytes(static_cast<size_t>(n), from)) return false;
    v = 0;
    // The byte is widened before the shift, as a shift by up to 56 bits does not fit an int.
    for (int i = 0; i < n; ++i) v |= uint64_t{from[i]} << (8 * i);
    return true;
  }
  const uint8_t* at_;
  const uint8_t* end_;
};

// Frames a payload with its length and checksum.
void AppendFramed(std::vector<uint8_t>& out, const std::vector<uint8_t>& payload) {
  Put32(out, static_cast<uint32_t>(payload.size()));
  Put32(out, Crc32(payload.data(), payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

// The payload of the framed record at the reader, when it is whole and its checksum agrees.
bool GetFramed(Reader& reader, const uint8_t*& payload, uint32_t& length) {
  uint32_t crc = 0;
  if (!reader.Get32(length) || !reader.Get32(crc) || length > LargestPayload) return false;
  // The checksum covers the payload alone. A damaged length is met by the limit above, by the end
  // of the buffer, or by the checksum of the wrong stretch.
  return reader.GetBytes(length, payload) && Crc32(payload, length) == crc;
}

// A step is laid out as kind, label length, label, range count, the ranges, all old bytes, all new
// bytes. The record must end exactly where its payload does; left-over bytes make it a bad one. On
// failure the record may be partly filled and must be thrown away.
bool DecodeRecord(const uint8_t* payload, uint32_t length, JournalRecord& record) {
  Reader reader(payload, length);
  const uint8_t* kind = nullptr;
  if (!reader.GetBytes(1, kind)) return false;
  record.kind = static_cast<JournalRecordKind>(*kind);
  // Undo and redo are the kind byte and nothing more.
  if (record.kind == JournalRecordKind::Undo || record.kind == JournalRecordKind::Redo) return reader.AtEnd();
  if (record.kind != JournalRecordKind::Step) return false;
  uint32_t labelLength = 0, count = 0;
  const uint8_t* label = nullptr;
  if (!reader.Get32(labelLength) || !reader.GetBytes(labelLength, label) || !reader.Get32(count)) return false;
  record.label.assign(reinterpret_cast<const char*>(label), labelLength);
  // A range takes 8 bytes, so 20 bytes left allow two at most. The test comes before the resize,
  // so that a wrong count cannot ask for a huge allocation.
  if (count > reader.Left() / 8) return false;
  // Held in 64 bits because the sum of several 32-bit lengths can exceed 32.
  uint64_t total = 0;
  record.ranges.resize(count);
  for (ByteRange& range : record.ranges) {
    if (!reader.Get32(range.Offset) || !reader.Get32(range.Length)) return false;
    total += range.Length;
  }
  const uint8_t *oldBytes = nullptr, *newBytes = nullptr;
  // The total counts for the old and the new bytes each: ranges of 3 and 5 bytes give 8, and 16
  // bytes must follow.
  if (total > reader.Left() || !reader.GetBytes(total, oldBytes) || !reader.GetBytes(total, newBytes)) return false;
  record.oldBytes.assign(oldBytes, oldBytes + total);
  record.newBytes.assign(newBytes, newBytes + total);
  return reader.AtEnd();
}

// The journal's name is made from this text, so a relative path and a link to the same file have
// to come out alike. If the absolute path cannot be formed, the path is used as it was given.
std::string FullPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(path), error);
  const std::u8string text = error ? std::filesystem::u8path(path).u8string() : absolute.u8string();
  return ResolveSymlinks(std::string(text.begin(), text.end()));
}

}  // namespace

// The register starts with all bits set and is inverted at the end, so an empty input gives 0.
// Existing journals depend on this result.
uint32_t Crc32(const uint8_t* bytes, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = Crc[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

JournalFingerprint FingerprintOfBytes(const uint8_t* bytes, size_t n) {
  uint64_t hash = 0xcbf29ce484222325ull;
  // The product is meant to wrap at 64 bits, which unsigned arithmetic guarantees.
  for (size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  return {n, hash};
}

JournalFingerprint FingerprintOfFile(const std::string& path) {
  BinaryFile file = BinaryFile::OpenForReading(path);
  std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
  // An empty file is valid and skips the read. A short read throws, since a fingerprint of part of
  // the file would pass for that of other content.
  if (!bytes.empty() && file.Read(bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size()))
    throw FileError(EIO);
  return FingerprintOfBytes(bytes.data(), bytes.size());
}

std::vector<uint8_t> EncodeJournalHeader(const JournalHeader& header) {
  std::vector<uint8_t> payload;
  Put32(payload, Version);
  Put64(payload, static_cast<uint64_t>(header.created));
  Put64(payload, header.start.size);
  Put64(payload, header.start.hash);
  Put32(payload, static_cast<uint32_t>(header.styleFile.size()));
  payload.insert(payload.end(), header.styleFile.begin(), header.styleFile.end());
  // The magic stands outside the frame, so it can be checked before any length is believed.
  std::vector<uint8_t> out(Magic.begin(), Magic.end());
  AppendFramed(out, payload);
  return out;
}

// The old and new bytes carry no length of their own; the reader adds up the range lengths
// instead. Both runs must therefore hold exactly as many bytes as the ranges name together.
void AppendJournalRecord(std::vector<uint8_t>& out, const JournalRecord& record) {
  std::vector<uint8_t> payload;
  payload.push_back(static_cast<uint8_t>(record.kind));
  if (record.kind == JournalRecordKind::Step) {
    Put32(payload, static_cast<uint32_t>(record.label.size()));
    payload.insert(payload.end(), record.label.begin(), record.label.end());
    Put32(payload, static_cast<uint32_t>(record.ranges.size()));
    for (const ByteRange& range : record.ranges) {
      Put32(payload, range.Offset);
      Put32(payload, range.Length);
    }
    payload.insert(payload.end(), record.oldBytes.begin(), record.oldBytes.end());
    payload.insert(payload.end(), record.newBytes.begin(), record.newBytes.end());
  }
  AppendFramed(out, payload);
}

// Header fields may already be filled when a later one fails, so callers must look at valid before
// they use the header.
JournalContent DecodeJournal(const uint8_t* bytes, size_t n) {
  JournalContent content;
  if (n < Magic.size() || std::memcmp(bytes, Magic.data(), Magic.size()) != 0) return content;
  Reader reader(bytes + Magic.size(), n - Magic.size());
  const uint8_t* payload = nullptr;
  uint32_t length = 0;
  if (!GetFramed(reader, payload, length)) return content;
  Reader head(payload, length);
  uint32_t version = 0, pathLength = 0;
  uint64_t created = 0;
  const uint8_t* path = nullptr;
  if (!head.Get32(version) || version != Version || !head.Get64(created) || !head.Get64(content.header.start.size) ||
      !head.Get64(content.header.start.hash) || !head.Get32(pathLength) || !head.GetBytes(pathLength, path) ||
      !head.AtEnd())
    return content;
  content.header.created = static_cast<int64_t>(created);
  content.header.styleFile.assign(reinterpret_cast<const char*>(path), pathLength);
  content.valid = true;
  while (!reader.AtEnd()) {
    JournalRecord record;
    // Reading stops here because the next record can only be found through this one's length, and
    // later steps build on earlier ones. The records before it are kept.
    if (!GetFramed(reader, payload, length) || !DecodeRecord(payload, length, record)) {
      content.damaged = true;
      break;
    }
    content.records.push_back(std::move(record));
  }
  return content;
}

JournalContent ReadJournal(const std::string& path) {
  BinaryFile file = BinaryFile::OpenForReading(path);
  std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
  // Only the bytes that were really read are decoded, so a short read is treated like a journal
  // that was cut off.
  const int got = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<int>(bytes.size()));
  return DecodeJournal(bytes.data(), static_cast<size_t>(got));
}

std::string JournalPathFor(const std::string& folder, const std::string& styleFile) {
  const std::string full = FullPath(styleFile);
  const JournalFingerprint name = FingerprintOfBytes(reinterpret_cast<const uint8_t*>(full.data()), full.size());
  static const char Digits[] = "0123456789abcdef";
  std::string hex;
  // Goes from the highest four bits to the lowest, which keeps leading zeros: the name has 16
  // digits for every hash.
  for (int i = 60; i >= 0; i -= 4) hex += Digits[(name.hash >> i) & 0xF];
  return folder + "/" + hex + ".journal";
}

bool JournalFitsFile(const JournalHeader& header, const std::string& styleFile) {
  try {
    return FingerprintOfFile(styleFile) == header.start;
  } catch (const Failure&) {
    return false;
  }
}

size_t ReplayJournal(StyleDocument& document, const std::vector<JournalRecord>& records) {
  size_t replayed = 0;
  for (const JournalRecord& record : records) {
    bool done = false;
    switch (record.kind) {
      case JournalRecordKind::Step: {
        DocumentEdit edit = document.Open();
        // The old bytes are checked before anything is written, so a step is never laid over
        // content it was not made for. If either call fails, the edit is rolled back and the
        // document stays as the previous record left it.
        if (ContentHolds(edit.Store(), record.ranges, record.oldBytes) &&
            WriteContentBytes(edit.Store(), record.ranges, record.newBytes))
          done = edit.Commit(record.label);
        else
          edit.Rollback();
        break;
      }
      case JournalRecordKind::Undo:
        done = document.Undo();
        break;
      case JournalRecordKind::Redo:
        done = document.Redo();
        break;
    }
    // Later records assume this one took effect, so none is tried after it. If the second of three
    // fails, the result is 1.
    if (!done) break;
    ++replayed;
  }
  return replayed;
}

RecoveryJournal::RecoveryJournal(StyleDocument& document, std::string folder)
    : document_(document), folder_(std::move(folder)) {
  // The document keeps a plain pointer to this object until the destructor clears it, so the
  // document must outlive the journal.
  document_.SetHistoryListener(this);
  // Made for a document already loaded: its steps start from the file as it is.
  if (!document_.FileName().empty()) NewStart(false);
}

// Nothing is written here: records that still wait are lost unless Flush ran before.
RecoveryJournal::~RecoveryJournal() { document_.SetHistoryListener(nullptr); }

// The record's kind stays at its default, Step. The history must have the new step on top when it
// calls this.
void RecoveryJournal::StepKept(const UndoHistory& history) {
  const StepBytes step = history.TopStep();
  JournalRecord record;
  record.label = step.label;
  record.ranges = step.ranges;
  record.oldBytes = step.oldBytes;
  record.newBytes = step.newBytes;
  Add(record);
}

void RecoveryJournal::StepUndone() {
  JournalRecord record;
  record.kind = JournalRecordKind::Undo;
  Add(record);
}

void RecoveryJournal::StepRedone() {
  JournalRecord record;
  record.kind = JournalRecordKind::Redo;
  Add(record);
}

void RecoveryJournal::NewStart(bool fileWritten) {
  // A load leaves an earlier session's journal of the file in place: it has yet to be offered.
  if (fileWritten)
    Delete();
  else
    file_.reset();
  waiting_.clear();
  started_ = false;
  header_ = {};
  header_.styleFile = FullPath(document_.FileName());
  path_ = JournalPathFor(folder_, header_.styleFile);
  try {
    header_.start = FingerprintOfFile(header_.styleFile);
  } catch (const Failure&) {
    // A file that cannot be read back matches no fingerprint: its journal is offered as a copy.
  }
}

// Without a path there is no style file to recover, and the record is dropped. The header waits
// for the first record, so a document that is only looked at creates no journal.
void RecoveryJournal::Add(const JournalRecord& record) {
  if (path_.empty()) return;
  if (!started_) {
    header_.created =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    waiting_ = EncodeJournalHeader(header_);
    started_ = true;
  }
  AppendJournalRecord(waiting_, record);
}

// started_ stays set, so records added later come without a header. The caller must write the
// bytes it took, and in the order it took them.
std::vector<uint8_t> RecoveryJournal::TakeWaiting() { return std::exchange(waiting_, {}); }

void RecoveryJournal::WriteOut(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return;
  if (!file_) {
    file_ = std::make_unique<BinaryFile>(BinaryFile::Create(path_));
    written_ = 0;
  }
  // After a write the disk cut short, the bytes go again over what part of them got there.
  file_->Seek(written_);
  if (file_->Write(bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size()))
    throw FileError(ENOSPC);
  file_->Sync();
  // Moved on only after the write and the sync succeeded. If 10 of 40 bytes got to offset 120
  // before a failure, written_ is still 120 and the next attempt starts there again.
  written_ += static_cast<int64_t>(bytes.size());
}

void RecoveryJournal::Flush() {
  std::vector<uint8_t> bytes = TakeWaiting();
  try {
    WriteOut(bytes);
  } catch (...) {
    // The unwritten bytes go in front of what waits now, since replay needs the records in the
    // order they were made.
    bytes.insert(bytes.end(), waiting_.begin(), waiting_.end());
    waiting_ = std::move(bytes);
    throw;
  }
}

void RecoveryJournal::Delete() {
  // The file is let go first, because some systems refuse to delete one that is open. With
  // started_ cleared, the next record begins a new file with a header.
  file_.reset();
  waiting_.clear();
  started_ = false;
  if (!path_.empty() && FileExists(path_)) DeleteFile(path_);
}

}  // namespace tilewerk
