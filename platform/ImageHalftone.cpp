#include <cstdlib>

#include "platform/Image.h"

namespace {

std::vector<TRgb> MakeHalftone() {
  std::vector<TRgb> table;
  table.reserve(256);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        table.push_back({static_cast<uint8_t>(51 * b), static_cast<uint8_t>(51 * g), static_cast<uint8_t>(51 * r)});
  // The cube has only six greys; eight more in each of its five gaps keep grey pictures smooth.
  for (int gap = 0; gap < 5; ++gap)
    for (int step = 1; step <= 8; ++step) {
      auto v = static_cast<uint8_t>(51 * gap + (51 * step + 4) / 9);
      table.push_back({v, v, v});
    }
  return table;
}

}  // namespace

const std::vector<TRgb>& HalftonePalette() {
  static const std::vector<TRgb> table = MakeHalftone();
  return table;
}

uint8_t NearestHalftoneIndex(TRgb colour) {
  const std::vector<TRgb>& table = HalftonePalette();
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    const TRgb& t = table[static_cast<size_t>(i)];
    int d = std::abs(t.red - colour.red) + std::abs(t.green - colour.green) + std::abs(t.blue - colour.blue);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}
