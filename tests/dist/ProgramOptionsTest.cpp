// The programs' own options: --version from the project's version, the editor's usage errors, and
// its --screenshot, which opens a style file, writes the window's picture and quits.

#include <gtest/gtest.h>

#include "ProgramPaths.h"
#include "support/RunProgram.h"
#include "platform/FileAccess.h"

namespace tilewerk {

namespace {

const std::vector<std::string> kOffscreen = {"QT_QPA_PLATFORM=offscreen"};

// The width and height in the header of a PNG file; 0 x 0 when it is none.
std::pair<int, int> PngSize(const Bytes& file) {
  const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (file.size() < 24 || !std::equal(signature.begin(), signature.end(), file.begin())) return {0, 0};
  auto be32 = [&](size_t at) { return file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]; };
  return {be32(16), be32(20)};
}

TEST(Version, BothProgramsTellTheProjectVersionWithoutADisplay) {
  TempDir dir;
  RunResult cli = RunProgram(CliProgramPath(), {"--version"}, dir);
  EXPECT_EQ(cli.status, 0);
  EXPECT_EQ(cli.out, "tilewerk-cli " TILEWERK_VERSION_TEXT "\n");
  // A platform that cannot start here: the answer must come before Qt looks for a display.
  RunResult editor =
      RunProgram(EditorPath(), {"--version"}, dir, {"QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(editor.status, 0) << editor.err;
  EXPECT_EQ(editor.out, "tilewerk " TILEWERK_VERSION_TEXT "\n");
  RunResult help = RunProgram(EditorPath(), {"--help"}, dir, {"QT_QPA_PLATFORM=xcb", "DISPLAY="});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Aufruf: tilewerk [--screenshot BILD] [TEXTURDATEI]\n", 0), 0u) << help.out;
}

TEST(Version, UsageErrorsEndWithStatus2AndTheUsage) {
  struct Case {
    bool editor;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {true, {"--bogus"}, "tilewerk: unbekannte Option --bogus\n"},
      {true, {"demo.sty", "--screenshot"}, "tilewerk: --screenshot braucht einen Dateinamen\n"},
      {true, {"--screenshot", "bild.png"}, "tilewerk: --screenshot braucht eine Texturdatei\n"},
      {false, {"--version", "x"}, "tilewerk-cli: zu viele Argumente\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    RunResult r = RunProgram(c.editor ? EditorPath() : CliProgramPath(), c.args, dir, kOffscreen);
    EXPECT_EQ(r.status, 2) << c.args[0];
    // Qt may have said something about the platform before.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Aufruf: "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(FileExists(dir.File("bild.png")));
}

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    style = dir.File("demo.sty");
    ASSERT_EQ(RunProgram(CliProgramPath(), {"sample", style}, dir).status, 0);
  }
  TempDir dir;
  std::string style;
};

TEST_F(ScreenshotTest, WritesTheWindowOnTheFileAndQuits) {
  std::string shot = dir.File("fenster.png");
  RunResult r = RunProgram(EditorPath(), {"--screenshot", shot, style}, dir, kOffscreen);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PngSize(ReadFileBytes(shot)), std::make_pair(544, 409));

  // Under a scale factor of 2 the picture has the screen's pixels.
  std::vector<std::string> doubled = kOffscreen;
  doubled.push_back("QT_SCALE_FACTOR=2");
  r = RunProgram(EditorPath(), {"--screenshot", shot, style}, dir, doubled);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PngSize(ReadFileBytes(shot)), std::make_pair(1088, 818));
}

TEST_F(ScreenshotTest, AfterTheOptionsEndAStyleFileMayBeginWithDashes) {
  std::string odd = dir.File("--ungewöhnlich.sty");
  WriteFileBytes(odd, ReadFileBytes(style));
  std::string shot = dir.File("fenster.png");
  RunResult r = RunProgram(EditorPath(), {"--screenshot", shot, "--", odd}, dir, kOffscreen);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Fehler"), std::string::npos) << r.err;
}

TEST_F(ScreenshotTest, BoxesGoToStderrAndAFailedLoadEndsWithStatus1) {
  // Nobody is there to click a box away: the run must end by itself.
  std::string shot = dir.File("fenster.png");
  RunResult r = RunProgram(EditorPath(), {"--screenshot", shot, dir.File("fehlt.sty")}, dir, kOffscreen);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Fehler: Fehler beim Laden der Texturdatei: \nDatei nicht gefunden\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(PngSize(ReadFileBytes(shot)), std::make_pair(544, 409)) << "the window as it opened";
}

TEST_F(ScreenshotTest, AnUnwritablePictureIsReportedAndKeepsNothingHalfWritten) {
  std::string shot = dir.File("kein-ordner/fenster.png");
  RunResult r = RunProgram(EditorPath(), {"--screenshot", shot, style}, dir, kOffscreen);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("tilewerk: " + shot + " kann nicht geschrieben werden"), std::string::npos) << r.err;
  EXPECT_FALSE(FileExists(shot));
}

}  // namespace

}  // namespace tilewerk
