#include "ops/OpsSupport.h"

#include <algorithm>
#include <new>

#include "files/StyleFiles.h"
#include "ops/Operations.h"
#include "ops/Texts.h"
#include "platform/Errors.h"
#include "platform/Host.h"
#include "store/StyleStore.h"

namespace tilewerk {

void StoreWatch::Watch(const void* bytes, size_t size) {
  const auto* at = static_cast<const uint8_t*>(bytes);
  copies_.push_back({at, std::vector<uint8_t>(at, at + size)});
}

bool StoreWatch::Changed() const {
  return std::any_of(copies_.begin(), copies_.end(),
                     [](const Copy& c) { return !std::equal(c.before.begin(), c.before.end(), c.at); });
}

Outcome RunOperation(const std::function<Outcome(StoreWatch&)>& work) {
  StoreWatch watch;
  Outcome outcome;
  try {
    outcome = work(watch);
  } catch (const std::exception& failure) {
    ReportFailure(failure);
    outcome = Stopped(Result::Failed);
  }
  outcome.changed = watch.Changed();
  return outcome;
}

Outcome Reported(bool succeeded) { return {succeeded ? Result::Done : Result::Failed, false, true, {}}; }

Outcome Stopped(Result result) { return {result, false, false, {}}; }

Image LoadPicture(const std::string& path) {
  Image image;
  image.LoadFromFile(path);
  return image;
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
