#include <gtest/gtest.h>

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

// The front end's word before an information box: it may give the box details, it is heard with the
// command's warnings, it stays out of error boxes, and a nested scope gives the outer prelude back.
TEST(InformationBoxPrelude, GivesDetailsOnlyToInformationBoxes) {
  struct Box {
    MessageKind kind;
    std::string text, details;
  };
  struct Boxes : NullHost {
    void ShowMessage(MessageKind kind, const std::string&, const std::string& text) override {
      shown.push_back({kind, text, {}});
    }
    void ShowMessageWithDetails(MessageKind kind, const std::string&, const std::string& text,
                                const std::string& details) override {
      shown.push_back({kind, text, details});
    }
    std::vector<Box> shown;
  } host;
  InstallHost(&host);
  std::vector<std::string> heard;
  {
    InformationBoxPreludeScope outer([&](const std::vector<std::string>& warnings) {
      heard.push_back("outer");
      std::string details;
      for (const std::string& w : warnings) details += "Warnung: " + w + "\n";
      return details;
    });
    InformationBox("ohne", {});
    InformationBox("mit", {"Textur 3 übersprungen."});
    ErrorBox("Fehler!");
    {
      InformationBoxPreludeScope inner([&](const std::vector<std::string>&) {
        heard.push_back("inner");
        return std::string("innen");
      });
      InformationBox("innen");
    }
    InformationBox("wieder außen");
  }
  InformationBox("ohne Vorspann");
  InstallHost(nullptr);

  EXPECT_EQ(heard, (std::vector<std::string>{"outer", "outer", "inner", "outer"}));
  ASSERT_EQ(host.shown.size(), 6u);
  EXPECT_EQ(host.shown[0].details, "");
  EXPECT_EQ(host.shown[1].details, "Warnung: Textur 3 übersprungen.\n");
  EXPECT_EQ(host.shown[2].kind, MessageKind::Error);
  EXPECT_EQ(host.shown[3].details, "innen");
  EXPECT_EQ(host.shown[4].details, "");
  EXPECT_EQ(host.shown[5].text, "ohne Vorspann");
}

}  // namespace tilewerk
