#pragma once
// What an operation tells the front end that ran it: whether it did its work, and whether the store
// is different now. The editor decides its refresh and its changed flag by it, the command-line
// tool its exit status and whether it saves.

#include <string>
#include <vector>

namespace tilewerk {

enum class Result {
  Done,     // did what it was asked
  Refused,  // a limit was announced in an information box; nothing changed
  Failed,   // an error box or the default error report was shown
};

struct Outcome {
  Result result = Result::Done;
  // The store differs from before: the undo step of the command is not empty.
  bool changed = false;
  // The operation went on to its end, also where a file operation reported an error of its own
  // and the command carried on (the editor refreshes then); false when a limit or a failure
  // stopped it.
  bool finished = true;
  // Parts of the command deliberately left undone (a tile that cannot be drawn, a sheet cell
  // changed on both sides), each one German sentence; the rest was done. The command-line tool
  // prints each as "Warnung: TEXT" on stderr and still exits 0; the editor puts them into the
  // command's summary.
  std::vector<std::string> warnings;

  bool Done() const { return result == Result::Done; }
};

}  // namespace tilewerk
