// tilewerk-cli tidy-palettes, run as a user would run it, checked on the saved file's bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "CliProcess.h"
#include "files/StyleFormat.h"
#include "support/StyleBuilder.h"
#include "support/StyleFileView.h"

namespace tilewerk {

namespace {

constexpr int BeyondTheCount = 110;
constexpr int CannotBeDrawn = 700;

// 100 palettes: every tenth (10, 20, ... 100) repeats the palette nine before it, those with a
// number 4, 9, 14, ... (p % 5 == 3 counted from 0) are named by no entry. A few entries name a palette
// beyond the count or one that cannot be drawn, and entries beyond the tiles are used too.
Bytes UntidyStyle() {
  auto palette = [](int p, int e, int b) -> uint8_t {
    if (p >= 100) return 0;
    if (p % 10 == 9) p -= 9;
    return PatternPaletteByte(p, e, b);
  };
  auto entry = [](int t) -> uint16_t {
    if (t % 1000 == 999) return BeyondTheCount;
    if (t % 1000 == 998) return CannotBeDrawn;
    int p = t * 7 % 100;
    if (p % 5 == 3) ++p;
    return static_cast<uint16_t>(p);
  };
  return StyleBuilder()
      .Chunk("FRNT", Bytes(100, 1))
      .Chunk("TILE", TileData(CompleteTilePages, PatternPixel))
      .Chunk("PPAL", PaletteData(2, palette))
      .Chunk("PALB", Bytes(PalBaseBytes, 0x42))
      .Chunk("PALX", PalIndexData(entry))
      .Chunk("BACK", Bytes(50, 2))
      .Data();
}

// The 1024 bytes of every palette an entry names, and the chunks the clean-up must not touch.
struct Contents {
  explicit Contents(const Bytes& file) : view(file), bytes(file) {}
  Bytes PaletteOfEntry(int e) {
    const int p = view.PalIndex(e);
    auto [place, added] = cache.try_emplace(p);
    if (added)
      for (int i = 0; i < 1024; ++i) place->second.push_back(view.PaletteByte(p, i / 4, i % 4));
    return place->second;
  }
  Bytes Chunk(const char* type) const {
    size_t at = 6;
    while (at + 8 <= bytes.size()) {
      uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | uint32_t{bytes[at + 7]} << 24;
      if (std::equal(type, type + 4, bytes.begin() + static_cast<long>(at)))
        return Bytes(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + 8 + size));
      at += 8 + size;
    }
    return {};
  }
  StyleFileView view;
  Bytes bytes;
  std::map<int, Bytes> cache;
};

const char* const Findings =
    "Information: 10 doppelte und 20 unbenutzte Paletten gefunden. "
    "Danach sind 70 von 640 Paletten belegt.\n";

TEST(TidyPalettes, EveryEntryKeepsItsColoursAndOnlyPaletteChunksChange) {
  TempDir dir;
  const std::string style = dir.File("demo.sty");
  const Bytes old = UntidyStyle();
  WriteFileBytes(style, old);

  const CliResult run = RunCli({"tidy-palettes", style}, dir);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Palette 10: doppelt, gleich Palette 1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Palette 4: unbenutzt\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Palette 5 wird Palette 4\n"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with(Findings)) << run.out;
  EXPECT_EQ(ReadFileBytes(dir.File("demo.$$$")), old);

  Contents before(old), after(ReadFileBytes(style));
  for (int e = 0; e < 16384; ++e) {
    const int was = before.view.PalIndex(e);
    if (was >= 100) {
      EXPECT_EQ(after.view.PalIndex(e), was) << "entry " << e;
      if (was == CannotBeDrawn) continue;  // beyond the file's palettes
    } else {
      EXPECT_LT(after.view.PalIndex(e), 70) << "entry " << e;
    }
    ASSERT_EQ(after.PaletteOfEntry(e), before.PaletteOfEntry(e)) << "entry " << e;
  }
  for (const char* type : {"FRNT", "TILE", "PALB", "BACK"}) EXPECT_EQ(after.Chunk(type), before.Chunk(type)) << type;
  // Nothing is left to find.
  const CliResult again = RunCli({"tidy-palettes", style, "--dry-run"}, dir);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "Information: Es gibt keine doppelten oder unbenutzten Paletten.\n");
}

TEST(TidyPalettes, ADryRunAndATidyFileSaveNothing) {
  TempDir dir;
  const std::string style = dir.File("demo.sty");
  const Bytes untidy = UntidyStyle();
  WriteFileBytes(style, untidy);
  const CliResult dry = RunCli({"tidy-palettes", "--dry-run", style}, dir);
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_TRUE(dry.out.ends_with(Findings)) << dry.out;
  EXPECT_EQ(ReadFileBytes(style), untidy);

  const Bytes tidy = StandardStyle();
  WriteFileBytes(style, tidy);
  const CliResult run = RunCli({"tidy-palettes", style}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(style), tidy);
  EXPECT_FALSE(std::filesystem::exists(dir.File("demo.$$$")));

  EXPECT_EQ(RunCli({"tidy-palettes", style, "--force"}, dir).status, 2);
  EXPECT_EQ(RunCli({"tidy-palettes"}, dir).status, 2);
}

}  // namespace

}  // namespace tilewerk
