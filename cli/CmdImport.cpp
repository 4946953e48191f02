// import-palette and import-tile: a palette or a tile into a style file, which is saved only when
// nothing went wrong.

#include "cli/Cli.h"
#include "files/UFiles.h"
#include "imaging/UPalProc.h"
#include "imaging/UProc.h"
#include "platform/FileAccess.h"
#include "platform/Host.h"

namespace {

int ImportPaletteCommand(const std::vector<std::string>& args) {
  ExpectArgs(args, 3, 3);
  int palette = ParsePalette(args[1]);
  if (!LoadStyleForCommand(args[0])) return 1;
  const std::string& path = args[2];
  switch (PaletteFileKindOf(path)) {
    case PaletteFileKind::Jasc:
      LoadJascPalette(path, PaletteOf(palette));
      break;
    case PaletteFileKind::Picture: {
      TImage image;
      image.LoadFromFile(path);
      TakePaletteFromPicture(image, PaletteOf(palette));
      break;
    }
    case PaletteFileKind::Unknown:
      ErrorBox("Dateien dieses Typs können nicht gelesen werden!");
  }
  return SaveAfterCommand(args[0]);
}

enum class TileMode { New, Existing, Best, Remap };

TileMode ParseMode(const std::string& text) {
  if (text == "new") return TileMode::New;
  if (text == "existing") return TileMode::Existing;
  if (text == "best") return TileMode::Best;
  if (text == "remap") return TileMode::Remap;
  throw UsageError{"MODE muss new, existing, best oder remap sein: " + text};
}

// "Importieren und neue Palette einfügen". Returns false when the palette limit stopped it.
bool ImportWithNewPalette(const std::string& path, int tile) {
  if (Store.PaletteCount >= MaxPalettes) {
    InformationBox("Tilewerk unterstützt nur 640 Paletten. Diese Zahl ist leider bereits erreicht!");
    return false;
  }
  TImage image;
  image.LoadFromFile(path);
  // Refused before the count goes up, so an image that cannot become a tile adds no palette.
  CheckTileSourceAfterPaletteRead(image);
  Store.PaletteCount = CheckedAdd(Store.PaletteCount, 1);
  ReadBitmapPalette(image, PaletteOf(Store.PaletteCount));
  PalIndexOf(tile) = static_cast<uint16_t>(Store.PaletteCount - 1);
  CopyTileIndices(image, TileOf(tile));
  return true;
}

int ImportTileCommand(const std::vector<std::string>& args) {
  ExpectArgs(args, 4, 5);
  int tile = ParseTile(args[1]);
  TileMode mode = ParseMode(args[3]);
  bool needsPalette = mode == TileMode::Existing || mode == TileMode::Remap;
  if (needsPalette && args.size() < 5) throw UsageError{"MODE " + args[3] + " braucht eine PALETTE"};
  if (!needsPalette && args.size() > 4) throw UsageError{"zu viele Argumente"};
  int palette = needsPalette ? ParsePalette(args[4]) : 0;
  if (!LoadStyleForCommand(args[0])) return 1;

  const std::string& path = args[2];
  switch (mode) {
    case TileMode::New:
      if (!ImportWithNewPalette(path, tile)) return 1;
      break;
    case TileMode::Existing: {
      TImage image;
      image.LoadFromFile(path);
      // The pixel values are taken unchanged as indices into the chosen palette.
      PalIndexOf(tile) = static_cast<uint16_t>(palette - 1);
      CopyTileIndices(image, TileOf(tile));
      break;
    }
    case TileMode::Best: {
      TImage image;
      image.LoadFromFile(path);
      ImportBestPalette(image, tile);
      break;
    }
    case TileMode::Remap: {
      TImage image;
      image.LoadFromFile(path);
      RemapToPalette(image, PaletteOf(palette), TileOf(tile));
      PalIndexOf(tile) = static_cast<uint16_t>(palette - 1);
      break;
    }
  }
  return SaveAfterCommand(args[0]);
}

const CommandRegistrar importPalette({"import-palette", 70, "import-palette STYLE PALETTE IN",
                                      "Palette aus JASC-Palette (.pal) oder Bild (.bmp, .png) importieren",
                                      ImportPaletteCommand});
const CommandRegistrar importTile({"import-tile", 80, "import-tile STYLE TILE IN MODE [PALETTE]",
                                   "BMP- oder PNG-Bild als Textur importieren (MODE: new, existing, best, remap)",
                                   ImportTileCommand});

}  // namespace
