// Small files that claim huge pictures, against a plain 64x64 tile picture in the same run: a tile
// import reads only the picture's top-left 64x64, so a 1.4 KB run-length BMP or a 186 KB PNG that
// claims 8000x8000 pixels should cost at most 20 ms, and the whole tilewerk-cli command at most
// 32 MB of memory (it took 0.7 s and 267 MB before).
//
//   /0: the plain 64x64 24-bit BMP, /1: the run-length BMP, /2: the PNG

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "files/PictureFiles.h"
#include "ops/Host.h"
#include "ops/Operations.h"
#include "support/BmpBuilder.h"
#include "support/PngMaker.h"
#include "support/StyleBuilder.h"

namespace tilewerk {

namespace {

struct Pictures {
  Pictures() {
    WriteFileBytes(style, StandardStyle(1, 40));
    Image tile(64, 64, 24);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        tile.SetPixelColour(x, y, {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 90});
    SavePicture(tile, paths[0]);
    WriteFileBytes(paths[1], SmallFileOfAHugePicture(8000));
    WriteFileBytes(paths[2], BlackPng(8000, 8000));
  }
  TempDir dir;
  std::string style = dir.File("demo.sty");
  std::vector<std::string> paths{dir.File("tile.bmp"), dir.File("riesig.bmp"), dir.File("riesig.png")};
};

const Pictures& Files() {
  static const Pictures pictures;
  return pictures;
}

void SetFileCounter(benchmark::State& state, const std::string& path) {
  state.counters["file_kb"] = static_cast<double>(ReadFileBytes(path).size()) / 1024.0;
}

// The operation itself, on a document loaded once.
void BM_TileImportOfPicture(benchmark::State& state) {
  const Pictures& files = Files();
  const std::string& picture = files.paths[static_cast<size_t>(state.range(0))];
  NullHost host;
  StyleDocument document(host);
  if (!LoadStyle(document, files.style).Done()) state.SkipWithError("the style file does not load");
  for (auto _ : state) {
    const Outcome outcome = ImportTile(document, picture, 5, TileImportMode::Best);
    if (!outcome.Done()) state.SkipWithError("the import failed");
  }
  SetFileCounter(state, picture);
}
BENCHMARK(BM_TileImportOfPicture)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The command's own peak memory (VmHWM), read while it stops at its exit under ptrace: the
// resource use that wait4 reports would include the memory of the process that started it.
long RunAndMeasurePeakKb(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);  // stopped at the exec
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  long peakKb = -1;
  while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      std::ifstream proc("/proc/" + std::to_string(pid) + "/status");
      for (std::string line; std::getline(proc, line);)
        if (line.rfind("VmHWM:", 0) == 0) peakKb = std::stol(line.substr(6));
    }
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? peakKb : -1;
}

// The whole command as a script runs it (load, import, save), and its peak memory.
void BM_TileImportCommand(benchmark::State& state) {
  const Pictures& files = Files();
  const std::string& picture = files.paths[static_cast<size_t>(state.range(0))];
  long peakKb = 0;
  for (auto _ : state) {
    const long peak = RunAndMeasurePeakKb({TILEWERK_CLI_PATH, "import-tile", files.style, "5", picture, "best"});
    if (peak < 0) {
      state.SkipWithError("the command failed or could not be measured");
      break;
    }
    peakKb = std::max(peakKb, peak);
  }
  state.counters["peak_mb"] = static_cast<double>(peakKb) / 1024.0;
  SetFileCounter(state, picture);
}
BENCHMARK(BM_TileImportCommand)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace tilewerk
