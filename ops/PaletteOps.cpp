// Palette files in and out: the kind a file is decided by its ending, here and nowhere else.

#include "files/PictureFiles.h"
#include "imaging/TileRendering.h"
#include "ops/FileOperations.h"
#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/OpsSupport.h"
#include "ops/Texts.h"
#include "platform/FileAccess.h"

namespace tilewerk {

// The ending is put in capitals before it is compared, so "night.pal" and "NIGHT.PAL" are the same
// kind. Import and export both branch on this answer, so a new ending needs a case in each of
// them. A path without an ending is Unknown.
PaletteFileKind PaletteFileKindOf(const std::string& path) {
  std::string ext = AsciiUpper(FileExtension(path));
  if (ext == ".PAL") return PaletteFileKind::Jasc;
  if (ext == ".BMP" || ext == ".PNG") return PaletteFileKind::Picture;
  return PaletteFileKind::Unknown;
}

// A path that has an ending keeps it, whatever the filter says. filterIndex counts from 1, so 0 or
// a number past the list leaves the path as it is.
std::string WithFilterExtension(const std::string& path, const std::vector<FilterEntry>& filter, int filterIndex) {
  if (!FileExtension(path).empty()) return path;
  if (filterIndex < 1 || filterIndex > static_cast<int>(filter.size())) return path;
  const std::string& patterns = filter[static_cast<size_t>(filterIndex - 1)].pattern;
  // The entry's first ending: "*.pal" gives ".pal", "*.bmp *.png" gives ".bmp", "*.*" none.
  const std::string pattern = patterns.substr(0, patterns.find_first_of(" ;"));
  // The pattern must start with "*." and hold no further wildcard; "*.*" fails at its third
  // character. Cutting only the star keeps the dot: "night" with "*.pal" becomes "night.pal".
  if (pattern.rfind("*.", 0) != 0 || pattern.find_first_of("*?", 2) != std::string::npos) return path;
  return path + pattern.substr(1);
}

Outcome ImportPalette(StyleDocument& document, const std::string& path, int32_t palette) {
  return RunOperation(document, "Palette importieren", [&](Outcome& outcome, StyleStore& store) {
    switch (PaletteFileKindOf(path)) {
      case PaletteFileKind::Jasc: {
        Palette& target = store.PaletteOf(palette);
        outcome = LoadJascPalette(path, target);
        return;
      }
      case PaletteFileKind::Picture: {
        // The picture is read before the palette is looked up, so a file that cannot be loaded
        // ends the import with the store untouched.
        Image image = std::move(LoadTilePicture(path).image);
        Palette& target = store.PaletteOf(palette);
        outcome = TakePaletteFromPicture(image, target);
        return;
      }
      case PaletteFileKind::Unknown:
        break;
    }
    // Only the Unknown kind gets here, since both other cases return from the lambda.
    outcome = Stopped(Result::Failed, MessageKind::Error, UnreadableKindText);
  });
}

Outcome ExportPalette(StyleDocument& document, const std::string& path, int32_t palette) {
  const StyleStore& store = document.Store();
  return RunOperation(document, "Palette exportieren", [&](Outcome& outcome) {
    // This comes before either writer gets the path, because a save would otherwise replace the
    // open style file.
    RefuseStyleFileAsOutput(store, path);
    const Palette& colours = store.PaletteOf(palette);
    switch (PaletteFileKindOf(path)) {
      case PaletteFileKind::Jasc:
        outcome = SaveJascPalette(path, colours);
        return;
      case PaletteFileKind::Picture: {
        // 16 by 16 pixels make 256, one for each palette entry.
        Image swatch(16, 16, 24);
        swatch.Fill(Rgb{0, 0, 0});
        PaletteToSwatch(swatch, colours);
        SavePicture(swatch, path);
        return;
      }
      case PaletteFileKind::Unknown:
        break;
    }
    outcome = Stopped(Result::Failed, MessageKind::Error, WrongExtensionText);
  });
}

}  // namespace tilewerk
