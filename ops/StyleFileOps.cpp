// Looking into a style file (`info`) and writing the demo one (`sample`).

#include <cerrno>

#include "files/SampleStyle.h"
#include "imaging/PaletteTidy.h"
#include "ops/Operations.h"
#include "ops/OpsSupport.h"
#include "platform/Errors.h"
#include "platform/FileAccess.h"

namespace tilewerk {

// Loads the style file into the document read-only, replacing what the store held, then reports in
// two stages: one call of facts with the palette figures taken from the store, then the chunks,
// read from the file itself. The load is a step of its own before the operation, so the document
// stays loaded afterwards.
Outcome DescribeStyleFile(StyleDocument& document, const std::string& path,
                          const std::function<void(const StyleFileFacts&)>& facts,
                          const std::function<void(const StyleChunk&)>& chunk) {
  std::optional<BinaryFile> file;
  // The load hands its open file back through the last argument, and the chunk visit below
  // dereferences it; hence the return before either callback runs when the load is not done.
  const Outcome loaded = LoadStyleForReading(document, path, &file);
  if (!loaded.Done()) return loaded;
  return RunOperation(document, "Texturdatei beschreiben", [&](Outcome&) {
    const StyleStore& store = document.Store();
    StyleFileFacts found;
    found.paletteCount = store.PaletteCount;
    // Tiles count from 1 but slots from 0, and index entries are zero-based: tile 1 with entry 4
    // puts palette 5 into slot 0.
    for (int tile = 1; tile <= MaxTiles; ++tile)
      found.tilePalettes[static_cast<size_t>(tile - 1)] = store.PalIndexOf(tile) + 1;
    const std::vector<int32_t> users = PaletteUsers(store.PalIndex);
    const PaletteTidyPlan plan = PlanPaletteTidy(*store.Palettes, store.PalIndex, store.PaletteCount);
    for (int32_t p = 0; p < plan.oldCount; ++p)
      found.palettes.push_back({users[static_cast<size_t>(p)], plan.duplicateOf[static_cast<size_t>(p)] + 1});
    facts(found);
    VisitStyleChunks(*file, chunk);
  });
}

// The store is neither read nor changed here; the document only carries the operation.
Outcome WriteSampleStyleFile(StyleDocument& document, const std::string& path) {
  return RunOperation(document, "Beispieldatei schreiben", [&](Outcome&) {
    const std::vector<uint8_t> bytes = SampleStyleBytes();
    try {
      // Put in place by a rename that refuses an existing name, so that no file is ever replaced
      // or written through a link.
      WriteFileSafely(
          path,
          [&](BinaryFile& file) {
            // A short write counts as failure too, and throwing inside the callback keeps it from
            // ending as a success.
            if (file.Write(bytes.data(), static_cast<int>(bytes.size())) < static_cast<int>(bytes.size()))
              throw Failure("Fehler beim Schreiben!");
          },
          Placement::CreateNew);
    } catch (const FileError& e) {
      // Only a name already taken gets its own text; other file errors pass on unchanged.
      if (e.ErrorNumber() == EEXIST) throw Failure("Die Datei " + path + " existiert bereits.");
      throw;
    }
  });
}

}  // namespace tilewerk
