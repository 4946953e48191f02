// Files dropped onto the main window. A style file opens as "Texturdatei laden..." opens it;
// pictures dropped onto a tile or a palette are imported there: the window finds where the drop
// went, and the commands run the operation of the equivalent button after its dialog.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

#include "ops/Operations.h"
#include "platform/FileAccess.h"
#include "ui/Drops.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/QtHost.h"

namespace tilewerk {

namespace {

enum class DropTarget { None, Window, Tile, Palette };

struct Drop {
  DropTarget target = DropTarget::None;
  int slot = 0;  // the tile slot 1..8, or 0 for the enlarged tile; the palette slot 1..10
  std::vector<std::string> paths;
};

// What a drop of data at pos (in the window) would do.
Drop PlanDrop(const MainWindow& window, const QPoint& pos, const QMimeData* data) {
  Drop drop;
  drop.paths = LocalFiles(data);
  const size_t n = drop.paths.size();
  if (n == 0) return drop;
  if (n == 1 && IsStyleFile(drop.paths[0])) {
    drop.target = DropTarget::Window;
    return drop;
  }
  // A style file among pictures is neither a file to open nor a picture.
  for (const std::string& path : drop.paths)
    if (IsStyleFile(path)) return drop;

  const QWidget* under = window.childAt(pos);
  if (!under) return drop;
  if (under == window.EnlargedTile()) {
    drop.target = DropTarget::Tile;
    return drop;
  }
  for (const ImageControl* tile : window.TileSlots())
    if (under == tile) {
      drop.target = DropTarget::Tile;
      drop.slot = tile->Slot();
      return drop;
    }
  if (n == 1)
    for (const ImageControl* palette : window.PaletteSlots())
      if (under == palette) {
        drop.target = DropTarget::Palette;
        drop.slot = palette->Slot();
        return drop;
      }
  return drop;
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Taken on entering when it could be dropped somewhere; the moves then say where.
  if (LocalFiles(event->mimeData()).empty()) return event->ignore();
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!commands_.Idle() || PlanDrop(*this, event->position().toPoint(), event->mimeData()).target == DropTarget::None)
    return event->ignore();
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void MainWindow::dropEvent(QDropEvent* event) {
  Drop drop = PlanDrop(*this, event->position().toPoint(), event->mimeData());
  if (!commands_.Idle() || drop.target == DropTarget::None) return event->ignore();
  event->setDropAction(Qt::CopyAction);
  event->accept();
  const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);

  // The drag's source waits for the drop to end: boxes and dialogs come after it has.
  QMetaObject::invokeMethod(
      this,
      [this, drop, ctrl] {
        Guarded([&] {
          if (!commands_.Idle()) return;
          switch (drop.target) {
            case DropTarget::Window:
              if (commands_.MayDropChanges()) commands_.OpenStyleFile(drop.paths[0]);
              break;
            case DropTarget::Tile:
              commands_.ImportDroppedPictures(drop.slot == 0 ? SelectedTile() : FirstTile() + drop.slot - 1, drop.paths,
                                              ctrl);
              break;
            case DropTarget::Palette:
              commands_.ImportDroppedPalette(drop.slot, drop.paths[0]);
              break;
            case DropTarget::None:
              break;
          }
        });
      },
      Qt::QueuedConnection);
}

void MainWindow::TakeDropOnTile(int32_t tile, const std::vector<std::string>& paths, bool ctrl) {
  // As a drop on the strip: after the drag has ended, and only while no command holds the store.
  QMetaObject::invokeMethod(
      this,
      [this, tile, paths, ctrl] {
        Guarded([&] {
          if (commands_.Idle()) commands_.ImportDroppedPictures(tile, paths, ctrl);
        });
      },
      Qt::QueuedConnection);
}

}  // namespace tilewerk
