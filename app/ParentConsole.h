#pragma once
// A windowed Windows program has no console of its own; started from cmd or PowerShell, it writes
// its help, version and screenshot messages into the console it was started from.

namespace tilewerk {

// Joins the starting program's console, if there is one, for the standard streams that the
// starting program did not already point somewhere (a pipe or a file stays as it is).
void AttachParentConsole();

}  // namespace tilewerk
