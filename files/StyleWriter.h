#pragma once
// The chunk writer of a style file save (StyleSave.cpp decides where it writes and when).

#include <cstdint>

#include "platform/FileAccess.h"
#include "platform/Progress.h"
#include "store/StyleStore.h"

namespace tilewerk {

// The store's tiles in the file's page layout (64 pages, one progress step each); the place of
// file tile 0 is filled per TILE chunk.
void PackTiles(const StyleStore& store, uint8_t* pages, Progress& progress);

// Writes the new style file into out from old's chunks, with TILE from tilePages (as PackTiles
// left them), PPAL and PALX from the store: one progress step for each of the three.
void WriteStyleChunks(const StyleStore& store, BinaryFile& old, BinaryFile& out, uint8_t* tilePages,
                      Progress& progress);

}  // namespace tilewerk
