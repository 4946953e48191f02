#pragma once
// The file operations as the user meets them: each reads or writes through files/ or imaging/, shows
// its progress window, and returns its own failure as an error box to show, the outcome carried on
// (the command around it goes on to its end); the style file's load and save show theirs at once.
// The commands build on them; the names are the ones the documents give these operations.

#include <optional>
#include <string>

#include "files/PictureFiles.h"
#include "files/StyleFiles.h"
#include "ops/Host.h"
#include "ops/Outcome.h"
#include "platform/Image.h"
#include "store/StyleStore.h"

namespace tilewerk {

// Reads the style file into the store ("Lade Texturdatei...", then "Erzeuge Texturen..." in the
// host's progress window); a failure of the reading is shown through the host between the two, at
// that moment, while the progress window is on the screen, and the outcome is carried on without a
// message of its own. The store's tables must exist. What the reading returned is taken into the
// store here (TakeStyleRead), also after a failure. The access and keepOpen as
// StyleLoad::ReadChunks takes them. The tile pages go through pages (a document's own), or without
// them through memory of this load's own.
Outcome LoadStyleFile(Host& host, StyleStore& store, const std::string& path,
                      StyleAccess access = StyleAccess::ReadWrite, std::optional<BinaryFile>* keepOpen = nullptr,
                      TilePageMemory* pages = nullptr);
// What a load leaves in the store besides the tables it read into: the palette index and PalBase
// bytes it read (the rest keep what the store held), the palette count of a PPAL chunk read to its
// end (else the count from before), trimmed of the palettes at its end that are all zero, the
// file's name and identity.
void TakeStyleRead(StyleStore& store, const StyleRead& read, const std::string& path);

// Writes the store into the style file ("Konvertiere Texturen...", then "Speichere
// Texturdatei..."), keeping the previous file as the backup. A failure is shown through the host at
// that moment, while the progress window is up, and the outcome is carried on. Declined, with
// nothing written and nothing to show, when the rules' question said no. After a save the store
// knows the file's new identity. The tile pages as the load takes them.
Outcome SaveStyleFile(Host& host, StyleStore& store, const std::string& path, const EditorSaveRules& rules = {},
                      TilePageMemory* pages = nullptr);

// One palette as a JASC text palette file, and back.
Outcome SaveJascPalette(const std::string& fileName, const Palette& palette);
Outcome LoadJascPalette(const std::string& fileName, Palette& palette);

// A picture as the imports of a tile use it: its top-left 64 x 64 pixels (all of a smaller one),
// read without decoding the rest, with the whole picture's size for the words about it. Palette
// imports read the same part: a swatch lies inside it, and any other picture's palette comes from
// its colour table or from the pixels that a tile import of it would take.
PicturePart LoadTilePicture(const std::string& path);

// The picture's own colour table as the palette ("Fehler beim Konvertieren der Palette: ...").
Outcome ReadBitmapPalette(Image& image, Palette& palette);
// A palette from a picture: a 16x16 one is a swatch; an 8-bit picture of any other size gives its
// colour table, any other picture its colours (TileColourPalette's rule, over all its pixels).
Outcome TakePaletteFromPicture(Image& image, Palette& palette);

}  // namespace tilewerk
