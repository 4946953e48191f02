#pragma once
// What a command-line program needs from the system it runs on: its arguments as UTF-8, a console
// that shows UTF-8, standard streams that no file can take, whether stderr is a terminal, and the
// quiet end when the reader of stdout left.

#include <string>
#include <vector>

namespace tilewerk {

// The arguments after the program's name, in UTF-8 (on Windows from the wide command line, so
// that any file name arrives whatever the console's code page).
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Makes a console window show the UTF-8 the program writes (a no-op on Linux).
void PrepareConsole();

// The standard streams the program was started without: a closed descriptor (on Windows an
// invalid handle).
struct MissingStreams {
  bool input = false;
  bool output = false;
  bool error = false;
  bool held = true;  // false when a place could not be held; then nothing may be opened
};
// Holds the place of every standard stream the program was started without by the null device,
// opened for reading only, so that a write to it still fails and, above all, no file the program
// opens afterwards becomes its stdin, stdout or stderr (the system gives a new file the lowest free
// descriptor), where it would receive what is meant for the user. Called first, before any file
// is opened.
MissingStreams HoldMissingStandardStreams();
bool StandardErrorIsTerminal();
// Ends the process as a closed pipe on stdout ends a command-line program on this system: on
// Linux through SIGPIPE, even when whoever started us ignored it.
[[noreturn]] void EndOnClosedOutput();
// True when an error number from writing stdout means its reader went away.
bool IsClosedOutputError(int errorNumber);

}  // namespace tilewerk
