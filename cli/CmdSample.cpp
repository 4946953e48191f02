// `sample STYLE`: a demo style file to try the editor and the command line on without a game's
// files.

#include "cli/Cli.h"
#include "ops/Operations.h"

namespace tilewerk {

namespace {

int Sample(StyleDocument& document, const std::vector<std::string>& args) {
  ExpectArgs(args, 1, 1);
  // A new style file is written only where the user hears how it went.
  if (!StreamsReachTheUser(document.Host())) return 1;
  return ExitStatus(document.Host(), WriteSampleStyleFile(document, args[0]));
}

const CommandRegistrar registrar({"sample", 10, "sample STYLE",
                                  "schreibt eine Beispiel-Texturdatei mit erkennbaren Texturen und Paletten", Sample});

}  // namespace

}  // namespace tilewerk
