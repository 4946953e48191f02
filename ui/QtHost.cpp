#include "ui/QtHost.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdio>

#include "ui/PicturePreview.h"
#include "ui/ProgressWindow.h"

namespace tilewerk {

namespace {

QString BoxText(const std::string& text) {
  // A carriage return with a line feed after it is one break in a box, not two.
  std::string once;
  once.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') once += text[i];
  return QString::fromStdString(MessageLines(std::move(once)));
}

QMessageBox::StandardButton ButtonOf(Answer answer) {
  switch (answer) {
    case Answer::Ok:
      return QMessageBox::Ok;
    case Answer::Yes:
      return QMessageBox::Yes;
    case Answer::No:
      return QMessageBox::No;
    case Answer::Cancel:
      return QMessageBox::Cancel;
    case Answer::ChooseRecord:
      break;
  }
  return QMessageBox::NoButton;
}

// The answers without a standard button of Qt's, in the box's row of buttons after the others.
QPushButton* AddOwnButton(QMessageBox& box, Answer answer) {
  switch (answer) {
    case Answer::ChooseRecord:
      return box.addButton(QStringLiteral("Exportdaten wählen..."), QMessageBox::ActionRole);
    default:
      return nullptr;
  }
}

}  // namespace

std::vector<FilterEntry> FilterFromText(const std::string& text) {
  std::vector<FilterEntry> entries;
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t bar = text.find('|', start);
    parts.push_back(text.substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  for (size_t i = 0; i + 1 < parts.size(); i += 2) entries.push_back({parts[i], parts[i + 1]});
  return entries;
}

QString NameFilterOf(const FilterEntry& entry) {
  // Patterns are parted by ";" as the system's dialogs write them, or by blanks as Qt's do.
  static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
  QStringList patterns = QString::fromStdString(entry.pattern).split(separators, Qt::SkipEmptyParts);
  for (QString& p : patterns) {
    p = p.trimmed();
    if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
  }
  return QString::fromStdString(entry.caption) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
         QStringLiteral(")");
}

QtHost::QtHost() {
#ifdef _WIN32
  // Qt for Windows is linked in, with its German texts as a resource of the program.
  germanLoaded_ = german_.load(QStringLiteral("qtbase_de"), QStringLiteral(":/translations"));
#else
  germanLoaded_ = german_.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
#endif
  if (germanLoaded_) QCoreApplication::installTranslator(&german_);
}

QtHost::~QtHost() {
  progress_.Close();
  if (germanLoaded_) QCoreApplication::removeTranslator(&german_);
}

QWidget* QtHost::DialogParent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  QWidget* window = Window();
  return window && window->isVisible() ? window : nullptr;
}

void QtHost::ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) {
  ShowMessageWithDetails(kind, caption, text, std::string());
}

void QtHost::ShowMessageWithDetails(MessageKind kind, const std::string& caption, const std::string& text,
                                    const std::string& details) {
  QMessageBox::Icon icon = kind == MessageKind::Information ? QMessageBox::Information : QMessageBox::Critical;
  QMessageBox box(icon, QString::fromStdString(caption), BoxText(text), QMessageBox::Ok, DialogParent());
  box.setTextFormat(Qt::PlainText);
  // Folded away under Qt's own "Details einblenden...": the box keeps its size and its text.
  if (!details.empty()) box.setDetailedText(BoxText(details));
  // Enter answers "OK" as in every box, also where the desktop puts the focus on the details
  // button first: only a click or the space bar unfolds them.
  QAbstractButton* ok = box.button(QMessageBox::Ok);
  for (QPushButton* button : box.findChildren<QPushButton*>())
    if (button != ok) button->setAutoDefault(false);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
}

Answer QtHost::Ask(const std::string& caption, const std::string& text, const std::vector<Answer>& buttons,
                   Answer defaultAnswer) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), BoxText(text), QMessageBox::NoButton,
                  DialogParent());
  box.setTextFormat(Qt::PlainText);
  std::vector<std::pair<QPushButton*, Answer>> answers;
  for (Answer a : buttons) {
    QPushButton* button = ButtonOf(a) != QMessageBox::NoButton ? box.addButton(ButtonOf(a)) : AddOwnButton(box, a);
    if (button) answers.emplace_back(button, a);
  }
  for (const auto& [button, answer] : answers)
    if (answer == defaultAnswer) box.setDefaultButton(button);
  // Escape and the close box mean "Abbrechen" where it is offered, else "Nein".
  for (Answer escape : {Answer::Cancel, Answer::No}) {
    if (std::find(buttons.begin(), buttons.end(), escape) != buttons.end()) {
      box.setEscapeButton(ButtonOf(escape));
      break;
    }
  }
  box.exec();
  for (const auto& [button, answer] : answers)
    if (box.clickedButton() == button) return answer;
  return defaultAnswer;
}

void QtHost::PrepareFileDialog(QFileDialog& dialog, const FileDialogSpec& spec) const {
  // Qt's own dialog, so that it looks and speaks the same on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setWindowTitle(QString::fromStdString(spec.title));
  dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (spec.multiSelect)
    dialog.setFileMode(QFileDialog::ExistingFiles);
  else if (!spec.save && spec.fileMustExist)
    dialog.setFileMode(QFileDialog::ExistingFile);
  else
    dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(spec.save && spec.overwritePrompt));
  dialog.setDefaultSuffix(QString::fromStdString(spec.defaultExt));

  QStringList filters;
  for (const FilterEntry& entry : spec.filter) filters << NameFilterOf(entry);
  dialog.setNameFilters(filters);

  auto it = remembered_.find(spec.name);
  int filterIndex = spec.filterIndex > 0 ? spec.filterIndex : it == remembered_.end() ? 1 : it->second.filterIndex;
  if (filterIndex >= 1 && filterIndex <= filters.size()) dialog.selectNameFilter(filters[filterIndex - 1]);
  const QString lastPath = it == remembered_.end() ? QString() : QString::fromStdString(it->second.path);
  if (!spec.proposedName.empty()) {
    // An export names what it writes; the folder is where the user put the last one.
    const QDir folder = lastPath.isEmpty() ? dialog.directory() : QFileInfo(lastPath).absoluteDir();
    dialog.setDirectory(folder);
    dialog.selectFile(folder.absoluteFilePath(QString::fromStdString(spec.proposedName)));
  } else if (!lastPath.isEmpty()) {
    dialog.selectFile(lastPath);
  }

  if (spec.picturePreview && !dialog.findChild<PicturePreview*>()) {
    // Qt's own dialog lays itself out in a grid: the preview takes a column right of the file list.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      auto* preview = new PicturePreview(&dialog);
      grid->addWidget(preview, 1, grid->columnCount());
      QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &PicturePreview::ShowFile);
      // A name typed into the field is shown as well as one picked in the list.
      if (auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        QObject::connect(nameEdit, &QLineEdit::textEdited, preview, [preview, &dialog](const QString& text) {
          preview->ShowFile(text.isEmpty() ? QString() : dialog.directory().absoluteFilePath(text.trimmed()));
        });
      }
    }
  }
}

FileDialogResult QtHost::TakeFileDialogResult(const QFileDialog& dialog, const FileDialogSpec& spec) {
  FileDialogResult result;
  // Qt names files with "/"; the user reads them in the system's own way (C:\Spiele\wil.sty).
  for (const QString& file : dialog.selectedFiles())
    result.paths.push_back(QDir::toNativeSeparators(file).toStdString());
  // The dialog names its filters by their captions alone.
  const QString selected = dialog.selectedNameFilter();
  for (size_t i = 0; i < spec.filter.size(); ++i) {
    if (selected == QString::fromStdString(spec.filter[i].caption) || selected == NameFilterOf(spec.filter[i])) {
      result.filterIndex = static_cast<int>(i) + 1;
      break;
    }
  }
  remembered_[spec.name] = {result.paths.empty() ? std::string() : result.paths.front(), result.filterIndex};
  return result;
}

namespace {

// Qt's own dialog checks that a file to open exists, but lets a save name in a missing folder
// through, and the command would only fail afterwards. Like the platform's dialogs, this one
// refuses such a name and stays open.
class FileDialog : public QFileDialog {
 public:
  FileDialog(QWidget* parent, bool folderMustExist) : QFileDialog(parent), folderMustExist_(folderMustExist) {}

  void accept() override {
    const QStringList files = selectedFiles();
    if (folderMustExist_ && !files.isEmpty()) {
      const QFileInfo chosen(files.front());
      if (!chosen.isDir() && !QFileInfo(chosen.absolutePath()).isDir()) {
        QMessageBox::warning(this, windowTitle(), MissingFolderText(QDir::toNativeSeparators(chosen.absolutePath())));
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  static QString MissingFolderText(const QString& folder) {
    // The words Qt's dialog uses for a missing folder, in German when its translation has them.
    static const char* const source = "%1\nDirectory not found.\nPlease verify the correct directory name was given.";
    const QString translated = QCoreApplication::translate("QFileDialog", source);
    if (translated != QLatin1String(source)) return translated.arg(folder);
    return QStringLiteral("Der Ordner %1 existiert nicht.").arg(folder);
  }

  bool folderMustExist_;
};

}  // namespace

std::optional<FileDialogResult> QtHost::RunFileDialog(const FileDialogSpec& spec) {
  FileDialog dialog(DialogParent(), spec.save && spec.pathMustExist);
  PrepareFileDialog(dialog, spec);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return TakeFileDialogResult(dialog, spec);
}

void QtHost::ShowProgress(const std::string& caption, int maximum) { progress_.Show(caption, maximum); }

void QtHost::ResetProgress(const std::string& caption, int maximum) { progress_.Reset(caption, maximum); }

void QtHost::StepProgress() { progress_.Step(); }

void QtHost::CloseProgress() { progress_.Close(); }

void QtHost::RunPendingEvents() { QCoreApplication::processEvents(); }

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { RegisterDesignFont(); }

void Application::RegisterDesignFont() {
  // The fixed layout was measured in a face of Arial's widths. Machines differ in what they have
  // (a fresh Debian has only DejaVu, which is wider), so the program brings its own face.
  for (const char* file : {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf"}) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    if (id < 0) continue;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (designFamily_.isEmpty() && !families.isEmpty()) designFamily_ = families.front();
  }
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& failure) {
    Report(failure);
    return false;
  }
}

Application* Application::Instance() { return dynamic_cast<Application*>(QCoreApplication::instance()); }

Application::ReportsTo::ReportsTo(Host& host) : before_(std::exchange(Instance()->reportHost_, &host)) {}

Application::ReportsTo::~ReportsTo() { Instance()->reportHost_ = before_; }

void Application::Report(const std::exception& failure) {
  Application* app = Instance();
  if (app && app->reportHost_) {
    ReportFailure(*app->reportHost_, failure);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", ApplicationTitle, FailureReport(failure).text.c_str());
}

void RunGuarded(void (*call)(void*), void* context) {
  Application* app = Application::Instance();
  if (!app) {
    // No event loop to protect yet: the failure is reported at once.
    try {
      call(context);
    } catch (const std::exception& failure) {
      Application::Report(failure);
    }
    return;
  }
  struct Depth {
    explicit Depth(int& depth) : depth_(depth) { ++depth_; }
    ~Depth() { --depth_; }
    int& depth_;
  } scope(app->guardDepth_);
  try {
    call(context);
  } catch (const std::exception& failure) {
    if (app->guardDepth_ > 1) {
      if (!app->parked_) app->parked_ = std::current_exception();
      return;
    }
    app->parked_ = nullptr;
    Application::Report(failure);
    return;
  }
  // A failure parked by an inner handler that nobody raised again still gets its report.
  if (app->guardDepth_ == 1 && app->parked_) {
    std::exception_ptr failure = std::exchange(app->parked_, nullptr);
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      Application::Report(e);
    }
  }
}

void RethrowParkedFailure() {
  Application* app = Application::Instance();
  if (!app || !app->parked_) return;
  std::exception_ptr failure = std::exchange(app->parked_, nullptr);
  std::rethrow_exception(failure);
}

}  // namespace tilewerk
