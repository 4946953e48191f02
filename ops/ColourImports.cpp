#include "ops/ColourImports.h"

#include "files/PictureFiles.h"
#include "imaging/ColourSearch.h"
#include "ops/FileOperations.h"
#include "ops/Host.h"
#include "ops/OpsSupport.h"
#include "platform/Errors.h"

namespace tilewerk {

std::string ImportBestPalette(Host& host, StyleStore& store, Image& image, int32_t n) {
  CheckRange(store.PaletteCount, 0, MaxPalettes);
  StagedProgress progress(host, {"Suche passende Palette..."});
  BestPaletteFit fit = FitBestPalette(store, image, progress);
  // The tile's own palette chosen: the picture is most likely the tile exported and edited, and
  // every pixel it shows as before keeps its entry.
  if (fit.palette == store.PalIndexOf(n) + 1)
    KeepShownEntries(image, store.PaletteOf(fit.palette), store.TileOf(n), fit.tile);
  // Neither the tile nor its PalIndex entry changes before the fit is found.
  store.TileOf(n) = fit.tile;
  store.PalIndexOf(n) = static_cast<uint16_t>(fit.palette - 1);
  progress.Close();
  return ChangeText(fit.cost);
}

std::string ChangeText(int32_t cost) {
  if (cost == 0) return "Das Bild konnte ohne Veränderungen übertragen werden!";
  return "Bei der Übertragung wurde das Bild um " + FormatChangeFigure(ChangeFigure(cost), DecimalSeparator()) +
         "% verändert.";
}

void ImportMixedImages(Host& host, StyleStore& store, size_t count, const std::function<void(size_t, Image&)>& load,
                       std::span<const int32_t> targets) {
  // The calling command keeps to these limits; should it not, nothing changes.
  CheckRange(static_cast<int64_t>(count), 0, MaxBatchImages);
  CheckRange(static_cast<int64_t>(count), 0, static_cast<int64_t>(targets.size()) - 1);
  CheckRange(store.PaletteCount, 0, MaxPalettes - 1);
  Image image;
  StagedProgress progress(host, {"Importiere Texturen..."});
  progress.Stage(static_cast<int>(count));
  const Palette palette = MixBatchPalette(count, load, image);
  ++store.PaletteCount;
  store.PaletteOf(store.PaletteCount) = palette;
  TileRemapper remapper(palette);
  for (size_t i = 0; i < count; ++i) {
    load(i, image);
    const int32_t target = targets[i + 1];
    Tile& tile = store.TileOf(target);
    remapper.Remap(image, tile);
    store.PalIndexOf(target) = static_cast<uint16_t>(store.PaletteCount - 1);
    progress.Step();
    progress.LetEventsIn();
  }
}

void ImportMixedPalette(Host& host, StyleStore& store, const std::vector<std::string>& paths,
                        std::span<const int32_t> targets) {
  ImportMixedImages(
      host, store, paths.size(), [&](size_t i, Image& image) { image = std::move(LoadTilePicture(paths[i]).image); },
      targets);
}

}  // namespace tilewerk
