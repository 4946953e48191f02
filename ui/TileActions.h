#pragma once
// The commands on the selected tile that every window showing tiles offers in its context menu
// (the main window's strip and enlarged tile, the overview, and any later view of a tile): mirror,
// turn, copy to and swap with another tile, give it a palette of its own, and the clipboard. One set of
// actions serves every window, so a menu entry and its key do the same wherever they are; a window takes them with
// AddTo.

#include <QObject>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace tilewerk {

class EditorCommands;

class TileActions : public QObject {
  Q_OBJECT
 public:
  // Each action runs its command through run, which guards it as the window guards its commands;
  // commands outlives the actions.
  TileActions(QObject* owner, EditorCommands& commands, std::function<void(const std::function<void()>&)> run);

  // The actions into a context menu, in groups.
  void AddTo(QMenu& menu) const;
  // Their keys work in window, wherever its focus is.
  void AddKeysTo(QWidget& window) const;

  QAction* Copy;
  QAction* Paste;
  QAction* PasteWithPalette;
  QAction* FlipHorizontal;
  QAction* FlipVertical;
  QAction* TurnRight;
  QAction* TurnLeft;
  QAction* TurnHalf;
  QAction* CopyTo;
  QAction* Swap;
  QAction* OwnPalette;

 private:
  QAction* Make(const char* text, std::function<void()> command);
  // The paste entries are enabled while the clipboard holds something a paste takes.
  void FollowClipboard();
  std::function<void(const std::function<void()>&)> run_;
  std::vector<std::vector<QAction*>> groups_;
};

}  // namespace tilewerk
