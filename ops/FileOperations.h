#pragma once
// The file operations as the user meets them: each reads or writes through files/ or imaging/, shows
// its progress window and its own failure in an error box, and tells its caller whether it had to.
// The commands build on them; the names are the ones the documents give these operations.

#include <optional>
#include <string>

#include "files/StyleFiles.h"
#include "platform/Image.h"
#include "store/StyleStore.h"

namespace tilewerk {

// Reads the style file into the store ("Lade Texturdatei...", then "Erzeuge Texturen..."); a failure
// of the reading is shown between the two, while the progress window is on the screen. The access
// and keepOpen as ReadStyleFile takes them.
bool LoadStyleFile(const std::string& path, StyleAccess access = StyleAccess::ReadWrite,
                   std::optional<BinaryFile>* keepOpen = nullptr);

// Writes the store into the style file ("Konvertiere Texturen...", then "Speichere
// Texturdatei..."), keeping the previous file as the backup. False also when the rules'
// question said no.
bool SaveStyleFile(const std::string& path, const EditorSaveRules& rules = {});

// One palette as a JASC text palette file, and back.
bool SaveJascPalette(const std::string& fileName, const Palette& palette);
bool LoadJascPalette(const std::string& fileName, Palette& palette);

// The picture's own colour table as the palette ("Fehler beim Konvertieren der Palette: ...").
bool ReadBitmapPalette(Image& image, Palette& palette);
// A palette from a picture: a 16x16 one is a swatch, any other size gives its colour table.
bool TakePaletteFromPicture(Image& image, Palette& palette);

}  // namespace tilewerk
