// convert IN OUT: any BMP or PNG file the editor can import, written back in the plainest form (or
// as PNG for an OUT ending in .png), for paint programs whose files other programs cannot read and
// as a check of the reader from outside.

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

int RunConvert(StyleDocument& document, const std::vector<std::string>& args) {
  ExpectArgs(args, 2, 2);
  return ExitStatus(document.Host(), ConvertPicture(document, args[0], args[1]));
}

const CommandRegistrar registrar(
    {"convert", 90, "convert IN OUT",
     "liest eine BMP- oder PNG-Datei und schreibt sie als unkomprimierte 24-Bit-BMP-Datei (OUT auf .png: als PNG)",
     RunConvert});

}  // namespace

}  // namespace tilewerk
