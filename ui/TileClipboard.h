#pragma once
// A tile on the clipboard: for other programs as pictures (a palette PNG whose table is the tile's
// palette, for the paint programs that work with entries, and a true-colour image for every
// program), for Tilewerk also its entry numbers and its palette, in a type of its own, so that a
// paste in this window or another one takes the entries exactly.

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <optional>

#include "store/StyleStore.h"

class QMimeData;

namespace tilewerk {

// Tilewerk's own type: "TWTILE1" and a zero byte, the palette number (1..640, two bytes, low byte
// first), then the 4096 entries column by column as the style store holds them.
inline constexpr const char* TileMimeType = "application/x-tilewerk-tile";

struct CopiedTile {
  Tile entries;
  int32_t palette;  // 1..640
};

// The clipboard's content for tile 1..991 of store, with indexedPng, the tile written by its
// entries as a palette PNG (ExportTile's TilePicture::Entries); the range error for a tile whose
// palette index entry names no palette.
std::unique_ptr<QMimeData> TileMimeData(const StyleStore& store, int32_t tile, const QByteArray& indexedPng);
// The tile Tilewerk put there; nothing for anything else, a damaged one included.
std::optional<CopiedTile> CopiedTileOf(const QMimeData* data);
// A picture another program put there, as the bytes of a PNG file that the picture readers take:
// the PNG as it came where there is one, so that its table reaches the import, else the image
// written as PNG; nothing where there is no picture.
std::optional<QByteArray> PastedPicture(const QMimeData* data);
// Whether a paste could take what is there.
bool CanPasteTile(const QMimeData* data);

}  // namespace tilewerk
