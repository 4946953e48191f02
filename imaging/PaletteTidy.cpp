#include "imaging/PaletteTidy.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace tilewerk {

namespace {

std::string_view BytesOf(const Palette& palette) {
  return {reinterpret_cast<const char*>(palette.data()), palette.size()};
}

}  // namespace

std::vector<int32_t> PaletteUsers(const PaletteIndex& index) {
  std::vector<int32_t> users(MaxPalettes, 0);
  for (uint16_t entry : index)
    if (entry < MaxPalettes) ++users[entry];
  return users;
}

PaletteTidyPlan PlanPaletteTidy(const PaletteTable& palettes, const PaletteIndex& index, int32_t paletteCount) {
  PaletteTidyPlan plan;
  const int32_t count = std::clamp(paletteCount, 0, MaxPalettes);
  plan.oldCount = count;
  plan.duplicateOf.assign(static_cast<size_t>(count), -1);
  plan.newNumber.assign(static_cast<size_t>(count), -1);

  // The first palette of each content stands for all that repeat it.
  std::unordered_map<std::string_view, int32_t> first;
  first.reserve(static_cast<size_t>(count));
  for (int32_t p = 0; p < count; ++p) {
    auto [place, added] = first.try_emplace(BytesOf(palettes[p]), p);
    if (!added) {
      plan.duplicateOf[p] = place->second;
      ++plan.duplicates;
    }
  }

  // A palette is in use when an entry names it or one of its repeats.
  std::vector<bool> named(static_cast<size_t>(count), false);
  for (uint16_t entry : index)
    if (entry < count) named[plan.duplicateOf[entry] < 0 ? entry : plan.duplicateOf[entry]] = true;

  int32_t next = 0;
  for (int32_t p = 0; p < count; ++p) {
    if (plan.duplicateOf[p] >= 0) continue;
    if (!named[p]) {
      ++plan.unused;
      continue;
    }
    plan.newNumber[p] = next++;
  }
  for (int32_t p = 0; p < count; ++p)
    if (plan.duplicateOf[p] >= 0) plan.newNumber[p] = plan.newNumber[plan.duplicateOf[p]];
  plan.newCount = next;
  return plan;
}

int32_t ApplyPaletteTidy(const PaletteTidyPlan& plan, PaletteTable& palettes, PaletteIndex& index) {
  for (uint16_t& entry : index)
    if (entry < plan.oldCount) entry = static_cast<uint16_t>(plan.newNumber[entry]);
  // Kept palettes only move down, and in their old order, so a forward copy never overwrites one
  // that is still to move.
  for (int32_t p = 0; p < plan.oldCount; ++p) {
    const int32_t to = plan.newNumber[p];
    if (plan.duplicateOf[p] < 0 && to >= 0 && to != p) palettes[to] = palettes[p];
  }
  for (int32_t p = plan.newCount; p < plan.oldCount; ++p) palettes[p].fill(0);
  return plan.newCount;
}

}  // namespace tilewerk
