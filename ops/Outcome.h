#pragma once
// What an operation tells the front end that ran it: how it ended, whether the store is different
// now, and what it has to say, in order. The editor decides its refresh and its changed flag by it
// and shows the messages as boxes; the command-line tool prints them and decides its exit status
// and whether it saves; neither needs to know which command ran.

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
  Declined,    // the user answered a question with "Nein": nothing was done, and nothing went wrong
  Failed,      // an error box or the default error report stopped it
};

enum class MessageKind {
  Error,        // an error box, caption "Fehler"
  Information,  // an information box, caption "Information"
  Stop,         // the default error report: a stop box captioned with the application's title
  Warning,      // a part deliberately left undone, one German sentence; the rest was done
  Line,         // one line of a command's account of what it did (one per changed tile of a sheet)
};

struct Message {
  MessageKind kind = MessageKind::Information;
  std::string text;
  // Lines the user may unfold below the text; empty for none.
  std::string details = "";
};

struct Outcome {
  Result result = Result::Done;
  // The store differs from before, measured on its editable parts: the undo step of the command is
  // not empty.
  bool changed = false;
  // What the command has to say, in the order it arose. The command-line tool prints warnings as
  // "Warnung: TEXT" on stderr and still exits 0; the editor puts them into the command's summary.
  std::vector<Message> messages;

  bool Done() const { return result == Result::Done; }
  // The command went on to its end, whatever it reported on the way: what it did is to be shown.
  bool WentToEnd() const {
    return result == Result::Done || result == Result::PartlyDone || result == Result::CarriedOn;
  }
  // What the command did belongs in the style file.
  bool KeepsChanges() const { return changed && (result == Result::Done || result == Result::PartlyDone); }

  void Tell(MessageKind kind, std::string text, std::string details = "") {
    messages.push_back({kind, std::move(text), std::move(details)});
  }
  // The messages of a part of the command, after those so far.
  void TellAll(const Outcome& part) { messages.insert(messages.end(), part.messages.begin(), part.messages.end()); }
  // The texts of the messages of one kind, in order.
  std::vector<std::string> Texts(MessageKind kind) const {
    std::vector<std::string> texts;
    for (const Message& m : messages)
      if (m.kind == kind) texts.push_back(m.text);
    return texts;
  }
  std::vector<std::string> Warnings() const { return Texts(MessageKind::Warning); }
};

}  // namespace tilewerk
