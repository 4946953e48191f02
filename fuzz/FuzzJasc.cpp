// The JASC palette reader on any bytes: it reports its own failures and must never touch more
// than the one palette it was given.
#include <cstdlib>

#include "ops/FileOperations.h"
#include "fuzz/FuzzSupport.h"

using namespace tilewerk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = WriteScratch("input.pal", data, size);
  Palette palette{};
  LoadJascPalette(path, palette);
  return 0;
}
