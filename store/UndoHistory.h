#pragma once
// Undo and redo for the style store. An edit is bracketed by Begin and End: Begin copies the
// editable content of the store, End keeps only the bytes that differ, old and new, as one step
// with the edit's label; Rollback instead writes the copy back. Undo writes a step's old bytes
// back, Redo its new ones.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/StyleStore.h"

namespace tilewerk {

// A stretch of bytes in the store's editable content, numbered as if its parts lay one after the
// other: the tiles, the palettes, the palette index, the palette count.
struct ByteRange {
  uint32_t Offset;
  uint32_t Length;
  bool operator==(const ByteRange&) const = default;
};

// One part of the store's editable content: its size, and where its bytes lie in a store.
struct StorePartInfo {
  size_t Size;
  uint8_t* (*Bytes)(StyleStore& store);
};

// A part named by an accessor that gives the object; its size is that object's, so the two
// cannot disagree.
template <auto Access>
constexpr StorePartInfo StorePart() {
  using Object = std::remove_reference_t<decltype(Access(std::declval<StyleStore&>()))>;
  static_assert(std::is_trivially_copyable_v<Object>, "the history copies a part as plain bytes");
  return {sizeof(Object), [](StyleStore& store) { return reinterpret_cast<uint8_t*>(&Access(store)); }};
}

namespace store_parts {
inline auto& Tiles(StyleStore& store) { return *store.Tiles; }
inline auto& Palettes(StyleStore& store) { return *store.Palettes; }
inline auto& PalIndex(StyleStore& store) { return store.PalIndex; }
inline auto& PaletteCount(StyleStore& store) { return store.PaletteCount; }
}  // namespace store_parts

// What a command may change, in the order the history numbers the bytes. Everything the history
// does, from the snapshot's size to the copies, goes by this one table: a field added here is
// taken along everywhere at once.
inline constexpr std::array<StorePartInfo, 4> EditableStoreParts = {{
    StorePart<store_parts::Tiles>(),
    StorePart<store_parts::Palettes>(),
    StorePart<store_parts::PalIndex>(),
    StorePart<store_parts::PaletteCount>(),
}};

constexpr size_t EditableStoreBytes() {
  size_t total = 0;
  for (const StorePartInfo& part : EditableStoreParts) total += part.Size;
  return total;
}

// Equal bytes between two differing stretches closer than this are kept in one range: a range of
// its own would cost more to store than the equal bytes it leaves out.
inline constexpr size_t UndoMergeGap = 8;

// The stretches in which before and after (n bytes each) differ, in order. Each starts and ends on
// a differing byte, and two neighbours are at least mergeGap equal bytes apart. Offsets are counted
// from base.
void AppendDifferingRanges(const uint8_t* before, const uint8_t* after, size_t n, uint32_t base,
                           std::vector<ByteRange>& ranges, size_t mergeGap = UndoMergeGap);

// A copy of the store's editable content, laid out as the table above says. It is the one way the
// program tells whether a command changed the store: compared with the store afterwards, it differs
// exactly when the command's undo step is not empty (writing a value already there changes nothing).
class EditableContentCopy {
 public:
  static constexpr size_t Bytes = EditableStoreBytes();
  // Copies the store's editable content; the store's tables must exist.
  void Take(StyleStore& store);
  // Whether the store's editable content differs from the copy Take made.
  bool Differs(StyleStore& store) const;
  const uint8_t* Data() const { return bytes_.get(); }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
};

// Where a change lies, in the numbers the editor shows: the lowest tile (1..991) whose pixels or
// palette index entry changed and the lowest palette (1..640) whose colours changed; 0 where none
// did. The editor selects them after a step, so that the change is in view.
struct StepPlace {
  int32_t tile = 0;
  int32_t palette = 0;
  bool operator==(const StepPlace&) const = default;
};

// The place of the differing ranges of a change; differs(offset) tells whether the content byte
// at that offset differs, for the stretches inside a range that the merging left equal.
StepPlace PlaceOfRanges(const std::vector<ByteRange>& ranges, const std::function<bool(size_t)>& differs);

// Every tile (1..991) whose pixels or palette index entry a change touched, and every palette
// (1..640) whose colours it touched: what a view of the store has to draw again. The palette count
// is not among them; whoever needs it compares the count itself.
struct StepItems {
  std::bitset<MaxTiles + 1> tiles;
  std::bitset<MaxPalettes + 1> palettes;
  bool operator==(const StepItems&) const = default;
};
StepItems ItemsOfRanges(const std::vector<ByteRange>& ranges, const std::function<bool(size_t)>& differs);

// Writes bytes (the ranges' lengths, one after the other) into the store at the ranges' content
// offsets; false, with nothing written, when a range lies outside the content or crosses from one
// part into the next.
bool WriteContentBytes(StyleStore& store, const std::vector<ByteRange>& ranges, const std::vector<uint8_t>& bytes);
// Whether the store holds bytes at the ranges (false as well for ranges the store has no room for).
bool ContentHolds(StyleStore& store, const std::vector<ByteRange>& ranges, const std::vector<uint8_t>& bytes);

// A step's difference as the history keeps it.
struct StepBytes {
  const std::vector<ByteRange>& ranges;
  const std::vector<uint8_t>& oldBytes;
  const std::vector<uint8_t>& newBytes;
  const std::string& label;
};

class UndoHistory {
 public:
  // The steps are bounded by their memory, not by their number: a painting session makes
  // thousands of small steps, and 1,000 steps of up to a quarter of a megabyte each fit.
  static constexpr size_t MaxBytes = size_t{256} << 20;
  // The size of the editable content, and so of the snapshot.
  static constexpr size_t ContentBytes = EditableContentCopy::Bytes;
  static_assert(ContentBytes <= UINT32_MAX, "a range's offset into the content is 32 bits");

  // The history of this store, which must outlive it.
  explicit UndoHistory(StyleStore& store);
  ~UndoHistory();
  UndoHistory(const UndoHistory&) = delete;
  UndoHistory& operator=(const UndoHistory&) = delete;

  // Copies the store's editable content; the store's tables must exist.
  void Begin();
  // Compares the store with the copy Begin took and keeps the difference as a step named label;
  // true when something changed. A step drops the steps undone before it, and the oldest steps go
  // while they hold more than MaxBytes.
  bool End(std::string label = {});
  // Writes the copy Begin took back into the store, every byte of it, and keeps no step. What the
  // edit had changed is LastItems() afterwards, so that views can draw it again; false when it had
  // changed nothing.
  bool Rollback();
  // Runs command between Begin and End. A command that fails part-way still becomes a step, so
  // that undoing it gives back the content from before; the failure then goes on to the caller.
  bool Run(const std::function<void()>& command, std::string label = {});
  // Between Begin and End.
  bool Recording() const { return recording_; }

  bool CanUndo() const { return applied_ > 0; }
  bool CanRedo() const { return applied_ < steps_.size(); }
  // Each gives false when there is nothing to undo or redo.
  bool Undo();
  bool Redo();
  // The label of the step Undo or Redo would take; empty when there is none.
  const std::string& UndoLabel() const;
  const std::string& RedoLabel() const;

  // Where the step last kept, undone or redone lies; nothing after Clear or a step not kept.
  StepPlace LastPlace() const { return lastPlace_; }
  // What that step touched; nothing after Clear or a step not kept.
  const StepItems& LastItems() const { return lastItems_; }
  // Where the store differs from the copy Begin took: what the running command changed so far.
  StepPlace PendingPlace() const;
  // What the store differs in from that copy, tile by tile and palette by palette.
  StepItems PendingItems() const;
  // The same, looking only at the tiles and palettes among candidates: an edit that knows where it
  // wrote need not have the whole store compared on each live notice.
  StepItems PendingItemsAmong(const StepItems& candidates) const;

  // Forgets every step: the content of the store is a new starting point (a style file was loaded).
  void Clear();

  // A number that names the state the store is in: equal numbers mean equal content, as far as the
  // history knows. A new step and Clear give a number never used before.
  uint64_t State() const { return state_; }

  // Whether the step that led to the state named stateAfter is one of the steps undone and not
  // redone yet. A step forgotten for room was done and stays so; one dropped by a new step after
  // it was undone is not known any more, and its owner must have let it go then.
  bool Undone(uint64_t stateAfter) const {
    for (size_t i = applied_; i < steps_.size(); ++i)
      if (steps_[i].stateAfter == stateAfter) return true;
    return false;
  }

  // The step Undo would take back (the one just kept or redone); CanUndo must hold.
  StepBytes TopStep() const {
    const Step& step = steps_[applied_ - 1];
    return {step.ranges, step.oldBytes, step.newBytes, step.label};
  }

  size_t Steps() const { return steps_.size(); }
  size_t UndoneSteps() const { return steps_.size() - applied_; }
  // What the steps take in memory, as counted against MaxBytes.
  size_t BytesHeld() const { return bytesHeld_; }

 private:
  struct Step {
    std::vector<ByteRange> ranges;
    std::vector<uint8_t> oldBytes, newBytes;  // the bytes of the ranges, one after the other
    uint64_t stateBefore = 0, stateAfter = 0;
    StepPlace place;
    StepItems items;
    std::string label;
    size_t Bytes() const;
  };
  void Apply(const Step& step, bool undo);
  void DropSteps();

  StyleStore& store_;
  EditableContentCopy snapshot_;
  bool recording_ = false;
  std::deque<Step> steps_;
  size_t applied_ = 0;
  size_t bytesHeld_ = 0;
  StepPlace lastPlace_;
  StepItems lastItems_;
  uint64_t state_ = 1;
  uint64_t nextState_ = 2;
};

}  // namespace tilewerk
