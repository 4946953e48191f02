#pragma once
// Where a window of its own beside the main window opens.

class QWidget;

namespace tilewerk {

// Before a showing of window: the remembered place (placed), or at first beside its owner, moved
// (and the size cut) so that the whole window with its frame lies in the free area of the owner's
// screen. shownBefore: the window itself has been shown, so its own frame is known.
void PlaceInsideScreen(QWidget& window, bool placed, bool shownBefore);

}  // namespace tilewerk
