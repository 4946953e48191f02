// Palette files in and out: the kind a file is decided by its ending, here and nowhere else.

#include "files/StyleFiles.h"
#include "imaging/TileRendering.h"
#include "ops/Operations.h"
#include "ops/OpsSupport.h"
#include "ops/Texts.h"
#include "platform/FileAccess.h"
#include "platform/Host.h"
#include "store/StyleStore.h"

namespace tilewerk {

PaletteFileKind PaletteFileKindOf(const std::string& path) {
  std::string ext = UpperCase(ExtractFileExt(path));
  if (ext == ".PAL") return PaletteFileKind::Jasc;
  if (ext == ".BMP" || ext == ".PNG") return PaletteFileKind::Picture;
  return PaletteFileKind::Unknown;
}

std::string WithFilterExtension(const std::string& path, int filterIndex) {
  if (!ExtractFileExt(path).empty()) return path;
  if (filterIndex == 1) return path + ".pal";
  if (filterIndex == 2) return path + ".bmp";
  return path;
}

Outcome ImportPalette(const std::string& path, int32_t palette) {
  return RunOperation([&] {
    switch (PaletteFileKindOf(path)) {
      case PaletteFileKind::Jasc: {
        Palette& target = PaletteOf(palette);
        return Reported(LoadJascPalette(path, target));
      }
      case PaletteFileKind::Picture: {
        Image image = LoadPicture(path);
        Palette& target = PaletteOf(palette);
        return Reported(TakePaletteFromPicture(image, target));
      }
      case PaletteFileKind::Unknown:
        break;
    }
    ErrorBox(UnreadableKindText);
    return Stopped(Result::Failed);
  });
}

Outcome ExportPalette(const std::string& path, int32_t palette) {
  return RunOperation([&] {
    RefuseStyleFileAsOutput(path);
    const Palette& colours = PaletteOf(palette);
    switch (PaletteFileKindOf(path)) {
      case PaletteFileKind::Jasc:
        return Reported(SaveJascPalette(path, colours));
      case PaletteFileKind::Picture: {
        Image swatch(16, 16, 24);
        swatch.Fill(Rgb{0, 0, 0});
        PaletteToSwatch(swatch, colours);
        swatch.SaveToFile(path);
        return Outcome{};
      }
      case PaletteFileKind::Unknown:
        break;
    }
    ErrorBox(WrongExtensionText);
    return Stopped(Result::Failed);
  });
}

}  // namespace tilewerk
