// convert: any BMP the editor can import, written back as a plain 24-bit BMP.

#include "cli/Cli.h"
#include "platform/Image.h"

namespace {

int ConvertCommand(const std::vector<std::string>& args) {
  ExpectArgs(args, 2, 2);
  TImage image;
  image.LoadFromFile(args[0]);
  image.ConvertTo24();
  image.SaveToFile(args[1]);
  return 0;
}

const CommandRegistrar convert({"convert", 90, "convert IN OUT",
                                "BMP-Datei lesen und als unkomprimierte 24-Bit-BMP schreiben", ConvertCommand});

}  // namespace
