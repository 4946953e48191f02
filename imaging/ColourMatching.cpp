#include "imaging/ColourMatching.h"

#include <charconv>
#include <clocale>
#include <cmath>

#include "imaging/ColourSearch.h"

namespace tilewerk {

void RemapToPalette(Image& image, Palette palette, Tile& tile) { TileRemapper(palette).Remap(image, tile); }

BestPaletteFit FitBestPalette(const StyleStore& store, Image& image, Progress& progress) {
  CheckRange(store.PaletteCount, 0, MaxPalettes);
  progress.Stage(store.PaletteCount);
  const GatheredImage gathered = GatherImageColours(image);
  const BestPalette best = ChooseBestPalette(gathered, store.Palettes->data(), store.PaletteCount, progress);
  // Without a palette in use there is nothing to point the tile at.
  CheckRange(best.palette, 1, MaxPalettes);
  BestPaletteFit fit;
  fit.palette = best.palette;
  fit.cost = best.cost;
  for (int i = 0; i < 4096; ++i) fit.tile[i] = best.entries[gathered.map[i]];
  return fit;
}

double ChangeFigure(int32_t cost) { return cost / 195840.0 * 100.0; }

Palette MixBatchPalette(size_t count, const std::function<void(size_t, Image&)>& load, Image& image) {
  ColourMixer mixer;
  for (size_t i = 0; i < count; ++i) {
    load(i, image);
    mixer.Gather(image);
  }
  return mixer.MixedPalette();
}

std::string FormatChangeFigure(double value, char decimalSeparator) {
  if (value == 0) return "0";
  // The exact digits first, then four significant ones rounded half away from zero, as the
  // general number format does; then written out in fixed-point notation.
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 30);
  const std::string exact(text, result.ptr);  // d.ddd...e±x
  int exponent = std::stoi(exact.substr(exact.find('e') + 1));
  int leading = std::stoi(exact.substr(0, 1) + exact.substr(2, 3));
  if (exact[5] >= '5' && ++leading == 10000) leading = 1000, ++exponent;
  const std::string digits = std::to_string(leading);
  const int before = exponent + 1;  // digits before the decimal separator
  std::string whole, fraction;
  if (before <= 0) {
    whole = "0";
    fraction = std::string(static_cast<size_t>(-before), '0') + digits;
  } else if (before >= 4) {
    whole = digits + std::string(static_cast<size_t>(before - 4), '0');
  } else {
    whole = digits.substr(0, static_cast<size_t>(before));
    fraction = digits.substr(static_cast<size_t>(before));
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return (value < 0 ? "-" : "") + whole + (fraction.empty() ? "" : decimalSeparator + fraction);
}

char DecimalSeparator() {
  const char* point = std::localeconv()->decimal_point;
  return point && point[0] && !point[1] ? point[0] : '.';
}

}  // namespace tilewerk
