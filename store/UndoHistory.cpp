/*
 * Keeps changes to the store's editable content as steps of byte ranges with their old and new
 * bytes, and plays them back in both directions. Begin copies the content, the caller changes the
 * store, then End keeps the difference as a step or Rollback writes the copy back. Offsets count
 * through the parts of EditableStoreParts laid end to end, in the copy as in the ranges. In
 * steps_, those below applied_ can be undone and those from it on redone; Undo and Redo refuse
 * while a change is being recorded.
 */
#include "store/UndoHistory.h"

#include <array>
#include <cassert>
#include <cstring>

#include "store/StyleStore.h"

namespace tilewerk {

namespace {

// Works at any alignment. The byte order does not matter, as the callers ask only for equality and
// for zero bytes.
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
  // Three strides: blocks of 1024, then words of 8, then single bytes. Each finer one finds the
  // place inside the piece where the coarser one stopped, and takes the rest too short for it.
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

// The regions point into the store's own tables, so they hold only until those are released or
// made anew.
Regions StoreRegions(StyleStore& store) {
  assert(store.HasTables());
  Regions regions{};
  for (size_t i = 0; i < regions.size(); ++i)
    regions[i] = {EditableStoreParts[i].Bytes(store), EditableStoreParts[i].Size};
  return regions;
}

// The store byte at a content offset. Ranges never cross from one part into the next, so the
// offset of a range's first byte finds the part for all of it.
uint8_t* StoreByteAt(const Regions& regions, size_t offset) {
  for (const Region& r : regions) {
    // Each part passed is taken off the offset: with parts of 100 and 50 bytes, offset 120 becomes
    // byte 20 of the second.
    if (offset < r.size) return r.data + offset;
    offset -= r.size;
  }
  assert(false && "offset beyond the store's content");
  return nullptr;
}

// The content ranges that differ between the copy Begin took and the store.
std::vector<ByteRange> DifferingRanges(const uint8_t* snapshot, const Regions& regions) {
  std::vector<ByteRange> ranges;
  size_t offset = 0;
  for (const Region& r : regions) {
    // Each part is compared by itself, so changes on both sides of a seam stay two ranges, as
    // StoreByteAt needs.
    AppendDifferingRanges(snapshot + offset, r.data, r.size, static_cast<uint32_t>(offset), ranges);
    offset += r.size;
  }
  return ranges;
}

}  // namespace

// Turns content offsets into tile and palette numbers. A changed palette index entry marks the
// tile of its number, not a palette; changes behind the palette index mark nothing, so a step can
// have ranges and still no items. differs is asked only about bytes of the palette index.
StepItems ItemsOfRanges(const std::vector<ByteRange>& ranges, const std::function<bool(size_t)>& differs) {
  constexpr size_t tilesEnd = EditableStoreParts[0].Size;
  constexpr size_t palettesEnd = tilesEnd + EditableStoreParts[1].Size;
  constexpr size_t palIndexEnd = palettesEnd + EditableStoreParts[2].Size;
  constexpr size_t entryBytes = sizeof(uint16_t);
  StepItems items;
  for (const ByteRange& range : ranges) {
    const size_t first = range.Offset;
    const size_t end = first + range.Length;
    // A range starts and ends on a differing byte and bridges fewer equal bytes than a tile or a
    // palette holds: every tile and palette it reaches into has a byte that differs.
    if (first < tilesEnd) {
      // Records count from 0, tiles from 1: a range of bytes 4000 to 4199 reaches records 0 and 1
      // and marks tiles 1 and 2. With end - 1, a range that stops right at 4096 stays in tile 1.
      for (size_t t = first / sizeof(Tile); t <= (end - 1) / sizeof(Tile); ++t) items.tiles.set(t + 1);
    } else if (first < palettesEnd) {
      for (size_t p = (first - tilesEnd) / sizeof(Palette); p <= (end - 1 - tilesEnd) / sizeof(Palette); ++p)
        items.palettes.set(p + 1);
    } else if (first < palIndexEnd) {
      // Palette index entries are two bytes: a range may bridge equal ones.
      for (size_t at = first; at < end; ++at) {
        // Bytes 6 and 7 of the palette index are both entry 3. Entry 0 and the entries above
        // MaxTiles have no tile in the store and are passed over.
        const size_t entry = (at - palettesEnd) / entryBytes;
        if (entry >= 1 && entry <= static_cast<size_t>(MaxTiles) && differs(at)) items.tiles.set(entry);
      }
    }
  }
  return items;
}

namespace {

// The lowest tile and palette among the items: what the editor brings into view.
StepPlace PlaceOfItems(const StepItems& items) {
  // A number of 0 means that there is none; the loops run while it is 0 and so stop at the first
  // hit.
  StepPlace place;
  for (size_t t = 1; t <= static_cast<size_t>(MaxTiles) && place.tile == 0; ++t)
    if (items.tiles.test(t)) place.tile = static_cast<int32_t>(t);
  for (size_t p = 1; p <= static_cast<size_t>(MaxPalettes) && place.palette == 0; ++p)
    if (items.palettes.test(p)) place.palette = static_cast<int32_t>(p);
  return place;
}

}  // namespace

StepPlace PlaceOfRanges(const std::vector<ByteRange>& ranges, const std::function<bool(size_t)>& differs) {
  return PlaceOfItems(ItemsOfRanges(ranges, differs));
}

// A range runs from a differing byte to just past the last one before a gap of at least mergeGap
// equal bytes. With changes at bytes 10 to 12 and 15 and a mergeGap of 8, the gap of 2 is bridged:
// one range at base + 10, 6 bytes long.
void AppendDifferingRanges(const uint8_t* before, const uint8_t* after, size_t n, uint32_t base,
                           std::vector<ByteRange>& ranges, size_t mergeGap) {
  size_t pos = NextDifference(before, after, 0, n);
  while (pos < n) {
    const size_t start = pos;
    size_t end;
    for (;;) {
      end = NextEqual(before, after, pos, n);
      pos = NextDifference(before, after, end, n);
      // At n nothing more differs, but end still stands just past the last changed byte, so the
      // equal tail stays out of the range.
      if (pos == n || pos - end >= mergeGap) break;
    }
    ranges.push_back({static_cast<uint32_t>(base + start), static_cast<uint32_t>(end - start)});
  }
}

UndoHistory::UndoHistory(StyleStore& store) : store_(store) {}
UndoHistory::~UndoHistory() = default;

// A short label lies inside the string object, which sizeof(Step) already counts; only a longer
// one adds its own memory. The result must not change while a step is kept, because bytesHeld_
// adds it once and later subtracts it.
size_t UndoHistory::Step::Bytes() const {
  return sizeof(Step) + ranges.size() * sizeof(ByteRange) + oldBytes.size() + newBytes.size() +
         (label.capacity() > std::string().capacity() ? label.capacity() : 0);
}

// The buffer is made at the first call and used again afterwards. The parts lie in it without
// gaps, so a content offset is directly an index into it.
void EditableContentCopy::Take(StyleStore& store) {
  if (!bytes_) bytes_ = std::make_unique_for_overwrite<uint8_t[]>(Bytes);
  uint8_t* to = bytes_.get();
  for (const Region& r : StoreRegions(store)) {
    std::memcpy(to, r.data, r.size);
    to += r.size;
  }
}

// Needs an earlier Take: the copy is read without a test for null.
bool EditableContentCopy::Differs(StyleStore& store) const {
  const uint8_t* from = bytes_.get();
  for (const Region& r : StoreRegions(store)) {
    if (std::memcmp(from, r.data, r.size) != 0) return true;
    from += r.size;
  }
  return false;
}

// Recordings do not nest. The flag is set after the copy, so a copy that fails for lack of memory
// leaves nothing recording.
void UndoHistory::Begin() {
  assert(!recording_);
  snapshot_.Take(store_);
  recording_ = true;
}

// True when the content changed, even if the new step was too large to be kept. The flag falls
// first, so that the recording is over whichever way this ends.
bool UndoHistory::End(std::string label) {
  if (!recording_) return false;
  recording_ = false;
  try {
    const Regions regions = StoreRegions(store_);
    Step step;
    step.ranges = DifferingRanges(snapshot_.Data(), regions);
    // A command without effect makes no step and leaves the undone steps ready for Redo.
    if (step.ranges.empty()) {
      lastPlace_ = {};
      lastItems_ = {};
      return false;
    }
    auto differs = [&](size_t at) { return snapshot_.Data()[at] != *StoreByteAt(regions, at); };
    step.items = ItemsOfRanges(step.ranges, differs);
    step.place = PlaceOfItems(step.items);
    step.ranges.shrink_to_fit();
    step.label = std::move(label);

    size_t total = 0;
    for (const ByteRange& range : step.ranges) total += range.Length;
    // The bytes of all ranges lie end to end in the order of the ranges, old and new alike; Apply
    // walks them the same way.
    step.oldBytes.resize(total);
    step.newBytes.resize(total);
    size_t at = 0;
    for (const ByteRange& range : step.ranges) {
      std::memcpy(step.oldBytes.data() + at, snapshot_.Data() + range.Offset, range.Length);
      std::memcpy(step.newBytes.data() + at, StoreByteAt(regions, range.Offset), range.Length);
      at += range.Length;
    }

    // The undone steps start from content that this change has replaced, so they can no longer be
    // redone: of 5 steps with 3 applied, the last 2 go.
    while (steps_.size() > applied_) {
      bytesHeld_ -= steps_.back().Bytes();
      steps_.pop_back();
    }
    step.stateBefore = state_;
    // Numbers are not handed out twice: when the step from state 1 to 2 is undone and another
    // change follows, that one leads to 3, so the two are not taken for each other.
    step.stateAfter = nextState_++;
    bytesHeld_ += step.Bytes();
    steps_.push_back(std::move(step));
    ++applied_;
    state_ = steps_.back().stateAfter;
    lastPlace_ = steps_.back().place;
    lastItems_ = steps_.back().items;
    // Comes after place and items were copied, since it may drop even the step just added.
    DropSteps();
    return true;
  } catch (...) {
    // A change that could not be kept breaks the chain: undoing the steps before it would mix
    // their old bytes with this change.
    Clear();
    throw;
  }
}

// Only looks: the recording goes on, and End or Rollback must still follow.
StepPlace UndoHistory::PendingPlace() const {
  if (!recording_) return {};
  const Regions regions = StoreRegions(store_);
  return PlaceOfRanges(DifferingRanges(snapshot_.Data(), regions),
                       [&](size_t at) { return snapshot_.Data()[at] != *StoreByteAt(regions, at); });
}

StepItems UndoHistory::PendingItems() const {
  if (!recording_) return {};
  const Regions regions = StoreRegions(store_);
  return ItemsOfRanges(DifferingRanges(snapshot_.Data(), regions),
                       [&](size_t at) { return snapshot_.Data()[at] != *StoreByteAt(regions, at); });
}

// Compares the candidates' bytes alone instead of the whole content. A change to a tile or palette
// outside the candidates is not reported.
StepItems UndoHistory::PendingItemsAmong(const StepItems& candidates) const {
  StepItems items;
  if (!recording_) return items;
  const Regions regions = StoreRegions(store_);
  constexpr size_t tilesEnd = EditableStoreParts[0].Size;
  constexpr size_t palettesEnd = tilesEnd + EditableStoreParts[1].Size;
  const auto differs = [&](size_t offset, size_t n) {
    return std::memcmp(snapshot_.Data() + offset, StoreByteAt(regions, offset), n) != 0;
  };
  // The pixels of tile t are record t - 1, but its palette index entry is entry t itself, hence
  // the two different offsets.
  for (size_t t = 1; t <= static_cast<size_t>(MaxTiles); ++t)
    if (candidates.tiles.test(t) && (differs((t - 1) * sizeof(Tile), sizeof(Tile)) ||
                                     differs(palettesEnd + t * sizeof(uint16_t), sizeof(uint16_t))))
      items.tiles.set(t);
  for (size_t p = 1; p <= static_cast<size_t>(MaxPalettes); ++p)
    if (candidates.palettes.test(p) && differs(tilesEnd + (p - 1) * sizeof(Palette), sizeof(Palette)))
      items.palettes.set(p);
  return items;
}

bool UndoHistory::Rollback() {
  if (!recording_) return false;
  recording_ = false;
  const Regions regions = StoreRegions(store_);
  const std::vector<ByteRange> ranges = DifferingRanges(snapshot_.Data(), regions);
  // Has to come before the bytes are copied back: afterwards the store equals the copy and differs
  // would find nothing.
  lastItems_ = ItemsOfRanges(ranges, [&](size_t at) { return snapshot_.Data()[at] != *StoreByteAt(regions, at); });
  lastPlace_ = PlaceOfItems(lastItems_);
  // The content is then as it was at Begin, so the steps, applied_ and state_ stay as they are.
  for (const ByteRange& range : ranges)
    std::memcpy(StoreByteAt(regions, range.Offset), snapshot_.Data() + range.Offset, range.Length);
  return !ranges.empty();
}

bool UndoHistory::Run(const std::function<void()>& command, std::string label) {
  Begin();
  try {
    command();
  } catch (...) {
    // What the command changed before it failed is kept as a step, so the user can undo it and the
    // older steps still fit the content.
    End(label);
    throw;
  }
  return End(std::move(label));
}

const std::string& UndoHistory::UndoLabel() const {
  // Static, because the label is returned by reference and has to outlive the call.
  static const std::string none;
  return CanUndo() && !recording_ ? steps_[applied_ - 1].label : none;
}

const std::string& UndoHistory::RedoLabel() const {
  static const std::string none;
  return CanRedo() && !recording_ ? steps_[applied_].label : none;
}

// The oldest steps go first, and applied_ moves down with them so that it keeps pointing at the
// same step. A single step above MaxBytes goes as well and leaves the history empty.
void UndoHistory::DropSteps() {
  while (!steps_.empty() && bytesHeld_ > MaxBytes) {
    bytesHeld_ -= steps_.front().Bytes();
    steps_.pop_front();
    if (applied_ > 0) --applied_;
  }
}

// Writes only the step's own ranges, so the content must be the one the step left (undo) or
// started from (redo). Steps therefore run strictly in turn.
void UndoHistory::Apply(const Step& step, bool undo) {
  const Regions regions = StoreRegions(store_);
  const uint8_t* from = (undo ? step.oldBytes : step.newBytes).data();
  for (const ByteRange& range : step.ranges) {
    std::memcpy(StoreByteAt(regions, range.Offset), from, range.Length);
    from += range.Length;
  }
}

namespace {

// Whether every range lies inside one part of the content, and bytes holds exactly their lengths.
bool RangesFit(const std::vector<ByteRange>& ranges, size_t bytes) {
  size_t total = 0;
  for (const ByteRange& range : ranges) {
    size_t start = 0;
    bool inside = false;
    for (const StorePartInfo& part : EditableStoreParts) {
      if (range.Offset < start + part.Size) {
        // Compares with the room left in the part: at offset 90 of a part of 100 bytes a length of
        // 10 fits, 11 would reach into the next part and is refused. An empty range is refused
        // too, and an offset behind the last part leaves inside false.
        inside = range.Length > 0 && range.Length <= start + part.Size - range.Offset;
        break;
      }
      start += part.Size;
    }
    if (!inside) return false;
    total += range.Length;
  }
  return total == bytes;
}

}  // namespace

// All ranges are checked before the first byte is written, so a refusal leaves the store as it
// was. No step is made here; that takes a Begin and End around the call.
bool WriteContentBytes(StyleStore& store, const std::vector<ByteRange>& ranges, const std::vector<uint8_t>& bytes) {
  if (!RangesFit(ranges, bytes.size())) return false;
  const Regions regions = StoreRegions(store);
  const uint8_t* from = bytes.data();
  for (const ByteRange& range : ranges) {
    std::memcpy(StoreByteAt(regions, range.Offset), from, range.Length);
    from += range.Length;
  }
  return true;
}

// False for ranges that do not fit as well as for other bytes; without ranges and bytes it is
// true.
bool ContentHolds(StyleStore& store, const std::vector<ByteRange>& ranges, const std::vector<uint8_t>& bytes) {
  if (!RangesFit(ranges, bytes.size())) return false;
  const Regions regions = StoreRegions(store);
  const uint8_t* from = bytes.data();
  for (const ByteRange& range : ranges) {
    if (std::memcmp(StoreByteAt(regions, range.Offset), from, range.Length) != 0) return false;
    from += range.Length;
  }
  return true;
}

bool UndoHistory::Undo() {
  if (recording_ || !CanUndo()) return false;
  const Step& step = steps_[applied_ - 1];
  Apply(step, true);
  // The step stays in steps_, now the first that Redo would take.
  --applied_;
  state_ = step.stateBefore;
  lastPlace_ = step.place;
  lastItems_ = step.items;
  return true;
}

bool UndoHistory::Redo() {
  if (recording_ || !CanRedo()) return false;
  const Step& step = steps_[applied_];
  Apply(step, false);
  ++applied_;
  state_ = step.stateAfter;
  lastPlace_ = step.place;
  lastItems_ = step.items;
  return true;
}

void UndoHistory::Clear() {
  recording_ = false;
  steps_.clear();
  applied_ = 0;
  bytesHeld_ = 0;
  lastPlace_ = {};
  lastItems_ = {};
  // A fresh number, so that the content from here on is not taken for a state from before.
  state_ = nextState_++;
}

}  // namespace tilewerk
