// import-sheet's memory, measured from outside: wait4 tells the child's peak, which only Linux
// gives a test this way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "CliSpawn.h"
#include "support/PngMaker.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

constexpr int kPalettesInUse = 40;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A picture of the wrong size is refused from its header: neither its pixels nor the memory for
// them are taken. 8000 x 8000 pixels would take 192 MB as a 24-bit picture.
TEST(SheetMemoryTest, AWrongSizeIsRefusedBeforeThePixelsAreRead) {
  TempDir dir;
  const std::string style = dir.File("demo.sty");
  WriteFileBytes(style, StandardStyle(1, kPalettesInUse));
  PngSpec spec(8000, 8000, PNG_COLOR_TYPE_GRAY, 1);
  WriteFileBytes(dir.File("big.png"), MakePng(spec));
  // A BMP of that size whose pixels are a hole in the file, so that the test costs no disk.
  Bytes header(54, 0);
  const auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) header[at + k] = static_cast<uint8_t>(v >> 8 * k);
  };
  header[0] = 'B', header[1] = 'M';
  put32(2, 54 + 8000u * 24000u);
  put32(10, 54);
  put32(14, 40);
  put32(18, 8000);
  put32(22, 8000);
  header[26] = 1;
  header[28] = 24;
  WriteFileBytes(dir.File("big.bmp"), header);
  std::filesystem::resize_file(dir.File("big.bmp"), 54 + 8000u * 24000u);

  for (const char* name : {"big.png", "big.bmp"}) {
    SCOPED_TRACE(name);
    const std::string errPath = dir.File(".err");
    posix_spawn_file_actions_t actions;
    ScriptStreams(actions, "/dev/null", errPath);
    const pid_t pid = SpawnCliWith({"import-sheet", style, dir.File(name)}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    rusage usage{};
    const int status = WaitAtMost30Seconds(pid, name, &usage);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(Text(ReadFileBytes(errPath)),
              "Fehler: Das Bild passt nicht zu einem Texturbogen: bei 125 Spalten wird eine Höhe von 8·64 = 512 "
              "Pixeln erwartet, gefunden 8000 x 8000.\n");
#if !defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer its shadow memory and quarantine, not the program, set the peak.
    EXPECT_LT(usage.ru_maxrss, 80 * 1024) << "KB";
#endif
  }
  EXPECT_EQ(ReadFileBytes(style), StandardStyle(1, kPalettesInUse));
}

}  // namespace

}  // namespace tilewerk
