/*
 * Pins down the platform helpers by their results and by their German error texts. Several tests
 * run a table of inputs through one loop and name the failing input in the message, so one bad
 * entry does not hide the rest. Where a text matters, the call is followed by a forced failure and
 * a catch that compares what(), so a missing exception fails as surely as a wrong text. Tests that
 * touch the disk each work in a TempDir of their own, and the chosen vector path, which outlives a
 * single call, is changed only through scopes that put it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <tuple>

#include "platform/Errors.h"
#include "platform/FileAccess.h"
#include "platform/Folder.h"
#include "platform/NumberText.h"
#include "platform/Processor.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

TEST(FileErrorText, MapsSystemErrorsToGermanTexts) {
  struct Case {
    int error;
    const char* text;
  } cases[] = {
      {ENOENT, "Datei nicht gefunden"},
      {ENOTDIR, "Datei nicht gefunden"},
      {EACCES, "Dateizugriff verweigert"},
      {EPERM, "Dateizugriff verweigert"},
      {EROFS, "Dateizugriff verweigert"},
      {EMFILE, "Zu viele geöffnete Dateien"},
      {ENFILE, "Zu viele geöffnete Dateien"},
      {ENOSPC, "Zu wenig Speicherplatz"},
      {ENAMETOOLONG, "Ungültiger Dateiname"},
      {EINVAL, "Ungültiger Dateiname"},
      {EIO, "E/A-Fehler 5"},
      {EEXIST, "Datei existiert bereits"},
      {EBADF, "Datei nicht geöffnet"},
      {ENXIO, "Gerät oder Adresse nicht vorhanden"},
      {EXDEV, "Umbenennen über Laufwerke hinweg nicht möglich"},
      {EPIPE, "Die Pipe wurde geschlossen"},
  };
  // Several codes share one text, while EIO gets its number: EIO is 5, hence "E/A-Fehler 5".
  for (const auto& c : cases) EXPECT_EQ(FileErrorText(c.error), c.text) << c.error;
}

TEST(CheckedArithmetic, RaisesTheDocumentedErrors) {
  // 2147483000 + 647 is exactly the largest 32-bit int, so the limit itself must still pass; one
  // more must throw.
  EXPECT_EQ(CheckedAdd(2147483000, 647), 2147483647);
  try {
    CheckedAdd(2147483647, 1);
    FAIL();
  } catch (const Failure& e) {
    EXPECT_STREQ(e.what(), "Integerüberlauf");
  }
  std::array<int, 3> table{};
  // Index 2 is the last of three; the size itself and a negative index are both refused.
  EXPECT_NO_THROW(CheckedAt(table, 2));
  EXPECT_THROW(CheckedAt(table, 3), RangeError);
  EXPECT_THROW(CheckedAt(table, -1), RangeError);
}

// A path the processor lacks would end the program on its first instruction: a choice above the
// processor's takes the fastest it has, and a scope gives the choice before it back.
TEST(VectorPaths, AChoiceNeverGoesBeyondTheProcessor) {
  const VectorPath fastest = ProcessorVectorPath();
  const VectorPath before = ChosenVectorPath();
  // Holds only while no other choice is in force when this test starts.
  EXPECT_EQ(before, fastest);
  for (VectorPath wanted : {VectorPath::Sse2, VectorPath::Avx2, VectorPath::Avx512, VectorPath::Avx512Vbmi}) {
    SCOPED_TRACE(VectorPathName(wanted));
    {
      const ScopedVectorPath chosen(wanted);
      // std::min relies on the enumerators rising from slowest to fastest. With Avx2 as the
      // fastest, wanting Avx512 gives Avx2 and wanting Sse2 gives Sse2.
      EXPECT_EQ(ChosenVectorPath(), std::min(wanted, fastest));
      {
        const ScopedVectorPath slowest(VectorPath::Sse2);
        EXPECT_EQ(ChosenVectorPath(), VectorPath::Sse2);
      }
      // The inner scope must give back the outer scope's choice, not the one from before both.
      EXPECT_EQ(ChosenVectorPath(), std::min(wanted, fastest));
    }
    EXPECT_EQ(ChosenVectorPath(), before);
  }
}

TEST(FileNames, ADotInAFolderNameIsNoExtension) {
  struct Case {
    const char* path;
    const char* ext;
    const char* changed;
  } cases[] = {
      {"/a/b/x.sty", ".sty", "/a/b/x.ST$"}, {"/a/b.d/x", "", "/a/b.d/x.ST$"},     {"x.tar.sty", ".sty", "x.tar.ST$"},
      {"noext", "", "noext.ST$"},           {"/a/.hidden", ".hidden", "/a/.ST$"},
  };
  // Only a dot after the last slash counts: "/a/b.d/x" has no extension, so the new one is
  // appended. In "/a/.hidden" the whole name is the extension and gets replaced.
  for (const auto& c : cases) {
    EXPECT_EQ(FileExtension(c.path), c.ext) << c.path;
    EXPECT_EQ(WithExtension(c.path, ".ST$"), c.changed) << c.path;
  }
  EXPECT_EQ(AsciiUpper("a.Pal"), "A.PAL");
  // The first entry spells out std::tuple so that the list's type can be deduced; the bare braces
  // convert to it.
  for (auto [path, folder, name] : {std::tuple{"/a/b/x.sty", "/a/b", "x.sty"}, {"/x", "/", "x"}, {"x", ".", "x"}}) {
    EXPECT_EQ(FolderPart(path), folder) << path;
    EXPECT_EQ(FileNamePart(path), name) << path;
  }
}

// Listing, making and deleting answer or fail with the platform's text: a folder that cannot be
// read is never taken for an empty one, nor a file that stays for a deleted one.
TEST(Folders, ListMakeAndDeleteOrFailWithThePlatformsText) {
  TempDir dir;
  const std::string deep = dir.File("a/b/c");
  CreateFolders(deep);
  CreateFolders(deep);  // there already
  WriteFileBytes(deep + "/x.bin", Bytes(3, 1));
  EXPECT_EQ(FileNamesIn(dir.Path()), std::vector<std::string>{"a"});
  EXPECT_EQ(FileNamesIn(deep), std::vector<std::string>{"x.bin"});
  DeleteFile(deep + "/x.bin");
  // An existing empty folder gives an empty list without an exception, unlike the missing one
  // below.
  EXPECT_EQ(FileNamesIn(deep), std::vector<std::string>{});

  const std::string file = dir.File("file");
  WriteFileBytes(file, Bytes(3, 1));
  // The lambdas capture by reference and run later in the loop; the missing file to delete is the
  // x.bin removed above.
  const struct {
    const char* what;
    std::function<void()> call;
    const char* text;  // null where the systems' texts differ
  } failures[] = {
      {"list a missing folder", [&] { FileNamesIn(dir.File("missing")); }, "Datei nicht gefunden"},
      {"list a file", [&] { FileNamesIn(file); }, nullptr},
      {"delete a missing file", [&] { DeleteFile(deep + "/x.bin"); }, "Datei nicht gefunden"},
      {"make a folder where a file is", [&] { CreateFolders(file); }, "Datei nicht gefunden"},
      {"make a folder inside a file", [&] { CreateFolders(file + "/sub"); }, "Datei nicht gefunden"},
  };
  for (const auto& f : failures) {
    try {
      f.call();
      ADD_FAILURE() << f.what << ": no failure";
    } catch (const FileError& e) {
      if (f.text) {
        EXPECT_STREQ(e.what(), f.text) << f.what;
      }
    }
  }
  // Sorted first, so the check does not depend on the listing's order. The refused calls must have
  // added and removed nothing.
  std::vector<std::string> names = FileNamesIn(dir.Path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "file"}));
}

TEST(ParseDecimal, AcceptsBlanksSignAndDigitsOnly) {
  EXPECT_EQ(ParseDecimal("255"), 255);
  EXPECT_EQ(ParseDecimal("  -1"), -1);
  EXPECT_EQ(ParseDecimal("+7"), 7);
  // The magnitude is one more than a positive 32-bit int can hold, so negating a finished positive
  // value would not reach it.
  EXPECT_EQ(ParseDecimal("-2147483648"), INT32_MIN);
  // Blanks may lead but not trail, and a tab is no blank. 2147483648 is one too many, and the
  // twenty nines exceed even 64 bits.
  for (const char* bad : {"", " ", "1 ", "\t1", "0x10", "2147483648", "1a", "+", "99999999999999999999"}) {
    try {
      ParseDecimal(bad);
      ADD_FAILURE() << bad;
    } catch (const ConversionError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("'") + bad + "' ist kein gültiger Integerwert");
    }
  }
}

TEST(BinaryFile, CountsShortReadsAndReportsMissingFiles) {
  TempDir dir;
  WriteFileBytes(dir.File("f"), Bytes(100000, 7));
  BinaryFile f = BinaryFile::OpenExisting(dir.File("f"));
  std::vector<uint8_t> buf(70000);
  EXPECT_EQ(f.Read(buf.data(), 256), 256);
  f.Seek(99900);
  EXPECT_FALSE(f.Eof());
  // Only 100 of the 100000 bytes remain after 99900: the short count is returned, not thrown, and
  // the end is reached.
  EXPECT_EQ(f.Read(buf.data(), 256), 100);
  EXPECT_TRUE(f.Eof());
  f.Seek(10);
  // A count cut to 16 bits would come back as 4464 here; the position must be 10 + 70000.
  EXPECT_EQ(f.Read(buf.data(), 70000), 70000);
  EXPECT_EQ(f.Position(), 70010);
  try {
    BinaryFile::OpenExisting(dir.File("missing"));
    FAIL();
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(), "Datei nicht gefunden");
  }
}

}  // namespace tilewerk
