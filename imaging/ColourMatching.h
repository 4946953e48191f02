#pragma once
// Colour matching: true-colour images onto 256-entry palettes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "store/StyleStore.h"

namespace tilewerk {

// Replaces every pixel of the image's top-left 64x64 by the nearest palette entry (lowest entry
// among equals) and writes the indices into the tile. The image ends at 24 bits per pixel. An
// image shorter or narrower than 64 pixels is refused before the tile changes.
void RemapToPalette(Image& image, Palette palette, Tile& tile);

// What the best-palette import makes of an image: the palette in use that shows it with the least
// change (1-based), that change as a cost, and the tile's indices in that palette.
struct BestPaletteFit {
  int32_t palette = 0;
  int32_t cost = 0;
  Tile tile{};
};
// Finds the fit without touching the store; with stepProgress the progress bar moves once per
// palette, as the import's own window counts. Fails with the range error when no palette is in use.
BestPaletteFit FitBestPalette(Image& image, bool stepProgress);

// The change figure of a cost in percent: 100 would mean every image colour moved as far as a
// colour can (255 colours, each 765 away).
double ChangeFigure(int32_t cost);

// Imports the image as tile n onto the palette in use that shows it with the least change, sets
// the tile's PalIndex entry and reports the change in an information box.
void ImportBestPalette(Image& image, int32_t n);

// The most images one batch import takes.
inline constexpr int MaxBatchImages = 30;

// Imports a batch of images into the target tiles (targets[i] for the i-th image, counted from 1;
// entry 0 unused) with one new palette mixed for all of them, appended after the palettes in use.
void ImportMixedPalette(const std::vector<std::string>& paths, std::span<const int32_t> targets);

// The same batch import with the images from any source: load(i, image) puts image i (counted
// from 0) into the image object. Each image is asked for twice, once per pass.
void ImportMixedImages(size_t count, const std::function<void(size_t, Image&)>& load,
                       std::span<const int32_t> targets);

// The change figure: a number in general format with 4 significant digits and the given
// decimal separator ("0,3906", "50", "99,61").
std::string FormatChangeFigure(double value, char decimalSeparator);

// The decimal separator of the current regional settings (LC_NUMERIC).
char DecimalSeparator();

}  // namespace tilewerk
