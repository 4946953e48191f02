#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "files/StyleFormat.h"
#include "files/TileLayout.h"
#include "platform/Processor.h"

namespace tilewerk {

namespace {

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Each fast transpose (AVX-512 and AVX2 where the processor has them, SSE2) against the byte-by-byte one, in
// both directions the style files need and at unaligned addresses.
TEST(TileLayout, FastTransposeEqualsThePlainOne) {
  struct Case {
    size_t fromStride, toStride, fromOffset, toOffset;
  } cases[] = {{256, 64, 0, 0}, {64, 256, 0, 0}, {256, 64, 3, 5}, {64, 256, 7, 1}, {100, 77, 1, 2}};
  for (VectorPath path : {VectorPath::Avx512, VectorPath::Avx2, VectorPath::Sse2}) {
    const ScopedVectorPath chosen(path);
    SCOPED_TRACE(VectorPathName(ChosenVectorPath()));
    unsigned seed = 1;
    for (const auto& c : cases) {
      auto from = RandomBytes(c.fromOffset + 64 * c.fromStride, seed++);
      auto fast = RandomBytes(c.toOffset + 64 * c.toStride, seed++);
      auto plain = fast;  // bytes between the rows must stay as they were
      TransposeBlock64(from.data() + c.fromOffset, c.fromStride, fast.data() + c.toOffset, c.toStride);
      TransposeBlock64Plain(from.data() + c.fromOffset, c.fromStride, plain.data() + c.toOffset, c.toStride);
      EXPECT_EQ(fast, plain) << c.fromStride << " -> " << c.toStride;
    }
  }
}

TEST(TileLayout, TileRoundTripsThroughItsPagePlace) {
  auto page = RandomBytes(StylePageBytes, 7);
  for (int q = 0; q < 16; ++q) {
    Tile tile;
    TransposeTileFromPage(page.data(), q, tile);
    EXPECT_EQ(tile[5 * 64 + 9], page[TilePixelOffset(q, 5, 9)]);
    std::vector<uint8_t> copy(StylePageBytes, 0);
    TransposeTileToPage(tile, q, copy.data());
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(copy[TilePixelOffset(q, x, y)], page[TilePixelOffset(q, x, y)]);
  }
}

}  // namespace

}  // namespace tilewerk
