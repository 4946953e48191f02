// The paint tools' shapes, checked against plain versions of what each one means.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "imaging/PixelShapes.h"

namespace tilewerk {

namespace {

using PixelSet = std::set<std::pair<int, int>>;

PixelSet AsSet(const std::vector<Pixel>& pixels) {
  PixelSet set;
  for (const Pixel p : pixels) set.insert({p.x, p.y});
  return set;
}

}  // namespace

// A line is one pixel per step along its longer axis, from a to b, each within half a pixel of the
// exact line, each touching the one before.
TEST(PixelShapesTest, LinesFollowTheExactLineWithinHalfAPixel) {
  std::mt19937 random(35);
  std::uniform_int_distribution<int> place(-8, 71);
  for (int round = 0; round < 2000; ++round) {
    const Pixel a{place(random), place(random)}, b{place(random), place(random)};
    const std::vector<Pixel> line = LinePixels(a, b);
    const int dx = b.x - a.x, dy = b.y - a.y;
    const bool alongX = std::abs(dx) >= std::abs(dy);
    ASSERT_EQ(line.size(), static_cast<size_t>(std::max(std::abs(dx), std::abs(dy))) + 1);
    ASSERT_EQ(line.front(), a);
    ASSERT_EQ(line.back(), b);
    for (size_t i = 0; i < line.size(); ++i) {
      const Pixel p = line[i];
      if (i > 0) {
        ASSERT_LE(std::max(std::abs(p.x - line[i - 1].x), std::abs(p.y - line[i - 1].y)), 1);
      }
      if (alongX && dx != 0) {
        const double exact = a.y + double(dy) * (p.x - a.x) / dx;
        ASSERT_LE(std::abs(p.y - exact), 0.5 + 1e-9) << a.x << "," << a.y << " to " << b.x << "," << b.y;
        ASSERT_EQ(p.x - a.x, (dx > 0 ? 1 : -1) * static_cast<int>(i));
      } else if (!alongX) {
        const double exact = a.x + double(dx) * (p.y - a.y) / dy;
        ASSERT_LE(std::abs(p.x - exact), 0.5 + 1e-9) << a.x << "," << a.y << " to " << b.x << "," << b.y;
        ASSERT_EQ(p.y - a.y, (dy > 0 ? 1 : -1) * static_cast<int>(i));
      }
    }
  }
}

TEST(PixelShapesTest, ShiftHoldsALineToTheNearestOfZeroFortyFiveAndNinetyDegrees) {
  struct Case {
    Pixel to, snapped;
  } cases[] = {
      {{20, 13}, {20, 10}},  // 9 degrees: level
      {{20, 16}, {20, 20}},  // 31 degrees: diagonal, as long as the longer side
      {{13, 25}, {10, 25}},  // upright
      {{0, 1}, {0, 0}},      // 42 degrees the other way: up and to the left
      {{4, 4}, {4, 4}},      // already diagonal
      {{10, 10}, {10, 10}},  // no length at all
  };
  for (const Case& c : cases) EXPECT_EQ(SnapTo45({10, 10}, c.to), c.snapped) << c.to.x << "," << c.to.y;
}

TEST(PixelShapesTest, RectanglesCoverTheirOutlineOrWholeAreaOnceWhicheverCornerComesFirst) {
  const std::vector<Pixel> outline = RectanglePixels({5, 4}, {2, 1}, false);
  EXPECT_EQ(outline.size(), 12u);
  EXPECT_EQ(AsSet(outline).size(), outline.size());
  for (const Pixel p : outline) EXPECT_TRUE(p.x == 2 || p.x == 5 || p.y == 1 || p.y == 4);
  EXPECT_EQ(RectanglePixels({2, 1}, {5, 4}, true).size(), 16u);
  EXPECT_EQ(RectanglePixels({3, 3}, {3, 3}, false), (std::vector<Pixel>{Pixel{3, 3}}));
  EXPECT_EQ(RectanglePixels({3, 3}, {3, 6}, false).size(), 4u);
}

// The plain meaning of a four-connected fill: grow the area by its edge neighbours of the same
// entry until nothing more joins.
TEST(PixelShapesTest, FillTakesTheFourConnectedAreaOfTheExactEntry) {
  std::mt19937 random(36);
  std::uniform_int_distribution<int> entry(0, 2), place(0, TileSide - 1);
  for (int round = 0; round < 40; ++round) {
    Tile tile;
    for (uint8_t& e : tile) e = static_cast<uint8_t>(entry(random));
    const Pixel start{place(random), place(random)};
    std::vector<bool> in(tile.size());
    in[start.x * TileSide + start.y] = true;
    for (bool grew = true; grew;) {
      grew = false;
      for (int x = 0; x < TileSide; ++x)
        for (int y = 0; y < TileSide; ++y) {
          if (in[x * TileSide + y] || tile[x * TileSide + y] != EntryAt(tile, start)) continue;
          const bool touches = (x > 0 && in[(x - 1) * TileSide + y]) ||
                               (x < TileSide - 1 && in[(x + 1) * TileSide + y]) ||
                               (y > 0 && in[x * TileSide + y - 1]) || (y < TileSide - 1 && in[x * TileSide + y + 1]);
          if (touches) in[x * TileSide + y] = grew = true;
        }
    }
    PixelSet expected;
    for (int x = 0; x < TileSide; ++x)
      for (int y = 0; y < TileSide; ++y)
        if (in[x * TileSide + y]) expected.insert({x, y});
    const std::vector<Pixel> area = FillArea(tile, start);
    ASSERT_EQ(area.size(), expected.size());
    ASSERT_EQ(AsSet(area), expected);
  }
  // Diagonal neighbours are not joined, and a start outside the tile fills nothing.
  Tile checkers;
  for (int i = 0; i < 4096; ++i) checkers[i] = static_cast<uint8_t>((i / 64 + i % 64) % 2);
  EXPECT_EQ(FillArea(checkers, {10, 10}).size(), 1u);
  EXPECT_EQ(PixelsWithEntry(checkers, 0).size(), 2048u);
  EXPECT_TRUE(FillArea(checkers, {64, 0}).empty());
}

}  // namespace tilewerk
