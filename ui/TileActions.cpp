#include "ui/TileActions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include "ui/EditorCommands.h"

namespace tilewerk {

TileActions::TileActions(QObject* owner, EditorCommands& commands,
                         std::function<void(const std::function<void()>&)> run)
    : QObject(owner), run_(std::move(run)) {
  FlipHorizontal = Make("Spiegeln (waagerecht)", [&commands] { commands.FlipSelectedTile(TileFlip::Horizontal); });
  FlipVertical = Make("Spiegeln (senkrecht)", [&commands] { commands.FlipSelectedTile(TileFlip::Vertical); });
  TurnRight = Make("90° nach rechts drehen", [&commands] { commands.RotateSelectedTile(1); });
  TurnLeft = Make("90° nach links drehen", [&commands] { commands.RotateSelectedTile(3); });
  TurnHalf = Make("180° drehen", [&commands] { commands.RotateSelectedTile(2); });
  CopyTo = Make("Textur kopieren nach...", [&commands] { commands.CopySelectedTileTo(); });
  Swap = Make("Texturen tauschen...", [&commands] { commands.SwapSelectedTile(); });
  OwnPalette = Make("Eigene Palette für diese Textur", [&commands] { commands.GiveSelectedTileOwnPalette(); });
  // The keys of the common pixel editors where they have one.
  FlipHorizontal->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_H));
  FlipVertical->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_V));
  groups_ = {{FlipHorizontal, FlipVertical, TurnRight, TurnLeft, TurnHalf}, {CopyTo, Swap}, {OwnPalette}};
}

QAction* TileActions::Make(const char* text, std::function<void()> command) {
  auto* action = new QAction(QString::fromUtf8(text), this);
  action->setShortcutContext(Qt::WindowShortcut);
  // A held key runs its command once: each run is a step of the history.
  action->setAutoRepeat(false);
  connect(action, &QAction::triggered, this, [this, command = std::move(command)] { run_(command); });
  return action;
}

void TileActions::AddTo(QMenu& menu) const {
  for (const std::vector<QAction*>& group : groups_) {
    for (QAction* action : group) menu.addAction(action);
    menu.addSeparator();
  }
}

void TileActions::AddKeysTo(QWidget& window) const {
  for (const std::vector<QAction*>& group : groups_)
    for (QAction* action : group)
      if (!action->shortcut().isEmpty()) window.addAction(action);
}

}  // namespace tilewerk
