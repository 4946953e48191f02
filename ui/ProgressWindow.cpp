#include "ui/ProgressWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>

namespace tilewerk {

namespace {

QPointer<QWidget> owner;
std::unique_ptr<ProgressWindow> current;

// While the progress window is shown the event loop still runs, so a click on the owner could start
// a second command in the middle of the first. The owner's input is swallowed instead; boxes and
// dialogs the operation opens are windows of their own and stay usable.
class InputBlocker : public QObject {
 public:
  explicit InputBlocker(QWidget* blocked) : blocked_(blocked) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!blocked_ || !watched->isWidgetType() || !IsUserInput(event->type())) return false;
    return static_cast<QWidget*>(watched)->window() == blocked_;
  }

 private:
  static bool IsUserInput(QEvent::Type type) {
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
        return true;
      default:
        return false;
    }
  }

  QPointer<QWidget> blocked_;
};

std::unique_ptr<InputBlocker> blocker;

}  // namespace

namespace {

// Filled by RegisterDesignFont; stays empty when the embedded faces could not be registered, so
// that a broken build shows in the layout test rather than as cut captions on a user's machine.
QString designFamily;

}  // namespace

void RegisterDesignFont() {
  if (!designFamily.isEmpty()) return;
  // The fixed layout was measured in a face of Arial's widths. Machines differ in what they have
  // (a fresh Debian has only DejaVu, which is wider), so the program brings its own face.
  for (const char* file : {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf"}) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    if (id < 0) continue;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (designFamily.isEmpty() && !families.isEmpty()) designFamily = families.front();
  }
}

QString DesignFontFamily() { return designFamily; }

QFont DesignFont() {
  QFont f(designFamily.isEmpty() ? QStringLiteral("Sans Serif") : designFamily);
  f.setStyleHint(QFont::SansSerif);
  // 8 points on the 96 dpi screen the layout was drawn for; in pixels, so that it holds on any screen.
  f.setPixelSize(11);
  return f;
}

ProgressWindow::ProgressWindow(QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("Bitte warten..."));
  setFont(DesignFont());
  setFixedSize(409, 80);

  CaptionPanel = new QFrame(this);
  CaptionPanel->setGeometry(0, 0, 409, 80);
  CaptionPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  CaptionPanel->setLineWidth(2);

  CaptionLabel = new QLabel(QStringLiteral("Bitte warten..."), CaptionPanel);
  CaptionLabel->setGeometry(24, 16, 361, 13);
  CaptionLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  QFont bold = DesignFont();
  bold.setBold(true);
  CaptionLabel->setFont(bold);

  ProgressBar = new QProgressBar(CaptionPanel);
  ProgressBar->setGeometry(24, 40, 361, 16);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);

  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen) move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
}

ProgressWindow::~ProgressWindow() = default;

void SetProgressOwner(QWidget* window) { owner = window; }

QWidget* ProgressOwner() { return owner.data(); }

ProgressWindow* CurrentProgress() { return current.get(); }

void ShowProgressWindow(const std::string& caption, int maximum) {
  // The operations never nest; should one still start while a window is shown, it gets a fresh one.
  CloseProgressWindow();
  current = std::make_unique<ProgressWindow>(owner.data());
  if (owner) {
    blocker = std::make_unique<InputBlocker>(owner->window());
    qApp->installEventFilter(blocker.get());
  }
  current->ProgressBar->setRange(0, maximum);
  current->ProgressBar->setValue(0);
  current->CaptionLabel->setText(QString::fromStdString(caption));
  current->show();
}

void ResetProgressWindow(const std::string& caption, int maximum) {
  if (!current) return;
  current->ProgressBar->setRange(0, maximum);
  current->ProgressBar->setValue(0);
  current->CaptionLabel->setText(QString::fromStdString(caption));
}

void StepProgressWindow() {
  if (!current) return;
  QProgressBar* bar = current->ProgressBar;
  // Like the system's progress bar, a step past the maximum starts again from the minimum.
  int next = bar->value() + 1;
  bar->setValue(next > bar->maximum() ? bar->minimum() : next);
}

void CloseProgressWindow() {
  blocker.reset();
  if (!current) return;
  current->hide();
  current.reset();
}

}  // namespace tilewerk
