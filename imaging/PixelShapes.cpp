/*
 * Works out which pixels a shape covers and returns them as a new list, with no state kept between
 * calls. A tile is stored column by column, so pixel (x, y) is byte x * TileSide + y. Lines and
 * rectangles are pure geometry and may run past the tile; the fill and the entry scan read the
 * tile and return only pixels inside it.
 */
#include "imaging/PixelShapes.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tilewerk {

std::vector<Pixel> LinePixels(Pixel a, Pixel b) {
  const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  std::vector<Pixel> line;
  line.reserve(static_cast<size_t>(std::max(dx, -dy)) + 1);
  // With dy held negative, one sum weighs both axes: from (0, 0) to (3, 1) it starts at 2 and
  // yields (0, 0), (1, 0), (2, 1), (3, 1).
  int error = dx + dy;
  Pixel p = a;
  for (;;) {
    line.push_back(p);
    if (p == b) break;
    // Both tests use the value from before either move, so one pass can step x and y together.
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      p.x += sx;
    }
    if (twice <= dx) {
      error += dx;
      p.y += sy;
    }
  }
  return line;
}

Pixel SnapTo45(Pixel a, Pixel b) {
  const int dx = b.x - a.x, dy = b.y - a.y;
  const int ax = std::abs(dx), ay = std::abs(dy);
  // tan(22.5 degrees) is about 0.4142: 5/12 keeps it in integers and splits the octants the same
  // way for every distance a tile allows.
  if (ay * 12 <= ax * 5) return {b.x, a.y};
  if (ax * 12 <= ay * 5) return {a.x, b.y};
  // The longer side sets both, so an offset of (10, 6) becomes (10, 10).
  const int d = std::max(ax, ay);
  return {a.x + (dx < 0 ? -d : d), a.y + (dy < 0 ? -d : d)};
}

std::vector<Pixel> RectanglePixels(Pixel a, Pixel b, bool filled) {
  const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
  std::vector<Pixel> pixels;
  for (int x = left; x <= right; ++x)
    for (int y = top; y <= bottom; ++y)
      if (filled || x == left || x == right || y == top || y == bottom) pixels.push_back({x, y});
  return pixels;
}

std::vector<Pixel> FillArea(const Tile& tile, Pixel start) {
  std::vector<Pixel> area;
  if (!InTile(start)) return area;
  const uint8_t entry = EntryAt(tile, start);
  std::array<bool, TileSide * TileSide> seen{};
  std::vector<Pixel> waiting{start};
  seen[start.x * TileSide + start.y] = true;
  while (!waiting.empty()) {
    const Pixel p = waiting.back();
    waiting.pop_back();
    area.push_back(p);
    for (const Pixel n : {Pixel{p.x - 1, p.y}, Pixel{p.x + 1, p.y}, Pixel{p.x, p.y - 1}, Pixel{p.x, p.y + 1}}) {
      if (!InTile(n) || seen[n.x * TileSide + n.y] || EntryAt(tile, n) != entry) continue;
      // Marked when pushed, not when popped, so a pixel reached from two neighbours is listed
      // once.
      seen[n.x * TileSide + n.y] = true;
      waiting.push_back(n);
    }
  }
  return area;
}

std::vector<Pixel> PixelsWithEntry(const Tile& tile, uint8_t entry) {
  std::vector<Pixel> pixels;
  for (int x = 0; x < TileSide; ++x)
    for (int y = 0; y < TileSide; ++y)
      if (tile[x * TileSide + y] == entry) pixels.push_back({x, y});
  return pixels;
}

}  // namespace tilewerk
