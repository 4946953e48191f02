// Loading and saving the style file, and giving a tile a palette.

#include "ops/FileOperations.h"
#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/OpsSupport.h"
#include "ops/Texts.h"
#include "store/StyleStore.h"

namespace tilewerk {

namespace {

Outcome Load(const std::string& path, StyleAccess access, std::optional<BinaryFile>* keepOpen) {
  if (!Store.Tiles || !Store.Palettes) CreateStoreTables();
  Outcome outcome = LoadStyleFile(path, access, keepOpen);
  outcome.changed = true;
  return outcome;
}

}  // namespace

Outcome LoadStyle(const std::string& path) { return Load(path, StyleAccess::ReadWrite, nullptr); }

Outcome LoadStyleForReading(const std::string& path, std::optional<BinaryFile>* keepOpen) {
  return Load(path, StyleAccess::ReadOnly, keepOpen);
}

Outcome SaveStyle(const std::string& path, Saver saver) {
  if (saver == Saver::Script) return SaveStyleFile(path);
  EditorSaveRules rules;
  rules.lockWait = std::chrono::seconds(10);
  rules.mayOverwriteChanged = [] {
    return CurrentHost().Ask(
               ApplicationTitle,
               "Die Texturdatei wurde inzwischen von einem anderen Programm geändert. Trotzdem speichern?",
               {Answer::Yes, Answer::No}, Answer::No) == Answer::Yes;
  };
  return SaveStyleFile(path, rules);
}

Outcome GivePalette(int32_t tile, int32_t palette) {
  return RunOperation([&](Outcome&) {
    const uint16_t entry = PalIndexEntryOf(palette);
    uint16_t& index = PalIndexOf(tile);
    index = entry;
  });
}

}  // namespace tilewerk
