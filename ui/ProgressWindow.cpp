#include "ui/ProgressWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>

#include "ui/QtHost.h"

namespace tilewerk {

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

QString DesignFontFamily() {
  const Application* app = Application::Instance();
  return app ? app->DesignFamily() : QString();
}

QFont DesignFont() {
  const QString family = DesignFontFamily();
  QFont f(family.isEmpty() ? QStringLiteral("Sans Serif") : family);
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

ProgressDisplay::ProgressDisplay() = default;

ProgressDisplay::~ProgressDisplay() { Close(); }

void ProgressDisplay::SetOwner(QWidget* owner) {
  if (owner == owner_) return;
  Close();
  owner_ = owner;
}

QWidget* ProgressDisplay::Owner() const { return owner_.data(); }

void ProgressDisplay::Show(const std::string& caption, int maximum) {
  // The operations never nest; should one still start while a window is shown, it gets a fresh one.
  Close();
  current_ = std::make_unique<ProgressWindow>(owner_.data());
  // An owner that goes takes its progress window with it: nothing is left to close then.
  QObject::connect(current_.get(), &QObject::destroyed, [this] {
    (void)current_.release();
    blocker_.reset();
  });
  if (owner_) {
    blocker_ = std::make_unique<InputBlocker>(owner_->window());
    qApp->installEventFilter(blocker_.get());
  }
  current_->ProgressBar->setRange(0, maximum);
  current_->ProgressBar->setValue(0);
  current_->CaptionLabel->setText(QString::fromStdString(caption));
  current_->show();
}

void ProgressDisplay::Reset(const std::string& caption, int maximum) {
  if (!current_) return;
  current_->ProgressBar->setRange(0, maximum);
  current_->ProgressBar->setValue(0);
  current_->CaptionLabel->setText(QString::fromStdString(caption));
}

void ProgressDisplay::Step() {
  if (!current_) return;
  QProgressBar* bar = current_->ProgressBar;
  // Like the system's progress bar, a step past the maximum starts again from the minimum.
  int next = bar->value() + 1;
  bar->setValue(next > bar->maximum() ? bar->minimum() : next);
}

void ProgressDisplay::Close() {
  blocker_.reset();
  if (!current_) return;
  current_->hide();
  current_.reset();
}

}  // namespace tilewerk
