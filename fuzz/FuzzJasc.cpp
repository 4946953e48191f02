// The JASC palette reader on any bytes: it reports its own failures and must never touch more
// than the one palette it was given. What it takes whole, the writer writes as a file that reads
// back as the very same palette.

#include "fuzz/FuzzSupport.h"
#include "ops/FileOperations.h"

using namespace tilewerk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = WriteScratch("input.pal", data, size);
  Palette palette{};
  if (!LoadJascPalette(path, palette).Done()) return 0;
  const std::string output = ScratchFolder() + "/output.pal";
  if (!SaveJascPalette(output, palette).Done()) return 0;
  Palette back{};
  if (!LoadJascPalette(output, back).Done() || back != palette) __builtin_trap();
  return 0;
}
