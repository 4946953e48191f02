#pragma once
// The colour matching written as directly as its algorithms read, one pixel, entry and palette at
// a time. Tests and benchmarks hold the fast versions against these.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/ColourMatching.h"
#include "ops/Host.h"
#include "platform/Image.h"
#include "store/StyleStore.h"

namespace tilewerk {

void PlainRemapToPalette(Image& image, Palette palette, Tile& tile);

// The best-palette import on the store, with its progress calls to host; returns its information
// box's text. On the tile's own palette, pixels its old entries show keep them.
std::string PlainImportBestPalette(Host& host, StyleStore& store, Image& image, int32_t n);
// The cost of every palette 1..PaletteCount for the image, as the search scores them.
std::vector<int32_t> PlainPaletteCosts(StyleStore& store, Image& image);

// The batch import on the store, the images taken from memory in both passes.
void PlainImportMixedImages(Host& host, StyleStore& store, const std::vector<Image>& images,
                            std::array<int32_t, MaxBatchImages + 1> targets);
// The gathered and reduced colours of a batch (MixColours 1..count).
std::vector<uint32_t> PlainMixColours(const std::vector<Image>& images);
// The reduction alone, on colours packed as 0x00RRGGBB.
void PlainReduce(std::vector<uint32_t>& colours);

}  // namespace tilewerk
