#pragma once
// Runs tilewerk-cli as its own process, the way scripts do, and captures what it printed.

#include <cstdlib>
#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace tilewerk {

using CliResult = RunResult;

inline std::string CliPath() {
  const char* fromEnvironment = std::getenv("TILEWERK_CLI_PATH");
  return fromEnvironment && *fromEnvironment ? fromEnvironment : TILEWERK_CLI_PATH;
}

// Runs the tool with the arguments; stdout and stderr go through files in scratch.
inline CliResult RunCli(const std::vector<std::string>& args, const TempDir& scratch) {
  return RunProgram(CliPath(), args, scratch);
}

}  // namespace tilewerk
