// Saves that meet: two processes saving beside each other take turns on the folder's lock, a save
// shares the lock its caller holds, the lock file comes and goes with its maker, and file systems
// without locks save as before.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "ops/FileOperations.h"
#include "platform/FileFaults.h"
#include "platform/SaveLock.h"
#include "support/ProcessSync.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

namespace fs = std::filesystem;

// In a forked child: loads path, gives tile `tile` palette index `palette0`, saves, and ends with 0
// when the save succeeded. With a gate, the save stops before its rename until the test opens it.
ChildProcess SaveInChild(const std::string& path, int tile, uint16_t palette0, Gate* gate) {
  ChildProcess child = ForkChild();
  if (child.Pid() != 0) return child;
  RecordingHost host;
  store.Reset();
  store.CreateTables();
  if (!LoadStyleFile(host, store, path).Done()) _exit(2);
  store.PalIndexOf(tile) = palette0;
  FileFaults faults;
  // The first rename is the one over the style file; the backup's follows.
  bool stopped = false;
  faults.hook = [&](FilePoint point, const std::string&) {
    if (point == FilePoint::BeforeRename && gate && !std::exchange(stopped, true)) gate->ArriveAndWait();
  };
  ScopedFileFaults plan(faults);
  _exit(SaveStyleFile(host, store, path).Done() ? 0 : 1);
}

struct Loaded {
  int paletteCount;
  uint16_t index5, index6;
};

// Under the test's recording host.
Loaded LoadBack(RecordingHost& host, const std::string& path) {
  store.Reset();
  store.CreateTables();
  EXPECT_TRUE(LoadStyleFile(host, store, path).Done()) << path;
  return {store.PaletteCount, store.PalIndexOf(5), store.PalIndexOf(6)};
}

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Whether some save holds the lock of folder, as another program would see it on the lock file
// that has the name now.
bool LockIsHeld(const std::string& folder) {
  int fd = open((folder + "/tilewerk.lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_len = 1;
  bool held = fcntl(fd, F_GETLK, &range) == 0 && range.l_type != F_UNLCK;
  close(fd);
  return held;
}

// x.sty and x.STY share the backup name x.$$$ (and before each save had a name of its own, the
// temporary name too): the second save must wait until the first has replaced its file.
TEST(SaveLock, SavesOfTwoFilesSharingWorkNamesTakeTurns) {
  RecordingHost host;
  TempDir dir;
  const std::string lower = dir.File("x.sty"), upper = dir.File("x.STY");
  WriteFileBytes(lower, StandardStyle(1, 40));
  WriteFileBytes(upper, StandardStyle(1, 30));

  Gate gate;
  ChildProcess first = SaveInChild(lower, 5, 11, &gate);
  ASSERT_TRUE(gate.AwaitArrival());
  ChildProcess second = SaveInChild(upper, 6, 12, nullptr);
  int secondStatus = 0;
  bool waited = BlocksOnLockOrEnds(second, secondStatus);
  gate.Open();
  const int firstStatus = first.Wait();
  if (waited) secondStatus = second.Wait();

  EXPECT_TRUE(waited) << "the second save did not wait for the first";
  EXPECT_EQ(ExitCode(firstStatus), 0);
  EXPECT_EQ(ExitCode(secondStatus), 0);
  Loaded a = LoadBack(host, lower), b = LoadBack(host, upper);
  EXPECT_EQ(a.paletteCount, 40);
  EXPECT_EQ(a.index5, 11);
  EXPECT_EQ(b.paletteCount, 30);
  EXPECT_EQ(b.index6, 12);
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    EXPECT_NE(entry.path().extension(), ".ST$") << entry.path();
}

TEST(SaveLock, ASaveSharesTheLockItsCallerHoldsOnTheFolder) {
  RecordingHost host;
  TempDir dir;
  const std::string style = dir.File("demo.sty");
  WriteFileBytes(style, StandardStyle(1, 40));
  store.Reset();
  store.CreateTables();
  ASSERT_TRUE(LoadStyleFile(host, store, style).Done());
  {
    std::optional<SaveLock> lock = SaveLock::Take(style);
    ASSERT_TRUE(lock && lock->Held());
    EXPECT_TRUE(LockIsHeld(dir.Path()));
    EXPECT_FALSE(SaveLock::Take(dir.File("next.sty"), std::chrono::milliseconds(0)) == std::nullopt);
    store.PalIndexOf(5) = 9;
    EXPECT_TRUE(SaveStyleFile(host, store, style).Done());  // would wait for ever for a lock of its own
    EXPECT_TRUE(LockIsHeld(dir.Path())) << "the save let go of its caller's lock";
  }
  EXPECT_FALSE(fs::exists(dir.File("tilewerk.lock"))) << "the lock file outlived its maker";
  int other = LockLikeAnotherProgram(dir.Path());
  ASSERT_GE(other, 0);
  EXPECT_FALSE(SaveLock::Take(style, std::chrono::milliseconds(50)));  // now the other one holds it
  close(other);
  EXPECT_EQ(LoadBack(host, style).index5, 9);
}

// A lock file that was there before the save, another program's or a killed save's, is used and
// left in place; the one a save made goes with it.
TEST(SaveLock, ALockFileFoundIsKeptAndOneMadeIsRemoved) {
  TempDir dir;
  const std::string style = dir.File("demo.sty");
  WriteFileBytes(style, StandardStyle(1, 40));
  const std::string lockFile = dir.File("tilewerk.lock");
  WriteFileBytes(lockFile, Bytes{7});
  {
    std::optional<SaveLock> lock = SaveLock::Take(style);
    ASSERT_TRUE(lock && lock->Held());
    EXPECT_TRUE(LockIsHeld(dir.Path()));
  }
  EXPECT_EQ(ReadFileBytes(lockFile), Bytes{7});
  EXPECT_FALSE(LockIsHeld(dir.Path()));
  fs::remove(lockFile);
  {
    std::optional<SaveLock> lock = SaveLock::Take(style);
    ASSERT_TRUE(lock && lock->Held());
    EXPECT_TRUE(fs::exists(lockFile));
  }
  EXPECT_FALSE(fs::exists(lockFile));
  // A lock file that is no regular file is not written to: the save goes on without the lock.
  ASSERT_EQ(mkfifo(lockFile.c_str(), 0644), 0);
  std::optional<SaveLock> lock = SaveLock::Take(style, std::chrono::milliseconds(0));
  ASSERT_TRUE(lock);
  EXPECT_FALSE(lock->Held());
}

// The save before removed the lock file while this one waited on it: the lock of a file without a
// name would be shared with nobody, so the waiter takes the file that has the name now.
TEST(SaveLock, AWaiterWhoseLockFileWasRemovedTakesTheNewOne) {
  TempDir dir;
  const std::string style = dir.File("demo.sty");
  WriteFileBytes(style, StandardStyle(1, 40));
  int other = LockLikeAnotherProgram(dir.Path());
  ASSERT_GE(other, 0);
  Gate gate;
  ChildProcess child = ForkChild();
  if (child.Pid() == 0) {
    {
      std::optional<SaveLock> lock = SaveLock::Take(style);
      if (!lock || !lock->Held()) _exit(2);
      gate.ArriveAndWait();
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_TRUE(BlocksOnLockOrEnds(child, status));
  // The other program ends as a save that made the file does: removed while still locked.
  ASSERT_EQ(unlink(dir.File("tilewerk.lock").c_str()), 0);
  close(other);
  ASSERT_TRUE(gate.AwaitArrival());
  EXPECT_TRUE(LockIsHeld(dir.Path())) << "the waiter holds a lock nobody else can see";
  gate.Open();
  EXPECT_EQ(ExitCode(child.Wait()), 0);
  EXPECT_FALSE(fs::exists(dir.File("tilewerk.lock")));
}

TEST(SaveLock, FileSystemsWithoutLocksSaveAsBefore) {
  RecordingHost host;
  TempDir dir;
  const std::string style = dir.File("demo.sty");
  const struct {
    int error;
    bool saved;
  } cases[] = {{ENOLCK, true}, {EOPNOTSUPP, true}, {EBADF, true}, {EIO, false}};
  for (const auto& c : cases) {
    WriteFileBytes(style, StandardStyle(1, 40));
    store.Reset();
    store.CreateTables();
    ASSERT_TRUE(LoadStyleFile(host, store, style).Done());
    store.PalIndexOf(5) = 9;
    host.messages.clear();
    FileFaults faults;
    faults.failLock = 1;
    faults.errorNumber = c.error;
    {
      ScopedFileFaults plan(faults);
      EXPECT_EQ(SaveStyleFile(host, store, style).Done(), c.saved) << c.error;
    }
    EXPECT_EQ(LoadBack(host, style).index5, c.saved ? 9 : 5 % 40) << c.error;
    if (!c.saved) {
      EXPECT_EQ(host.Errors(), std::vector<std::string>{"Fehler beim Speichern der Texturdatei: \rE/A-Fehler 5"});
    }
  }
}

// Killed saves leave their temporary files; the next save under the lock clears away those of its
// own name and nothing else.
TEST(SaveLock, NextSaveRemovesLeftoverTemporaryFilesOfItsName) {
  RecordingHost host;
  TempDir dir;
  const std::string style = dir.File("demo.sty");
  WriteFileBytes(style, StandardStyle(1, 40));
  const char* leftovers[] = {"demo.Ab12Cd.ST$", "demo.zzzzzz.ST$"};
  const char* others[] = {"demo.notes.ST$", "demo2.Ab12Cd.ST$", "other.Ab12Cd.ST$", "demo.Ab12Cd.sty"};
  for (const char* name : leftovers) WriteFileBytes(dir.File(name), Bytes{1});
  for (const char* name : others) WriteFileBytes(dir.File(name), Bytes{2});
  store.Reset();
  store.CreateTables();
  ASSERT_TRUE(LoadStyleFile(host, store, style).Done());
  ASSERT_TRUE(SaveStyleFile(host, store, style).Done());
  for (const char* name : leftovers) EXPECT_FALSE(fs::exists(dir.File(name))) << name;
  for (const char* name : others) EXPECT_EQ(ReadFileBytes(dir.File(name)), Bytes{2}) << name;
}

// The editor waits for another program's save only so long, and then changes nothing.
TEST(EditorSave, GivesUpWithItsMessageWhenAnotherSaveHoldsTheLock) {
  RecordingHost host;
  TempDir dir;
  const std::string style = dir.File("demo.sty");
  const Bytes old = StandardStyle(1, 40);
  WriteFileBytes(style, old);
  store.Reset();
  store.CreateTables();
  ASSERT_TRUE(LoadStyleFile(host, store, style).Done());
  store.PalIndexOf(5) = 9;
  int other = LockLikeAnotherProgram(dir.Path());
  ASSERT_GE(other, 0);
  EXPECT_FALSE(
      SaveStyleFile(host, store, style, EditorSaveRules{std::chrono::milliseconds(100), nullptr, nullptr}).Done());
  EXPECT_EQ(host.Errors(), std::vector<std::string>{"Die Texturdatei wird gerade von einem anderen Programm "
                                                    "gespeichert. Bitte später noch einmal versuchen."});
  EXPECT_EQ(ReadFileBytes(style), old);
  close(other);
  host.messages.clear();
  EXPECT_TRUE(
      SaveStyleFile(host, store, style, EditorSaveRules{std::chrono::milliseconds(100), nullptr, nullptr}).Done());
  EXPECT_TRUE(host.Errors().empty());
}

// The editor asks before it writes over a file that another program changed or replaced since the
// editor loaded or last saved it; its own saves do not count as changes.
TEST(EditorSave, AsksBeforeWritingOverAFileAnotherProgramChanged) {
  RecordingHost host;
  TempDir dir;
  const std::string style = dir.File("demo.sty");
  WriteFileBytes(style, StandardStyle(1, 40));
  store.Reset();
  store.CreateTables();
  ASSERT_TRUE(LoadStyleFile(host, store, style).Done());
  store.PalIndexOf(5) = 9;
  int asked = 0;
  bool answer = false;
  EditorSaveRules rules{std::chrono::milliseconds(100),
                        [&] {
                          ++asked;
                          return answer;
                        },
                        nullptr};

  EXPECT_TRUE(SaveStyleFile(host, store, style, rules).Done());  // unchanged since the load
  EXPECT_TRUE(SaveStyleFile(host, store, style, rules).Done());  // unchanged since the editor's own save
  EXPECT_EQ(asked, 0);

  const Bytes theirs = StandardStyle(1, 30);
  WriteFileBytes(style, theirs);  // changed in place
  EXPECT_EQ(SaveStyleFile(host, store, style, rules).result, Result::Declined);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ReadFileBytes(style), theirs);
  EXPECT_TRUE(host.Errors().empty());

  WriteFileBytes(dir.File("new.sty"), theirs);  // replaced by a rename
  ASSERT_EQ(rename(dir.File("new.sty").c_str(), style.c_str()), 0);
  answer = true;
  EXPECT_TRUE(SaveStyleFile(host, store, style, rules).Done());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(LoadBack(host, style).index5, 9);

  fs::remove(style);  // a missing file is reported by the save as always
  EXPECT_FALSE(SaveStyleFile(host, store, style, rules).Done());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(host.Errors().back(), "Fehler beim Speichern der Texturdatei: \rDatei nicht gefunden");
}

// The question waits for the user, and every other save in the folder would wait with it if the
// lock were held meanwhile. A file that changes once more between the answer and the lock is
// asked about again.
TEST(EditorSave, AsksWithoutHoldingTheLockAndAgainWhenTheFileChangesMeanwhile) {
  RecordingHost host;
  TempDir dir;
  const std::string style = dir.File("demo.sty");
  WriteFileBytes(style, StandardStyle(1, 40));
  store.Reset();
  store.CreateTables();
  ASSERT_TRUE(LoadStyleFile(host, store, style).Done());
  store.PalIndexOf(5) = 9;
  WriteFileBytes(style, StandardStyle(2, 30));
  std::vector<bool> lockHeldWhileAsked;
  EditorSaveRules rules{std::chrono::milliseconds(100),
                        [&] {
                          lockHeldWhileAsked.push_back(LockIsHeld(dir.Path()));
                          if (lockHeldWhileAsked.size() == 1) WriteFileBytes(style, StandardStyle(3, 20));
                          return true;
                        },
                        nullptr};
  EXPECT_TRUE(SaveStyleFile(host, store, style, rules).Done());
  EXPECT_EQ(lockHeldWhileAsked, (std::vector<bool>{false, false}));
  EXPECT_EQ(LoadBack(host, style).index5, 9);
}

}  // namespace

}  // namespace tilewerk
