// The Windows twins of the file layer, under Wine in CI: what differs from Linux and what the
// Linux-only tests would otherwise have covered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/Folder.h"
#include "platform/SaveLock.h"
#include "platform/WindowsApi.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

void WriteText(const std::string& path, const std::string& text) {
  WriteFileSafely(path, [&](BinaryFile& f) { f.Write(text.data(), static_cast<int>(text.size())); });
}

std::string ReadText(const std::string& path) {
  BinaryFile f = BinaryFile::OpenForReading(path);
  std::string text(static_cast<size_t>(f.Size()), '\0');
  f.Read(text.data(), static_cast<int>(text.size()));
  return text;
}

}  // namespace

TEST(WindowsFiles, IdentityComesFromTheVolumeAndFileIndex) {
  TempDir dir;
  WriteText(dir.File("a.bin"), "a");
  WriteText(dir.File("b.bin"), "b");
  // MinGW's stat gives st_ino 0 to every file: two files must still differ.
  EXPECT_NE(IdentityOf(dir.File("a.bin"))->inode, IdentityOf(dir.File("b.bin"))->inode);
  EXPECT_FALSE(SameFile(dir.File("a.bin"), dir.File("b.bin")));
  std::string backslashed = dir.Path() + "\\a.bin";
  EXPECT_TRUE(SameFile(dir.File("a.bin"), backslashed));
  EXPECT_EQ(BinaryFile::OpenForReading(backslashed).Identity().inode, IdentityOf(dir.File("a.bin"))->inode);
}

TEST(WindowsFiles, DevicesAndFoldersAreRefusedAsInputsAndOutputs) {
  TempDir dir;
  for (const std::string& name : std::vector<std::string>{"NUL", "CON", "com1", dir.File("nul.txt"), dir.Path()}) {
    EXPECT_THROW(BinaryFile::OpenForReading(name), NotRegularFileError) << name;
    EXPECT_THROW(WriteText(name, "x"), NotRegularFileError) << name;
  }
  EXPECT_TRUE(dir.Names().empty());
}

TEST(WindowsFiles, NamesAreUtf8AndLongPathsWork) {
  TempDir dir;
  const std::string name = "Gr\xC3\xBCn \xC3\xA4\xE2\x82\xAC.bmp";  // "Grün ä€.bmp"
  WriteText(dir.File(name), "gruen");
  EXPECT_EQ(ReadText(dir.File(name)), "gruen");
  EXPECT_EQ(FileNamesIn(dir.Path()), std::vector<std::string>{name});

  std::string deep = dir.Path();
  while (deep.size() < 300) deep += "\\Ordner-mit-einem-langen-Namen";
  CreateFolders(deep);
  WriteText(deep + "\\tile.bmp", "lang");
  EXPECT_EQ(ReadText(deep + "\\tile.bmp"), "lang");
  EXPECT_EQ(FileNamesIn(deep), std::vector<std::string>{"tile.bmp"});
}

TEST(WindowsFiles, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  WriteText(dir.File("out.pal"), "old");
  FileFaults faults;
  faults.failRename = 1;
  {
    ScopedFileFaults scope(faults);
    EXPECT_THROW(WriteText(dir.File("out.pal"), "new"), FileError);
  }
  EXPECT_EQ(ReadText(dir.File("out.pal")), "old");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.pal"});
  // A new file never replaces one.
  EXPECT_THROW(WriteFileSafely(
                   dir.File("out.pal"), [](BinaryFile&) {}, Placement::CreateNew),
               FileError);
  EXPECT_EQ(ReadText(dir.File("out.pal")), "old");
}

// Windows 10 replaces a file that is open with FILE_SHARE_DELETE; older systems and Wine refuse.
// Either way the file holds one whole content and no temporary file stays.
TEST(WindowsFiles, AFileBeingReadIsReplacedOrKeptWhole) {
  TempDir dir;
  WriteText(dir.File("x.bmp"), "old");
  BinaryFile reader = BinaryFile::OpenForReading(dir.File("x.bmp"));
  try {
    WriteText(dir.File("x.bmp"), "new");
    EXPECT_EQ(ReadText(dir.File("x.bmp")), "new");
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(), "Dateizugriff verweigert");
    EXPECT_EQ(ReadText(dir.File("x.bmp")), "old");
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"x.bmp"});
}

TEST(WindowsFiles, ErrorCodesGiveTheGermanTexts) {
  TempDir dir;
  try {
    BinaryFile::OpenForReading(dir.File("fehlt.sty"));
    FAIL();
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(), "Datei nicht gefunden");
  }
  struct Case {
    DWORD code;
    const char* text;
  } cases[] = {
      {ERROR_PATH_NOT_FOUND, "Datei nicht gefunden"},
      {ERROR_ACCESS_DENIED, "Dateizugriff verweigert"},
      {ERROR_SHARING_VIOLATION, "Dateizugriff verweigert"},
      {ERROR_DISK_FULL, "Zu wenig Speicherplatz"},
      {ERROR_INVALID_NAME, "Ungültiger Dateiname"},
      {ERROR_CRC, "E/A-Fehler 23"},
      {ERROR_FILE_EXISTS, "Datei existiert bereits"},
      {ERROR_ALREADY_EXISTS, "Datei existiert bereits"},
      {ERROR_INVALID_HANDLE, "Datei nicht geöffnet"},
      {ERROR_NOT_SAME_DEVICE, "Umbenennen über Laufwerke hinweg nicht möglich"},
      {ERROR_BROKEN_PIPE, "Die Pipe wurde geschlossen"},
      {ERROR_NO_DATA, "Die Pipe wurde geschlossen"},
  };
  for (const auto& c : cases) EXPECT_STREQ(WindowsFileError(c.code).what(), c.text) << c.code;
}

// The lock is the first byte of tilewerk.lock, locked through a handle that every taker opens
// shared; the file goes with the save that made it and one found stays.
TEST(WindowsFiles, TheSaveLockIsAByteOfALockFileThatGoesWithItsMaker) {
  TempDir dir;
  WriteText(dir.File("a.sty"), "style");
  const std::string lockFile = dir.File("tilewerk.lock");
  {
    std::optional<SaveLock> lock = SaveLock::Take(dir.File("a.sty"));
    ASSERT_TRUE(lock && lock->Held());
    ASSERT_TRUE(FileExists(lockFile));
    EXPECT_TRUE(GetFileAttributesW(WidePath(lockFile).c_str()) & FILE_ATTRIBUTE_HIDDEN);
    // Another save, as another process would try it, opens the file but cannot lock the byte.
    HANDLE other = CreateFileW(WidePath(lockFile).c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED first{};
    EXPECT_FALSE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first));
    CloseHandle(other);
    // This process's second taker shares it instead of waiting for itself.
    std::optional<SaveLock> again = SaveLock::Take(dir.File("a.sty"), std::chrono::milliseconds(0));
    EXPECT_TRUE(again && again->Held());
  }
  EXPECT_EQ(FileNamesIn(dir.Path()), std::vector<std::string>{"a.sty"});

  WriteText(lockFile, "theirs");
  {
    std::optional<SaveLock> lock = SaveLock::Take(dir.File("a.sty"));
    ASSERT_TRUE(lock && lock->Held());
  }
  EXPECT_EQ(ReadText(lockFile), "theirs");
}

// Windows would drop the dot or blank at the end and write x.png; the name is refused instead, as
// an input and as an output, and nothing of the name without it is touched.
TEST(WindowsFiles, NamesEndingInADotOrABlankAreInvalid) {
  TempDir dir;
  WriteText(dir.File("x.png"), "picture");
  for (const std::string& name : {dir.File("x.png."), dir.File("x.png "), dir.File("d.") + "\\x.png"}) {
    SCOPED_TRACE(name);
    auto expectInvalid = [](const std::function<void()>& call) {
      try {
        call();
        ADD_FAILURE() << "taken";
      } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "Ungültiger Dateiname");
      }
    };
    expectInvalid([&] { BinaryFile::OpenForReading(name); });
    expectInvalid([&] { BinaryFile::Create(name); });
    expectInvalid([&] { WriteText(name, "other"); });
    expectInvalid([&] { CreateFolders(name); });
  }
  EXPECT_EQ(ReadText(dir.File("x.png")), "picture");
  std::vector<std::string> names = FileNamesIn(dir.Path());
  EXPECT_EQ(names, std::vector<std::string>{"x.png"});
}

TEST(WindowsFiles, BackslashesAndDriveColonsSeparateFolders) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
  } cases[] = {
      {"c:\\b.d\\x", "c:\\b.d", "x", ""},
      {"C:\\x.sty", "C:\\", "x.sty", ".sty"},
      {"C:x.sty", "C:", "x.sty", ".sty"},
      {"a/b\\c.bmp", "a/b", "c.bmp", ".bmp"},
      {"\\\\server\\share\\s.sty", "\\\\server\\share", "s.sty", ".sty"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
    EXPECT_EQ(FileExtension(c.path), c.ext) << c.path;
  }
}

}  // namespace tilewerk
