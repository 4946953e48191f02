// The demo style file, to try the editor and the command line on without a game's files.
// Everything in it is made here, the same bytes on every run.

#include "files/SampleStyle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "files/StyleChunks.h"
#include "files/StyleFormat.h"
#include "store/StyleStore.h"

namespace tilewerk {

namespace {

using Bytes = std::vector<uint8_t>;

// Not a multiple of 64, so that the last PPAL page ends in all-zero palettes.
constexpr int kDemoPalettes = 150;
constexpr int kDemoPalettePages = kDemoPalettes / PalettesPerPage + 1;  // what the writer writes back

// Palette entries every demo palette shares, so that labels read the same in every palette.
constexpr uint8_t kBlack = 0;
constexpr uint8_t kWhite = 255;

// 5x7 glyphs for the digits and the capital letters.
using Glyph = std::array<const char*, 7>;
constexpr std::array<Glyph, 36> kGlyphs = {{
    {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "},  // 0
    {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},
    {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"},
    {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "},
    {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "},
    {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "},
    {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "},
    {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "},
    {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "},
    {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "},  // 9
    {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"},  // A
    {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "},
    {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "},
    {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "},
    {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"},
    {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "},
    {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"},
    {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"},
    {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},
    {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "},
    {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"},
    {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"},
    {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"},
    {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"},
    {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "},
    {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "},
    {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"},
    {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"},
    {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "},
    {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "},
    {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "},
    {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "},
    {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "},
    {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"},
    {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "},
    {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"},  // Z
}};

// A tile drawn row by row: pixel (x, y) is bytes[y * 64 + x].
struct Picture {
  std::array<uint8_t, 64 * 64> bytes{};
  uint8_t& At(int x, int y) { return bytes[static_cast<size_t>(y) * 64 + x]; }
  void Fill(int x0, int y0, int w, int h, uint8_t value) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) At(x, y) = value;
  }
  void Draw(char ch, int x0, int y0, int scale, uint8_t value) {
    const Glyph& glyph = kGlyphs[ch <= '9' ? ch - '0' : ch - 'A' + 10];
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (glyph[row][col] == '#') Fill(x0 + col * scale, y0 + row * scale, scale, scale, value);
  }
};

// Eight backgrounds in turn, so that neighbouring tiles differ at a glance even without labels.
uint8_t Background(int tile, int x, int y) {
  switch (tile % 8) {
    case 0:
      return (y / 8) % 2 ? 200 : 60;  // horizontal stripes
    case 1:
      return (x / 8) % 2 ? 200 : 60;  // vertical stripes
    case 2:
      return ((x + y) / 8) % 2 ? 180 : 40;  // diagonal stripes
    case 3:
      return static_cast<uint8_t>(1 + x * 4);  // gradient left to right
    case 4:
      return static_cast<uint8_t>(1 + y * 4);  // gradient top to bottom
    case 5:
      return (x / 8 + y / 8) % 2 ? 220 : 30;  // chequerboard
    case 6: {                                 // rings
      int dx = 2 * x - 63, dy = 2 * y - 63;
      return static_cast<int>(std::sqrt(dx * dx + dy * dy)) / 12 % 2 ? 170 : 70;
    }
    default:
      return static_cast<uint8_t>(1 + (x + y) * 2);  // diagonal gradient
  }
}

// Tile t: its background, its number in white on black at the top left, and a large letter
// (A..Z in turn) at the bottom right.
Picture DemoTile(int tile) {
  Picture picture;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) picture.At(x, y) = Background(tile, x, y);
  std::string number = std::to_string(tile);
  number.insert(0, 3 - number.size(), '0');
  picture.Fill(1, 1, 38, 18, kBlack);
  for (int i = 0; i < 3; ++i) picture.Draw(number[i], 3 + i * 12, 3, 2, kWhite);
  picture.Fill(36, 28, 26, 34, kBlack);
  picture.Draw(static_cast<char>('A' + (tile - 1) % 26), 39, 31, 4, kWhite);
  return picture;
}

Bytes DemoTiles() {
  Bytes data(static_cast<size_t>(CompleteTilePages) * StylePageBytes, 0);  // file tile 0 stays black
  for (int t = 1; t <= MaxTiles; ++t) {
    Picture picture = DemoTile(t);
    uint8_t* page = data.data() + static_cast<size_t>(t / 16) * StylePageBytes;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) page[TilePixelOffset(t % 16, x, y)] = picture.At(x, y);
  }
  return data;
}

struct Colour {
  uint8_t blue, green, red;
};

// A hue (0..360) at full saturation, scaled by level (0..1).
Colour Hue(double hue, double level) {
  auto channel = [&](double shift) {
    double k = std::fmod(shift + hue / 60.0, 6.0);
    double v = 1.0 - std::max(0.0, std::min({k, 4.0 - k, 1.0}));
    return static_cast<uint8_t>(std::lround(255.0 * level * v));
  };
  return {channel(1), channel(3), channel(5)};
}

// Palette 0 is a grey ramp; every other one runs from black through its own hue to white, the hues
// a golden angle apart so that palettes next to each other look different.
Colour DemoColour(int palette, int entry) {
  if (entry == kBlack) return {0, 0, 0};
  if (entry == kWhite) return {255, 255, 255};
  if (palette == 0) {
    auto grey = static_cast<uint8_t>(entry);
    return {grey, grey, grey};
  }
  double hue = std::fmod(palette * 137.507764, 360.0);
  if (entry < 128) return Hue(hue, entry / 127.0);
  Colour full = Hue(hue, 1.0);
  double toWhite = (entry - 127) / 128.0;
  auto mix = [&](uint8_t c) { return static_cast<uint8_t>(std::lround(c + (255 - c) * toWhite)); };
  return {mix(full.blue), mix(full.green), mix(full.red)};
}

Bytes DemoPalettes() {
  Bytes data(static_cast<size_t>(kDemoPalettePages) * StylePageBytes, 0);
  for (int p = 0; p < kDemoPalettes; ++p) {
    uint8_t* page = data.data() + static_cast<size_t>(p / PalettesPerPage) * StylePageBytes;
    for (int e = 0; e < 256; ++e) {
      Colour c = DemoColour(p, e);
      page[PaletteByteOffset(p % PalettesPerPage, e, 0)] = c.blue;
      page[PaletteByteOffset(p % PalettesPerPage, e, 1)] = c.green;
      page[PaletteByteOffset(p % PalettesPerPage, e, 2)] = c.red;
    }
  }
  return data;
}

// Tile t gets palette (61 t) mod 150: neighbours differ, and all three PPAL pages are in use.
// Entry 0 and the entries behind the last tile name palette 0, as every entry names a palette
// that exists.
Bytes DemoPalIndex() {
  Bytes data(PalIndexBytes, 0);
  for (int t = 1; t <= MaxTiles; ++t) data[2 * t] = static_cast<uint8_t>(t * 61 % kDemoPalettes);
  return data;
}

void AddChunk(Bytes& file, const char* type, const Bytes& data) {
  const auto header = ChunkHeader(type, static_cast<int64_t>(data.size()));
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), data.begin(), data.end());
}

Bytes Counting(size_t n, uint8_t start) {
  Bytes data(n);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(start + i);
  return data;
}

}  // namespace

std::vector<uint8_t> SampleStyleBytes() {
  Bytes file = {'G', 'B', 'S', 'T', 0xBC, 0x02};  // the game's signature and version 700
  AddChunk(file, "RECY", Counting(12, 1));
  AddChunk(file, "DELX", Counting(20, 0x40));
  AddChunk(file, "TILE", DemoTiles());
  AddChunk(file, "PPAL", DemoPalettes());
  Bytes palb(PalBaseBytes, 0);
  palb[0] = kDemoPalettes;  // the game counts its tile palettes here
  AddChunk(file, "PALB", palb);
  AddChunk(file, "PALX", DemoPalIndex());
  AddChunk(file, "SPRB", Counting(12, 0x80));
  AddChunk(file, "FONB", Counting(6, 0xF0));
  return file;
}

}  // namespace tilewerk
