/*
 * Matches 64 x 64 pictures to palettes by exhaustive search, in two ways. The single import
 * gathers a picture's distinct colours, scores them against each palette and stores the tile with
 * the cheapest one. The batch import gathers the colours of all its pictures into one table,
 * merges them down to 255, appends that as a new palette and maps each picture onto it. Both ways
 * convert to 24 bits before reading pixels and read a full 64 x 64 area, so smaller pictures must
 * not be passed. Tiles are addressed column by column, as x * 64 + y.
 */
#include "support/PlainColour.h"

#include <cstdlib>

#include "imaging/ColourMatching.h"
#include "ops/Host.h"

namespace tilewerk {

namespace {

struct Colour {
  int blue = 0, green = 0, red = 0;
  bool operator==(const Colour&) const = default;
};

// The sum of the three channel differences, from 0 to 765.
int Distance(const Colour& a, const Colour& b) {
  return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

// Each channel is judged on its own, limit included: at tolerance 2, a difference of (2, 2, 2)
// matches although its Distance is 6, while (0, 0, 3) does not.
bool Matches(const Colour& a, const Colour& b, int tolerance) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

Colour PixelAt(const uint8_t* row, int x) { return {row[3 * x], row[3 * x + 1], row[3 * x + 2]}; }

Colour EntryOf(const Palette& palette, int k) { return {palette[4 * k], palette[4 * k + 1], palette[4 * k + 2]}; }

// Colours found in one picture use slots 1 to n. Slot 0 stays black and is never assigned, and
// imageMap holds the slot of each pixel in tile order.
struct Gathered {
  std::array<Colour, 256> imageColours{};
  int n = 0;
  std::array<uint8_t, 4096> imageMap{};
};

Gathered Gather(Image& image) {
  Gathered g;
  image.ConvertTo24();
  for (int y = 0; y < 64; ++y) {
    const uint8_t* row = image.Row(y);
    for (int x = 0; x < 64; ++x) {
      Colour c = PixelAt(row, x);
      int found = -1;
      // The search starts at slot 0, so nearly black pixels such as (2, 2, 2) map to it and take
      // no slot. The first match wins, not the closest, which makes the result depend on the scan
      // order.
      for (int j = 0; j <= g.n; ++j)
        if (Matches(g.imageColours[j], c, 2)) {
          found = j;
          break;
        }
      if (found < 0 && g.n < 255) {
        ++g.n;
        g.imageColours[g.n] = c;
        found = g.n;
      } else if (found < 0) {
        // All slots are in use by now, so the nearest one is taken; on a tie the strict comparison
        // keeps the lowest.
        found = 0;
        for (int j = 1; j < 256; ++j)
          if (Distance(g.imageColours[j], c) < Distance(g.imageColours[found], c)) found = j;
      }
      g.imageMap[x * 64 + y] = static_cast<uint8_t>(found);
    }
  }
  return g;
}

// The fit of one palette: for each gathered slot its nearest entry and the distance to it. Slot 0
// is never scored, so it keeps entry 0 at no cost.
struct PaletteFit {
  int32_t cost = 0;
  std::array<int32_t, 256> distance{};
  std::array<uint8_t, 256> entry{};
};

PaletteFit Score(const Gathered& g, const Palette& palette) {
  // The cost adds one distance per gathered colour, however many pixels have that colour.
  PaletteFit fit;
  for (int j = 1; j <= g.n; ++j) {
    int32_t distance = -1;
    uint8_t entry = 0;
    // Entry 0 is not offered to a gathered colour. The -1 makes the first entry tried win at once,
    // and later ones must be strictly nearer.
    for (int k = 1; k <= 255; ++k) {
      int d = Distance(g.imageColours[j], EntryOf(palette, k));
      if (distance == -1 || d < distance) {
        distance = d;
        entry = static_cast<uint8_t>(k);
      }
    }
    fit.distance[j] = distance;
    fit.entry[j] = entry;
    fit.cost += distance;
  }
  return fit;
}

}  // namespace

void PlainRemapToPalette(Image& image, Palette palette, Tile& tile) {
  image.ConvertTo24();
  for (int y = 0; y < 64; ++y) {
    const uint8_t* row = image.Row(y);
    for (int x = 0; x < 64; ++x) {
      Colour c = PixelAt(row, x);
      // Unlike in Score, entry 0 competes here, and each pixel is matched by its exact colour
      // without gathering. Ties go to the lowest entry.
      int best = 0;
      int bestDistance = Distance(c, EntryOf(palette, 0));
      for (int k = 1; k < 256; ++k) {
        int d = Distance(c, EntryOf(palette, k));
        if (d < bestDistance) best = k, bestDistance = d;
      }
      tile[x * 64 + y] = static_cast<uint8_t>(best);
    }
  }
}

std::string PlainImportBestPalette(Host& host, StyleStore& store, Image& image, int32_t n) {
  std::vector<PaletteFit> fitTable(MaxPalettes);
  ProgressGuard progress(host, "Suche passende Palette...", store.PaletteCount);
  // Gather also leaves image converted to 24 bits, which the PixelAt calls further down depend on.
  Gathered g = Gather(image);
  for (int p = 1; p <= store.PaletteCount; ++p) {
    fitTable[p - 1] = Score(g, store.PaletteOf(p));
    host.StepProgress();
  }
  int chosen = 0;
  for (int p = 1; p <= store.PaletteCount; ++p) {
    // Among equally cheap palettes the first stays chosen. A cost of 0 cannot be beaten, so the
    // search ends there.
    if (chosen == 0 || fitTable[p - 1].cost < fitTable[chosen - 1].cost) chosen = p;
    if (fitTable[chosen - 1].cost == 0) break;
  }
  // The tile stores its palette counted from 0 in 16 bits. Without any palette, chosen is still 0
  // and the value checked is -1.
  CheckRange(chosen - 1, 0, 65535);
  // This and the copy of the old tile must be taken before the next lines overwrite the index and
  // the pixels.
  const bool ownPalette = store.PalIndexOf(n) == chosen - 1;
  const Tile old = store.TileOf(n);
  store.PalIndexOf(n) = static_cast<uint16_t>(chosen - 1);
  // Two lookups per pixel: imageMap gives its colour slot, entry the palette entry for that slot.
  for (int i = 0; i < 4096; ++i) store.TileOf(n)[i] = fitTable[chosen - 1].entry[g.imageMap[i]];
  // On the tile's own palette a pixel keeps its entry where that entry shows the pixel's colour.
  if (ownPalette)
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (EntryOf(store.PaletteOf(chosen), old[x * 64 + y]) == PixelAt(image.Row(y), x))
          store.TileOf(n)[x * 64 + y] = old[x * 64 + y];
  progress.Close();
  // At most 255 colours at 765 each make 195075, so divided by 195840 the figure stays below 100
  // percent.
  int32_t cost = fitTable[chosen - 1].cost;
  if (cost == 0) return "Das Bild konnte ohne Veränderungen übertragen werden!";
  return "Bei der Übertragung wurde das Bild um " + FormatChangeFigure(cost / 195840.0 * 100.0, DecimalSeparator()) +
         "% verändert.";
}

std::vector<int32_t> PlainPaletteCosts(StyleStore& store, Image& image) {
  Gathered g = Gather(image);
  std::vector<int32_t> costs;
  for (int p = 1; p <= store.PaletteCount; ++p) costs.push_back(Score(g, store.PaletteOf(p)).cost);
  return costs;
}

namespace {

// Slot 0 is unused, so count is also the index of the last colour.
struct MixTable {
  std::array<Colour, 1025> colours{};  // 1..1024
  int count = 0;
};

// The picture is taken by value, so the conversion does not reach the caller's copy.
void GatherInto(MixTable& mix, Image image) {
  image.ConvertTo24();
  for (int y = 0; y < 64; ++y) {
    const uint8_t* row = image.Row(y);
    for (int x = 0; x < 64; ++x) {
      Colour c = PixelAt(row, x);
      bool found = false;
      // Starts at 1, unlike Gather: black gets a slot like any other colour. Once 1024 slots are
      // full, new colours are passed over.
      for (int j = 1; j <= mix.count && !found; ++j) found = Matches(mix.colours[j], c, 2);
      if (!found && mix.count < 1024) mix.colours[++mix.count] = c;
    }
  }
}

// Merges similar colours until exactly 255 remain, keeping the earlier of each pair unchanged.
// Removal goes one at a time, so the count cannot skip 255, and the loop ends because a tolerance
// of 255 matches any two colours.
void ReduceTable(MixTable& mix) {
  if (mix.count <= 255) return;
  // Gathered colours already differ by more than 2 in some channel, so a smaller tolerance would
  // merge none of them.
  int tolerance = 3;
  for (;;) {
    for (int p = 1; p < mix.count; ++p) {
      int q = p + 1;
      while (q <= mix.count) {
        if (Matches(mix.colours[p], mix.colours[q], tolerance)) {
          // Closing the gap moves the next colour to q, which is why q does not advance after a
          // removal.
          for (int k = q; k < mix.count; ++k) mix.colours[k] = mix.colours[k + 1];
          --mix.count;
          if (mix.count == 255) return;
        } else {
          ++q;
        }
      }
    }
    ++tolerance;
  }
}

std::vector<uint32_t> Packed(const MixTable& mix) {
  std::vector<uint32_t> out;
  for (int j = 1; j <= mix.count; ++j)
    out.push_back(static_cast<uint32_t>(mix.colours[j].blue) | static_cast<uint32_t>(mix.colours[j].green) << 8 |
                  static_cast<uint32_t>(mix.colours[j].red) << 16);
  return out;
}

}  // namespace

std::vector<uint32_t> PlainMixColours(const std::vector<Image>& images) {
  MixTable mix;
  for (const auto& image : images) GatherInto(mix, image);
  ReduceTable(mix);
  return Packed(mix);
}

// The colours enter unmatched, so duplicates survive when there are 255 or fewer. The table takes
// at most 1024.
void PlainReduce(std::vector<uint32_t>& colours) {
  MixTable mix;
  for (uint32_t c : colours)
    mix.colours[++mix.count] = {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                static_cast<int>((c >> 16) & 0xFF)};
  ReduceTable(mix);
  colours = Packed(mix);
}

void PlainImportMixedImages(Host& host, StyleStore& store, const std::vector<Image>& images,
                            std::array<int32_t, MaxBatchImages + 1> targets) {
  ProgressGuard progress(host, "Importiere Texturen...", static_cast<int>(images.size()));
  MixTable mix;
  for (const auto& image : images) GatherInto(mix, image);
  ReduceTable(mix);
  // Entry 0 stays black, since the gathered colours start at entry 1.
  Palette palette{};
  for (int j = 1; j <= std::min(mix.count, 255); ++j) {
    palette[4 * j] = static_cast<uint8_t>(mix.colours[j].blue);
    palette[4 * j + 1] = static_cast<uint8_t>(mix.colours[j].green);
    palette[4 * j + 2] = static_cast<uint8_t>(mix.colours[j].red);
  }
  // The count is raised first because palettes are numbered from 1; the tiles then store that
  // number less one.
  ++store.PaletteCount;
  store.PaletteOf(store.PaletteCount) = palette;
  for (size_t i = 0; i < images.size(); ++i) {
    // Remapping converts the picture, so it works on a copy. Targets count from 1: images[0] goes
    // to targets[1].
    Image image = images[i];
    Tile& tile = store.TileOf(targets[i + 1]);
    PlainRemapToPalette(image, palette, tile);
    store.PalIndexOf(targets[i + 1]) = static_cast<uint16_t>(store.PaletteCount - 1);
    host.StepProgress();
    host.RunPendingEvents();
  }
}

}  // namespace tilewerk
