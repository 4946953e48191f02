#pragma once
// Which cells of a tile sheet differ from their tiles as drawn now: the import's main work, since
// most cells of a sheet that comes back are unchanged. With AVX-512 VBMI where the chosen vector
// path (platform/Processor.h) reaches it, else the plain way; both give the same answer.

#include <cstdint>
#include <vector>

#include "platform/Image.h"
#include "store/StyleStore.h"

namespace tilewerk {

// Marks changed[t] for every tile of the store whose cell in the 24-bit sheet of the given columns
// differs from the tile as drawn now; palettes[t] is the palette tile t is drawn in, null for a
// tile that cannot be drawn (never marked).
void FindChangedCells(const StyleStore& store, const Image& sheet, int columns,
                      const std::vector<const Palette*>& palettes, std::vector<char>& changed);

}  // namespace tilewerk
