/*
 * Turns 24-bit pictures into tile indices and palettes, and measures how far a result lies from
 * its picture. The colour searches run elsewhere; the code here feeds them, places their answers
 * and counts differences. Pictures are walked by rows from the top, while a tile keeps pixel (x,
 * y) at x * 64 + y. Functions that take a const Image cannot convert it, so they need it at 24
 * bits and at least as large as the part they walk.
 */
#include "imaging/ColourMatching.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <span>
#include <vector>

#include "imaging/ColourSearch.h"

namespace tilewerk {

void RemapToPalette(Image& image, Palette palette, Tile& tile) { TileRemapper(palette).Remap(image, tile); }

BestPaletteFit FitBestPalette(const StyleStore& store, Image& image, Progress& progress) {
  CheckRange(store.PaletteCount, 0, MaxPalettes);
  return FitBestPalette(ScoringPalettes(store.Palettes->data(), store.PaletteCount), image, progress);
}

BestPaletteFit FitBestPalette(const ScoringPalettes& palettes, Image& image, Progress& progress) {
  // The stage is as long as the palette count because ChooseBestPalette steps once per palette,
  // even after one has reached cost 0.
  progress.Stage(palettes.Count());
  const GatheredImage gathered = GatherImageColours(image);
  const BestPalette best = ChooseBestPalette(gathered, palettes, progress);
  // Without a palette in use there is nothing to point the tile at.
  CheckRange(best.palette, 1, MaxPalettes);
  BestPaletteFit fit;
  fit.palette = best.palette;
  fit.cost = best.cost;
  // The map is already in tile order, so i serves both sides; it holds colour numbers, which
  // entries turns into palette entries.
  for (int i = 0; i < 4096; ++i) fit.tile[i] = best.entries[gathered.map[i]];
  return fit;
}

namespace {

// The packed colours of each of the first rows rows of a 24-bit image, width pixels each, top row
// first, handed to visit until it returns false.
template <class Visit>
void VisitRows(const Image& image, int width, int rows, Visit visit) {
  // One buffer serves every row, so a span is good only during its visit call.
  std::vector<PackedColour> colours(static_cast<size_t>(width));
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = image.Row(y);
    for (int x = 0; x < width; ++x) colours[x] = PackColour(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
    if (!visit(std::span<const PackedColour>(colours))) return;
  }
}

void SetEntry(Palette& palette, int e, PackedColour c) {
  palette[4 * e] = static_cast<uint8_t>(BlueOf(c));
  palette[4 * e + 1] = static_cast<uint8_t>(GreenOf(c));
  palette[4 * e + 2] = static_cast<uint8_t>(RedOf(c));
}

ColourPalette ColourPaletteOf(const Image& image, int width, int rows) {
  // First only the distinct colours, which a picture of few colours needs alone and which stop at
  // the 257th: a large picture of many colours costs no table of all of them.
  ColourMap seen(512);
  std::vector<PackedColour> distinct;
  bool fits = true;
  VisitRows(image, width, rows, [&](std::span<const PackedColour> pixels) {
    for (PackedColour c : pixels) {
      if (seen.Find(c)) continue;
      if (distinct.size() == 256) return fits = false;
      seen.Insert(c, 0);
      distinct.push_back(c);
    }
    return true;
  });
  ColourPalette made;
  if (fits) {
    const bool black = seen.Find(0) != nullptr;
    // 256 colours with black leave 255 for entries 1..255, and 256 without it need 0..255, so next
    // never runs past the palette. Black needs no writing, as the palette starts zeroed.
    int next = black || distinct.size() <= 255 ? 1 : 0;
    for (PackedColour c : distinct)
      if (c != 0) SetEntry(made.palette, next++, c);
    made.exact = true;
    return made;
  }
  ColourMixer mixer;
  // A second walk from the top, since the first broke off at the 257th colour. Stopping at 1024
  // loses nothing: the mixer records no more.
  VisitRows(image, width, rows, [&](std::span<const PackedColour> pixels) {
    mixer.GatherPixels(pixels);
    return mixer.Colours().size() < 1024;
  });
  made.palette = mixer.MixedPalette();
  return made;
}

}  // namespace

ColourPalette TileColourPalette(Image& image) {
  ReadScanPixels(image);  // converts, and refuses an image too small
  return ColourPaletteOf(image, 64, 64);
}

ColourPalette PictureColourPalette(Image& image) {
  image.ConvertTo24();
  return ColourPaletteOf(image, image.Width(), image.Height());
}

void KeepShownEntries(const Image& image, const Palette& palette, const Tile& old, Tile& fresh) {
  // Needs fresh already remapped, as only matching pixels are overwritten. If entries 5 and 9
  // share a colour and old has 9, the remap gives 5 and this restores 9.
  int y = 0;
  VisitRows(image, 64, 64, [&](std::span<const PackedColour> pixels) {
    for (int x = 0; x < 64; ++x)
      if (PaletteColour(palette, old[x * 64 + y]) == pixels[x]) fresh[x * 64 + y] = old[x * 64 + y];
    ++y;
    return true;
  });
}

int PixelsNewlyOnEntry0(const Tile& old, const Tile& fresh) {
  int count = 0;
  for (size_t i = 0; i < fresh.size(); ++i) count += fresh[i] == 0 && old[i] != 0;
  return count;
}

int PixelsShownOtherwise(const Image& image, const Palette& palette, const Tile& tile) {
  int count = 0;
  int y = 0;
  VisitRows(image, 64, 64, [&](std::span<const PackedColour> pixels) {
    for (int x = 0; x < 64; ++x) count += PaletteColour(palette, tile[x * 64 + y]) != pixels[x];
    ++y;
    return true;
  });
  return count;
}

int PixelsOfOtherColours(const Image& image, const Palette& palette) {
  ColourMap entries(256);
  // Insert does not look for an existing key, so Find keeps a repeated colour from taking a second
  // slot.
  for (int e = 0; e < 256; ++e)
    if (!entries.Find(PaletteColour(palette, e))) entries.Insert(PaletteColour(palette, e), e);
  int count = 0;
  VisitRows(image, 64, 64, [&](std::span<const PackedColour> pixels) {
    for (PackedColour c : pixels) count += entries.Find(c) == nullptr;
    return true;
  });
  return count;
}

// A cost of 765, one colour moved from black to white, gives 0.390625.
double ChangeFigure(int32_t cost) { return cost / 195840.0 * 100.0; }

Palette MixBatchPalette(size_t count, const std::function<void(size_t, Image&)>& load, Image& image) {
  ColourMixer mixer;
  for (size_t i = 0; i < count; ++i) {
    load(i, image);
    // Gather checks the size even when the mixer is full, so a late image that is too small still
    // fails.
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
  // Takes the digits around the point: 9.9609...e+01 gives 9960, and the next digit, 9, rounds it
  // to 9961.
  int leading = std::stoi(exact.substr(0, 1) + exact.substr(2, 3));
  // 99.996 rounds up to 10000, which becomes 1000 with the exponent raised to 2, and so "100".
  if (exact[5] >= '5' && ++leading == 10000) leading = 1000, ++exponent;
  const std::string digits = std::to_string(leading);
  const int before = exponent + 1;  // digits before the decimal separator
  std::string whole, fraction;
  if (before <= 0) {
    whole = "0";
    // 0.00390625 has exponent -3, so before is -2 and two zeros precede 3906.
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
  // The result is a single char, so an empty or longer separator falls back to a point.
  return point && point[0] && !point[1] ? point[0] : '.';
}

}  // namespace tilewerk
