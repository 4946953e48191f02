// The program block of the editor.

#include <QPixmap>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "ui/MainWindow.h"
#include "ui/QtHost.h"
#ifdef _WIN32
#include "app/ParentConsole.h"
#endif

using namespace tilewerk;

namespace {

const char* const kUsage =
    "Aufruf: tilewerk [--screenshot BILD] [TEXTURDATEI]\n"
    "  oder: tilewerk --help | --version\n"
    "\n"
    "Öffnet TEXTURDATEI (eine GTA2-Texturdatei, *.sty) im Editor oder, ohne sie, die im Öffnen-Dialog\n"
    "gewählte.\n"
    "\n"
    "Optionen:\n"
    "  --screenshot BILD  öffnet TEXTURDATEI, schreibt das Bild des Fensters als PNG nach BILD\n"
    "                     und beendet sich; Meldungen erscheinen dabei auf stderr\n"
    "  --help             zeigt diese Hilfe\n"
    "  --version          zeigt die Version\n"
    "  --                 alles danach ist ein Dateiname\n";

struct Options {
  std::optional<std::string> screenshot;
  std::vector<std::string> files;
};

struct UsageError {
  std::string message;
};

// Options begin with "--"; every other argument is a file, the first one the style file. Qt has
// taken its own options out of the arguments by now.
Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool optionsEnd = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (optionsEnd || a.rfind("--", 0) != 0) {
      options.files.push_back(a);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "--screenshot") {
      if (i + 1 >= arguments.size()) throw UsageError{"--screenshot braucht einen Dateinamen"};
      options.screenshot = arguments[++i];
    } else {
      throw UsageError{"unbekannte Option " + a};
    }
  }
  // Without a file the open dialog would wait for a user who is not there.
  if (options.screenshot && options.files.empty()) throw UsageError{"--screenshot braucht eine Texturdatei"};
  return options;
}

// Help and version need no window, so they are answered before Qt looks for a display.
std::optional<int> AnswerWithoutWindow(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tilewerk %s\n", TILEWERK_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  return std::nullopt;
}

// The host of an unattended run: boxes become lines on stderr and questions take their default, so
// that nothing waits for a click.
class UnattendedHost : public QtHost {
 public:
  void ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", kind == MessageKind::Information ? "Information" : "Fehler",
                 MessageLines(text).c_str());
    if (kind != MessageKind::Information) failed = true;
    (void)caption;
  }
  // The details under the text, as the command-line tool prints them.
  void ShowMessageWithDetails(MessageKind kind, const std::string& caption, const std::string& text,
                              const std::string& details) override {
    ShowMessage(kind, caption, text);
    std::fprintf(stderr, "%s%s", details.c_str(), details.empty() || details.back() == '\n' ? "" : "\n");
  }
  Answer Ask(const std::string&, const std::string&, const std::vector<Answer>&, Answer defaultAnswer) override {
    return defaultAnswer;
  }
  std::optional<FileDialogResult> RunFileDialog(const FileDialogSpec&) override { return std::nullopt; }

  bool failed = false;
};

// The window as it is on the screen, as a PNG; the file is replaced only once the picture is complete.
bool WriteScreenshot(QWidget& window, const std::string& path) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly) || !window.grab().save(&file, "PNG") || !file.commit()) {
    std::fprintf(stderr, "tilewerk: %s kann nicht geschrieben werden: %s\n", path.c_str(),
                 file.errorString().toLocal8Bit().constData());
    return false;
  }
  return true;
}

// The arguments Qt left in argv, in UTF-8: each taken from the program's arguments as the system
// gives them (on Windows the wide command line, where argv has "?" for a name outside the ANSI code
// page), found by the place its argv entry had before Qt took its own options out.
std::vector<std::string> ArgumentsLeft(const std::vector<char*>& before, const std::vector<std::string>& all,
                                       int argc, char** argv) {
  std::vector<std::string> left;
  for (int i = 1; i < argc; ++i) {
    auto at = std::find(before.begin() + 1, before.end(), argv[i]);
    size_t index = static_cast<size_t>(at - before.begin()) - 1;
    left.push_back(at != before.end() && index < all.size() ? all[index] : std::string(argv[i]));
  }
  return left;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  AttachParentConsole();
#else
  // Before anything is opened: a style file that became stderr would receive Qt's warnings. (On
  // Windows files are handles and never take a standard stream's place.)
  if (!HoldMissingStandardStreams().held) return 1;
#endif
  PrepareConsole();
  if (std::optional<int> status = AnswerWithoutWindow(argc, argv)) return *status;

  const std::vector<char*> argvBefore(argv, argv + argc);
  const std::vector<std::string> allArguments = ProgramArguments(argc, argv);
  Application app(argc, argv);
  // The title names the program to the desktop; a display name would be appended to every caption.
  QCoreApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));

  // Qt has taken its own options out of argv; what is left are ours.
  Options options;
  try {
    options = ParseOptions(ArgumentsLeft(argvBefore, allArguments, argc, argv));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "tilewerk: %s\n%s", e.message.c_str(), kUsage);
    return 2;
  }
  std::unique_ptr<QtHost> host = options.screenshot ? std::make_unique<UnattendedHost>() : std::make_unique<QtHost>();
  const Application::ReportsTo reports(*host);

  std::unique_ptr<MainWindow> window;
  try {
    window = std::make_unique<MainWindow>(*host, options.files);
  } catch (const std::exception& failure) {
    ReportFailure(*host, failure);
    return 1;
  }
  window->show();
  if (options.screenshot) {
    // Once the window has been shown and drawn its strips.
    QTimer::singleShot(0, window.get(), [&] {
      bool written = WriteScreenshot(*window, *options.screenshot);
      bool failed = static_cast<UnattendedHost&>(*host).failed;
      app.exit(written && !failed ? 0 : 1);
    });
  }
  return app.exec();
}
