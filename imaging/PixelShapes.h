#pragma once
// The shapes a paint tool sets on a tile: lines, rectangles and filled areas, as the pixels they
// cover. A pixel is (x, y) of the 64 x 64 tile; nothing here writes a tile.

#include <cstdint>
#include <vector>

#include "store/StyleStore.h"

namespace tilewerk {

inline constexpr int TileSide = 64;

struct Pixel {
  int x = 0;
  int y = 0;
  bool operator==(const Pixel&) const = default;
};

inline bool InTile(Pixel p) { return p.x >= 0 && p.x < TileSide && p.y >= 0 && p.y < TileSide; }
inline uint8_t& EntryAt(Tile& tile, Pixel p) { return tile[p.x * TileSide + p.y]; }
inline uint8_t EntryAt(const Tile& tile, Pixel p) { return tile[p.x * TileSide + p.y]; }

// The pixels of the line from a to b, both ends included, one per step along the longer axis
// (Bresenham), in order from a; points outside the tile are allowed and give pixels outside too.
std::vector<Pixel> LinePixels(Pixel a, Pixel b);

// The end of a line from a that Shift holds to 0, 45 or 90 degrees: the nearest of the three
// directions, as long as the pointer's distance along it.
Pixel SnapTo45(Pixel a, Pixel b);

// The outline of the rectangle with corners a and b, or all of it when filled, each pixel once.
std::vector<Pixel> RectanglePixels(Pixel a, Pixel b, bool filled);

// The four-connected area of pixels that hold the same entry as start, start included.
std::vector<Pixel> FillArea(const Tile& tile, Pixel start);

// Every pixel of the tile that holds entry.
std::vector<Pixel> PixelsWithEntry(const Tile& tile, uint8_t entry);

}  // namespace tilewerk
