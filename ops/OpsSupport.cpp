#include "ops/OpsSupport.h"

#include <new>

#include "files/StyleFiles.h"
#include "ops/Host.h"
#include "ops/Operations.h"
#include "ops/Texts.h"
#include "platform/Errors.h"
#include "store/StyleStore.h"

namespace tilewerk {

namespace {

UndoHistory* recordingHistory = nullptr;

// Brackets an operation. Without the store's tables there is nothing to compare, and nothing an
// operation could have changed.
class ChangeMeasure {
 public:
  ChangeMeasure() : tables_(Store.Tiles && Store.Palettes) {
    if (!tables_) return;
    if (recordingHistory)
      recordingHistory->Begin();
    else
      copy_.Take();
  }
  bool End() {
    if (!tables_) return false;
    return recordingHistory ? recordingHistory->End() : copy_.Differs();
  }

 private:
  bool tables_;
  EditableContentCopy copy_;
};

}  // namespace

void RecordOperationsIn(UndoHistory* history) { recordingHistory = history; }

Outcome RunOperation(const std::function<Outcome()>& work) {
  ChangeMeasure measure;
  Outcome outcome;
  try {
    outcome = work();
  } catch (const std::exception& failure) {
    ReportFailure(failure);
    outcome = Stopped(Result::Failed);
  }
  outcome.changed = measure.End();
  return outcome;
}

Outcome Reported(bool succeeded) { return {succeeded ? Result::Done : Result::CarriedOn, false, {}}; }

Outcome Skipped(bool anySkipped) { return {anySkipped ? Result::PartlyDone : Result::Done, false, {}}; }

Outcome Stopped(Result result) { return {result, false, {}}; }

void StagedProgress::Stage(int steps) {
  const std::string& caption = CheckedAt(captions_, static_cast<int64_t>(stage_++));
  if (shown_) {
    ResetProgress(caption, steps);
  } else {
    ShowProgress(caption, steps);
    shown_ = true;
  }
}

void StagedProgress::Step() { StepProgress(); }

void StagedProgress::LetEventsIn() { RunPendingEvents(); }

void StagedProgress::Close() {
  if (!shown_) return;
  shown_ = false;
  CloseProgress();
}

void RefuseStyleFileAsOutput(const std::string& path) {
  if (!Store.StyleFileName.empty() && IsStyleFileOrWorkFile(Store.StyleFileName, path))
    throw Failure("Die Datei " + path + " ist die geöffnete Texturdatei und wird nicht überschrieben.");
}

void ShowDefaultErrorReport(const std::string& message) {
  CurrentHost().ShowMessage(MessageKind::Stop, ApplicationTitle, DefaultReportText(message));
}

void ReportFailure(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure))
    ShowDefaultErrorReport("Zu wenig Arbeitsspeicher");
  else
    ShowDefaultErrorReport(failure.what());
}

uint16_t PalIndexEntryOf(int32_t palette) {
  CheckRange(palette, 1, MaxPalettes);
  return static_cast<uint16_t>(palette - 1);
}

}  // namespace tilewerk
