// A folder, a device or a pipe named as a style file, palette file or picture is refused at once:
// reading a pipe without writer would block for ever, a device like /dev/zero never ends.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "files/PictureFiles.h"
#include "ops/FileOperations.h"
#include "platform/Image.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

// This file's own store.
StyleStore store;

namespace fs = std::filesystem;

const std::string NotRegular = "Das ist keine gewöhnliche Datei (Ordner, Gerät oder Pipe).";

// Ends the test program instead of letting a blocked open hang it.
class Deadline {
 public:
  Deadline() { alarm(30); }
  ~Deadline() { alarm(0); }
};

struct Inputs {
  TempDir dir;
  std::vector<std::string> paths;
  Inputs() {
    paths.push_back(dir.File("ordner.pal"));
    fs::create_directory(paths.back());
    paths.push_back(dir.File("null.pal"));
    fs::create_symlink("/dev/zero", paths.back());
    paths.push_back(dir.File("pipe.pal"));
    EXPECT_EQ(mkfifo(paths.back().c_str(), 0600), 0);
  }
};

TEST(NonRegularInput, PaletteFilesStyleFilesAndPicturesRefuseFoldersDevicesAndPipes) {
  Deadline deadline;
  RecordingHost host;
  Inputs inputs;
  store.CreateTables();
  for (const std::string& path : inputs.paths) {
    SCOPED_TRACE(path);
    host.messages.clear();
    Palette palette;
    palette.fill(0xEE);
    host.Show(LoadJascPalette(path, palette));
    EXPECT_EQ(host.Errors(), std::vector<std::string>{"Fehler beim Laden der Palette: \r" + NotRegular});
    EXPECT_EQ(palette, [] {
      Palette p;
      p.fill(0xEE);
      return p;
    }());

    host.messages.clear();
    EXPECT_FALSE(LoadStyleFile(host, store, path).Done());
    EXPECT_EQ(host.Errors(), std::vector<std::string>{"Fehler beim Laden der Texturdatei: \r" + NotRegular});

    Image image(3, 2, 24);
    try {
      image = LoadPicture(path);
      ADD_FAILURE() << "loaded";
    } catch (const NotRegularFileError& e) {
      EXPECT_EQ(e.what(), NotRegular);
    }
    EXPECT_EQ(image.Width(), 3);
  }
}

}  // namespace

}  // namespace tilewerk
