// The batch import: its two limits, the rule that proposes the target tiles, and the import.

#include <algorithm>

#include "imaging/ColourMatching.h"
#include "ops/ColourImports.h"
#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/OpsSupport.h"
#include "ops/Texts.h"

namespace tilewerk {

// The batch appends one palette of its own, so at least one must still be free; a count equal to
// MaxPalettes is refused.
Outcome CheckPaletteRoom(const StyleDocument& document) {
  if (document.Store().PaletteCount < MaxPalettes) return Outcome{};
  return Stopped(Result::Refused, MessageKind::Information, PaletteLimitText);
}

Outcome CheckBatchSize(size_t count) {
  if (count <= MaxBatchImages) return Outcome{};
  return Stopped(Result::Refused, MessageKind::Information, BatchLimitText);
}

TargetTiles ProposedTargets(int32_t selected, size_t count) {
  const auto n = static_cast<int32_t>(std::min<size_t>(count, MaxBatchImages));
  int32_t start = selected;
  // A run that would pass the last tile is moved back to end on it: with 991 tiles, tile 990
  // selected and 5 pictures, 995 is too high, so start becomes 987 and the targets are 987 to 991.
  if (start + n > MaxTiles) start = MaxTiles + 1 - n;
  TargetTiles targets{};
  for (int32_t i = 1; i <= n; ++i) targets[i] = start + i - 1;
  return targets;
}

TargetTiles ListedTargets(const std::vector<int32_t>& tiles) {
  TargetTiles targets{};
  // Tiles beyond the batch limit are dropped; entry 0 and the entries after the last tile stay
  // zero.
  const size_t n = std::min<size_t>(tiles.size(), MaxBatchImages);
  for (size_t i = 0; i < n; ++i) targets[i + 1] = tiles[i];
  return targets;
}

// Both limits are tested before the operation starts, so a refusal leaves the store untouched;
// with both broken, only the palette message is returned.
Outcome ImportBatch(StyleDocument& document, const std::vector<std::string>& paths, const TargetTiles& targets) {
  Outcome limit = CheckPaletteRoom(document);
  if (limit.Done()) limit = CheckBatchSize(paths.size());
  if (!limit.Done()) return limit;
  return RunOperation(document, "Multiimport",
                      [&](Outcome&, StyleStore& store) { ImportMixedPalette(document.Host(), store, paths, targets); });
}

}  // namespace tilewerk
