#pragma once
// The demo style file: 991 tiles that show their own numbers, 150 palettes of their own hues, and
// chunks of every other kind around them, so that the editor and the command line can be tried
// without a game's files.

#include <cstdint>
#include <vector>

namespace tilewerk {

// The demo file's bytes, the same on every run and every system.
std::vector<uint8_t> SampleStyleBytes();

}  // namespace tilewerk
