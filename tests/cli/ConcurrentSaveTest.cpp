// A script's command and another program saving the same style file at once: both changes land,
// and a reader sees a whole file, old or new, at every moment.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include "cli/CliSpawn.h"
#include "ops/FileOperations.h"
#include "platform/FileFaults.h"
#include "support/ProcessSync.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

// Where the PALX data start.
size_t PalIndexOffset(const Bytes& file) {
  size_t at = 6;
  while (at + 8 <= file.size()) {
    uint32_t size;
    std::memcpy(&size, file.data() + at + 4, 4);
    if (std::memcmp(file.data() + at, "PALX", 4) == 0) return at + 8;
    at += 8 + size;
  }
  throw std::runtime_error("no PALX");
}

void SetEntry(Bytes& file, size_t palx, int tile, uint16_t palette0) {
  file[palx + 2 * static_cast<size_t>(tile)] = static_cast<uint8_t>(palette0);
  file[palx + 2 * static_cast<size_t>(tile) + 1] = static_cast<uint8_t>(palette0 >> 8);
}

pid_t SpawnCli(const std::vector<std::string>& args, const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  try {
    pid = SpawnCliWith(args, &actions);
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    throw;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

TEST(ConcurrentSaves, ACommandWaitsForAnotherSaveAndBothChangesLand) {
  TempDir dir;
  const std::string style = dir.File("demo.sty");
  const Bytes old = StandardStyle(1, 40);
  WriteFileBytes(style, old);
  const size_t palx = PalIndexOffset(old);
  Bytes first = old;  // the editor's change: tile 5 gets palette index 20
  SetEntry(first, palx, 5, 20);
  Bytes both = first;  // and the command's: tile 6 gets palette 31
  SetEntry(both, palx, 6, 30);

  // The other program: loads, changes, and stops its save right before the rename.
  Gate gate;
  ChildProcess editor = ForkChild();
  if (editor.Pid() == 0) {
    RecordingHost host;
    store.CreateTables();
    if (!LoadStyleFile(host, store, style).Done()) _exit(2);
    store.PalIndexOf(5) = 20;
    FileFaults faults;
    // The first rename is the one over the style file; the backup's follows.
    bool stopped = false;
    faults.hook = [&](FilePoint point, const std::string&) {
      if (point == FilePoint::BeforeRename && !std::exchange(stopped, true)) gate.ArriveAndWait();
    };
    ScopedFileFaults plan(faults);
    _exit(SaveStyleFile(host, store, style).Done() ? 0 : 1);
  }
  ASSERT_TRUE(gate.AwaitArrival());

  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, wrong{0};
  std::thread reader([&] {
    while (!stop) {
      std::ifstream in(style, std::ios::binary);
      Bytes now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ++reads;
      if (now != old && now != first && now != both) ++wrong;
    }
  });

  ChildProcess command(SpawnCli({"set-palette", style, "6", "31"}, dir.File(".cli-output")));
  int commandStatus = 0;
  bool waited = BlocksOnLockOrEnds(command, commandStatus);
  gate.Open();
  const int editorStatus = editor.Wait();
  if (waited) commandStatus = command.Wait();
  while (reads < 20) std::this_thread::yield();
  stop = true;
  reader.join();

  EXPECT_TRUE(waited) << "the command did not wait for the other save";
  EXPECT_EQ(WIFEXITED(editorStatus) ? WEXITSTATUS(editorStatus) : -1, 0);
  Bytes said = ReadFileBytes(dir.File(".cli-output"));
  EXPECT_EQ(WIFEXITED(commandStatus) ? WEXITSTATUS(commandStatus) : -1, 0) << std::string(said.begin(), said.end());
  EXPECT_EQ(std::string(said.begin(), said.end()),
            "Warte auf ein anderes Programm, das gerade in diesem Ordner speichert...\n");
  EXPECT_EQ(ReadFileBytes(style), both);
  EXPECT_EQ(ReadFileBytes(dir.File("demo.$$$")), first);
  EXPECT_EQ(wrong, 0) << "of " << reads << " reads";
}

}  // namespace

}  // namespace tilewerk
