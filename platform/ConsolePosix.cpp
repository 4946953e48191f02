#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/Console.h"

namespace tilewerk {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

void PrepareConsole() {}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void EndOnClosedOutput() {
  std::signal(SIGPIPE, SIG_DFL);
  std::raise(SIGPIPE);
  std::_Exit(1);
}

bool IsClosedOutputError(int errorNumber) { return errorNumber == EPIPE; }

}  // namespace tilewerk
