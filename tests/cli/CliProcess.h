#pragma once
// Runs tilewerk-cli as its own process, the way scripts do, and captures what it printed.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/StyleBuilder.h"

extern char** environ;

namespace tilewerk {

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string CliPath() {
  const char* fromEnvironment = std::getenv("TILEWERK_CLI_PATH");
  return fromEnvironment && *fromEnvironment ? fromEnvironment : TILEWERK_CLI_PATH;
}

// Starts a program (looked up in PATH when its name holds no "/") with the whole argument vector
// and the file actions given; the child's pid. Waiting for it is the caller's.
inline pid_t SpawnProgram(std::vector<std::string> argvText, const posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argvText[0].c_str(), actions, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + argvText[0]);
  return pid;
}

// Starts the tool with the arguments and the file actions given; the child's pid. Waiting for it is
// the caller's.
inline pid_t SpawnCliWith(const std::vector<std::string>& args, const posix_spawn_file_actions_t* actions) {
  std::vector<std::string> argvText{CliPath()};
  argvText.insert(argvText.end(), args.begin(), args.end());
  return SpawnProgram(std::move(argvText), actions);
}

// Runs the tool with the arguments; stdout and stderr go through files in scratch.
inline CliResult RunCli(const std::vector<std::string>& args, const TempDir& scratch) {
  std::string outPath = scratch.File(".cli-out"), errPath = scratch.File(".cli-err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  try {
    pid = SpawnCliWith(args, &actions);
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    throw;
  }
  posix_spawn_file_actions_destroy(&actions);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  CliResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  auto text = [](const std::string& path) {
    Bytes b = ReadFileBytes(path);
    return std::string(b.begin(), b.end());
  };
  result.out = text(outPath);
  result.err = text(errPath);
  return result;
}

}  // namespace tilewerk
