#pragma once
// What an operation tells the front end that ran it: how it ended, whether the store is different
// now, and what it deliberately left undone. The editor decides its refresh and its changed flag
// by it, the command-line tool its exit status and whether it saves; neither needs to know which
// command ran.

#include <string>
#include <vector>

namespace tilewerk {

enum class Result {
  Done,        // did what it was asked
  PartlyDone,  // did it but for parts reported in an error box each (a tile that cannot be drawn);
               // what was done is kept, and the command-line tool saves it but exits with 1
  CarriedOn,   // a file operation reported an error box and the command went on to its end: the
               // editor refreshes, the command-line tool exits with 1 and saves nothing
  Refused,     // a limit was announced in an information box; nothing changed
  Declined,    // the user answered a question with "Nein" before anything changed
  Failed,      // an error box or the default error report stopped it
};

struct Outcome {
  Result result = Result::Done;
  // The store differs from before, measured on its editable parts: the undo step of the command is
  // not empty.
  bool changed = false;
  // Parts of the command deliberately left undone (a tile that cannot be drawn, a sheet cell
  // changed on both sides), each one German sentence; the rest was done. The command-line tool
  // prints each as "Warnung: TEXT" on stderr and still exits 0; the editor puts them into the
  // command's summary.
  std::vector<std::string> warnings;

  bool Done() const { return result == Result::Done; }
  // The command went on to its end, whatever it reported on the way: what it did is to be shown.
  bool WentToEnd() const {
    return result == Result::Done || result == Result::PartlyDone || result == Result::CarriedOn;
  }
  // What the command did belongs in the style file.
  bool KeepsChanges() const { return changed && (result == Result::Done || result == Result::PartlyDone); }
};

}  // namespace tilewerk
