#pragma once
// Starts tilewerk-cli with descriptors the test arranges itself (POSIX only).

#include "cli/CliProcess.h"
#include "support/SpawnProgram.h"

namespace tilewerk {

// Starts the tool with the arguments and the file actions given; the child's pid. Waiting for it is
// the caller's.
inline pid_t SpawnCliWith(const std::vector<std::string>& args, const posix_spawn_file_actions_t* actions) {
  std::vector<std::string> argvText{CliPath()};
  argvText.insert(argvText.end(), args.begin(), args.end());
  return SpawnProgram(std::move(argvText), actions);
}

}  // namespace tilewerk
