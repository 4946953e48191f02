#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
// GCC 12 warns inside libstdc++'s regex about a std::function it cannot see initialised; the
// code is the library's, and the warning a known false positive of that compiler.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <set>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "ops/StyleDocument.h"
#include "files/StyleFormat.h"
#include "ops/FileOperations.h"
#include "store/StyleStore.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

struct InfoChunk {
  std::string type;
  int64_t offset, size;
};

struct Info {
  int paletteCount = -1;
  std::vector<InfoChunk> chunks;
  std::vector<int> tilePalettes;
};

// A path as a JSON string holds it: the quote and the backslash (Windows' folder separator)
// escaped.
std::string JsonText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Reads the fields back out of info's JSON, holding it to the documented shape on the way.
Info ParseInfo(const std::string& json, const std::string& path) {
  Info info;
  EXPECT_EQ(json.rfind("{\n  \"file\": \"" + JsonText(path) + "\",\n", 0), 0u) << json.substr(0, 200);
  std::smatch m;
  if (std::regex_search(json, m, std::regex("\"paletteCount\": (\\d+),"))) info.paletteCount = std::stoi(m[1]);
  std::regex chunk("\\{\"type\": \"((?:[^\"\\\\]|\\\\.)*)\", \"offset\": (\\d+), \"size\": (-?\\d+)\\}");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), chunk); it != std::sregex_iterator(); ++it)
    info.chunks.push_back({(*it)[1], std::stoll((*it)[2]), std::stoll((*it)[3])});
  size_t list = json.find("\"tilePalettes\": [");
  EXPECT_NE(list, std::string::npos);
  if (list == std::string::npos) return info;
  std::string numbers = json.substr(list, json.find(']', list) - list);
  std::regex number("\\d+");
  for (auto it = std::sregex_iterator(numbers.begin(), numbers.end(), number); it != std::sregex_iterator(); ++it)
    info.tilePalettes.push_back(std::stoi(it->str()));
  EXPECT_TRUE(json.ends_with("\n  ]\n}\n")) << "one JSON object, closed on the last line";
  return info;
}

TEST(SampleAndInfo, DemoFileHasTheDocumentedMakeUp) {
  TempDir dir;
  std::string style = dir.File("demo.sty");
  CliResult sample = RunCli({"sample", style}, dir);
  ASSERT_EQ(sample.status, 0) << sample.err;
  EXPECT_EQ(sample.out + sample.err, "");

  CliResult run = RunCli({"info", style}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  Info info = ParseInfo(run.out, style);

  // Chunks: two of other types, the four in the order of the table, two more; back to back.
  std::vector<std::string> types;
  for (const auto& c : info.chunks) types.push_back(c.type);
  EXPECT_EQ(types, (std::vector<std::string>{"RECY", "DELX", "TILE", "PPAL", "PALB", "PALX", "SPRB", "FONB"}));
  int64_t offset = StyleHeaderBytes;
  for (const auto& c : info.chunks) {
    EXPECT_EQ(c.offset, offset) << c.type;
    offset += 8 + c.size;
  }
  // Complete chunks, and the PPAL page count the writer writes back, so that saving unchanged
  // keeps every byte.
  if (info.chunks.size() == 8) {
    EXPECT_EQ(info.chunks[2].size, CompleteTilePages * StylePageBytes);
    EXPECT_EQ(info.chunks[3].size, (info.paletteCount / 64 + 1) * StylePageBytes);
    EXPECT_EQ(info.chunks[4].size, PalBaseBytes);
    EXPECT_EQ(info.chunks[5].size, PalIndexBytes);
  }
  EXPECT_EQ(offset, static_cast<int64_t>(ReadFileBytes(style).size()));

  EXPECT_GT(info.paletteCount, 64);
  EXPECT_NE(info.paletteCount % 64, 0) << "the last page must end in all-zero palettes";
  ASSERT_EQ(info.tilePalettes.size(), 991u);
  std::set<int> pagesInUse, palettesInUse;
  for (int p : info.tilePalettes) {
    EXPECT_GE(p, 1);
    EXPECT_LE(p, info.paletteCount);
    pagesInUse.insert((p - 1) / 64);
    palettesInUse.insert(p);
  }
  EXPECT_GE(pagesInUse.size(), 2u);
  EXPECT_GE(palettesInUse.size(), 50u);

  // Made the same way every time.
  Bytes first = ReadFileBytes(style);
  std::string again = dir.File("again.sty");
  ASSERT_EQ(RunCli({"sample", again}, dir).status, 0);
  EXPECT_EQ(ReadFileBytes(again), first);
}

TEST(SampleAndInfo, DemoTilesDifferIndexEntriesNamePalettesAndSavingKeepsEveryByte) {
  TempDir dir;
  std::string style = dir.File("demo.sty");
  ASSERT_EQ(RunCli({"sample", style}, dir).status, 0);
  RecordingHost host;
  store.Reset();
  store.CreateTables();
  ASSERT_TRUE(LoadStyleFile(host, store, style).Done());
  std::set<Tile> tiles(store.Tiles->begin(), store.Tiles->end());
  EXPECT_EQ(tiles.size(), static_cast<size_t>(MaxTiles));
  for (int n = 0; n < PalIndexEntries; ++n) ASSERT_LT(store.PalIndex[n], store.PaletteCount) << "entry " << n;

  // Saved unchanged, it keeps every byte: tile 0, the PPAL page count, the chunks around the four.
  Bytes before = ReadFileBytes(style);
  ASSERT_TRUE(SaveStyleFile(host, store, style).Done());
  EXPECT_TRUE(ReadFileBytes(style) == before);
  EXPECT_TRUE(host.messages.empty());
  store.Reset();
}

// Ten palettes, the seventh a copy of the third and the ninth named by no entry; the entries
// beyond the tiles name the tenth, and the last one a palette that cannot be drawn.
TEST(SampleAndInfo, PalettesCountTheirEntriesAndNameTheEarlierPaletteTheyRepeat) {
  TempDir dir;
  const std::string style = dir.File("untidy.sty");
  auto palette = [](int p, int e, int b) -> uint8_t {
    if (p >= 10) return 0;
    return PatternPaletteByte(p == 6 ? 2 : p, e, b);
  };
  auto entry = [](int t) -> uint16_t {
    if (t == PalIndexEntries - 1) return 700;
    return static_cast<uint16_t>(t <= MaxTiles ? t % 8 : 9);
  };
  WriteFileBytes(style, StyleBuilder()
                            .Chunk("TILE", TileData(CompleteTilePages, PatternPixel))
                            .Chunk("PPAL", PaletteData(1, palette))
                            .Chunk("PALB", Bytes(PalBaseBytes, 0))
                            .Chunk("PALX", PalIndexData(entry))
                            .Data());
  CliResult run = RunCli({"info", style}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  Info info = ParseInfo(run.out, style);
  EXPECT_EQ(info.paletteCount, 10);
  ASSERT_EQ(info.tilePalettes.size(), 991u) << "the earlier keys keep their shape";
  EXPECT_EQ(info.tilePalettes[7], 1);
  EXPECT_EQ(info.tilePalettes[990], 8);
  // The entries of file tiles 0..991 over eight palettes: 124 each.
  const std::string palettes =
      "  \"palettes\": [\n"
      "    {\"palette\": 1, \"users\": 124},\n"
      "    {\"palette\": 2, \"users\": 124},\n"
      "    {\"palette\": 3, \"users\": 124},\n"
      "    {\"palette\": 4, \"users\": 124},\n"
      "    {\"palette\": 5, \"users\": 124},\n"
      "    {\"palette\": 6, \"users\": 124},\n"
      "    {\"palette\": 7, \"users\": 124, \"duplicateOf\": 3},\n"
      "    {\"palette\": 8, \"users\": 124},\n"
      "    {\"palette\": 9, \"users\": 0},\n"
      "    {\"palette\": 10, \"users\": 15391}\n"
      "  ]\n}\n";
  EXPECT_TRUE(run.out.ends_with("\n  ],\n" + palettes)) << run.out.substr(run.out.size() - std::min<size_t>(600, run.out.size()));
}

TEST(SampleAndInfo, LoadErrorEndsWithStatus1AndWritesNothing) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string path;
    std::string err;
  } cases[] = {
      {"cut file", dir.File("cut.sty"),
       "Fehler: Fehler beim Laden der Texturdatei: \nLesefehler/Lesen hinter Dateiende!\n"},
      {"missing file", dir.File("missing.sty"), "Fehler: Fehler beim Laden der Texturdatei: \nDatei nicht gefunden\n"},
  };
  WriteFileBytes(dir.File("cut.sty"), {'G', 'B', 'S'});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CliResult run = RunCli({"info", c.path}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(ReadFileBytes(dir.File("cut.sty")), (Bytes{'G', 'B', 'S'}));

  CliResult sample = RunCli({"sample", dir.File("no-such-folder/demo.sty")}, dir);
  EXPECT_EQ(sample.status, 1);
  EXPECT_EQ(sample.err, "Fehler: Datei nicht gefunden.\n");
}

TEST(SampleAndInfo, UsageErrorsEndWithStatus2) {
  TempDir dir;
  std::vector<std::vector<std::string>> cases = {
      {}, {"info"}, {"info", "a.sty", "b.sty"}, {"sample"}, {"sample", "a.sty", "b.sty"}, {"nonsense", "a.sty"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? "no command" : args[0] + " with " + std::to_string(args.size() - 1));
    CliResult run = RunCli(args, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("tilewerk-cli: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("Aufruf: tilewerk-cli"), std::string::npos);
  }
  EXPECT_FALSE(std::ifstream(dir.File("a.sty")).good());
}

TEST(SampleAndInfo, HelpNamesWhatIsWrongWithItsArguments) {
  TempDir dir;
  CliResult one = RunCli({"help", "info"}, dir);
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.out.rfind("Aufruf: tilewerk-cli info STYLE\n", 0), 0u) << one.out;

  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"help", "info", "extra"}, "tilewerk-cli: zu viele Argumente: extra\n"},
      {{"help", "nonsense"}, "tilewerk-cli: Unbekannter Befehl: nonsense\n"},
  };
  for (const auto& [args, firstLine] : refused) {
    CliResult run = RunCli(args, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind(firstLine, 0), 0u) << run.err;
  }
}

// The help describes the one lock that the Linux and the Windows build both take.
TEST(SampleAndInfo, HelpDescribesTheSaveLock) {
  TempDir dir;
  CliResult help = RunCli({"help"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("\nSperre: ein Befehl, der STYLE ändert, hält vom Laden bis zum Ende des Speicherns eine "
                          "exklusive\nSperre auf dem ersten Byte der Datei tilewerk.lock im Ordner der Texturdatei"),
            std::string::npos)
      << help.out;
}

TEST(SampleAndInfo, InfoEscapesOddTypesAndPathsAndListsChunksBehindTheFour) {
  TempDir dir;
  // A quote in the name where the system allows one; on Windows the temporary folder's
  // backslashes are the characters to escape.
#ifdef _WIN32
  const std::string name = "odd.sty", nameInJson = "odd.sty";
#else
  const std::string name = "quote\"d.sty", nameInJson = "quote\\\"d.sty";
#endif
  std::string style = dir.File(name);
  Bytes file = StandardStyle(1, 40);
  file = StyleBuilder("")
             .Raw(file)
             .Chunk(std::string("\x01\xFF"
                                "A\"",
                                4),
                    Bytes(3))
             .Data();
  WriteFileBytes(style, file);
  CliResult run = RunCli({"info", style}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"file\": \"" + JsonText(dir.File("")) + nameInJson + "\""), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("{\"type\": \"\\u0001\\u00ffA\\\"\", \"offset\": " + std::to_string(file.size() - 11) +
                         ", \"size\": 3}"),
            std::string::npos)
      << run.out;
}

}  // namespace

}  // namespace tilewerk
