#include <cstdlib>

#include "platform/Image.h"

namespace tilewerk {

namespace {

std::vector<Rgb> MakeHalftone() {
  std::vector<Rgb> table;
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

const std::vector<Rgb>& HalftonePalette() {
  static const std::vector<Rgb> table = MakeHalftone();
  return table;
}

// The distance is a sum over the three channels, so the nearest cube colour is the nearest level
// in each channel, the lower level on a tie; that is also the lowest cube index among all cube
// colours at that distance. A grey of the extra ramp (all indices above the cube's) wins only
// when it is strictly nearer.
uint8_t NearestHalftoneIndex(Rgb colour) {
  auto level = [](int v) { return (v + 25) / 51; };  // v = 51k + 25.5 would tie: never an integer
  int r = level(colour.red), g = level(colour.green), b = level(colour.blue);
  int best = 36 * r + 6 * g + b;
  int bestDistance = std::abs(51 * r - colour.red) + std::abs(51 * g - colour.green) + std::abs(51 * b - colour.blue);
  const std::vector<Rgb>& table = HalftonePalette();
  for (int i = 216; i < static_cast<int>(table.size()); ++i) {
    int v = table[static_cast<size_t>(i)].red;
    int d = std::abs(v - colour.red) + std::abs(v - colour.green) + std::abs(v - colour.blue);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

}  // namespace tilewerk
