#include "store/UndoHistory.h"

#include <array>
#include <cassert>
#include <cstring>

#include "store/StyleStore.h"

namespace tilewerk {

namespace {

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Whether one of the eight bytes of x is zero; exact, with no false alarms.
bool HasZeroByte(uint64_t x) { return ((x - 0x0101010101010101u) & ~x & 0x8080808080808080u) != 0; }

// The first i in [pos, n) where a and b differ, or n. Most of the content is unchanged, so the
// equal stretches go by in blocks that memcmp compares with the widest loads the machine has.
size_t NextDifference(const uint8_t* a, const uint8_t* b, size_t pos, size_t n) {
  constexpr size_t Block = 1024;
  while (pos + Block <= n && std::memcmp(a + pos, b + pos, Block) == 0) pos += Block;
  while (pos + 8 <= n && Load64(a + pos) == Load64(b + pos)) pos += 8;
  while (pos < n && a[pos] == b[pos]) ++pos;
  return pos;
}

// The first i in [pos, n) where a and b are equal, or n: the end of a stretch of changed bytes.
size_t NextEqual(const uint8_t* a, const uint8_t* b, size_t pos, size_t n) {
  while (pos + 8 <= n && !HasZeroByte(Load64(a + pos) ^ Load64(b + pos))) pos += 8;
  while (pos < n && a[pos] != b[pos]) ++pos;
  return pos;
}

struct Region {
  uint8_t* data;
  size_t size;
};

using Regions = std::array<Region, EditableStoreParts.size()>;

Regions StoreRegions() {
  assert(Store.Tiles && Store.Palettes);
  Regions regions{};
  for (size_t i = 0; i < regions.size(); ++i)
    regions[i] = {EditableStoreParts[i].Bytes(Store), EditableStoreParts[i].Size};
  return regions;
}

// The store byte at a content offset. Ranges never cross from one part into the next, so the
// offset of a range's first byte finds the part for all of it.
uint8_t* StoreByteAt(const Regions& regions, size_t offset) {
  for (const Region& r : regions) {
    if (offset < r.size) return r.data + offset;
    offset -= r.size;
  }
  assert(false && "offset beyond the store's content");
  return nullptr;
}

}  // namespace

void AppendDifferingRanges(const uint8_t* before, const uint8_t* after, size_t n, uint32_t base,
                           std::vector<ByteRange>& ranges, size_t mergeGap) {
  size_t pos = NextDifference(before, after, 0, n);
  while (pos < n) {
    const size_t start = pos;
    size_t end;
    for (;;) {
      end = NextEqual(before, after, pos, n);
      pos = NextDifference(before, after, end, n);
      if (pos == n || pos - end >= mergeGap) break;
    }
    ranges.push_back({static_cast<uint32_t>(base + start), static_cast<uint32_t>(end - start)});
  }
}

UndoHistory::UndoHistory() = default;
UndoHistory::~UndoHistory() = default;

size_t UndoHistory::Step::Bytes() const {
  return sizeof(Step) + ranges.size() * sizeof(ByteRange) + oldBytes.size() + newBytes.size();
}

void EditableContentCopy::Take() {
  if (!bytes_) bytes_ = std::make_unique_for_overwrite<uint8_t[]>(Bytes);
  uint8_t* to = bytes_.get();
  for (const Region& r : StoreRegions()) {
    std::memcpy(to, r.data, r.size);
    to += r.size;
  }
}

bool EditableContentCopy::Differs() const {
  const uint8_t* from = bytes_.get();
  for (const Region& r : StoreRegions()) {
    if (std::memcmp(from, r.data, r.size) != 0) return true;
    from += r.size;
  }
  return false;
}

void UndoHistory::Begin() {
  assert(!recording_);
  snapshot_.Take();
  recording_ = true;
}

bool UndoHistory::End() {
  if (!recording_) return false;
  recording_ = false;
  try {
    const Regions regions = StoreRegions();
    Step step;
    size_t offset = 0;
    for (const Region& r : regions) {
      AppendDifferingRanges(snapshot_.Data() + offset, r.data, r.size, static_cast<uint32_t>(offset), step.ranges);
      offset += r.size;
    }
    if (step.ranges.empty()) return false;
    step.ranges.shrink_to_fit();

    size_t total = 0;
    for (const ByteRange& range : step.ranges) total += range.Length;
    step.oldBytes.resize(total);
    step.newBytes.resize(total);
    size_t at = 0;
    for (const ByteRange& range : step.ranges) {
      std::memcpy(step.oldBytes.data() + at, snapshot_.Data() + range.Offset, range.Length);
      std::memcpy(step.newBytes.data() + at, StoreByteAt(regions, range.Offset), range.Length);
      at += range.Length;
    }

    while (steps_.size() > applied_) {
      bytesHeld_ -= steps_.back().Bytes();
      steps_.pop_back();
    }
    step.stateBefore = state_;
    step.stateAfter = nextState_++;
    bytesHeld_ += step.Bytes();
    steps_.push_back(std::move(step));
    ++applied_;
    state_ = steps_.back().stateAfter;
    DropSteps();
    return true;
  } catch (...) {
    // A change that could not be kept breaks the chain: undoing the steps before it would mix
    // their old bytes with this change.
    Clear();
    throw;
  }
}

bool UndoHistory::Run(const std::function<void()>& command) {
  Begin();
  try {
    command();
  } catch (...) {
    End();
    throw;
  }
  return End();
}

void UndoHistory::DropSteps() {
  while (!steps_.empty() && (steps_.size() > MaxSteps || bytesHeld_ > MaxBytes)) {
    bytesHeld_ -= steps_.front().Bytes();
    steps_.pop_front();
    if (applied_ > 0) --applied_;
  }
}

void UndoHistory::Apply(const Step& step, bool undo) {
  const Regions regions = StoreRegions();
  const uint8_t* from = (undo ? step.oldBytes : step.newBytes).data();
  for (const ByteRange& range : step.ranges) {
    std::memcpy(StoreByteAt(regions, range.Offset), from, range.Length);
    from += range.Length;
  }
}

bool UndoHistory::Undo() {
  if (recording_ || !CanUndo()) return false;
  const Step& step = steps_[applied_ - 1];
  Apply(step, true);
  --applied_;
  state_ = step.stateBefore;
  return true;
}

bool UndoHistory::Redo() {
  if (recording_ || !CanRedo()) return false;
  const Step& step = steps_[applied_];
  Apply(step, false);
  ++applied_;
  state_ = step.stateAfter;
  return true;
}

void UndoHistory::Clear() {
  recording_ = false;
  steps_.clear();
  applied_ = 0;
  bytesHeld_ = 0;
  state_ = nextState_++;
}

}  // namespace tilewerk
