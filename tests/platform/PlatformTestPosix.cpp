#include <gtest/gtest.h>

#include <cerrno>

#include "platform/Errors.h"
#include "platform/FileAccess.h"

namespace tilewerk {

// Windows has no disk quotas, so MinGW has no EDQUOT.
TEST(FileErrorTextOnLinux, AFullQuotaIsAFullDisk) { EXPECT_EQ(FileErrorText(EDQUOT), "Zu wenig Speicherplatz"); }

// On Linux a backslash and a colon are ordinary characters of a name.
TEST(FileNamesOnLinux, OnlyTheSlashSeparatesFolders) {
  EXPECT_EQ(FileExtension("c:\\b.d\\x"), ".d\\x");
  EXPECT_EQ(FolderPart("a\\b/c:d"), "a\\b");
  EXPECT_EQ(FileNamePart("a\\b/c:d"), "c:d");
}

}  // namespace tilewerk
