#pragma once
// Colour matching: true-colour images onto 256-entry palettes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "imaging/ColourSearch.h"
#include "platform/Image.h"
#include "platform/Progress.h"
#include "store/StyleStore.h"

namespace tilewerk {

// Writes into the tile, for every pixel of the image's top-left 64x64, the nearest palette entry
// (lowest entry among equals). The image ends at 24 bits per pixel with its colours as they were. An
// image shorter or narrower than 64 pixels is refused before the tile changes.
void RemapToPalette(Image& image, Palette palette, Tile& tile);

// What the best-palette import makes of an image: the palette in use that shows it with the least
// change (1-based), that change as a cost, and the tile's indices in that palette.
struct BestPaletteFit {
  int32_t palette = 0;
  int32_t cost = 0;
  Tile tile{};
};
// Finds the fit among the store's palettes in use, in one progress stage of a step per palette.
// Fails with the range error when no palette is in use.
BestPaletteFit FitBestPalette(const StyleStore& store, Image& image, Progress& progress);
// The same on the store's palettes in use laid out once for many images (those of a tile sheet).
BestPaletteFit FitBestPalette(const ScoringPalettes& palettes, Image& image, Progress& progress);

// The change figure of a cost in percent: 100 would mean every image colour moved as far as a
// colour can (255 colours, each 765 away).
double ChangeFigure(int32_t cost);

// The most images one batch import takes.
inline constexpr int MaxBatchImages = 30;

// The one palette a batch of images shares: every image is read (load(i, image) puts image i,
// counted from 0, into image) and its colours gathered, so that an image that cannot be imported
// fails here, before anything changes.
Palette MixBatchPalette(size_t count, const std::function<void(size_t, Image&)>& load, Image& image);

// The palette that a picture without an 8-bit colour table brings: its own colours where it has at
// most 256 (black, when among them, at entry 0, where the game shows it transparent as it shows
// entry 0 of every tile; the others from entry 1 in order of first occurrence, rows from the top,
// pixels from the left; 256 colours without black fill entries 0..255 in that order; the entries
// left over black), otherwise the batch import's palette mixed from them. Reserved bytes are 0.
struct ColourPalette {
  Palette palette{};
  bool exact = false;  // every colour of the pixels is an entry of the palette
};
// From the top-left 64x64 pixels, the tile an import makes of the picture. The image ends at 24
// bits; one shorter or narrower than 64 pixels is refused as RemapToPalette refuses it.
ColourPalette TileColourPalette(Image& image);
// From every pixel of the picture (at least one). The image ends at 24 bits.
ColourPalette PictureColourPalette(Image& image);

// For a tile that was drawn in this very palette: every pixel of the 24-bit image's top-left 64x64
// whose colour the tile's old entry shows keeps that entry in fresh, so that a palette that holds a
// colour twice keeps both (a remap alone gives every pixel of it the lowest of them).
void KeepShownEntries(const Image& image, const Palette& palette, const Tile& old, Tile& fresh);
// How many pixels lie on entry 0 in fresh that did not in old.
int PixelsNewlyOnEntry0(const Tile& old, const Tile& fresh);

// How many of the top-left 64x64 pixels of a 24-bit image the tile, drawn in the palette, shows in
// another colour, and how many have a colour that no entry of the palette has.
int PixelsShownOtherwise(const Image& image, const Palette& palette, const Tile& tile);
int PixelsOfOtherColours(const Image& image, const Palette& palette);

// The change figure: a number in general format with 4 significant digits and the given
// decimal separator ("0,3906", "50", "99,61").
std::string FormatChangeFigure(double value, char decimalSeparator);

// The decimal separator of the current regional settings (LC_NUMERIC).
char DecimalSeparator();

}  // namespace tilewerk
