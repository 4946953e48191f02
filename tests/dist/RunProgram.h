#pragma once
// Runs a program of the build or of the system as its own process, with extra environment
// variables, and captures what it printed.

#include <string>
#include <vector>

#include "support/StyleBuilder.h"

namespace tilewerk {

struct RunResult {
  int status = -1;  // exit status, -1 when the program did not end normally or could not start
  std::string out;
  std::string err;
};

// program is looked up in PATH when it holds no "/". env entries are "NAME=value" and replace
// variables of the same name.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const TempDir& scratch,
                     const std::vector<std::string>& env = {});

// True when a program of that name is in PATH.
bool HaveProgram(const std::string& name);

inline std::string EditorPath() { return TILEWERK_EDITOR_PATH; }
inline std::string CliProgramPath() { return TILEWERK_CLI_PATH; }

}  // namespace tilewerk
