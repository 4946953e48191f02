#pragma once
// Starts tilewerk-cli with descriptors the test arranges itself, and waits for it with a deadline
// (POSIX only).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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

// File actions for a child as scripts run it: stdin on /dev/null, stdout on the descriptor out
// (-1: the file outPath), stderr in the file errPath. The caller destroys them.
inline void ScriptStreams(posix_spawn_file_actions_t& actions, const std::string& outPath, const std::string& errPath,
                          int out = -1) {
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (out >= 0)
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

// Waits for a started child and kills it when it has not ended after 30 s: a blocked open or a
// wait for a lock must fail the test, not hang it. The wait status (-1 for no child), and the
// child's resource use in usage when asked for.
inline int WaitAtMost30Seconds(pid_t pid, const std::string& what, rusage* usage = nullptr) {
  if (pid <= 0) return -1;
  int status = 0;
  rusage own{};
  rusage* used = usage ? usage : &own;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (wait4(pid, &status, WNOHANG, used) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, used);
      ADD_FAILURE() << "still running after 30 s: " << what;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

}  // namespace tilewerk
