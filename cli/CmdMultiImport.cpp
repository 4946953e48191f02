// multi-import STYLE FIRST_TILE IN... [--targets T1,T2,...]: the batch import of up to 30 images
// with one palette mixed for them, as the editor's "Multiimport, neue Palette zusammenmischen".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

std::vector<int32_t> ParseTargetList(const std::string& list) {
  std::vector<int32_t> tiles;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    tiles.push_back(ParseTile(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) return tiles;
    start = comma + 1;
  }
}

// The second image would only overwrite the first.
void RefuseTileTwice(const std::vector<int32_t>& tiles) {
  for (size_t i = 0; i < tiles.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (tiles[i] == tiles[j]) throw UsageError{"--targets nennt Textur " + std::to_string(tiles[i]) + " zweimal"};
}

int RunMultiImport(StyleDocument& document, const std::vector<std::string>& args) {
  const CommandArgs parsed = SplitOptions(args, {{"--targets", "Liste"}});
  const std::vector<std::string>& positional = parsed.positional;
  std::optional<std::vector<int32_t>> targetList;
  if (const std::optional<std::string> list = parsed.Value("--targets")) targetList = ParseTargetList(*list);
  ExpectArgs(positional, 3, SIZE_MAX);
  const std::string& style = positional[0];
  const int firstTile = ParseTile(positional[1]);
  const std::vector<std::string> paths(positional.begin() + 2, positional.end());
  if (targetList && targetList->size() != paths.size())
    throw UsageError{"--targets nennt " + std::to_string(targetList->size()) +
                     (targetList->size() == 1 ? " Textur für " : " Texturen für ") + std::to_string(paths.size()) +
                     (paths.size() == 1 ? " Bild" : " Bilder")};

  if (targetList) RefuseTileTwice(*targetList);

  if (!LoadStyleForCommand(document, style)) return 1;
  const TargetTiles targets = targetList ? ListedTargets(*targetList) : ProposedTargets(firstTile, paths.size());
  Outcome outcome = ImportBatch(document, paths, targets);
  // The editor's dialog shows where the images go; a script hears it when they do not start at the
  // tile it named.
  if (!targetList && targets[1] != firstTile && outcome.Done()) {
    const int32_t last = targets[1] + static_cast<int32_t>(paths.size()) - 1;
    outcome.messages.insert(
        outcome.messages.begin(),
        Message{MessageKind::Warning, "Ab Textur " + std::to_string(firstTile) + " ist kein Platz für " +
                                          std::to_string(paths.size()) + " Bilder: sie gehen auf die Texturen " +
                                          std::to_string(targets[1]) + " bis " + std::to_string(last) + "."});
  }
  return SaveAfterCommand(document, style, outcome);
}

const CommandRegistrar registrar({"multi-import", 100, "multi-import STYLE FIRST_TILE IN... [--targets T1,T2,...]",
                                  "importiert bis zu " + std::to_string(MaxBatchImages) +
                                      " Bilder mit einer neu zusammengemischten Palette",
                                  RunMultiImport});

}  // namespace

}  // namespace tilewerk
