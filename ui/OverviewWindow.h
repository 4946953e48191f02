#pragma once
// "Übersicht aller Texturen": the whole tileset at a glance beside the main window, and the
// palettes in use. It is a view of the document: it draws again only what a change touched.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ops/StyleDocument.h"

class QLabel;
class QMenu;
class QTabWidget;

namespace tilewerk {

class PaletteOverview;
class TileActions;
class TileOverview;

inline constexpr const char* OverviewCaption = "Übersicht aller Texturen";

// What the overview asks of the window it belongs to.
struct OverviewLinks {
  std::function<void(int32_t tile)> selectTile;
  std::function<void(int32_t palette)> selectPalette;
  std::function<void(int32_t tile, const std::vector<std::string>& paths, bool ctrl)> dropOnTile;
  // The strip's tooltip of a tile.
  std::function<QString(int32_t tile)> tileToolTip;
  // Whether the document is in the state its file holds.
  std::function<bool()> saved;
  // The commands on the selected tile: the tiles' context menu, which selects the tile first, and
  // their keys. None: no menu.
  const TileActions* tileActions = nullptr;
};

class OverviewWindow : public QWidget, public DocumentObserver {
  Q_OBJECT
 public:
  // The window registers itself with the document, which outlives it, and draws every change it is
  // told, also what a failure left half done: it shows the store as it is.
  OverviewWindow(QWidget* owner, StyleDocument& document, OverviewLinks links);
  ~OverviewWindow() override;

  void DocumentChanged(const DocumentChange& change) override;
  // The main window's selection: the frame, and the marks of the tiles in the selected palette.
  void SelectionChanged(int32_t tile, int32_t palette);
  // Shows the window, the selected tile in view.
  void Open();

  TileOverview* Tiles() const { return tiles_; }
  PaletteOverview* Palettes() const { return palettes_; }
  QTabWidget* Views() const { return views_; }
  QLabel* MarkLine() const { return markLine_; }
  // The tiles' context menu; nullptr without tile actions.
  QMenu* TileMenu() const { return tileMenu_; }

 protected:
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateMarkLine();
  // The palettes' users and duplicates, and the tiles marked with the selected palette, as the
  // store holds them now.
  void RefreshPaletteUse();
  void Remember() const;
  // Before each showing: the remembered place, or at first beside the owner, moved (and the size
  // cut) so that the whole window with its frame lies in the free area of the owner's screen.
  void PlaceOnScreen();

  OverviewLinks links_;
  QTabWidget* views_;
  TileOverview* tiles_;
  PaletteOverview* palettes_;
  QLabel* markLine_;
  QMenu* tileMenu_ = nullptr;
  int32_t selectedTile_ = 0;
  int32_t selectedPalette_ = 0;
  // What RefreshPaletteUse last went by: a change of pixels alone (a stroke under the pen) leaves
  // it as it was, and the lists are not worked out and drawn again.
  PalIndexTable usePalIndex_{};
  int32_t usePaletteCount_ = -1;
  // A place to keep: one remembered from an earlier start, or the one the window was last shown at.
  bool placed_ = false;
  bool shownBefore_ = false;
  StyleDocument& document_;
};

}  // namespace tilewerk
