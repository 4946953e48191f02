#pragma once
// The open style file as one object: its store, and the observers that redraw what changed in it.
// Each front end holds one; only ops/ changes it.

#include <bitset>
#include <cstdint>
#include <vector>

#include "store/StyleStore.h"

namespace tilewerk {

// What one change of a document touched, in the numbers the editor shows. A tile counts as changed
// when its pixels or its palette index entry did, for either changes how it is drawn; a palette when
// its colours did, or when it came into use or went out of it (the count of palettes in use).
struct DocumentChange {
  std::bitset<MaxTiles + 1> tiles;        // bit n: tile n (1..991)
  std::bitset<MaxPalettes + 1> palettes;  // bit p: palette p (1..640)
  // A file was loaded, or the document was reset: every tile and palette may be new.
  bool everything = false;
  // The document went from saved to unsaved or back.
  bool savedState = false;

  bool Tile(int32_t tile) const { return everything || (tile >= 1 && tile <= MaxTiles && tiles.test(tile)); }
  bool Palette(int32_t palette) const {
    return everything || (palette >= 1 && palette <= MaxPalettes && palettes.test(palette));
  }
  // Something the strips show changed.
  bool Content() const { return everything || tiles.any() || palettes.any(); }
  bool Any() const { return Content() || savedState; }
};

// A view of a document. It is told after each change that touched anything; it may unregister
// itself, or another observer, while it is being told.
class DocumentObserver {
 public:
  virtual void DocumentChanged(const DocumentChange& change) = 0;

 protected:
  ~DocumentObserver() = default;
};

class StyleDocument {
 public:
  StyleDocument() = default;
  StyleDocument(const StyleDocument&) = delete;
  StyleDocument& operator=(const StyleDocument&) = delete;

  const StyleStore& Store() const;
  StyleStore& Store();

  // An observer registered twice is told once; one that is not registered is not removed.
  void AddObserver(DocumentObserver& observer);
  void RemoveObserver(DocumentObserver& observer);

  // Tells the observers, in the order they registered; nothing when the change touched nothing.
  void Tell(const DocumentChange& change);

 private:
  std::vector<DocumentObserver*> observers_;
};

}  // namespace tilewerk
