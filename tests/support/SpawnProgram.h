#pragma once
// The POSIX side of RunProgram, for the tests that arrange a child's descriptors themselves (a
// pipe, /dev/full, stdout shared with stderr) or wait for it in their own way.

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace tilewerk {

// Starts a program (looked up in PATH when its name holds no "/") with the whole argument vector,
// the file actions and the environment given (null: this process's own); the child's pid. Waiting
// for it is the caller's.
pid_t SpawnProgram(std::vector<std::string> argvText, const posix_spawn_file_actions_t* actions,
                   char* const* envp = nullptr);

}  // namespace tilewerk
