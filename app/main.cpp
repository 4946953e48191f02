// The program block of the editor.

#include <memory>
#include <string>
#include <vector>

#include "ui/QtHost.h"
#include "ui/UMain.h"
#include "ui/UMultiImport.h"
#include "ui/UProgress.h"

using namespace tilewerk;

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  // The title names the program to the desktop; a display name would be appended to every caption.
  QCoreApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
  QtHost host;

  // Qt has taken its own options out of argv; what is left are ours.
  std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  std::unique_ptr<TFMain> FMain;
  try {
    FMain = std::make_unique<TFMain>(arguments);
  } catch (const std::exception& failure) {
    ReportFailure(failure);
    return 1;
  }
  // The spare progress window and target dialog of the start-up stay hidden: every operation shows
  // windows of its own.
  TFProgress* FProgress = new TFProgress(FMain.get());
  FProgress->hide();
  TTargets spareTargets{};
  TFMultiImport FMultiImport(FMain.get(), {}, spareTargets);

  FMain->show();
  return app.exec();
}
