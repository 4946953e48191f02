/*
 * Runs the work of an operation inside one document change and supplies the checks and reports
 * that operations share. An exception from the work is turned into a failed outcome within the
 * change, so the caller gets an outcome either way. A check either throws, to be caught by that
 * frame, or hands back a finished outcome before the work begins. The staged progress keeps its
 * own place in the captions and closes the host's window at most once for each time it was shown.
 */
#include "ops/OpsSupport.h"

#include <algorithm>
#include <new>

#include "files/StyleFiles.h"
#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/Texts.h"
#include "platform/Errors.h"

namespace tilewerk {

Outcome RunOperation(StyleDocument& document, const std::string& label, const std::function<void(Outcome&)>& work) {
  return RunOperation(document, label, [&](Outcome& outcome, StyleStore&) { work(outcome); });
}

Outcome RunOperation(StyleDocument& document, const std::string& label,
                     const std::function<void(Outcome&, StyleStore&)>& work) {
  Outcome outcome;
  const bool changed = document.Change(label, [&](StyleStore& store) {
    // Caught inside the callback, so Change returns normally and its answer still reaches
    // outcome.changed below. Messages told before the failure stay ahead of the report.
    try {
      work(outcome, store);
    } catch (const std::exception& failure) {
      outcome.result = Result::Failed;
      outcome.messages.push_back(FailureReport(failure));
    }
    return outcome.WentToEnd();
  });
  outcome.changed = changed;
  return outcome;
}

Outcome Stopped(Result result, MessageKind kind, const std::string& text) {
  Outcome outcome{result, false, {}};
  outcome.Tell(kind, text);
  return outcome;
}

void StagedProgress::Stage(int steps) {
  // The index moves on with each call and Close does not reset it: a stage begun after Close shows
  // the window anew with the next caption.
  const std::string& caption = CheckedAt(captions_, static_cast<int64_t>(stage_++));
  if (shown_) {
    ResetProgress(host_, caption, steps);
  } else {
    ShowProgress(host_, caption, steps);
    shown_ = true;
  }
}

void StagedProgress::Step() { host_.StepProgress(); }

void StagedProgress::LetEventsIn() { host_.RunPendingEvents(); }

void StagedProgress::Close() {
  if (!shown_) return;
  // Cleared before the host is called, so the destructor's Close after an explicit one does
  // nothing.
  shown_ = false;
  host_.CloseProgress();
}

void RefuseStyleFileAsOutput(const StyleStore& store, const std::string& path) {
  if (!store.StyleFileName.empty() && IsStyleFileOrWorkFile(store.StyleFileName, path))
    throw Failure("Die Datei " + path + " ist die geöffnete Texturdatei und wird nicht überschrieben.");
}

Message FailureReport(const std::exception& failure) {
  // The cast also matches classes derived from bad_alloc, whose what() is a library text not meant
  // for the user.
  const bool memory = dynamic_cast<const std::bad_alloc*>(&failure) != nullptr;
  return {MessageKind::Stop, DefaultReportText(memory ? "Zu wenig Arbeitsspeicher" : failure.what())};
}

void ReportFailure(Host& host, const std::exception& failure) {
  const Message report = FailureReport(failure);
  host.ShowMessage(report.kind, CaptionOf(report.kind), report.text);
}

uint16_t PalIndexEntryOf(int32_t palette) {
  CheckRange(palette, 1, MaxPalettes);
  // Entries count from 0: palette 1 is stored as 0, palette 640 as 639. Without the check above,
  // palette 0 would wrap to 65535.
  return static_cast<uint16_t>(palette - 1);
}

std::optional<Outcome> StopAtEmptyPalette(StyleDocument& document, int32_t palette, EmptyPalette empty) {
  const StyleStore& store = document.Store();
  // With 38 palettes in use, palette 38 goes on without a look at its bytes and 39 is examined.
  // The range tests also keep a bad number away from PaletteOf.
  if (empty == EmptyPalette::Take || palette < 1 || palette > MaxPalettes || palette <= store.PaletteCount)
    return std::nullopt;
  const Palette& colours = store.PaletteOf(palette);
  // One nonzero byte is enough to count as not empty, even a reserved one.
  if (std::any_of(colours.begin(), colours.end(), [](uint8_t b) { return b != 0; })) return std::nullopt;

  const std::string number = std::to_string(palette);
  const std::string inUse = store.PaletteCount > 0
                                ? "benutzt werden nur die Paletten 1 bis " + std::to_string(store.PaletteCount)
                                : "es wird noch keine Palette benutzt";
  const std::string text =
      "Palette " + number + " ist leer: " + inUse + ", und eine Textur in dieser Palette ist ganz schwarz.";
  if (empty == EmptyPalette::Refuse)
    return Stopped(Result::Failed, MessageKind::Error,
                   text + " Mit --force wird sie trotzdem verwendet. Es wurde nichts geändert.");
  if (document.Host().Ask(ApplicationTitle, text + "\r\rTrotzdem Palette " + number + " verwenden?",
                          {Answer::Yes, Answer::No}, Answer::No) == Answer::Yes)
    return std::nullopt;
  return Outcome{Result::Declined, false, {}};
}

}  // namespace tilewerk
