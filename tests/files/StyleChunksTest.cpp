#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "files/StyleChunks.h"
#include "ops/FileOperations.h"
#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

struct Listed {
  std::string type;
  int64_t offset;
  int32_t size;
  bool operator==(const Listed&) const = default;
};

std::vector<Listed> Summary(const StyleChunkWalk& walk) {
  std::vector<Listed> out;
  for (const auto& c : walk.chunks) out.push_back({ChunkTypeText(c), c.offset, c.size});
  return out;
}

TEST(WalkStyleChunks, ListsEveryChunkAndStopsCleanlyOnDamage) {
  const auto two = StyleBuilder().Chunk("RECY", Bytes(10)).Chunk("PALB", Bytes(16));
  const std::vector<Listed> twoListed = {{"RECY", 6, 10}, {"PALB", 24, 16}};
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<Listed> chunks;
    ChunkWalkEnd end;
  } cases[] = {
      {"two chunks", two.Data(), twoListed, ChunkWalkEnd::Complete},
      {"header only", Bytes(6), {}, ChunkWalkEnd::Complete},
      {"header cut", Bytes(4), {}, ChunkWalkEnd::HeaderMissing},
      {"three stray bytes", StyleBuilder(two).Raw({1, 2, 3}).Data(), twoListed, ChunkWalkEnd::HeaderCut},
      {"negative size",
       StyleBuilder(two).ChunkWithSize("SPRG", -8, Bytes(20)).Data(),
       {{"RECY", 6, 10}, {"PALB", 24, 16}, {"SPRG", 48, -8}},
       ChunkWalkEnd::NegativeSize},
      {"past the end",
       StyleBuilder(two).ChunkWithSize("\x01X\"\\", 100, Bytes(99)).Data(),
       {{"RECY", 6, 10}, {"PALB", 24, 16}, {"\x01X\"\\", 48, 100}},
       ChunkWalkEnd::PastEnd},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir.File("s.sty"), c.bytes);
    auto walk = WalkStyleChunks(dir.File("s.sty"));
    EXPECT_EQ(Summary(walk), c.chunks);
    EXPECT_EQ(walk.end, c.end);
  }
}

// info lists the chunks of the file its load read: a save that puts another file in its place
// between the two must not mix the palettes of one file with the chunks of the other.
TEST(VisitStyleChunks, WalksTheFileTheLoadReadEvenAfterItWasReplaced) {
  RecordingHost host;
  store.CreateTables();
  TempDir dir;
  const std::string path = dir.File("s.sty");
  WriteFileBytes(path, StandardStyle(1, 40));
  WriteFileBytes(dir.File("first.sty"), StandardStyle(1, 40));
  const std::vector<Listed> expected = Summary(WalkStyleChunks(dir.File("first.sty")));
  std::optional<BinaryFile> open;
  ASSERT_TRUE(LoadStyleFile(host, store, path, StyleAccess::ReadOnly, &open).Done());
  ASSERT_TRUE(open && open->IsOpen());
  WriteFileBytes(dir.File("next.sty"), StandardStyle(2, 100));
  // As a save puts its file in place (std::rename replaces nothing on Windows).
#ifdef _WIN32
  // Windows 10 replaces a file open with FILE_SHARE_DELETE; Wine and older systems refuse, and
  // then there is no other file to mix in (WindowsFiles.AFileBeingReadIsReplacedOrKeptWhole).
  try {
    RenameFileReplace(dir.File("next.sty"), path);
  } catch (const FileError& e) {
    GTEST_SKIP() << "this system does not replace a file being read: " << e.what();
  }
#else
  RenameFileReplace(dir.File("next.sty"), path);
#endif
  StyleChunkWalk walk;
  VisitStyleChunks(*open, [&](const StyleChunk& c) { walk.chunks.push_back(c); });
  EXPECT_EQ(Summary(walk), expected);
  EXPECT_NE(Summary(WalkStyleChunks(path)), expected);
  EXPECT_TRUE(host.Errors().empty());
}

}  // namespace

}  // namespace tilewerk
