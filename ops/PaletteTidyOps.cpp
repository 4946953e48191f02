// The palette clean-up: it tells what it found before it changes anything, since removing
// palettes renumbers the palette index of the whole style file.

#include <string>

#include "imaging/PaletteTidy.h"
#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/OpsSupport.h"
#include "ops/Texts.h"

namespace tilewerk {

namespace {

// The question and the report both use this text, so they give the same figures for one plan.
std::string Findings(const PaletteTidyPlan& plan) {
  return std::to_string(plan.duplicates) + " doppelte und " + std::to_string(plan.unused) +
         " unbenutzte Paletten gefunden.";
}

std::string Afterwards(const PaletteTidyPlan& plan) {
  return "Danach sind " + std::to_string(plan.newCount) + " von " + std::to_string(MaxPalettes) + " Paletten belegt.";
}

// The plan counts palettes from 0 and the text from 1: index 4 with duplicateOf 1 gives "Palette
// 5: doppelt, gleich Palette 2". The duplicate test comes first, so a palette gets one line at
// most, and one that keeps its number gets none.
std::vector<std::string> PaletteTidyLines(const PaletteTidyPlan& plan) {
  std::vector<std::string> lines;
  for (int32_t p = 0; p < plan.oldCount; ++p) {
    const std::string name = "Palette " + std::to_string(p + 1);
    if (plan.duplicateOf[p] >= 0)
      lines.push_back(name + ": doppelt, gleich Palette " + std::to_string(plan.duplicateOf[p] + 1));
    else if (plan.newNumber[p] < 0)
      lines.push_back(name + ": unbenutzt");
    else if (plan.newNumber[p] != p)
      lines.push_back(name + " wird Palette " + std::to_string(plan.newNumber[p] + 1));
  }
  return lines;
}

}  // namespace

Outcome TidyPalettes(StyleDocument& document, TidyRun run) {
  return RunOperation(document, "Paletten aufräumen", [&](Outcome& outcome, StyleStore& store) {
    // Planning and applying are separate steps, so every return before the last statement leaves
    // palettes, index and count as they were.
    const PaletteTidyPlan plan = PlanPaletteTidy(*store.Palettes, store.PalIndex, store.PaletteCount);
    if (!plan.Finds()) {
      outcome.Tell(MessageKind::Information, NothingToTidyText);
      return;
    }
    if (run == TidyRun::AskFirst) {
      // Any answer other than Yes counts as declined.
      if (document.Host().Ask(ApplicationTitle, Findings(plan) + " Sollen sie entfernt werden? " + Afterwards(plan),
                              {Answer::Yes, Answer::No}, Answer::No) != Answer::Yes) {
        outcome.result = Result::Declined;
        return;
      }
    } else {
      for (const std::string& line : PaletteTidyLines(plan)) outcome.Tell(MessageKind::Line, line);
      outcome.Tell(MessageKind::Information, Findings(plan) + " " + Afterwards(plan));
      // FindOnly stops after the report; the remaining mode gives the same report and goes on to
      // remove.
      if (run == TidyRun::FindOnly) return;
    }
    // The palettes and the index are changed together, and the count must follow at once, since it
    // says how many palettes are in use.
    store.PaletteCount = ApplyPaletteTidy(plan, *store.Palettes, store.PalIndex);
  });
}

}  // namespace tilewerk
