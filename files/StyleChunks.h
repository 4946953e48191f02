#pragma once
// Every chunk of a style file as it lies on disk, for showing a file's make-up. Unlike the reader,
// this walks to the end of the file, also past the four chunks the reader needs.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileAccess.h"

namespace tilewerk {

struct StyleChunk {
  std::array<uint8_t, 4> type{};
  int64_t offset = 0;  // of the chunk's 8-byte header
  int32_t size = 0;    // as the header says, even where the file is too short for it
};

// Why a walk ended.
enum class ChunkWalkEnd {
  Complete,       // the last chunk ends exactly at the end of the file
  HeaderMissing,  // the file is shorter than its 6-byte header
  HeaderCut,      // 1 to 7 bytes behind the last chunk
  NegativeSize,   // the last chunk listed has a negative size
  PastEnd,        // the last chunk listed runs past the end of the file
};

struct StyleChunkWalk {
  std::vector<StyleChunk> chunks;
  ChunkWalkEnd end = ChunkWalkEnd::Complete;
};

// Walks the chunks of a style file from the first one behind the 6-byte header and hands each to
// visit as soon as its header is read, so that a file of millions of chunks needs no list of them.
// Ends, and is raised, as WalkStyleChunks.
ChunkWalkEnd VisitStyleChunks(const std::string& path, const std::function<void(const StyleChunk&)>& visit);
// The same on a file already open (for reading), e.g. the one a load read the store from.
ChunkWalkEnd VisitStyleChunks(BinaryFile& file, const std::function<void(const StyleChunk&)>& visit);
// Walks the chunks of a style file from the first one behind the 6-byte header. A header cut
// short, a negative size or a chunk running past the end of the file ends the walk; the chunk
// whose header is complete is still listed. Failures to open or read the file are raised.
StyleChunkWalk WalkStyleChunks(const std::string& path);
// The type as text, e.g. "TILE".
std::string ChunkTypeText(const StyleChunk& chunk);

}  // namespace tilewerk
