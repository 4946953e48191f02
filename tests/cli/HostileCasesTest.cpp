// The command-line tool under a hostile user, round two: outputs that are devices, pipes or folders,
// style files one may only read, saves that meet, and folders one may not read. Every case runs the
// real tool as its own process, unprivileged where the case is about permissions.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "CliSpawn.h"
#include "files/PictureFiles.h"
#include "platform/Image.h"
#include "support/ProcessSync.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

namespace fs = std::filesystem;

const std::string NotRegular = "Das ist keine gewöhnliche Datei (Ordner, Gerät oder Pipe).";
const std::string LoadDenied = "Fehler: Fehler beim Laden der Texturdatei: \nDateizugriff verweigert\n";
const std::string SaveDenied = "Fehler: Fehler beim Speichern der Texturdatei: \nDateizugriff verweigert\n";
const std::string Waiting = "Warte auf ein anderes Programm, das gerade in diesem Ordner speichert...\n";

// The user nobody, without root's groups.
constexpr uid_t Nobody = 65534;
const std::vector<std::string> AsNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

struct Ran {
  int status = -1;  // the exit status; -1 when the program did not end by itself
  std::string out, err;
};

std::string Text(const std::string& path) {
  Bytes b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

// Runs argv ("tilewerk-cli" stands for the tool of the build) as scripts run it, with a deadline.
Ran RunUntilDone(std::vector<std::string> argv, const TempDir& scratch) {
  for (std::string& a : argv)
    if (a == "tilewerk-cli") a = CliPath();
  const std::string outPath = scratch.File(".out"), errPath = scratch.File(".err");
  posix_spawn_file_actions_t actions;
  ScriptStreams(actions, outPath, errPath);
  pid_t pid = -1;
  EXPECT_NO_THROW(pid = SpawnProgram(argv, &actions));
  posix_spawn_file_actions_destroy(&actions);
  Ran ran;
  if (pid < 0) return ran;
  const int status = WaitAtMost30Seconds(pid, argv[0] + " " + argv[1]);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.out = Text(outPath);
  ran.err = Text(errPath);
  return ran;
}

// A JASC palette of greys.
Bytes GreyPalette() {
  std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
  for (int i = 0; i < 256; ++i) text += std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + "\r\n";
  return Bytes(text.begin(), text.end());
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class HostileCases : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reachable for the unprivileged cases.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    WriteFileBytes(style, StandardStyle(1, 40));
    Image picture(64, 64, 24);
    picture.Fill({10, 200, 30});
    SavePicture(picture, picturePath);
    WriteFileBytes(palettePath, GreyPalette());
  }

  // Whether the machine lets the tests run the tool as nobody.
  bool CanRunAsNobody() {
    std::vector<std::string> probe = AsNobody;
    probe.push_back("true");
    return RunUntilDone(probe, dir).status == 0;
  }

  TempDir dir;
  const std::string style = dir.File("demo.sty");
  const std::string picturePath = dir.File("bild.bmp");
  const std::string palettePath = dir.File("grau.pal");
};

struct NodeState {
  mode_t mode = 0;
  ino_t inode = 0;
  dev_t device = 0;
  bool operator==(const NodeState&) const = default;
};

NodeState StateOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return {st.st_mode, st.st_ino, st.st_rdev};
}

// Every output the tool writes, under a name that is a pipe, a device (a node of the kernel's
// "full" device made in a scratch folder, never one under /dev), a link to either, or a folder:
// refused with the message inputs get, before anything is written; the node stays as it was and
// nothing is left beside it. Before, each was replaced by a regular file and the command said done.
TEST_F(HostileCases, OutputsThatAreNoRegularFilesAreRefusedAndStayAsTheyWere) {
  struct Node {
    const char* kind;
    std::function<bool(const std::string& path)> make;  // false when the machine refuses
  };
  auto pipe = [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; };
  auto device = [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0; };
  auto linkTo = [](std::function<bool(const std::string&)> make) {
    return [make](const std::string& p) {
      return make(p + "-target") && symlink((p + "-target").c_str(), p.c_str()) == 0;
    };
  };
  const Node nodes[] = {
      {"a pipe", pipe},
      {"a device", device},
      {"a link to a pipe", linkTo(pipe)},
      {"a link to a device", linkTo(device)},
      {"a folder", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }},
  };
  struct Command {
    std::string node;  // the name the node gets in the command's output folder
    std::function<std::vector<std::string>(const std::string& folder)> args;
    std::string err;
  };
  const std::string plain = "Fehler: " + NotRegular + "\n";
  const Command commands[] = {
      {"t.png",
       [&](const std::string& f) {
         return std::vector<std::string>{"export-tile", style, "5", f + "/t.png"};
       },
       plain},
      {"p.pal",
       [&](const std::string& f) {
         return std::vector<std::string>{"export-palette", style, "3", f + "/p.pal"};
       },
       "Fehler: Fehler beim Speichern der Palette: \n" + NotRegular + "\n"},
      {"p.bmp",
       [&](const std::string& f) {
         return std::vector<std::string>{"export-palette", style, "3", f + "/p.bmp"};
       },
       plain},
      {"s.png",
       [&](const std::string& f) {
         return std::vector<std::string>{"export-sheet", style, f + "/s.png"};
       },
       plain},
      // The export record beside the sheet: refused before the picture is written.
      {"s.png.tilewerk",
       [&](const std::string& f) {
         return std::vector<std::string>{"export-sheet", style, f + "/s.png"};
       },
       plain},
      {"c.bmp",
       [&](const std::string& f) {
         return std::vector<std::string>{"convert", picturePath, f + "/c.bmp"};
       },
       plain},
      {"palette-003.pal",
       [&](const std::string& f) {
         return std::vector<std::string>{"export-all", style, f};
       },
       plain},
  };
  const Bytes old = ReadFileBytes(style);
  bool devicesRefused = false;
  for (const Node& node : nodes) {
    for (const Command& command : commands) {
      TempDir folder;
      const std::string path = folder.File(command.node);
      if (!node.make(path)) {
        devicesRefused = true;
        continue;
      }
      const std::vector<std::string> args = command.args(folder.Path());
      SCOPED_TRACE(args[0] + " onto " + node.kind);
      const NodeState before = StateOf(path);
      const std::vector<std::string> names = folder.Names();
      std::vector<std::string> argv{"tilewerk-cli"};
      argv.insert(argv.end(), args.begin(), args.end());
      Ran ran = RunUntilDone(argv, dir);
      EXPECT_EQ(ran.status, 1);
      EXPECT_EQ(ran.err, command.err);
      EXPECT_EQ(StateOf(path), before);
      EXPECT_EQ(folder.Names(), names);
    }
  }
  EXPECT_EQ(ReadFileBytes(style), old);
  if (devicesRefused) GTEST_SKIP() << "device nodes cannot be made here; the other nodes were tried";
}

// One user may only read the style file, or the folder that holds it, or may write in the folder but
// not list it. Reading commands and dry runs work in every case; changing commands fail at the load, before any
// work, where the file cannot be written, and at the save where the folder cannot, and in both
// cases change nothing. In the folder without read permission they save (without the lock).
TEST_F(HostileCases, StyleFilesOneMayOnlyReadCanBeViewedAndExported) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "setpriv cannot run the tool as the user nobody here";
  const std::string out = dir.File("out");
  fs::create_directory(out);
  ASSERT_EQ(chmod(out.c_str(), 0777), 0);
  const struct {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    mode_t fileMode;
    uid_t fileOwner;
    std::string changerErr;  // "" when the changing commands save
  } situations[] = {
      {"a file of another user", 0755, 0, 0644, 0, LoadDenied},
      {"an own file of mode 0444", 0755, Nobody, 0444, Nobody, LoadDenied},
      {"a read-only folder", 0555, 0, 0644, Nobody, SaveDenied},
      {"a folder without read permission (0300)", 0300, Nobody, 0644, Nobody, ""},
  };
  int n = 0;
  for (const auto& s : situations) {
    SCOPED_TRACE(s.name);
    const std::string folder = dir.File("case" + std::to_string(++n));
    const std::string path = folder + "/demo.sty";
    fs::create_directory(folder);
    WriteFileBytes(path, StandardStyle(1, 40));
    ASSERT_EQ(chown(path.c_str(), s.fileOwner, s.fileOwner), 0);
    ASSERT_EQ(chmod(path.c_str(), s.fileMode), 0);
    ASSERT_EQ(chown(folder.c_str(), s.folderOwner, s.folderOwner), 0);
    ASSERT_EQ(chmod(folder.c_str(), s.folderMode), 0);
    const std::string mine = out + "/" + std::to_string(n);
    const std::vector<std::vector<std::string>> readers = {
        {"info", path},
        {"export-tile", path, "5", mine + "-t.png"},
        {"export-palette", path, "3", mine + "-p.pal"},
        {"export-sheet", path, mine + "-s.bmp"},
        // The dry runs of the changing commands read, whatever the file and folder allow.
        {"import-sheet", path, mine + "-s.bmp", "--dry-run"},
        {"tidy-palettes", path, "--dry-run"},
    };
    for (const auto& args : readers) {
      SCOPED_TRACE(args[0]);
      std::vector<std::string> argv = AsNobody;
      argv.push_back("tilewerk-cli");
      argv.insert(argv.end(), args.begin(), args.end());
      Ran ran = RunUntilDone(argv, dir);
      EXPECT_EQ(ran.status, 0) << ran.err;
      EXPECT_EQ(ran.err, "");
    }
    const std::vector<std::vector<std::string>> changers = {
        {"set-palette", path, "5", "3"},
        {"import-palette", path, "3", palettePath},
        {"import-tile", path, "7", picturePath, "new"},
    };
    for (const auto& args : changers) {
      SCOPED_TRACE(args[0]);
      const Bytes before = ReadFileBytes(path);
      std::vector<std::string> argv = AsNobody;
      argv.push_back("tilewerk-cli");
      argv.insert(argv.end(), args.begin(), args.end());
      Ran ran = RunUntilDone(argv, dir);
      EXPECT_EQ(ran.err, s.changerErr);
      if (s.changerErr.empty()) {
        EXPECT_EQ(ran.status, 0);
        EXPECT_NE(ReadFileBytes(path), before);
        EXPECT_EQ(ReadFileBytes(folder + "/demo.$$$"), before);
      } else {
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ReadFileBytes(path), before);
      }
    }
    // Nothing but the file and, where it saved, its backup.
    EXPECT_EQ(NamesIn(folder), s.changerErr.empty() ? (std::vector<std::string>{"demo.$$$", "demo.sty"})
                                                    : std::vector<std::string>{"demo.sty"});
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);  // so that the scratch folder can be removed
  }
}

// On a read-only mount even root may only read: the reading commands work, the changing ones fail
// at the load and change nothing.
TEST_F(HostileCases, AStyleFileOnAReadOnlyMountCanBeViewedAndExported) {
  const std::string source = dir.File("source"), mount = dir.File("mount");
  fs::create_directory(source);
  fs::create_directory(mount);
  WriteFileBytes(source + "/demo.sty", StandardStyle(1, 40));
  const Bytes old = ReadFileBytes(source + "/demo.sty");
  const std::string cli = CliPath(), style = mount + "/demo.sty";
  // The mount lives in a namespace of its own, so it goes away with the shell.
  const std::string script = "mount --bind " + source + " " + mount + " && mount -o remount,bind,ro " + mount +
                             " || exit 77\n"
                             "'" +
                             cli + "' info " + style +
                             " >/dev/null; echo $?\n"
                             "'" +
                             cli + "' export-tile " + style + " 5 " + dir.File("t.png") +
                             "; echo $?\n"
                             "'" +
                             cli + "' set-palette " + style + " 5 3; echo $?\n";
  Ran ran = RunUntilDone({"unshare", "-m", "sh", "-c", script}, dir);
  if (ran.status == 77 || (ran.status != 0 && ran.out.empty()))
    GTEST_SKIP() << "this machine refuses a read-only bind mount in a namespace of its own: " << ran.err;
  EXPECT_EQ(ran.out, "0\n0\n1\n");
  EXPECT_EQ(ran.err, LoadDenied);
  EXPECT_EQ(ReadFileBytes(source + "/demo.sty"), old);
  EXPECT_TRUE(fs::is_regular_file(dir.File("t.png")));
}

// Another program's save holds the folder's lock (here: the test, with a classic fcntl lock).
// Reading commands and dry runs answer at once; a changing command says in one line that it waits, waits, and
// then saves; with the lock free it says nothing. Before, every command waited without a word.
TEST_F(HostileCases, ReadingNeverWaitsForASaveAndWaitingIsTold) {
  int lock = LockLikeAnotherProgram(dir.Path());
  ASSERT_GE(lock, 0);
  const Bytes old = ReadFileBytes(style);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"tilewerk-cli", "info", style},
        std::vector<std::string>{"tilewerk-cli", "export-tile", style, "5", dir.File("t.png")},
        std::vector<std::string>{"tilewerk-cli", "export-palette", style, "3", dir.File("p.pal")},
        std::vector<std::string>{"tilewerk-cli", "export-sheet", style, dir.File("s.png")},
        std::vector<std::string>{"tilewerk-cli", "import-sheet", style, dir.File("s.png"), "--dry-run"},
        std::vector<std::string>{"tilewerk-cli", "tidy-palettes", style, "--dry-run"},
        std::vector<std::string>{"tilewerk-cli", "export-all", style, dir.File("alle")}}) {
    SCOPED_TRACE(args[1]);
    Ran ran = RunUntilDone(args, dir);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
  }

  const std::string errPath = dir.File(".waiting");
  posix_spawn_file_actions_t actions;
  ScriptStreams(actions, "/dev/null", errPath);
  ChildProcess command(SpawnCliWith({"set-palette", style, "5", "3"}, &actions));
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const bool waited = BlocksOnLockOrEnds(command, status);
  EXPECT_TRUE(waited) << "the command did not wait for the lock";
  EXPECT_EQ(Text(errPath), Waiting);
  EXPECT_EQ(ReadFileBytes(style), old);
  close(lock);
  if (waited) status = command.Wait();
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_EQ(Text(errPath), Waiting);
  EXPECT_NE(ReadFileBytes(style), old);

  Ran free = RunUntilDone({"tilewerk-cli", "set-palette", style, "6", "3"}, dir);
  EXPECT_EQ(free.status, 0);
  EXPECT_EQ(free.err, "");
}

// sample, whose output must never go through a link (SampleInfoTest.cpp has its other cases).
TEST(SampleAndInfo, SampleCreatesOnlyAndNeverWritesThroughALink) {
  TempDir dir;
  const Bytes precious(777, 'p');
  WriteFileBytes(dir.File("precious.sty"), precious);
  // The name the tool once wrote its temporary file under, prepared as a trap.
  ASSERT_EQ(::symlink(dir.File("precious.sty").c_str(), dir.File("demo.sty.tmp").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("precious.sty").c_str(), dir.File("link.sty").c_str()), 0);

  CliResult made = RunCli({"sample", dir.File("demo.sty")}, dir);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_GT(ReadFileBytes(dir.File("demo.sty")).size(), 1000000u);

  // An existing file, and a link to one, are refused with nothing changed.
  const Bytes demo = ReadFileBytes(dir.File("demo.sty"));
  WriteFileBytes(dir.File("edited.sty"), precious);
  for (const char* name : {"demo.sty", "edited.sty", "link.sty"}) {
    SCOPED_TRACE(name);
    CliResult refused = RunCli({"sample", dir.File(name)}, dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "Fehler: Die Datei " + dir.File(name) + " existiert bereits.\n");
  }
  EXPECT_EQ(ReadFileBytes(dir.File("demo.sty")), demo);
  EXPECT_EQ(ReadFileBytes(dir.File("edited.sty")), precious);
  EXPECT_EQ(ReadFileBytes(dir.File("precious.sty")), precious);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{".run-err", ".run-out", "demo.sty", "demo.sty.tmp", "edited.sty",
                                                   "link.sty", "precious.sty"}));
  struct stat st {};
  ASSERT_EQ(::lstat(dir.File("demo.sty.tmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace

}  // namespace tilewerk
