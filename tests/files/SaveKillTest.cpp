// A save killed with SIGKILL at any point leaves a complete style file behind: byte for byte the
// old one or the new one, and loadable; and no lock, so the next save starts at once.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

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

struct Point {
  FilePoint kind;
  std::string path;
};

// Every point the file layer passes during one save of the current store, in order.
std::vector<Point> PointsOfASave(Host& host, const std::string& style) {
  std::vector<Point> points;
  FileFaults faults;
  faults.hook = [&](FilePoint kind, const std::string& path) { points.push_back({kind, path}); };
  ScopedFileFaults plan(faults);
  EXPECT_TRUE(SaveStyleFile(host, store, style).Done());
  return points;
}

// Which points to kill at: every one that is not a plain write, and writes spread over the save.
std::vector<size_t> KillPoints(const std::vector<Point>& points, size_t writesWanted) {
  std::vector<size_t> writes, chosen;
  for (size_t i = 0; i < points.size(); ++i) {
    if (points[i].kind == FilePoint::AfterWrite)
      writes.push_back(i);
    else
      chosen.push_back(i);
  }
  size_t stride = std::max<size_t>(1, writes.size() / writesWanted);
  for (size_t i = 0; i < writes.size(); i += stride) chosen.push_back(writes[i]);
  if (!writes.empty()) chosen.push_back(writes.back());
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}

TEST(SaveKill, StyleFileIsOldOrNewAtEveryKillPoint) {
  RecordingHost host;
  TempDir dir;
  const std::string style = dir.File("city.sty");
  const std::string backup = dir.File("city.$$$");
  const std::string temp = dir.File("city.ST$");
  const Bytes old = StandardStyle(1, 40);

  // The new content: the old file with one palette index changed and one tile painted over.
  WriteFileBytes(style, old);
  store.Reset();
  store.CreateTables();
  auto edit = [] {
    store.PalIndex[17] = 3;
    store.TileOf(17).fill(9);
  };
  ASSERT_TRUE(LoadStyleFile(host, store, style).Done());
  edit();
  std::vector<Point> points = PointsOfASave(host, style);
  const Bytes fresh = ReadFileBytes(style);
  ASSERT_NE(fresh, old);

  auto startedAt = std::chrono::steady_clock::now();
  PointsOfASave(host, style);
  auto saveTime = std::chrono::steady_clock::now() - startedAt;

  // Kills at the named points of the file layer, and then at moments spread over a whole save,
  // which also land inside the large writes between the points.
  std::vector<size_t> kills = KillPoints(points, 24);
  constexpr int timedKills = 40;
  int sawOld = 0, sawNew = 0, killed = 0;
  for (size_t n = 0; n < kills.size() + timedKills; ++n) {
    bool atPoint = n < kills.size();
    size_t k = atPoint ? kills[n] : 0;
    auto delay = saveTime * static_cast<int>(n - kills.size()) / timedKills;
    const std::string where = atPoint ? std::to_string(k) + " " + FilePointName(points[k].kind) + " " + points[k].path
                                      : "after " + std::to_string(delay.count()) + " ns";
    WriteFileBytes(style, old);
    fs::remove(backup);
    fs::remove(temp);
    ChildProcess child = ForkChild();
    if (child.Pid() == 0) {
      size_t passed = 0;
      FileFaults faults;
      faults.hook = [&](FilePoint, const std::string&) {
        if (atPoint && passed++ == k) raise(SIGKILL);
      };
      ScopedFileFaults plan(faults);
      SaveStyleFile(host, store, style).Done();
      _exit(0);
    }
    if (!atPoint) {
      std::this_thread::sleep_for(delay);
      kill(child.Pid(), SIGKILL);
    }
    const int status = child.Wait();
    ASSERT_NE(status, -1);
    if (atPoint) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << where;
    }
    killed += WIFSIGNALED(status);
    // The save was timed once, and on a busy machine that one can take far longer than those that
    // follow: a timed kill that came after the save had ended spreads the later ones over less time.
    if (!atPoint && !WIFSIGNALED(status)) saveTime /= 2;
    // The kernel dropped the killed save's lock: the next save goes ahead at once.
    EXPECT_TRUE(SaveLock::Take(style, std::chrono::milliseconds(0))) << where;

    ASSERT_TRUE(fs::exists(style)) << where;
    Bytes now = ReadFileBytes(style);
    ASSERT_TRUE(now == old || now == fresh) << where << ": " << now.size() << " bytes";
    (now == old ? sawOld : sawNew)++;
    if (fs::exists(backup)) {
      EXPECT_EQ(ReadFileBytes(backup), old) << where;
    }
    size_t errorsBefore = host.Errors().size();
    EXPECT_TRUE(LoadStyleFile(host, store, style).Done()) << where;
    EXPECT_EQ(host.Errors().size(), errorsBefore) << where;
    edit();  // the load may have brought back the old content
  }
  EXPECT_GE(killed, 50);
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

}  // namespace

}  // namespace tilewerk
