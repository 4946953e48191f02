#pragma once
// Runs a program of the build or of the system as its own process, the way scripts do: no input,
// what it prints captured, extra environment variables given. The one spawner of the tests, with
// a twin per system (RunProgramPosix.cpp, RunProgramWindows.cpp).

#include <string>
#include <vector>

#include "support/StyleBuilder.h"

namespace tilewerk {

struct RunResult {
  int status = -1;  // exit status, -1 when the program did not end normally or could not start
  std::string out;
  std::string err;
};

// program is looked up in PATH when it holds no folder. env entries are "NAME=value" and replace
// variables of the same name. stdout and stderr go through the files ".run-out" and ".run-err" in
// scratch.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const TempDir& scratch,
                     const std::vector<std::string>& env = {});

// The twins' last step: what the program printed, read back from the two files.
inline void ReadPrinted(RunResult& result, const std::string& outPath, const std::string& errPath) {
  const Bytes out = ReadFileBytes(outPath), err = ReadFileBytes(errPath);
  result.out.assign(out.begin(), out.end());
  result.err.assign(err.begin(), err.end());
}

// True when a program of that name is in PATH.
bool HaveProgram(const std::string& name);

}  // namespace tilewerk
