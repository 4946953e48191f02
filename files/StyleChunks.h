#pragma once
// The chunks of a style file: the one walk over them that the reader, the writer and the listing
// of a file's make-up share, and the one form of a chunk's 8-byte header (four bytes of type, a
// signed 32-bit little-endian size).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileAccess.h"

namespace tilewerk {

struct StyleChunk {
  std::array<uint8_t, 4> type{};
  int64_t offset = 0;  // of the chunk's 8-byte header
  int32_t size = 0;    // as the header says, even where the file is too short for it
  bool Is(const char* name) const;
};

constexpr int ChunkHeaderBytes = 8;

// The header of a chunk of that type and size; a size beyond the 32 bits raises OverflowError.
std::array<uint8_t, ChunkHeaderBytes> ChunkHeader(const std::array<uint8_t, 4>& type, int64_t size);
std::array<uint8_t, ChunkHeaderBytes> ChunkHeader(const char* type, int64_t size);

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

// Walks the chunks of a style file open for reading, one after the other from the first one behind
// the 6-byte header, and reads each header where the chunk before it ends, so that its user may
// read a chunk's data in between. Next gives none where the walk ends, and End tells why: a
// header cut short, a negative size or a chunk running past the end of the file ends the walk,
// the chunk whose header is complete still given. Failures to read the file are raised.
class StyleChunkWalker {
 public:
  explicit StyleChunkWalker(BinaryFile& file);
  std::optional<StyleChunk> Next();
  ChunkWalkEnd End() const { return end_; }

 private:
  BinaryFile& file_;
  int64_t fileSize_;
  int64_t next_;
  bool ended_ = false;
  ChunkWalkEnd end_ = ChunkWalkEnd::Complete;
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
