// export-tile, export-palette, export-all: pictures and palette files out of a style file; the
// style file itself is never written.

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/Cli.h"
#include "files/UFiles.h"
#include "imaging/UProc.h"
#include "platform/FileAccess.h"
#include "platform/Host.h"

namespace {

// The tile as "Textur exportieren" writes it: drawn into a strip slot, then copied into a fresh
// 64x64 true-colour image, so that the file shows exactly what the strip showed.
void ExportTile(int tile, const std::string& path) {
  TImage slot(64, 64, 24);
  RenderTile(slot, tile);
  TImage picture(64, 64, 24);
  picture.Draw(slot, 0, 0);
  picture.SaveToFile(path);
}

std::string Numbered(const std::string& folder, const char* stem, int n, const char* ext) {
  char name[32];
  std::snprintf(name, sizeof name, "%s-%03d%s", stem, n, ext);
  return (std::filesystem::path(folder) / name).string();
}

int ExportTileCommand(const std::vector<std::string>& args) {
  ExpectArgs(args, 3, 3);
  int tile = ParseTile(args[1]);
  if (!LoadStyleForCommand(args[0])) return 1;
  ExportTile(tile, args[2]);
  return 0;
}

int ExportPaletteCommand(const std::vector<std::string>& args) {
  ExpectArgs(args, 3, 3);
  int palette = ParsePalette(args[1]);
  if (!LoadStyleForCommand(args[0])) return 1;
  ExportPaletteFile(args[2], PaletteOf(palette));
  return Terminal().ErrorCount() > 0 ? 1 : 0;
}

int ExportAllCommand(const std::vector<std::string>& args) {
  ExpectArgs(args, 2, 2);
  if (!LoadStyleForCommand(args[0])) return 1;
  const std::string& folder = args[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw Failure("Der Ordner " + folder + " kann nicht angelegt werden: " + FileErrorText(error.value()));
  // Over a thousand files: one flush at the end instead of two per file.
  DeferredSync sync;
  bool skipped = false;
  for (int tile = 1; tile <= MaxTiles; ++tile) {
    try {
      ExportTile(tile, Numbered(folder, "tile", tile, ".bmp"));
    } catch (const RangeError& e) {
      // A tile whose palette lies beyond the 640 cannot be drawn; the others still deserve export.
      Terminal().ShowMessage(MessageKind::Stop, "Tilewerk",
                             "Textur " + std::to_string(tile) + " übersprungen: " + DefaultReportText(e.what()));
      skipped = true;
    }
  }
  for (int palette = 1; palette <= Store.PaletteCount; ++palette)
    SaveJascPalette(Numbered(folder, "palette", palette, ".pal"), PaletteOf(palette));
  sync.Finish();
  return skipped || Terminal().ErrorCount() > 0 ? 1 : 0;
}

const CommandRegistrar exportTile({"export-tile", 30, "export-tile STYLE TILE OUT",
                                   "Textur als 24-Bit-BMP oder -PNG (.png) exportieren (64 x 64)", ExportTileCommand});
const CommandRegistrar exportPalette({"export-palette", 40, "export-palette STYLE PALETTE OUT",
                                      "Palette als JASC-Palette (.pal) oder 16x16-Bild (.bmp, .png) exportieren",
                                      ExportPaletteCommand});
const CommandRegistrar exportAll({"export-all", 50, "export-all STYLE DIR",
                                  "Alle Texturen und benutzten Paletten in einen Ordner exportieren",
                                  ExportAllCommand});

}  // namespace
