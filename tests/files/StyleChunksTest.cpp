#include <gtest/gtest.h>

#include "files/StyleChunks.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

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

}  // namespace

}  // namespace tilewerk
