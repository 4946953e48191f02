// Tiles in and out: the four imports of one picture, the exports and the plain conversion.

#include <cstdio>
#include <string>
#include <vector>

#include "files/PictureFiles.h"
#include "imaging/ColourMatching.h"
#include "imaging/ColourSearch.h"
#include "imaging/TileRendering.h"
#include "imaging/TileSheet.h"
#include "ops/ColourImports.h"
#include "ops/FileOperations.h"
#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/OpsSupport.h"
#include "ops/Texts.h"
#include "platform/FileAccess.h"
#include "platform/Folder.h"

namespace tilewerk {

namespace {

// An 8-bit picture's pixels are entries of its colour table, which the user may have drawn with a
// palette of the style file in mind; any other picture's bytes mean nothing as entries, and it is
// taken by its colours.
bool TakesEntries(const Image& image) { return image.BitsPerPixel() == 8; }

void ImportWithNewPalette(StyleStore& store, Image& image, int32_t tile, Outcome& outcome,
                          std::vector<std::string>& lines) {
  Tile& pixels = store.TileOf(tile);
  uint16_t& index = store.PalIndexOf(tile);
  if (TakesEntries(image)) {
    // Refused before the count goes up, so an image that cannot become a tile adds no palette.
    CheckTileSourceAfterPaletteRead(image);
    store.PaletteCount = CheckedAdd(store.PaletteCount, 1);
    // A palette that cannot be read is reported, and the tile still comes in.
    outcome = ReadBitmapPalette(image, store.PaletteOf(store.PaletteCount));
    index = static_cast<uint16_t>(store.PaletteCount - 1);
    CopyTileIndices(image, pixels);
    return;
  }
  const ColourPalette colours = TileColourPalette(image);
  Tile made;
  RemapToPalette(image, colours.palette, made);
  if (!colours.exact) {
    // Mixed: the change figure as the best-palette import measures it, and how many pixels moved.
    const int32_t cost = PaletteCost(GatherImageColours(image), colours.palette);
    if (cost > 0) lines.push_back(ChangeText(cost));
    lines.push_back("Das Bild hat mehr Farben, als eine Palette fasst (256): " +
                    std::to_string(PixelsShownOtherwise(image, colours.palette, made)) +
                    " von 4096 Pixeln zeigen jetzt eine ähnliche Farbe der neuen Palette.");
  }
  store.PaletteCount = CheckedAdd(store.PaletteCount, 1);
  TakeColours(colours.palette, store.PaletteOf(store.PaletteCount));
  index = static_cast<uint16_t>(store.PaletteCount - 1);
  pixels = made;
}

std::string OtherColoursText(int32_t palette, int pixels) {
  return "Das Bild hat Farben, die Palette " + std::to_string(palette) + " nicht enthält (" + std::to_string(pixels) +
         " von 4096 Pixeln), und wurde nicht übernommen. Auf die Farben dieser Palette umrechnen lässt es sich mit "
         "„Importieren und auf gewählte Palette umrechnen“ (import-tile ... remap), auf die passendste der benutzten "
         "Paletten mit „Importieren und auf passende Palette umrechnen“ (import-tile ... best).";
}

void ImportIntoPalette(StyleStore& store, Image& image, int32_t tile, int32_t palette, Outcome& outcome) {
  Tile& pixels = store.TileOf(tile);
  uint16_t& index = store.PalIndexOf(tile);
  const uint16_t entry = PalIndexEntryOf(palette);
  if (TakesEntries(image)) {
    // Refused before the palette index changes, so a refused image leaves the tile as it was.
    CheckTileSource(image);
    index = entry;
    CopyTileIndices(image, pixels);
    return;
  }
  // Taken by its colours, and only exactly: a pixel keeps its entry where that entry shows its
  // colour, as a tile sheet's cell does, so that repeated colours keep their entries.
  ReadScanPixels(image);  // converts, and refuses an image too small
  const Palette& colours = store.PaletteOf(palette);
  Tile made;
  if (!KeepPaletteIndices(image, colours, pixels, made)) {
    outcome =
        Stopped(Result::Failed, MessageKind::Error, OtherColoursText(palette, PixelsOfOtherColours(image, colours)));
    return;
  }
  index = entry;
  pixels = made;
}

void ImportOntoPalette(StyleStore& store, Image& image, int32_t tile, int32_t palette) {
  Tile& pixels = store.TileOf(tile);
  uint16_t& index = store.PalIndexOf(tile);
  const uint16_t entry = PalIndexEntryOf(palette);
  // The remap refuses a picture too small before the tile changes; the index follows it.
  Tile made;
  RemapToPalette(image, store.PaletteOf(palette), made);
  // Onto the tile's own palette, a pixel shown as before keeps its entry, also where the palette
  // repeats its colour at a lower one.
  if (index == entry) KeepShownEntries(image, store.PaletteOf(palette), pixels, made);
  pixels = made;
  index = entry;
}

// The whole picture's size, for the line that says why a picture was refused or cut.
std::string SizeText(const PicturePart& picture) {
  return "Das Bild ist " + std::to_string(picture.width) + " x " + std::to_string(picture.height) + " Pixel groß";
}

// A tile is taken from the picture's top-left 64x64 pixels: a smaller picture is refused with the
// reason after the words of the refusal, a larger one is told that the rest was left out.
[[noreturn]] void RefuseTooSmall(const PicturePart& picture, const Failure& refusal) {
  throw Failure(std::string(refusal.what()) + ".\r" + SizeText(picture) + "; eine Textur ist 64 x 64.");
}
bool LargerThanTile(const PicturePart& picture) { return picture.width > 64 || picture.height > 64; }
std::string CutText(const PicturePart& picture) {
  return SizeText(picture) + "; übernommen wurden seine oberen linken 64 x 64 Pixel.";
}

// Entry 0 of every palette is transparent in the game, whatever colour the editor shows for it.
std::string TransparentText(int pixels) {
  return std::to_string(pixels) + (pixels == 1 ? " Pixel liegt" : " Pixel liegen") +
         " jetzt auf Farbe 0, die das Spiel durchsichtig zeigt.";
}

// Drawn exactly as the editor's strip draws it, so that the file shows what the strip shows.
void WriteTile(const StyleStore& store, int32_t tile, const std::string& path) {
  Image picture(64, 64, 24);
  RenderTile(store, picture, tile);
  SavePicture(picture, path);
}

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r") + line;
  return text;
}

std::string Numbered(const std::string& folder, const char* stem, int n, const char* ext) {
  char name[32];
  std::snprintf(name, sizeof name, "%s-%03d%s", stem, n, ext);
  // Joined as a path: no second separator after one the folder ends with.
  if (folder.empty() || FileNamePart(folder).empty()) return folder + name;
  return folder + "/" + name;
}

}  // namespace

namespace {

// The step's name in the history: the caption of the import's button.
std::string ImportLabel(TileImportMode mode) {
  switch (mode) {
    case TileImportMode::New:
      return "Importieren und neue Palette einfügen";
    case TileImportMode::Existing:
      return "Importieren und ausgewählte Palette verwenden";
    case TileImportMode::Best:
      return "Importieren und auf passende Palette umrechnen";
    case TileImportMode::Remap:
      break;
  }
  return "Importieren und auf gewählte Palette umrechnen";
}

}  // namespace

Outcome ImportTile(StyleDocument& document, const std::string& path, int32_t tile, TileImportMode mode, int32_t palette,
                   EmptyPalette empty) {
  if (mode == TileImportMode::New) {
    Outcome room = CheckPaletteRoom(document);
    if (!room.Done()) return room;
  }
  if (mode == TileImportMode::Remap) {
    if (std::optional<Outcome> stop = StopAtEmptyPalette(document, palette, empty)) return *stop;
  }
  return RunOperation(document, ImportLabel(mode), [&](Outcome& outcome, StyleStore& store) {
    PicturePart picture = LoadTilePicture(path);
    Image& image = picture.image;
    const Tile before = store.TileOf(tile);
    // Entry numbers taken from the picture are the user's choice; colours matched are the import's.
    const bool byColours = mode == TileImportMode::Best || mode == TileImportMode::Remap || !TakesEntries(image);
    // The box's lines: what the import says of its result first, then what it says of the picture.
    std::vector<std::string> lines;
    try {
      switch (mode) {
        case TileImportMode::New:
          ImportWithNewPalette(store, image, tile, outcome, lines);
          break;
        case TileImportMode::Existing:
          ImportIntoPalette(store, image, tile, palette, outcome);
          break;
        case TileImportMode::Best:
          lines.push_back(ImportBestPalette(document.Host(), store, image, tile));
          break;
        case TileImportMode::Remap:
          ImportOntoPalette(store, image, tile, palette);
          break;
      }
    } catch (const RowIndexError& refusal) {
      RefuseTooSmall(picture, refusal);
    } catch (const NarrowImageError& refusal) {
      RefuseTooSmall(picture, refusal);
    }
    if (!outcome.WentToEnd()) return;
    if (LargerThanTile(picture)) lines.push_back(CutText(picture));
    if (const int transparent = byColours ? PixelsNewlyOnEntry0(before, store.TileOf(tile)) : 0)
      lines.push_back(TransparentText(transparent));
    if (!lines.empty()) outcome.Tell(MessageKind::Information, JoinedLines(lines));
  });
}

Outcome ExportTile(StyleDocument& document, int32_t tile, const std::string& path) {
  const StyleStore& store = document.Store();
  return RunOperation(document, "Textur exportieren", [&](Outcome&) {
    RefuseStyleFileAsOutput(store, path);
    WriteTile(store, tile, path);
  });
}

Outcome ExportAll(StyleDocument& document, const std::string& folder) {
  const StyleStore& store = document.Store();
  return RunOperation(document, "Alle Texturen exportieren", [&](Outcome& outcome) {
    // A file of that name would otherwise be told as a missing file, by the system's answer.
    if (FileExists(folder))
      throw Failure("Der Ordner " + folder + " kann nicht angelegt werden: das ist eine Datei und kein Ordner");
    try {
      CreateFolders(folder);
    } catch (const FileError& e) {
      throw Failure("Der Ordner " + folder + " kann nicht angelegt werden: " + e.what());
    }
    // Every name first: a refused one must stop the export before anything is written.
    auto refuse = [&](const std::string& path) {
      RefuseStyleFileAsOutput(store, path);
      RefuseNonRegularOutput(path);
    };
    for (int32_t tile = 1; tile <= MaxTiles; ++tile) refuse(Numbered(folder, "tile", tile, ".bmp"));
    for (int32_t palette = 1; palette <= store.PaletteCount; ++palette)
      refuse(Numbered(folder, "palette", palette, ".pal"));
    bool skipped = false;
    bool palettesWritten = true;
    for (int32_t tile = 1; tile <= MaxTiles; ++tile) {
      try {
        WriteTile(store, tile, Numbered(folder, "tile", tile, ".bmp"));
      } catch (const RangeError& e) {
        // A tile whose palette lies beyond the 640 cannot be drawn; the others still deserve export.
        outcome.Tell(MessageKind::Stop, "Textur " + std::to_string(tile) +
                                            " übersprungen: " + DefaultReportText(e.what()) + "\r" +
                                            PaletteBeyondLimitText(store.PalIndexOf(tile) + 1));
        skipped = true;
      }
    }
    for (int32_t palette = 1; palette <= store.PaletteCount; ++palette) {
      const Outcome written = SaveJascPalette(Numbered(folder, "palette", palette, ".pal"), store.PaletteOf(palette));
      outcome.TellAll(written);
      palettesWritten = written.Done() && palettesWritten;
    }
    outcome.result = !palettesWritten ? Result::CarriedOn : skipped ? Result::PartlyDone : Result::Done;
  });
}

Outcome ConvertPicture(StyleDocument& document, const std::string& from, const std::string& to) {
  return RunOperation(document, "Bild umwandeln", [&](Outcome&) {
    Image image = LoadPicture(from);
    image.ConvertTo24();
    SavePicture(image, to);
  });
}

}  // namespace tilewerk
