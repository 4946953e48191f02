#include "ops/ColourImports.h"

#include "files/PictureFiles.h"
#include "imaging/ColourSearch.h"
#include "ops/Host.h"
#include "ops/OpsSupport.h"
#include "platform/Errors.h"
#include "store/StyleStore.h"

namespace tilewerk {

std::string ImportBestPalette(Image& image, int32_t n) {
  CheckRange(Store.PaletteCount, 0, MaxPalettes);
  StagedProgress progress({"Suche passende Palette..."});
  const BestPaletteFit fit = FitBestPalette(image, progress);
  // Neither the tile nor its PalIndex entry changes before the fit is found.
  TileOf(n) = fit.tile;
  PalIndexOf(n) = static_cast<uint16_t>(fit.palette - 1);
  progress.Close();
  if (fit.cost == 0) return "Das Bild konnte ohne Veränderungen übertragen werden!";
  return "Bei der Übertragung wurde das Bild um " + FormatChangeFigure(ChangeFigure(fit.cost), DecimalSeparator()) +
         "% verändert.";
}

void ImportMixedImages(size_t count, const std::function<void(size_t, Image&)>& load,
                       std::span<const int32_t> targets) {
  // The calling command keeps to these limits; should it not, nothing changes.
  CheckRange(static_cast<int64_t>(count), 0, MaxBatchImages);
  CheckRange(static_cast<int64_t>(count), 0, static_cast<int64_t>(targets.size()) - 1);
  CheckRange(Store.PaletteCount, 0, MaxPalettes - 1);
  Image image;
  StagedProgress progress({"Importiere Texturen..."});
  progress.Stage(static_cast<int>(count));
  const Palette palette = MixBatchPalette(count, load, image);
  ++Store.PaletteCount;
  PaletteOf(Store.PaletteCount) = palette;
  TileRemapper remapper(palette);
  for (size_t i = 0; i < count; ++i) {
    load(i, image);
    const int32_t target = targets[i + 1];
    Tile& tile = TileOf(target);
    remapper.Remap(image, tile);
    PalIndexOf(target) = static_cast<uint16_t>(Store.PaletteCount - 1);
    progress.Step();
    progress.LetEventsIn();
  }
}

void ImportMixedPalette(const std::vector<std::string>& paths, std::span<const int32_t> targets) {
  ImportMixedImages(
      paths.size(), [&](size_t i, Image& image) { image = LoadPicture(paths[i]); }, targets);
}

}  // namespace tilewerk
