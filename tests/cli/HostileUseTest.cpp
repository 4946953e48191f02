// The command-line tool under hostile use: output that cannot be written, inputs that are pipes
// or devices, names that are not UTF-8, and style files of millions of chunks.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "CliSpawn.h"
#include "files/PictureFiles.h"
#include "platform/Image.h"
#include "support/BmpBuilder.h"
#include "support/PngMaker.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

struct Finished {
  int status = -1;  // the wait status
  std::string err;
  long peakKb = 0;  // the process's largest resident set
};

// Runs the tool as scripts run it, with stdout on the given descriptor (-1: a file in dir) and a
// deadline.
Finished RunTool(const std::vector<std::string>& args, const TempDir& dir, int out = -1) {
  const std::string errPath = dir.File(".err");
  posix_spawn_file_actions_t actions;
  ScriptStreams(actions, dir.File(".out"), errPath, out);
  pid_t pid = -1;
  EXPECT_NO_THROW(pid = SpawnCliWith(args, &actions));
  posix_spawn_file_actions_destroy(&actions);
  Finished done;
  rusage usage{};
  done.status = WaitAtMost30Seconds(pid, args[0], &usage);
  done.peakKb = usage.ru_maxrss;
  Bytes err = ReadFileBytes(errPath);
  done.err.assign(err.begin(), err.end());
  return done;
}

int ExitStatus(const Finished& f) { return WIFEXITED(f.status) ? WEXITSTATUS(f.status) : -1; }

class HostileUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(style, StandardStyle(1, 40));
    Image picture(64, 64, 24);
    picture.Fill({10, 200, 30});
    SavePicture(picture, dir.File("bild.bmp"));
  }
  TempDir dir;
  std::string style = dir.File("demo.sty");
};

// Every changing command with its stdout on a full device: one that prints (import-tile ... best
// its information box, import-sheet its lines and summary) ends before it saves, with exit status
// 1 and the file unchanged, for exit status 1 always means that no style file changed; one that
// prints nothing has lost nothing and saves. info prints its JSON, help its text.
TEST_F(HostileUseTest, OutputThatCannotBeWrittenEndsTheCommandBeforeItSaves) {
  // A sheet in which tile 5 differs from the style file: tile 5 is given another palette after the
  // export, so that the import has a line to print.
  const std::string sheet = dir.File("bogen.png");
  ASSERT_EQ(ExitStatus(RunTool({"export-sheet", style, sheet}, dir)), 0);
  ASSERT_EQ(ExitStatus(RunTool({"set-palette", style, "5", "7"}, dir)), 0);
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const std::string outputLost = "Fehler: Die Ausgabe konnte nicht geschrieben werden: Zu wenig Speicherplatz\n";
  const struct {
    std::vector<std::string> args;
    bool prints;
  } cases[] = {
      {{"import-tile", style, "5", dir.File("bild.bmp"), "best"}, true},
      {{"import-sheet", style, sheet}, true},
      {{"info", style}, true},
      {{"help"}, true},
      {{"set-palette", style, "6", "9"}, false},
      {{"import-palette", style, "3", dir.File("bild.bmp")}, false},
      {{"import-tile", style, "8", dir.File("bild.bmp"), "new"}, false},
      {{"multi-import", style, "9", dir.File("bild.bmp")}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Bytes old = ReadFileBytes(style);
    Finished f = RunTool(c.args, dir, full);
    if (c.prints) {
      EXPECT_EQ(ExitStatus(f), 1);
      EXPECT_EQ(f.err, outputLost);
      EXPECT_EQ(ReadFileBytes(style), old);
    } else {
      EXPECT_EQ(ExitStatus(f), 0) << f.err;
      EXPECT_NE(ReadFileBytes(style), old);
    }
  }
  close(full);
}

// Started with stdin, stdout or stderr closed, the tool holds their places, so that the lock file
// or the style file never becomes stdout and takes its report. With stdout or stderr closed a
// changing command saves nothing (what it says could not reach the user) and ends with 1; a reading
// command fails only when something meant for the closed stream was lost.
TEST_F(HostileUseTest, AClosedStandardStreamIsNoFileAndStopsEverySave) {
  const std::string lock = dir.File("tilewerk.lock");
  WriteFileBytes(lock, {});  // one that was there before stays, and shows whatever was written into it
  const std::string stdoutClosed = "Fehler: Die Ausgabe konnte nicht geschrieben werden: stdout ist geschlossen\n";
  const struct {
    std::vector<std::string> args;
    int closed;
    int status;
    std::string err;  // on a closed stderr not read
    bool saves;
  } cases[] = {
      {{"tidy-palettes", style}, STDOUT_FILENO, 1, stdoutClosed, false},
      {{"set-palette", style, "5", "3"}, STDOUT_FILENO, 1, stdoutClosed, false},
      {{"set-palette", style, "5", "3"}, STDERR_FILENO, 1, "", false},
      {{"import-tile", style, "5", dir.File("bild.bmp"), "best"}, STDERR_FILENO, 1, "", false},
      {{"sample", dir.File("neu.sty")}, STDOUT_FILENO, 1, stdoutClosed, false},
      {{"set-palette", style, "5", "3"}, STDIN_FILENO, 0, "", true},
      {{"info", style}, STDOUT_FILENO, 1, stdoutClosed, false},
      {{"info", dir.File("fehlt.sty")}, STDERR_FILENO, 1, "", false},
      {{"info", style}, STDERR_FILENO, 0, "", false},
      {{"export-tile", style, "5", dir.File("t.bmp")}, STDOUT_FILENO, 0, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " without descriptor " + std::to_string(c.closed));
    const Bytes old = ReadFileBytes(style);
    const std::string errPath = dir.File(".err");
    WriteFileBytes(errPath, {});
    posix_spawn_file_actions_t actions;
    ScriptStreams(actions, dir.File(".out"), errPath);
    posix_spawn_file_actions_addclose(&actions, c.closed);
    pid_t pid = -1;
    EXPECT_NO_THROW(pid = SpawnCliWith(c.args, &actions));
    posix_spawn_file_actions_destroy(&actions);
    const int status = WaitAtMost30Seconds(pid, c.args[0]);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    const Bytes err = ReadFileBytes(errPath);
    if (c.closed != STDERR_FILENO) {
      EXPECT_EQ(std::string(err.begin(), err.end()), c.err);
    }
    EXPECT_EQ(ReadFileBytes(style) != old, c.saves);
    EXPECT_EQ(ReadFileBytes(lock), Bytes{});
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("neu.sty")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("t.bmp")));
}

// `info | head` and the like: the reader went away, the command ends without a word and without
// saving, as any tool of a pipeline does.
TEST_F(HostileUseTest, AClosedPipeEndsTheCommandQuietlyAndNothingIsSaved) {
  const Bytes old = ReadFileBytes(style);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"import-tile", style, "5", dir.File("bild.bmp"), "best"},
        std::vector<std::string>{"info", style}}) {
    SCOPED_TRACE(args[0]);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);
    Finished f = RunTool(args, dir, ends[1]);
    close(ends[1]);
    EXPECT_TRUE(WIFSIGNALED(f.status) && WTERMSIG(f.status) == SIGPIPE) << f.status;
    EXPECT_EQ(f.err, "");
    EXPECT_EQ(ReadFileBytes(style), old);
  }
}

TEST_F(HostileUseTest, PipesDevicesAndFoldersAsInputsAreRefusedAtOnce) {
  const Bytes old = ReadFileBytes(style);
  const std::string pipePal = dir.File("pipe.pal"), pipeBmp = dir.File("pipe.bmp"), zero = dir.File("null.pal");
  ASSERT_EQ(mkfifo(pipePal.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(pipeBmp.c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  const std::string notRegular = "Das ist keine gewöhnliche Datei (Ordner, Gerät oder Pipe).";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"import-palette", style, "3", pipePal}, "Fehler: Fehler beim Laden der Palette: \n" + notRegular + "\n"},
      {{"import-palette", style, "3", zero}, "Fehler: Fehler beim Laden der Palette: \n" + notRegular + "\n"},
      {{"import-tile", style, "5", pipeBmp, "new"}, "Fehler: " + notRegular + "\n"},
      {{"info", pipePal}, "Fehler: Fehler beim Laden der Texturdatei: \n" + notRegular + "\n"},
      {{"set-palette", dir.Path(), "5", "3"}, "Fehler: Fehler beim Laden der Texturdatei: \n" + notRegular + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    Finished f = RunTool(c.args, dir);
    EXPECT_EQ(ExitStatus(f), 1);
    EXPECT_EQ(f.err, c.err);
    EXPECT_EQ(ReadFileBytes(style), old);
  }
}

// A name from another encoding still gives valid JSON: each byte that is no part of valid UTF-8
// stands as U+FFFD.
TEST_F(HostileUseTest, InfoNamesAFileWhoseNameIsNotUtf8InValidJson) {
  const std::string name = "alt-\xE4-\xC3\xA4-\xE2\x82-\xED\xA0\x80-\xF0\x9F\x98\x80.sty";
  ASSERT_EQ(symlink(style.c_str(), dir.File(name).c_str()), 0);
  Finished f = RunTool({"info", dir.File(name)}, dir);
  ASSERT_EQ(ExitStatus(f), 0) << f.err;
  Bytes out = ReadFileBytes(dir.File(".out"));
  std::string json(out.begin(), out.end());
  std::string expected = "\"file\": \"" + dir.Path() +
                         "/alt-\\ufffd-\xC3\xA4-\\ufffd\\ufffd-\\ufffd\\ufffd\\ufffd-\xF0\x9F\x98\x80.sty\",";
  EXPECT_NE(json.find(expected), std::string::npos) << json.substr(0, 200);
}

// info prints each chunk as it walks the file: a million empty chunks cost no memory of their own.
// Small files that claim 8000 x 8000 pixels, as a run-length BMP or a well compressed PNG: every
// command that takes a tile or a palette from a picture reads its top-left 64 x 64 only, and costs
// what a 64 x 64 picture costs (they took some 270 MB before).
TEST_F(HostileUseTest, PicturesThatClaimMillionsOfPixelsCostWhatATileCosts) {
  Finished plain = RunTool({"import-tile", style, "5", dir.File("bild.bmp"), "best"}, dir);
  ASSERT_EQ(ExitStatus(plain), 0) << plain.err;
  WriteFileBytes(dir.File("riesig.bmp"), SmallFileOfAHugePicture(8000));
  WriteFileBytes(dir.File("riesig.png"), BlackPng(8000, 8000));
  for (const char* name : {"riesig.bmp", "riesig.png"}) {
    const std::string picture = dir.File(name);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"import-tile", style, "5", picture, "best"},
                                                 {"import-tile", style, "6", picture, "new"},
                                                 {"import-palette", style, "7", picture},
                                                 {"multi-import", style, "8", picture, picture}}) {
      SCOPED_TRACE(std::string(name) + " " + args[0] + " " + args.back());
      Finished f = RunTool(args, dir);
      EXPECT_EQ(ExitStatus(f), 0) << f.err;
      EXPECT_LT(f.peakKb, plain.peakKb + 4 * 1024) << plain.peakKb;
    }
  }
}

TEST_F(HostileUseTest, InfoOfAMillionChunksNeedsNoMoreMemoryThanOfAFew) {
  Finished few = RunTool({"info", style}, dir);
  ASSERT_EQ(ExitStatus(few), 0) << few.err;

  Bytes many = ReadFileBytes(style);
  const Bytes empty{'Z', 'E', 'R', 'O', 0, 0, 0, 0};
  many.reserve(many.size() + 1000000 * empty.size());
  for (int i = 0; i < 1000000; ++i) many.insert(many.end(), empty.begin(), empty.end());
  WriteFileBytes(dir.File("many.sty"), many);
  Finished f = RunTool({"info", dir.File("many.sty")}, dir);
  ASSERT_EQ(ExitStatus(f), 0) << f.err;
  EXPECT_EQ(std::filesystem::file_size(dir.File(".out")) > 1000000u * 40, true);
  // Listing them took some 100 MB before.
  EXPECT_LT(f.peakKb, few.peakKb + 8 * 1024) << few.peakKb;
}

}  // namespace

namespace {

// An export never takes the place of the open style file or its work files, whatever name leads
// there: the same name, a symbolic link, a hard link, the backup or temporary name.
TEST_F(HostileUseTest, ExportsRefuseToWriteOverTheStyleFile) {
  const Bytes old = ReadFileBytes(style);
  ASSERT_EQ(symlink(style.c_str(), dir.File("p.pal").c_str()), 0);
  ASSERT_EQ(link(style.c_str(), dir.File("hart.bmp").c_str()), 0);
  std::filesystem::create_directory(dir.File("alle"));
  ASSERT_EQ(symlink(style.c_str(), dir.File("alle/tile-005.bmp").c_str()), 0);
  const struct {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"export-tile", style, "5", style}, style},
      {{"export-palette", style, "1", dir.File("p.pal")}, dir.File("p.pal")},
      {{"export-tile", style, "5", dir.File("hart.bmp")}, dir.File("hart.bmp")},
      {{"export-tile", style, "5", dir.File("demo.$$$")}, dir.File("demo.$$$")},
      {{"export-tile", style, "5", dir.File("demo.Ab12Cd.ST$")}, dir.File("demo.Ab12Cd.ST$")},
      {{"export-all", style, dir.File("alle")}, dir.File("alle/tile-005.bmp")},
      {{"export-sheet", style, dir.File("hart.bmp")}, dir.File("hart.bmp")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    Finished f = RunTool(c.args, dir);
    EXPECT_EQ(ExitStatus(f), 1);
    EXPECT_EQ(f.err, "Fehler: Die Datei " + c.named + " ist die geöffnete Texturdatei und wird nicht überschrieben.\n");
    EXPECT_EQ(ReadFileBytes(style), old);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("demo.$$$")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("alle/tile-001.bmp")));
  EXPECT_EQ(ExitStatus(RunTool({"export-tile", style, "5", dir.File("other.bmp")}, dir)), 0);
}

}  // namespace

}  // namespace tilewerk
