#pragma once
// The two imports that match colours and write the store: onto the best palette in use, and a batch
// onto one new mixed palette. imaging/ColourMatching.h computes the fit and the palette; these
// apply them and say what they did. They throw their failures; the commands around them report them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "imaging/ColourMatching.h"
#include "ops/Host.h"
#include "platform/Image.h"

namespace tilewerk {

// The information box's words for a change of the given cost: "Das Bild konnte ohne Veränderungen
// übertragen werden!" for 0, else the change figure ("Bei der Übertragung wurde das Bild um 0,3906%
// verändert.") with the decimal separator of the regional settings.
std::string ChangeText(int32_t cost);

// Imports the image as tile n onto the palette in use that shows it with the least change and sets
// the tile's PalIndex entry; where that is the tile's own palette, a pixel whose colour its old
// entry shows keeps it. Returns the text of the information box that tells the change, shown
// after its progress window ("Suche passende Palette...", the host's) closed.
std::string ImportBestPalette(Host& host, StyleStore& store, Image& image, int32_t n);

// Imports a batch of images into the target tiles (targets[i] for the i-th image, counted from 1;
// entry 0 unused) with one new palette mixed for all of them, appended after the palettes in use.
void ImportMixedPalette(Host& host, StyleStore& store, const std::vector<std::string>& paths,
                        std::span<const int32_t> targets);

// The same batch import with the images from any source: load(i, image) puts image i (counted
// from 0) into the image object. Each image is asked for twice, once per pass.
void ImportMixedImages(Host& host, StyleStore& store, size_t count, const std::function<void(size_t, Image&)>& load,
                       std::span<const int32_t> targets);

}  // namespace tilewerk
