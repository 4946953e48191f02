// The document's observers: who is told what, and that a view may go while it is told.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ops/StyleDocument.h"

namespace tilewerk {

namespace {

struct Watcher : DocumentObserver {
  std::vector<DocumentChange> heard;
  std::function<void()> onChange;
  void DocumentChanged(const DocumentChange& change) override {
    heard.push_back(change);
    if (onChange) onChange();
  }
};

DocumentChange TileChange(int32_t tile) {
  DocumentChange change;
  change.tiles.set(static_cast<size_t>(tile));
  return change;
}

TEST(StyleDocumentTest, ChangeNamesWhatItTouched) {
  DocumentChange change = TileChange(17);
  change.palettes.set(640);
  EXPECT_TRUE(change.Tile(17));
  EXPECT_FALSE(change.Tile(18));
  EXPECT_FALSE(change.Tile(0));
  EXPECT_FALSE(change.Tile(992));
  EXPECT_TRUE(change.Palette(640));
  EXPECT_FALSE(change.Palette(1));
  EXPECT_FALSE(change.Palette(641));

  DocumentChange everything;
  everything.everything = true;
  EXPECT_TRUE(everything.Tile(991) && everything.Palette(1) && everything.Content());

  DocumentChange saved;
  saved.savedState = true;
  EXPECT_FALSE(saved.Content());
  EXPECT_TRUE(saved.Any());
}

TEST(StyleDocumentTest, ObserversAreToldUntilTheyGo) {
  StyleDocument document;
  Watcher first, second;
  document.AddObserver(first);
  document.AddObserver(second);
  document.AddObserver(first);

  document.Tell(TileChange(3));
  document.Tell(DocumentChange{});  // touched nothing: nobody hears of it
  ASSERT_EQ(first.heard.size(), 1u);
  EXPECT_TRUE(first.heard[0].Tile(3));
  EXPECT_EQ(second.heard.size(), 1u);

  document.RemoveObserver(first);
  document.RemoveObserver(first);
  document.Tell(TileChange(4));
  EXPECT_EQ(first.heard.size(), 1u);
  EXPECT_EQ(second.heard.size(), 2u);
}

TEST(StyleDocumentTest, AnObserverMayGoWhileTheDocumentTells) {
  StyleDocument document;
  Watcher closing, later;
  auto gone = std::make_unique<Watcher>();
  // The first one told closes itself and the view behind it, which is gone before its turn.
  closing.onChange = [&] {
    document.RemoveObserver(closing);
    document.RemoveObserver(*gone);
    gone.reset();
  };
  document.AddObserver(closing);
  document.AddObserver(*gone);
  document.AddObserver(later);

  document.Tell(TileChange(1));
  document.Tell(TileChange(2));
  EXPECT_EQ(closing.heard.size(), 1u);
  EXPECT_EQ(later.heard.size(), 2u);
}

}  // namespace

}  // namespace tilewerk
