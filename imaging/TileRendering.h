#pragma once
// Drawing tiles and palettes from the store, and moving tile indices and palettes between images
// and the store without colour matching.

#include <cstdint>
#include <string>

#include "platform/Image.h"
#include "store/StyleStore.h"

namespace tilewerk {

// Draws tile n (1..991) of the store in the palette its PalIndex entry names onto target's top-left
// corner; fills target black for n outside 1..991. Raises the range error, drawing nothing, when
// the entry is 640 or more.
void RenderTile(const StyleStore& store, Image& target, int32_t n);
// Draws palette n (1..640) as 256 colour columns, 20 rows high; fills target fuchsia outside.
void RenderPalette(const StyleStore& store, Image& target, int32_t n);

// Refuses an image that cannot give a whole tile as it is: fewer than 64 rows raise
// RowIndexError, rows of fewer than 64 bytes a failure that says the image is too narrow.
void CheckTileSource(const Image& image);
// The same refusal for the image as ReadBitmapPalette will leave it (one byte per pixel). The
// new-palette import calls it right after loading, so that a refused image adds no palette.
void CheckTileSourceAfterPaletteRead(const Image& image);

// Takes the top-left 64x64 pixel bytes of an image as a tile's indices. Refuses, before it
// writes anything, what CheckTileSource refuses.
void CopyTileIndices(const Image& image, Tile& tile);
// Brings the image to 8 bits per pixel and takes its colour table into the palette (entries
// beyond a shorter table become black); reserved bytes are kept. A failure of the conversion
// leaves the palette unchanged.
void TakeColourTable(Image& image, Palette& palette);
// Copies the blue, green and red bytes of every entry; the target's reserved bytes are kept, as
// every transfer into a palette keeps them.
void TakeColours(const Palette& from, Palette& to);
// Draws a palette as a 16x16 swatch: pixel (c, r) shows entry r*16 + c. The image ends at 24
// bits per pixel.
void PaletteToSwatch(Image& image, const Palette& palette);
// Reads a 16x16 swatch back into a palette; reserved bytes are kept. The image ends at 24 bits
// per pixel.
void SwatchToPalette(Image& image, Palette& palette);

// A 16x16 picture: as a palette it is a swatch, read by its pixels rather than its colour table.
bool IsSwatch(const Image& image);

}  // namespace tilewerk
