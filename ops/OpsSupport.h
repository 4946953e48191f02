#pragma once
// What the operations share: measuring whether the store changed, and the frame that turns a
// failure into the default error report and a failed outcome.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/Outcome.h"
#include "ops/StyleDocument.h"
#include "platform/Progress.h"

namespace tilewerk {

// Runs the work of an operation as one change of the document, the step label of the history; the work tells its
// messages and its result into the outcome (done unless it says otherwise). A failure that leaves it becomes the
// default error report after what the work told so far, and makes the outcome failed; changed is measured around the
// work in either case.
Outcome RunOperation(StyleDocument& document, const std::string& label, const std::function<void(Outcome&)>& work);
// The same for work that writes the store: the store it is handed is the one way to write it.
Outcome RunOperation(StyleDocument& document, const std::string& label,
                     const std::function<void(Outcome&, StyleStore&)>& work);

// Stopped before its work, with the message that says why.
Outcome Stopped(Result result, MessageKind kind, const std::string& text);

// The host's progress window for work that counts through Progress: one caption for each of its
// stages, in order. The first stage shows the window, each later one resets it; it closes when this
// goes, also by a failure, so that it never outlives the operation that showed it.
class StagedProgress : public Progress {
 public:
  StagedProgress(Host& host, std::vector<std::string> captions) : host_(host), captions_(std::move(captions)) {}
  ~StagedProgress() override { Close(); }
  StagedProgress(const StagedProgress&) = delete;
  StagedProgress& operator=(const StagedProgress&) = delete;

  void Stage(int steps) override;
  void Step() override;
  void LetEventsIn() override;
  void Close();

 private:
  Host& host_;
  std::vector<std::string> captions_;
  size_t stage_ = 0;
  bool shown_ = false;
};

// Refuses, with a failure, an output path that is the open style file or its backup or temporary
// file, by name or through any link: an export must never take the place of the user's work.
void RefuseStyleFileAsOutput(const StyleStore& store, const std::string& path);

// The palette index entry for palette 1..640. Only a damaged palette index lets the editor's
// selection go beyond the last palette, and such a number must not be written into the index.
uint16_t PalIndexEntryOf(int32_t palette);

// Before a command gives a tile palette 1..640 or remaps a tile onto it: nothing when it may go on
// (the palette is not empty, or empty says to take it, or the user said "Ja"), else the outcome that
// ends it unchanged. A number outside 1..640 goes on, to meet the command's own range check.
std::optional<Outcome> StopAtEmptyPalette(StyleDocument& document, int32_t palette, EmptyPalette empty);

}  // namespace tilewerk
