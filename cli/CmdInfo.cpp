// `info STYLE`: what the editor would show of a style file, as one JSON object on stdout.

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

std::string Escaped(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", byte);
  return text;
}

// The length of the valid UTF-8 sequence at text[i], or 0 when the byte there starts none
// (overlong forms, surrogates and values past U+10FFFF are no valid sequences).
size_t Utf8SequenceAt(const std::string& text, size_t i) {
  auto byte = [&](size_t k) { return k < text.size() ? static_cast<uint8_t>(text[k]) : 0; };
  auto continuation = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
  uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(i + 1) ? 2 : 0;
  auto inRange = [&](size_t k, uint8_t lo, uint8_t hi) { return byte(k) >= lo && byte(k) <= hi; };
  if (lead >= 0xE0 && lead <= 0xEF) {
    uint8_t lo = lead == 0xE0 ? 0xA0 : 0x80, hi = lead == 0xED ? 0x9F : 0xBF;
    return inRange(i + 1, lo, hi) && continuation(i + 2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    uint8_t lo = lead == 0xF0 ? 0x90 : 0x80, hi = lead == 0xF4 ? 0x8F : 0xBF;
    return inRange(i + 1, lo, hi) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
  }
  return 0;
}

// A path as given, as a JSON string: quotes, backslashes and control characters escaped, UTF-8
// passed through, and each byte that is no part of valid UTF-8 (a name from another encoding) as
// U+FFFD, so that the output stays valid JSON whatever the name.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<uint8_t>(text[i]);
    size_t length = Utf8SequenceAt(text, i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (byte == '"' || byte == '\\')
      out += std::string("\\") + text[i];
    else if (byte < 0x20 || byte == 0x7F)
      out += Escaped(byte);
    else
      out.append(text, i, length);
    i += length;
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

// One line per palette: "palette", "users", and "duplicateOf" only where it repeats one.
std::string PaletteUse(const std::vector<StyleFileFacts::PaletteUse>& palettes) {
  std::string out = "  \"palettes\": [";
  for (size_t p = 0; p < palettes.size(); ++p) {
    out += (p ? ",\n    " : "\n    ") + std::string("{\"palette\": ") + std::to_string(p + 1) +
           ", \"users\": " + std::to_string(palettes[p].users);
    if (palettes[p].duplicateOf != 0) out += ", \"duplicateOf\": " + std::to_string(palettes[p].duplicateOf);
    out += "}";
  }
  return out + (palettes.empty() ? "]" : "\n  ]");
}

// Printed as it is walked: a file of millions of chunks needs no list of them in memory.
int Info(StyleDocument& document, const std::vector<std::string>& args) {
  ExpectArgs(args, 1, 1);
  const std::string& path = args[0];
  std::array<int, MaxTiles> tilePalettes{};
  std::vector<StyleFileFacts::PaletteUse> paletteUse;
  int64_t listed = 0;
  const Outcome outcome = DescribeStyleFile(document, 
      path,
      [&](const StyleFileFacts& facts) {
        PrintOut("{\n  \"file\": " + JsonString(path) + ",\n");
        PrintOut("  \"paletteCount\": " + std::to_string(facts.paletteCount) + ",\n");
        PrintOut("  \"chunks\": [");
        tilePalettes = facts.tilePalettes;
        paletteUse = facts.palettes;
      },
      [&](const StyleChunk& c) {
        PrintOut((listed++ ? ",\n    " : "\n    ") + std::string("{\"type\": ") + JsonChunkType(c) +
                 ", \"offset\": " + std::to_string(c.offset) + ", \"size\": " + std::to_string(c.size) + "}");
      });
  if (ExitStatus(document.Host(), outcome) != 0) return 1;
  PrintOut(listed == 0 ? "],\n" : "\n  ],\n");
  std::string palettes = "  \"tilePalettes\": [";
  for (int tile = 1; tile <= MaxTiles; ++tile) {
    if (tile > 1) palettes += tile % 20 == 1 ? ",\n    " : ", ";
    if (tile == 1) palettes += "\n    ";
    palettes += std::to_string(tilePalettes[static_cast<size_t>(tile - 1)]);
  }
  PrintOut(palettes + "\n  ],\n");
  PrintOut(PaletteUse(paletteUse) + "\n}\n");
  return 0;
}

const CommandRegistrar registrar({"info", 20, "info STYLE",
                                  "lädt STYLE und gibt Paletten, Abschnitte und Texturpaletten als JSON aus; je Palette "
                                  "(\"palettes\") die Zahl der Indexeinträge, die sie nennen (\"users\"), und die "
                                  "frühere Palette, der sie gleicht (\"duplicateOf\")",
                                  Info});

}  // namespace

}  // namespace tilewerk
