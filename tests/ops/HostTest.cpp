#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ops/Host.h"

namespace tilewerk {

TEST(DefaultReport, AddsAFullStopAfterLettersOnly) {
  EXPECT_EQ(DefaultReportText("Fehler bei Bereichsprüfung"), "Fehler bei Bereichsprüfung.");
  EXPECT_EQ(DefaultReportText("Integerüberlauf"), "Integerüberlauf.");
  EXPECT_EQ(DefaultReportText("Falsche Dateiendung!"), "Falsche Dateiendung!");
  EXPECT_EQ(DefaultReportText("Ende."), "Ende.");
}

// How the editor shows an outcome: a command's lines and warnings go into the information box
// that follows them (the warnings named in its text too, at most ten), error boxes stay as they
// are, and a warning with no box after it is a box of its own.
TEST(ShowBoxes, FoldsLinesAndWarningsIntoTheInformationBoxAfterThem) {
  struct Box {
    MessageKind kind;
    std::string caption, text, details;
  };
  struct Boxes : NullHost {
    void ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) override {
      shown.push_back({kind, caption, text, {}});
    }
    void ShowMessageWithDetails(MessageKind kind, const std::string& caption, const std::string& text,
                                const std::string& details) override {
      shown.push_back({kind, caption, text, details});
    }
    std::vector<Box> shown;
  } host;
  Outcome outcome;
  outcome.Tell(MessageKind::Information, "ohne");
  outcome.Tell(MessageKind::Warning, "Textur 3 übersprungen.");
  outcome.Tell(MessageKind::Line, "Textur 4: Palette 2 behalten");
  outcome.Tell(MessageKind::Error, "Fehler!");
  outcome.Tell(MessageKind::Information, "Texturbogen importiert.");
  for (int i = 1; i <= 11; ++i) outcome.Tell(MessageKind::Warning, "W" + std::to_string(i));
  outcome.Tell(MessageKind::Information, "viele");
  outcome.Tell(MessageKind::Stop, "Kaputt.");
  outcome.Tell(MessageKind::Warning, "allein");
  ShowBoxes(host, outcome);

  ASSERT_EQ(host.shown.size(), 6u);
  EXPECT_EQ(host.shown[0].text, "ohne");
  EXPECT_EQ(host.shown[0].details, "");
  EXPECT_EQ(host.shown[0].caption, "Information");
  // The error box in the middle neither takes nor ends what the summary after it gathers.
  EXPECT_EQ(host.shown[1].kind, MessageKind::Error);
  EXPECT_EQ(host.shown[1].caption, "Fehler");
  EXPECT_EQ(host.shown[1].text, "Fehler!");
  EXPECT_EQ(host.shown[2].text, "Texturbogen importiert.\r\rTextur 3 übersprungen.");
  EXPECT_EQ(host.shown[2].details, "Textur 4: Palette 2 behalten\nWarnung: Textur 3 übersprungen.");
  EXPECT_EQ(host.shown[3].text, "viele\r\rW1\rW2\rW3\rW4\rW5\rW6\rW7\rW8\rW9\rW10\r... und 1 weitere.");
  EXPECT_EQ(std::count(host.shown[3].details.begin(), host.shown[3].details.end(), '\n'), 10);
  EXPECT_EQ(host.shown[4].kind, MessageKind::Stop);
  EXPECT_EQ(host.shown[4].caption, "Tilewerk");
  EXPECT_EQ(host.shown[5].kind, MessageKind::Information);
  EXPECT_EQ(host.shown[5].text, "allein");
}

}  // namespace tilewerk
