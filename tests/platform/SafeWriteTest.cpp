// The safe write that every output file goes through: the target is replaced whole or not at all,
// a new file never takes the place of anything, and no temporary file outlives a failure.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

using Names = std::vector<std::string>;

const Bytes kOld(300, 'o');
const Bytes kNew(5000, 'n');

// Writes kNew in two halves, so that a full disk and a failing hook meet a write in the middle.
void WriteNew(BinaryFile& file) {
  int half = static_cast<int>(kNew.size() / 2);
  for (int i = 0; i < 2; ++i)
    if (file.Write(kNew.data() + i * half, half) < half) throw FileError(ENOSPC);
}

struct HookFailure : Failure {
  HookFailure() : Failure("Abbruch im Test") {}
};

TEST(SafeWrite, AFailureBeforeTheRenameLeavesTheTargetAndNoTemporaryFile) {
  struct Case {
    const char* name;
    std::function<void(FileFaults&)> plan;
    int error;  // the FileError expected; 0 for the hook's own failure
  } cases[] = {
      {"temporary file not created", [](FileFaults& f) { f.failOpen = 1; }, EIO},
      {"disk full", [](FileFaults& f) { f.spaceLeft = 1000; }, ENOSPC},
      {"writer fails part-way",
       [](FileFaults& f) {
         f.hook = [](FilePoint point, const std::string&) {
           if (point == FilePoint::AfterWrite) throw HookFailure();
         };
       },
       0},
      {"flush fails", [](FileFaults& f) { f.failSync = 1; }, EIO},
      {"rename fails", [](FileFaults& f) { f.failRename = 1; }, EIO},
  };
  for (const Case& c : cases) {
    for (Placement placement : {Placement::Replace, Placement::CreateNew}) {
      SCOPED_TRACE(std::string(c.name) + (placement == Placement::Replace ? ", replace" : ", create"));
      TempDir dir;
      const std::string target = dir.File("out.pal");
      if (placement == Placement::Replace) WriteFileBytes(target, kOld);
      FileFaults faults;
      c.plan(faults);
      try {
        ScopedFileFaults plan(faults);
        WriteFileSafely(target, WriteNew, placement);
        ADD_FAILURE() << "no failure";
      } catch (const FileError& e) {
        EXPECT_EQ(e.ErrorNumber(), c.error);
      } catch (const HookFailure&) {
        EXPECT_EQ(c.error, 0);
      }
      if (placement == Placement::Replace) {
        EXPECT_EQ(ReadFileBytes(target), kOld);
        EXPECT_EQ(dir.Names(), Names{"out.pal"});
      } else {
        EXPECT_EQ(dir.Names(), Names{});
      }
    }
  }
}

TEST(SafeWrite, AFailedFolderFlushIsNotReportedOnceTheNewFileIsInPlace) {
  TempDir dir;
  const std::string target = dir.File("out.pal");
  WriteFileBytes(target, kOld);
  FileFaults faults;
  faults.failSync = 2;  // the file's flush passes, the folder's fails
  {
    ScopedFileFaults plan(faults);
    EXPECT_NO_THROW(WriteFileSafely(target, WriteNew));
  }
  EXPECT_EQ(ReadFileBytes(target), kNew);
  EXPECT_EQ(dir.Names(), Names{"out.pal"});
}

TEST(SafeWrite, ANewFileRefusesEveryExistingNameAndTouchesNothing) {
  TempDir dir;
  const std::string precious = dir.File("precious");
  WriteFileBytes(precious, kOld);
  ASSERT_EQ(::symlink(precious.c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), dir.File("dangling").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0755), 0);
  for (const char* name : {"precious", "link", "dangling", "folder"}) {
    SCOPED_TRACE(name);
    try {
      WriteFileSafely(dir.File(name), WriteNew, Placement::CreateNew);
      ADD_FAILURE() << "replaced";
    } catch (const FileError& e) {
      EXPECT_EQ(e.ErrorNumber(), EEXIST);
    }
    EXPECT_EQ(dir.Names(), (Names{"dangling", "folder", "link", "precious"}));
  }
  EXPECT_EQ(ReadFileBytes(precious), kOld);
  char linked[256] = {};
  ASSERT_GT(::readlink(dir.File("dangling").c_str(), linked, sizeof linked - 1), 0);
  EXPECT_EQ(std::string(linked), dir.File("nowhere"));
}

// A device, a pipe or a folder under the output's name, or a link to one, stays what it is: renaming
// a file over /dev/null as root would take the machine's /dev/null away.
TEST(SafeWrite, ReplacesNothingButARegularFile) {
  alarm(30);  // a pipe that blocked an open would hang the test program
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(dir.File("pipe").c_str(), dir.File("link-to-pipe").c_str()), 0);
  // A device node of its own (the kernel's "full" device), never one under /dev.
  const bool devices = ::mknod(dir.File("full").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
  if (devices) {
    ASSERT_EQ(::symlink(dir.File("full").c_str(), dir.File("link-to-full").c_str()), 0);
  }
  const Names before = dir.Names();
  for (const std::string& name : before) {
    SCOPED_TRACE(name);
    struct stat old {};
    ASSERT_EQ(::lstat(dir.File(name).c_str(), &old), 0);
    EXPECT_THROW(WriteFileSafely(dir.File(name), WriteNew), NotRegularFileError);
    struct stat now {};
    ASSERT_EQ(::lstat(dir.File(name).c_str(), &now), 0);
    EXPECT_EQ(now.st_mode, old.st_mode);
    EXPECT_EQ(now.st_ino, old.st_ino);
    EXPECT_EQ(dir.Names(), before);
  }
  alarm(0);
  if (!devices) GTEST_SKIP() << "device nodes cannot be made here (mknod: " << std::strerror(errno) << ")";
}

// Names up to the longest the file system takes get a temporary name that fits it, cut only
// between whole UTF-8 characters.
TEST(SafeWrite, TemporaryNamesOfTheLongestNamesFit) {
  TempDir dir;
  const size_t longest = LongestFileName(dir.Path());
  std::string umlauts = "x";
  while (umlauts.size() + 2 <= longest) umlauts += "\xC3\xA4";  // ä
  for (const std::string& name : {std::string(longest, 'a'), umlauts}) {
    SCOPED_TRACE(name.size());
    std::string seen;
    WriteFileSafely(dir.File(name), [&](BinaryFile& file) {
      for (const std::string& n : dir.Names())
        if (n != name) seen = n;
      WriteNew(file);
    });
    EXPECT_EQ(ReadFileBytes(dir.File(name)), kNew);
    ASSERT_GT(seen.size(), 11u);
    EXPECT_LE(seen.size(), longest);
    // NAME-part "." six letters ".tw$"
    const std::string part = seen.substr(0, seen.size() - 11);
    EXPECT_EQ(name.compare(0, part.size(), part), 0) << seen;
    EXPECT_NE(static_cast<unsigned char>(name[part.size()]) & 0xC0, 0x80) << "cut inside a character: " << seen;
    std::filesystem::remove(dir.File(name));
  }
}

TEST(SafeWrite, ANewFileGetsTheUsualPermissions) {
  // A temporary file made for privacy (0600) would leave an export unreadable for the group.
  TempDir dir;
  mode_t previous = ::umask(027);
  WriteFileSafely(dir.File("new.bmp"), WriteNew, Placement::CreateNew);
  ::umask(previous);
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("new.bmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileBytes(dir.File("new.bmp")), kNew);
}

TEST(SafeWrite, TemporaryNamesAreNewEveryTimeSoNoPreparedNameIsWrittenThrough) {
  // Links under the names a fixed scheme would take point at a precious file.
  TempDir dir;
  const std::string precious = dir.File("precious");
  WriteFileBytes(precious, kOld);
  for (const char* bait : {"out.bmp.tmp", "out.bmp.tw$", "out.tmp", "out.ST$"})
    ASSERT_EQ(::symlink(precious.c_str(), dir.File(bait).c_str()), 0);
  const Names before = dir.Names();
  Names temporaries;
  for (int round = 0; round < 3; ++round) {
    WriteFileSafely(dir.File("out.bmp"), [&](BinaryFile& file) {
      for (const std::string& name : dir.Names())
        if (name != "out.bmp" && std::find(before.begin(), before.end(), name) == before.end())
          temporaries.push_back(name);
      WriteNew(file);
    });
  }
  ASSERT_EQ(temporaries.size(), 3u);
  EXPECT_NE(temporaries[0], temporaries[1]);
  EXPECT_NE(temporaries[1], temporaries[2]);
  EXPECT_EQ(ReadFileBytes(precious), kOld);
  Names after = before;
  after.insert(after.begin() + 1, "out.bmp");
  EXPECT_EQ(dir.Names(), after);
}

TEST(SafeWrite, EveryFileIsFlushedBeforeItTakesItsNameAndItsFolderAfter) {
  TempDir dir;
  FileFaults faults;
  Names steps;
  faults.hook = [&](FilePoint point, const std::string& path) {
    if (point == FilePoint::BeforeSync) steps.push_back(path.empty() ? "file" : "folder");
    if (point == FilePoint::BeforeRename) steps.push_back("rename");
  };
  ScopedFileFaults plan(faults);
  // Many files in a row (a whole export) get the same flushes as one.
  for (const char* name : {"a.bmp", "b.bmp", "c.pal"}) WriteFileSafely(dir.File(name), WriteNew);
  EXPECT_EQ(steps, (Names{"file", "rename", "folder", "file", "rename", "folder", "file", "rename", "folder"}));
}

// Reads a file whole through the file layer, wherever that keeps its content.
Bytes ReadThroughLayer(const std::string& path) {
  BinaryFile file = BinaryFile::OpenForReading(path);
  Bytes bytes(static_cast<size_t>(file.Size()));
  EXPECT_EQ(file.Read(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
  return bytes;
}

TEST(MemoryContents, FilesKeepTheirContentInMemoryAndTheirNamesOnTheDisk) {
  TempDir dir;
  MemoryContents contents;
  FileFaults faults;
  faults.contents = &contents;
  ScopedFileFaults plan(faults);
  const std::string path = dir.File("a.bin");

  BinaryFile file = BinaryFile::Create(path);
  ASSERT_EQ(file.Write("abcdef", 6), 6);
  file.Seek(2);
  ASSERT_EQ(file.Write("XY", 2), 2);  // over bytes already there
  file.Seek(9);
  ASSERT_EQ(file.Write("Z", 1), 1);  // behind a gap, which reads as zeros
  EXPECT_EQ(file.Size(), 10);
  EXPECT_EQ(file.Identity().size, 10);
  file.Close();
  const Bytes expected{'a', 'b', 'X', 'Y', 'e', 'f', 0, 0, 0, 'Z'};
  EXPECT_EQ(ReadThroughLayer(path), expected);
  EXPECT_EQ(IdentityOf(path)->size, 10);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);

  // Reads stop at the end; a read from beyond it gets nothing.
  BinaryFile reader = BinaryFile::OpenExisting(path);
  uint8_t buffer[16];
  reader.Seek(8);
  EXPECT_EQ(reader.Read(buffer, 16), 2);
  EXPECT_TRUE(reader.Eof());
  reader.Seek(20);
  EXPECT_EQ(reader.Read(buffer, 16), 0);
  reader.Close();

  // A safe write over it: the new content comes with the renamed file; a link made before keeps
  // the old one, as on the disk.
  LinkOrCopyFile(path, dir.File("a.bak"));
  WriteFileSafely(path, WriteNew);
  EXPECT_EQ(ReadThroughLayer(path), kNew);
  EXPECT_EQ(ReadThroughLayer(dir.File("a.bak")), expected);

  // Creating a file empties it; the seam's faults still apply.
  faults.spaceLeft = 3;
  BinaryFile again = BinaryFile::Create(path);
  EXPECT_EQ(again.Write("12345", 5), 3);
  again.Close();
  EXPECT_EQ(ReadThroughLayer(path), (Bytes{'1', '2', '3'}));

  // Forgotten contents read as empty files.
  contents.Clear();
  EXPECT_EQ(ReadThroughLayer(path), Bytes{});
  EXPECT_EQ(dir.Names(), (Names{"a.bak", "a.bin"}));
}

}  // namespace

}  // namespace tilewerk
