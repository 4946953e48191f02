// Tiles in and out: the four imports of one picture, the exports and the plain conversion.

#include <algorithm>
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

// An 8-bit picture that shows exactly what its entries show in the palette: every entry of its
// table has the palette's colour of that number, and every pixel a tile takes lies within the
// table (beyond it the picture shows black, the palette maybe not). Such a picture is the tile
// exported by its entries and painted with the palette's own colours, and its entries are the
// user's, repeated colours and entry 0 included.
bool TableAgrees(const Image& image, const Palette& palette) {
  const std::vector<Rgb>& table = image.ColourTable();
  if (!TakesEntries(image) || table.empty() || table.size() > 256) return false;
  if (image.Width() < 64 || image.Height() < 64) return false;
  for (size_t e = 0; e < table.size(); ++e)
    if (table[e] != Rgb{palette[4 * e], palette[4 * e + 1], palette[4 * e + 2]}) return false;
  for (int y = 0; y < 64; ++y) {
    const uint8_t* row = image.Row(y);
    for (int x = 0; x < 64; ++x)
      if (row[x] >= table.size()) return false;
  }
  return true;
}

// The palette the best-palette import takes a picture's entries onto: the tile's own when it
// agrees, else the lowest in use that does; 0 for none.
int32_t AgreeingPaletteInUse(const StyleStore& store, const Image& image, int32_t tile) {
  if (!TakesEntries(image)) return 0;
  const int32_t count = std::min(store.PaletteCount, MaxPalettes);
  const int32_t own = store.PalIndexOf(tile) + 1;
  if (own <= count && TableAgrees(image, store.PaletteOf(own))) return own;
  for (int32_t palette = 1; palette <= count; ++palette)
    if (TableAgrees(image, store.PaletteOf(palette))) return palette;
  return 0;
}

const char* const EntriesTakenText = "Die Einträge des Bildes wurden unverändert übernommen.";

void TakeEntries(StyleStore& store, const Image& image, int32_t tile, int32_t palette) {
  store.PalIndexOf(tile) = PalIndexEntryOf(palette);
  CopyTileIndices(image, store.TileOf(tile));
}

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

// Drawn exactly as the editor's strip draws it, so that the file shows what the strip shows; or
// by its entries, for a paint program that keeps them, with the whole palette in its order.
void WriteTile(const StyleStore& store, int32_t tile, const std::string& path, TilePicture kind) {
  if (kind == TilePicture::Colours) {
    Image picture(64, 64, 24);
    RenderTile(store, picture, tile);
    SavePicture(picture, path);
    return;
  }
  // An index entry beyond the 640 raises the range error here, as the drawing does.
  const Palette& palette = store.PaletteOf(store.PalIndexOf(tile) + 1);
  const Tile& entries = store.TileOf(tile);
  std::vector<Rgb> table(256);
  for (size_t e = 0; e < table.size(); ++e) table[e] = {palette[4 * e], palette[4 * e + 1], palette[4 * e + 2]};
  Image picture(64, 64, 8);
  picture.SetColourTable(std::move(table));
  // The tile holds its pixels column by column, as CopyTileIndices takes them.
  for (int y = 0; y < 64; ++y) {
    uint8_t* row = picture.Row(y);
    for (int x = 0; x < 64; ++x) row[x] = entries[x * 64 + y];
  }
  SaveIndexedPicture(picture, path);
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
    // A picture whose table agrees with the palette the import ends on is taken by its entries.
    int32_t agreeing = 0;
    if (mode == TileImportMode::Existing || mode == TileImportMode::Remap)
      agreeing = palette >= 1 && palette <= MaxPalettes && TableAgrees(image, store.PaletteOf(palette)) ? palette : 0;
    else if (mode == TileImportMode::Best)
      agreeing = AgreeingPaletteInUse(store, image, tile);
    // Entry numbers taken from the picture are the user's choice; colours matched are the import's.
    const bool byColours =
        agreeing == 0 && (mode == TileImportMode::Best || mode == TileImportMode::Remap || !TakesEntries(image));
    // The box's lines: what the import says of its result first, then what it says of the picture.
    std::vector<std::string> lines;
    try {
      if (agreeing != 0) {
        TakeEntries(store, image, tile, agreeing);
        lines.push_back(EntriesTakenText);
      } else {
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

Outcome ExportTile(StyleDocument& document, int32_t tile, const std::string& path, TilePicture kind) {
  const StyleStore& store = document.Store();
  return RunOperation(document, "Textur exportieren", [&](Outcome&) {
    RefuseStyleFileAsOutput(store, path);
    WriteTile(store, tile, path, kind);
  });
}

Outcome ExportAll(StyleDocument& document, const std::string& folder, TilePicture kind) {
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
        WriteTile(store, tile, Numbered(folder, "tile", tile, ".bmp"), kind);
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
