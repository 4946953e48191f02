#include "imaging/PaletteTidy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

namespace tilewerk {

namespace {

struct Tables {
  std::unique_ptr<PaletteTable> palettes = std::make_unique<PaletteTable>();
  PaletteIndex index{};
  int32_t count = 0;
};

void Colour(Palette& palette, uint32_t seed) {
  std::mt19937 random(seed);
  for (auto& byte : palette) byte = static_cast<uint8_t>(random());
}

// Palettes that repeat earlier ones and palettes nobody names, entries inside and beyond the
// palettes in use, entries past the tiles: the mixture a style file gathers over many imports.
Tables MixedTables(uint32_t seed, int32_t count) {
  std::mt19937 random(seed);
  Tables t;
  for (int32_t p = 0; p < MaxPalettes; ++p) Colour((*t.palettes)[p], seed * 1000 + p);
  for (int32_t p = 1; p < count; ++p)
    if (random() % 4 == 0) (*t.palettes)[p] = (*t.palettes)[random() % p];
  for (auto& entry : t.index) {
    const uint32_t roll = random() % 100;
    if (roll < 3)
      entry = static_cast<uint16_t>(count + random() % (MaxPalettes - count + 1));  // beyond the count
    else if (roll < 4)
      entry = static_cast<uint16_t>(MaxPalettes + random() % 1000);  // cannot be drawn
    else
      entry = static_cast<uint16_t>(random() % std::max(1, count / 2) * 2);  // the odd ones unused
  }
  t.count = count;
  return t;
}

// The obvious way: compare each palette with every earlier one.
PaletteTidyPlan PlainPlan(const Tables& t) {
  PaletteTidyPlan plan;
  plan.oldCount = t.count;
  plan.duplicateOf.assign(t.count, -1);
  plan.newNumber.assign(t.count, -1);
  for (int32_t p = 0; p < t.count; ++p)
    for (int32_t q = 0; q < p; ++q)
      if (std::memcmp((*t.palettes)[p].data(), (*t.palettes)[q].data(), 1024) == 0) {
        plan.duplicateOf[p] = q;
        ++plan.duplicates;
        break;
      }
  int32_t next = 0;
  for (int32_t p = 0; p < t.count; ++p) {
    if (plan.duplicateOf[p] >= 0) continue;
    bool named = false;
    for (uint16_t entry : t.index)
      if (entry < t.count && (entry == p || plan.duplicateOf[entry] == p)) named = true;
    if (named)
      plan.newNumber[p] = next++;
    else
      ++plan.unused;
  }
  for (int32_t p = 0; p < t.count; ++p)
    if (plan.duplicateOf[p] >= 0) plan.newNumber[p] = plan.newNumber[plan.duplicateOf[p]];
  plan.newCount = next;
  return plan;
}

TEST(PaletteTidy, EveryEntryNamesTheSameBytesAfterwards) {
  for (int32_t count : {0, 1, 63, 64, 200, 639, 640}) {
    SCOPED_TRACE(count);
    Tables t = MixedTables(static_cast<uint32_t>(count) + 7, count);
    const auto before = std::make_unique<PaletteTable>(*t.palettes);
    const PaletteIndex indexBefore = t.index;

    const PaletteTidyPlan plan = PlanPaletteTidy(*t.palettes, t.index, t.count);
    const int32_t newCount = ApplyPaletteTidy(plan, *t.palettes, t.index);

    EXPECT_EQ(newCount, count - plan.duplicates - plan.unused);
    for (int32_t e = 0; e < PalIndexEntries; ++e) {
      const uint16_t was = indexBefore[e];
      if (was >= count) {
        EXPECT_EQ(t.index[e], was) << "entry " << e << " lies outside the palettes in use";
        continue;
      }
      ASSERT_LT(t.index[e], newCount) << "entry " << e;
      ASSERT_EQ((*t.palettes)[t.index[e]], (*before)[was]) << "entry " << e;
    }
    // Palettes beyond the old count keep their place and bytes; the freed places are zero.
    for (int32_t p = count; p < MaxPalettes; ++p) EXPECT_EQ((*t.palettes)[p], (*before)[p]) << p;
    for (int32_t p = newCount; p < count; ++p)
      EXPECT_TRUE(std::all_of((*t.palettes)[p].begin(), (*t.palettes)[p].end(), [](uint8_t b) { return b == 0; }));
  }
}

TEST(PaletteTidy, FindsWhatThePlainComparisonFinds) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    Tables t = MixedTables(seed, static_cast<int32_t>(seed * 31 % 641));
    const PaletteTidyPlan plan = PlanPaletteTidy(*t.palettes, t.index, t.count);
    const PaletteTidyPlan plain = PlainPlan(t);
    EXPECT_EQ(plan.duplicateOf, plain.duplicateOf) << seed;
    EXPECT_EQ(plan.newNumber, plain.newNumber) << seed;
    EXPECT_EQ(plan.duplicates, plain.duplicates) << seed;
    EXPECT_EQ(plan.unused, plain.unused) << seed;
    EXPECT_EQ(plan.newCount, plain.newCount) << seed;
  }
}

TEST(PaletteTidy, KeepsOrderAndCountsEachPaletteOnce) {
  // Palettes 1..6: 3 repeats 1, 5 is named by nobody, 6 repeats the unnamed 5 and nobody names it
  // either; 1 is named only through its repeat 3.
  Tables t;
  for (int32_t p = 0; p < 6; ++p) Colour((*t.palettes)[p], 100 + p);
  (*t.palettes)[2] = (*t.palettes)[0];
  (*t.palettes)[5] = (*t.palettes)[4];
  t.count = 6;
  t.index.fill(1);   // palette 2
  t.index[0] = 2;    // palette 3, a repeat of palette 1: palette 1 is used through it
  t.index[1] = 3;    // palette 4
  t.index[9000] = 7; // beyond the count: outside

  const PaletteTidyPlan plan = PlanPaletteTidy(*t.palettes, t.index, t.count);
  EXPECT_EQ(plan.duplicates, 2);  // 3 and 6
  EXPECT_EQ(plan.unused, 1);      // 5 (6 is counted as a repeat)
  EXPECT_EQ(plan.newNumber, (std::vector<int32_t>{0, 1, 0, 2, -1, -1}));
  const Palette second = (*t.palettes)[1], fourth = (*t.palettes)[3];
  EXPECT_EQ(ApplyPaletteTidy(plan, *t.palettes, t.index), 3);
  EXPECT_EQ(t.index[0], 0);
  EXPECT_EQ(t.index[1], 2);
  EXPECT_EQ(t.index[2], 1);
  EXPECT_EQ(t.index[9000], 7);
  EXPECT_EQ((*t.palettes)[1], second);
  EXPECT_EQ((*t.palettes)[2], fourth);
}

TEST(PaletteTidy, NothingToDoOnATidyFile) {
  Tables t;
  for (int32_t p = 0; p < 3; ++p) Colour((*t.palettes)[p], 7 + p);
  t.count = 3;
  for (int32_t e = 0; e < PalIndexEntries; ++e) t.index[e] = static_cast<uint16_t>(e % 3);
  const PaletteTidyPlan plan = PlanPaletteTidy(*t.palettes, t.index, t.count);
  EXPECT_FALSE(plan.Finds());
  EXPECT_EQ(plan.newCount, 3);
}

TEST(PaletteTidy, CountsTheUsersOfEveryPalette) {
  PaletteIndex index{};
  index.fill(5);
  index[0] = 639;
  index[1] = 640;  // cannot be drawn: counted nowhere
  const std::vector<int32_t> users = PaletteUsers(index);
  EXPECT_EQ(users[5], PalIndexEntries - 2);
  EXPECT_EQ(users[639], 1);
  EXPECT_EQ(users[0], 0);
}

}  // namespace

}  // namespace tilewerk
