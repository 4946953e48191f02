#include "files/StyleChunks.h"

#include <algorithm>

#include "files/StyleFormat.h"
#include "platform/ByteOrder.h"

namespace tilewerk {

ChunkWalkEnd VisitStyleChunks(const std::string& path, const std::function<void(const StyleChunk&)>& visit) {
  BinaryFile file = BinaryFile::OpenForReading(path);
  ChunkWalkEnd walkEnd = VisitStyleChunks(file, visit);
  file.Close();
  return walkEnd;
}

ChunkWalkEnd VisitStyleChunks(BinaryFile& file, const std::function<void(const StyleChunk&)>& visit) {
  ChunkWalkEnd walkEnd = ChunkWalkEnd::Complete;
  const int64_t end = file.Size();
  if (end < StyleHeaderBytes) return ChunkWalkEnd::HeaderMissing;
  int64_t offset = StyleHeaderBytes;
  while (offset < end) {
    uint8_t header[8];
    file.Seek(offset);
    if (file.Read(header, 8) < 8) {
      walkEnd = ChunkWalkEnd::HeaderCut;
      break;
    }
    StyleChunk chunk;
    std::copy(header, header + 4, chunk.type.begin());
    chunk.size = static_cast<int32_t>(Little32(header + 4));
    chunk.offset = offset;
    visit(chunk);
    if (chunk.size < 0) {
      walkEnd = ChunkWalkEnd::NegativeSize;
      break;
    }
    offset += 8 + static_cast<int64_t>(chunk.size);
    if (offset > end) {
      walkEnd = ChunkWalkEnd::PastEnd;
      break;
    }
  }
  return walkEnd;
}

StyleChunkWalk WalkStyleChunks(const std::string& path) {
  StyleChunkWalk walk;
  walk.end = VisitStyleChunks(path, [&](const StyleChunk& chunk) { walk.chunks.push_back(chunk); });
  return walk;
}

std::string ChunkTypeText(const StyleChunk& chunk) { return std::string(chunk.type.begin(), chunk.type.end()); }

}  // namespace tilewerk
