// A save on Windows while another program holds the style file open without letting it be
// replaced: the save fails, and the style file and its backup stay as they were.
#include <gtest/gtest.h>

#include <algorithm>

#include "CliProcess.h"
#include "ops/FileOperations.h"
#include "platform/Folder.h"
#include "platform/WindowsApi.h"
#include "store/StyleStore.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

// Open for reading and writing by others, but not for deleting or renaming over it, as an editor
// or a virus scanner may hold a file.
HANDLE HoldOpen(const std::string& path) {
  return CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::vector<std::string> StyleFilesIn(const TempDir& dir) {
  std::vector<std::string> names = FileNamesIn(dir.Path());
  std::erase_if(names, [](const std::string& name) { return !name.starts_with("demo"); });
  std::sort(names.begin(), names.end());
  return names;
}

class HeldOpenSave : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(backup, older);
    WriteFileBytes(style, old);
  }
  void ExpectBothAsTheyWere() {
    EXPECT_EQ(ReadFileBytes(style), old);
    EXPECT_EQ(ReadFileBytes(backup), older) << "the failed save took the older backup";
    EXPECT_EQ(StyleFilesIn(dir), (std::vector<std::string>{"demo.$$$", "demo.sty"}));
  }
  TempDir dir;
  const std::string style = dir.File("demo.sty"), backup = dir.File("demo.$$$");
  const Bytes older = StandardStyle(1, 30), old = StandardStyle(1, 40);
};

// The command's load already opens the file as its save will need it, so it fails before any work.
TEST_F(HeldOpenSave, ACommandIsRefusedAtTheLoad) {
  HANDLE holder = HoldOpen(style);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  CliResult held = RunCli({"set-palette", style, "5", "3"}, dir);
  CloseHandle(holder);
  EXPECT_EQ(held.status, 1);
  EXPECT_EQ(held.err, "Fehler: Fehler beim Laden der Texturdatei: \nDateizugriff verweigert\n");
  ExpectBothAsTheyWere();

  CliResult free = RunCli({"set-palette", style, "5", "3"}, dir);
  EXPECT_EQ(free.status, 0) << free.err;
  EXPECT_EQ(ReadFileBytes(backup), old);
  EXPECT_NE(ReadFileBytes(style), old);
}

// The editor's file is taken by another program after the load: the save fails at its start.
TEST_F(HeldOpenSave, TheEditorsSaveFailsAndKeepsTheBackup) {
  RecordingHost host;
  store.Reset();
  store.CreateTables();
  ASSERT_TRUE(LoadStyleFile(host, store, style).Done());
  store.PalIndexOf(5) = 9;
  HANDLE holder = HoldOpen(style);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(SaveStyleFile(host, store, style).Done());
  CloseHandle(holder);
  EXPECT_EQ(host.Errors(),
            std::vector<std::string>{"Fehler beim Speichern der Texturdatei: \rDateizugriff verweigert"});
  ExpectBothAsTheyWere();
}

}  // namespace

}  // namespace tilewerk
