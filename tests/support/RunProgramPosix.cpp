/*
 * Runs a child process to its end and returns its exit status with what it printed. RunProgram
 * prepares the redirections, the arguments and a merged environment, and SpawnProgram starts the
 * child from them. The output files are read only after waitpid, when the child has finished
 * writing. SpawnProgram throws when the start fails, which RunProgram turns into the untouched
 * result with status -1.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/RunProgram.h"
#include "support/SpawnProgram.h"

extern char** environ;

namespace tilewerk {

pid_t SpawnProgram(std::vector<std::string> argvText, const posix_spawn_file_actions_t* actions, char* const* envp) {
  std::vector<char*> argv;
  // The pointers lead into argvText's own strings, so it must stay unchanged until the spawn call
  // returns.
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argvText[0].c_str(), actions, nullptr, argv.data(), envp ? envp : environ) != 0)
    throw std::runtime_error("cannot start " + argvText[0]);
  return pid;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const TempDir& scratch,
                     const std::vector<std::string>& env) {
  std::string outPath = scratch.File(".run-out"), errPath = scratch.File(".run-err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());

  std::vector<std::string> envText = env;
  // An inherited entry is left out when env names the same variable. With env "LANG=C", an
  // inherited "LANG=de" is dropped, but "LANGUAGE=de" stays because the "=" is part of the
  // comparison.
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& extra : env) replaced = replaced || extra.rfind(name + "=", 0) == 0;
    if (!replaced) envText.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  RunResult result;
  pid_t pid;
  try {
    pid = SpawnProgram(std::move(argvText), &actions, envp.data());
  } catch (const std::runtime_error&) {
    posix_spawn_file_actions_destroy(&actions);
    return result;
  }
  posix_spawn_file_actions_destroy(&actions);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // A child ended by a signal has no exit status and gives -1, which no normal exit (0 to 255) can
  // give.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  ReadPrinted(result, outPath, errPath);
  return result;
}

bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace tilewerk
