/*
 * Builds one set of actions for the selected tile and shares it between windows. Make wires the
 * trigger of each action to hand its command to run_, so a menu click and a shortcut take the same
 * path. groups_ keeps the actions in menu order: AddTo puts them all into a menu, AddKeysTo gives
 * a window those that have a shortcut. FollowClipboard switches the two paste actions on or off to
 * match the clipboard.
 */
#include "ui/TileActions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include "ui/EditorCommands.h"
#include "ui/TileClipboard.h"

namespace tilewerk {

TileActions::TileActions(QObject* owner, EditorCommands& commands,
                         std::function<void(const std::function<void()>&)> run)
    : QObject(owner), run_(std::move(run)) {
  Copy = Make("Textur kopieren", [&commands] { commands.CopySelectedTileToClipboard(); });
  Paste = Make("Textur einfügen", [&commands] { commands.PasteOntoSelectedTile(false); });
  PasteWithPalette = Make("Textur mit Palette einfügen", [&commands] { commands.PasteOntoSelectedTile(true); });
  Copy->setShortcut(QKeySequence::Copy);
  Paste->setShortcut(QKeySequence::Paste);
  PasteWithPalette->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
  FlipHorizontal = Make("Spiegeln (waagerecht)", [&commands] { commands.FlipSelectedTile(TileFlip::Horizontal); });
  FlipVertical = Make("Spiegeln (senkrecht)", [&commands] { commands.FlipSelectedTile(TileFlip::Vertical); });
  TurnRight = Make("90° nach rechts drehen", [&commands] { commands.RotateSelectedTile(1); });
  // The argument counts quarter turns to the right, so one turn to the left is three to the right:
  // 3 x 90° = 270°.
  TurnLeft = Make("90° nach links drehen", [&commands] { commands.RotateSelectedTile(3); });
  TurnHalf = Make("180° drehen", [&commands] { commands.RotateSelectedTile(2); });
  CopyTo = Make("Textur kopieren nach...", [&commands] { commands.CopySelectedTileTo(); });
  Swap = Make("Texturen tauschen...", [&commands] { commands.SwapSelectedTile(); });
  OwnPalette = Make("Eigene Palette für diese Textur", [&commands] { commands.GiveSelectedTileOwnPalette(); });
  // The keys of the common pixel editors where they have one.
  FlipHorizontal->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_H));
  FlipVertical->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_V));
  groups_ = {{Copy, Paste, PasteWithPalette},
             {FlipHorizontal, FlipVertical, TurnRight, TurnLeft, TurnHalf},
             {CopyTo, Swap},
             {OwnPalette}};
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TileActions::FollowClipboard);
  // dataChanged reports only later changes, so the state at the start is read once here.
  FollowClipboard();
}

void TileActions::FollowClipboard() {
  const bool possible = CanPasteTile(QApplication::clipboard()->mimeData());
  Paste->setEnabled(possible);
  PasteWithPalette->setEnabled(possible);
}

QAction* TileActions::Make(const char* text, std::function<void()> command) {
  // Owned by this object as its parent; the menus and windows that list the action only refer to
  // it.
  auto* action = new QAction(QString::fromUtf8(text), this);
  action->setShortcutContext(Qt::WindowShortcut);
  // A held key runs its command once: each run is a step of the history.
  action->setAutoRepeat(false);
  connect(action, &QAction::triggered, this, [this, command = std::move(command)] { run_(command); });
  return action;
}

void TileActions::AddTo(QMenu& menu) const {
  // Another program may have changed the clipboard without a word to this one.
  connect(&menu, &QMenu::aboutToShow, this, &TileActions::FollowClipboard);
  for (const std::vector<QAction*>& group : groups_) {
    for (QAction* action : group) menu.addAction(action);
    menu.addSeparator();
  }
}

// An action added to a widget answers its shortcut there without a menu being open. The turns,
// CopyTo, Swap and OwnPalette have no shortcut and are left out.
void TileActions::AddKeysTo(QWidget& window) const {
  for (const std::vector<QAction*>& group : groups_)
    for (QAction* action : group)
      if (!action->shortcut().isEmpty()) window.addAction(action);
}

}  // namespace tilewerk
