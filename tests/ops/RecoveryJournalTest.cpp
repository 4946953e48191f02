// The recovery journal: what it writes of each step, undo and redo, what a reader makes of a file
// a kill cut short, and what the replay leaves in a document loaded from the same file.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/PixelShapes.h"
#include "ops/Operations.h"
#include "ops/RecoveryJournal.h"
#include "ops/StyleDocument.h"
#include "platform/FileAccess.h"
#include "support/DocumentSetUp.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

std::vector<uint8_t> ContentOf(StyleDocument& document) {
  EditableContentCopy copy;
  copy.Take(StoreToSetUp(document));
  return {copy.Data(), copy.Data() + EditableContentCopy::Bytes};
}

void Paint(StyleDocument& document, int32_t tile, int x, uint8_t entry) {
  document.Change("Zeichnen", [&](StyleStore& store) {
    EntryAt(store.TileOf(tile), {x, 3}) = entry;
    return true;
  });
}

class RecoveryJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(path, StandardStyle());
    ASSERT_TRUE(LoadStyle(document, path).Done());
  }
  // Loads the style file afresh and replays the journal bytes onto it.
  size_t Replay(StyleDocument& fresh, const std::vector<uint8_t>& bytes) {
    EXPECT_TRUE(LoadStyle(fresh, path).Done());
    const JournalContent content = DecodeJournal(bytes.data(), bytes.size());
    EXPECT_TRUE(content.valid);
    return ReplayJournal(fresh, content.records);
  }

  RecordingHost host;
  TempDir dir;
  std::string path = dir.File("stadt.sty");
  StyleDocument document{host};
};

}  // namespace

TEST_F(RecoveryJournalTest, AFileCutAnywhereReplaysToTheStateAfterItsLastWholeRecord) {
  RecoveryJournal journal(document, dir.Path());
  std::vector<std::vector<uint8_t>> states = {ContentOf(document)};
  std::vector<size_t> ends;  // the file's size after each record
  auto written = [&] {
    journal.Flush();
    states.push_back(ContentOf(document));
    ends.push_back(ReadFileBytes(journal.Path()).size());
  };
  Paint(document, 5, 1, 7);
  written();
  Paint(document, 9, 2, 8);
  written();
  document.Undo();
  written();
  document.Redo();
  written();
  document.Undo();
  written();
  Paint(document, 5, 1, 9);  // drops the undone step
  written();
  const Bytes file = ReadFileBytes(journal.Path());
  ASSERT_EQ(file.size(), ends.back());

  // Every cut from inside the first record on, the whole file included.
  for (size_t cut = ends.front() - 1; cut <= file.size(); ++cut) {
    size_t whole = 0;
    while (whole < ends.size() && ends[whole] <= cut) ++whole;
    StyleDocument fresh{host};
    EXPECT_EQ(Replay(fresh, {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)}), whole) << cut;
    EXPECT_TRUE(ContentOf(fresh) == states[whole]) << "cut at " << cut;
    EXPECT_EQ(fresh.Unsaved(), whole > 0) << cut;
  }

  // Each replayed step is one of the history, back to the file as loaded.
  StyleDocument fresh{host};
  Replay(fresh, {file.begin(), file.end()});
  EXPECT_EQ(fresh.History().UndoLabel(), "Zeichnen");
  while (fresh.Undo()) {
  }
  EXPECT_TRUE(ContentOf(fresh) == states.front());
  EXPECT_FALSE(fresh.Unsaved());
}

TEST_F(RecoveryJournalTest, ABadRecordStopsTheReplayAndABadHeaderReadsNothing) {
  RecoveryJournal journal(document, dir.Path());
  Paint(document, 5, 1, 7);
  journal.Flush();
  const size_t first = ReadFileBytes(journal.Path()).size();
  const std::vector<uint8_t> afterFirst = ContentOf(document);
  Paint(document, 6, 1, 7);
  Paint(document, 7, 1, 7);
  journal.Flush();
  Bytes file = ReadFileBytes(journal.Path());

  Bytes damaged = file;
  damaged[first + 12] ^= 0x40;  // inside the second record's payload
  JournalContent content = DecodeJournal(damaged.data(), damaged.size());
  EXPECT_TRUE(content.damaged);
  EXPECT_EQ(content.records.size(), 1u);
  StyleDocument fresh{host};
  EXPECT_EQ(Replay(fresh, {damaged.begin(), damaged.end()}), 1u);
  EXPECT_TRUE(ContentOf(fresh) == afterFirst);

  // A step whose old bytes are not in the store (another file's journal) is not replayed.
  Paint(fresh, 6, 1, 201);
  content = DecodeJournal(file.data(), file.size());
  EXPECT_EQ(ReplayJournal(fresh, {content.records[1]}), 0u);

  for (size_t at : {size_t{0}, size_t{9}, size_t{20}}) {
    Bytes header = file;
    header[at] ^= 1;
    EXPECT_FALSE(DecodeJournal(header.data(), header.size()).valid) << at;
  }
}

TEST_F(RecoveryJournalTest, TheHeaderNamesTheFileAndTheContentTheStepsStartFrom) {
  RecoveryJournal journal(document, dir.Path());
  Paint(document, 5, 1, 7);
  journal.Flush();
  EXPECT_EQ(journal.Path().rfind(dir.Path(), 0), 0u) << "in the given folder, not beside the style file";
  JournalContent content = ReadJournal(journal.Path());
  ASSERT_TRUE(content.valid);
  EXPECT_EQ(content.header.styleFile, ResolveSymlinks(path));
  EXPECT_TRUE(JournalFitsFile(content.header, path));

  Bytes changed = StandardStyle();
  changed[changed.size() - 1] ^= 1;  // same size, one byte else
  WriteFileBytes(path, changed);
  EXPECT_FALSE(JournalFitsFile(content.header, path));
  DeleteFile(path);
  EXPECT_FALSE(JournalFitsFile(content.header, path));
}

TEST_F(RecoveryJournalTest, ASaveThatWroteTheFileEndsTheJournalAndStartsFromTheSavedContent) {
  RecoveryJournal journal(document, dir.Path());
  Paint(document, 5, 1, 7);
  journal.Flush();
  const std::string journalPath = journal.Path();
  ASSERT_TRUE(FileExists(journalPath));
  ASSERT_TRUE(SaveStyle(document, path).Done());
  EXPECT_FALSE(FileExists(journalPath));

  Paint(document, 5, 2, 7);
  journal.Flush();
  const JournalContent content = ReadJournal(journal.Path());
  EXPECT_TRUE(JournalFitsFile(content.header, path));
  EXPECT_EQ(content.records.size(), 1u);
}

}  // namespace tilewerk
