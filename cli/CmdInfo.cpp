// `info STYLE`: what the editor would show of a style file, as one JSON object on stdout.

#include <cstdio>
#include <string>

#include "cli/Cli.h"
#include "files/StyleChunks.h"
#include "store/UGlob.h"

namespace tilewerk {

namespace {

std::string Escaped(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", byte);
  return text;
}

// A path as given: quotes, backslashes and control characters escaped, everything else (UTF-8
// included) passed through.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    auto byte = static_cast<uint8_t>(ch);
    if (ch == '"' || ch == '\\')
      out += std::string("\\") + ch;
    else if (byte < 0x20 || byte == 0x7F)
      out += Escaped(byte);
    else
      out += ch;
  }
  return out + "\"";
}

// A chunk type is four single bytes, not UTF-8: anything outside printable ASCII becomes an escape.
std::string JsonChunkType(const StyleChunk& chunk) {
  std::string out = "\"";
  for (uint8_t byte : chunk.type) {
    if (byte == '"' || byte == '\\')
      out += std::string("\\") + static_cast<char>(byte);
    else if (byte < 0x20 || byte >= 0x7F)
      out += Escaped(byte);
    else
      out += static_cast<char>(byte);
  }
  return out + "\"";
}

int Info(const std::vector<std::string>& args) {
  ExpectArgs(args, 1, 1);
  const std::string& path = args[0];
  if (!LoadStyleForCommand(path)) return 1;
  StyleChunkWalk walk = WalkStyleChunks(path);

  std::string out = "{\n  \"file\": " + JsonString(path) + ",\n";
  out += "  \"paletteCount\": " + std::to_string(Store.PaletteCount) + ",\n";
  out += "  \"chunks\": [";
  for (size_t i = 0; i < walk.chunks.size(); ++i) {
    const auto& c = walk.chunks[i];
    out += (i ? ",\n    " : "\n    ");
    out += "{\"type\": " + JsonChunkType(c) + ", \"offset\": " + std::to_string(c.offset) +
           ", \"size\": " + std::to_string(c.size) + "}";
  }
  out += walk.chunks.empty() ? "],\n" : "\n  ],\n";
  out += "  \"tilePalettes\": [";
  for (int tile = 1; tile <= MaxTiles; ++tile) {
    if (tile > 1) out += tile % 20 == 1 ? ",\n    " : ", ";
    if (tile == 1) out += "\n    ";
    out += std::to_string(PalIndexOf(tile) + 1);
  }
  out += "\n  ]\n}\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}

const CommandRegistrar registrar({"info", 20, "info STYLE",
                                  "lädt STYLE und gibt Paletten, Abschnitte und Texturpaletten als JSON aus", Info});

}  // namespace

}  // namespace tilewerk
