// The demo style file cut at every 4096th byte and at every byte of its last 64: the load reports
// one of its messages and never crashes, and a save either succeeds or reports its failure and
// leaves the file as it was.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "ops/FileOperations.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

const std::set<std::string> LoadMessages = {
    "Fehler beim Laden der Texturdatei: \rLesefehler/Lesen hinter Dateiende!",
    "Fehler beim Laden der Texturdatei: \rLesefehler/Lesen hinter Dateiende in TILE-Sektion!",
    "Fehler beim Laden der Texturdatei: \rLesefehler/Lesen hinter Dateiende in PPAL-Sektion!",
    "Fehler beim Laden der Texturdatei: \rLesefehler/Lesen hinter Dateiende in PALB-Sektion!",
    "Fehler beim Laden der Texturdatei: \rLesefehler/Lesen hinter Dateiende in PALX-Sektion!",
};

const std::set<std::string> SaveMessages = {
    "Fehler beim Speichern der Texturdatei: \rLesefehler/Lesen hinter Dateiende!",
};

TEST(CutStyleFile, EveryLengthLoadsWithItsMessageAndSavesOrKeepsTheFile) {
  // Over a thousand saves: in memory where the machine has a memory file system.
  TempDir dir(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string());
  const std::string demo = dir.File("demo.sty");
  std::string command = std::string("'") + TILEWERK_CLI_PATH + "' sample '" + demo + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Bytes whole = ReadFileBytes(demo);

  std::vector<size_t> lengths;
  for (size_t n = 0; n < whole.size(); n += 4096) lengths.push_back(n);
  for (size_t n = whole.size() - 64; n < whole.size(); ++n) lengths.push_back(n);

  RecordingHost host;
  store.Reset();
  store.CreateTables();
  const std::string cut = dir.File("cut.sty");
  for (size_t n : lengths) {
    const Bytes bytes(whole.begin(), whole.begin() + static_cast<long>(n));
    WriteFileBytes(cut, bytes);
    host.messages.clear();
    bool loaded = LoadStyleFile(host, store, cut).Done();
    ASSERT_EQ(loaded, host.Errors().empty()) << n;
    if (!loaded) {
      ASSERT_EQ(host.Errors().size(), 1u) << n;
      EXPECT_TRUE(LoadMessages.count(host.Errors()[0])) << n << ": " << host.Errors()[0];
    }
    EXPECT_EQ(store.StyleFileName, cut);

    host.messages.clear();
    if (SaveStyleFile(host, store, cut).Done()) continue;
    ASSERT_EQ(host.Errors().size(), 1u) << n;
    EXPECT_TRUE(SaveMessages.count(host.Errors()[0])) << n << ": " << host.Errors()[0];
    ASSERT_EQ(ReadFileBytes(cut), bytes) << n;
  }
}

}  // namespace

}  // namespace tilewerk
