/*
 * Probes and fills descriptors 0 to 2 in ascending order, and turns a closed stdout into death by
 * SIGPIPE.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/Console.h"

namespace tilewerk {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

void PrepareConsole() {}

MissingStreams HoldMissingStandardStreams() {
  MissingStreams missing;
  bool* const missed[] = {&missing.input, &missing.output, &missing.error};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // Only EBADF marks a closed descriptor; any other outcome leaves the stream alone.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    *missed[fd] = true;
    // The descriptors below fd are open by now, so the null device gets fd itself.
    const int held = ::open("/dev/null", O_RDONLY);
    if (held == -1) {
      missing.held = false;
      return missing;
    }
    // When held equals fd, closing it would free the place again.
    if (held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
  return missing;
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void EndOnClosedOutput() {
  std::signal(SIGPIPE, SIG_DFL);
  std::raise(SIGPIPE);
  // Reached if SIGPIPE is blocked, since raise then returns; _Exit skips atexit handlers.
  std::_Exit(1);
}

bool IsClosedOutputError(int errorNumber) { return errorNumber == EPIPE; }

}  // namespace tilewerk
