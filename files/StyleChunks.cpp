/*
 * Steps through a style file from one chunk header to the next, and builds such headers for
 * writing. The walker keeps the next header's position and the reason for stopping, so End is
 * meaningful only once Next has given none. The visiting functions run that loop, and the listing
 * collects what they hand out.
 */
#include "files/StyleChunks.h"

#include <algorithm>
#include <climits>

#include "files/StyleFormat.h"
#include "platform/ByteOrder.h"
#include "platform/Errors.h"

namespace tilewerk {

ChunkWalkEnd VisitStyleChunks(const std::string& path, const std::function<void(const StyleChunk&)>& visit) {
  BinaryFile file = BinaryFile::OpenForReading(path);
  ChunkWalkEnd walkEnd = VisitStyleChunks(file, visit);
  file.Close();
  return walkEnd;
}

// Compares exactly four characters, so name must have at least four; anything behind them is
// ignored.
bool StyleChunk::Is(const char* name) const { return std::equal(type.begin(), type.end(), name); }

std::array<uint8_t, ChunkHeaderBytes> ChunkHeader(const std::array<uint8_t, 4>& type, int64_t size) {
  // The walker reads the size back as signed, where a larger value would turn negative.
  if (size > INT32_MAX) throw OverflowError();
  std::array<uint8_t, ChunkHeaderBytes> header{};
  std::copy(type.begin(), type.end(), header.begin());
  PutLittle32(header.data() + 4, static_cast<uint32_t>(size));
  return header;
}

std::array<uint8_t, ChunkHeaderBytes> ChunkHeader(const char* type, int64_t size) {
  std::array<uint8_t, 4> bytes{};
  std::copy(type, type + 4, bytes.begin());
  return ChunkHeader(bytes, size);
}

StyleChunkWalker::StyleChunkWalker(BinaryFile& file) : file_(file), fileSize_(file.Size()), next_(StyleHeaderBytes) {
  if (fileSize_ < StyleHeaderBytes) {
    ended_ = true;
    end_ = ChunkWalkEnd::HeaderMissing;
  }
}

std::optional<StyleChunk> StyleChunkWalker::Next() {
  // A file of just the 6-byte header stops here at once, still Complete.
  if (ended_ || next_ >= fileSize_) {
    ended_ = true;
    return std::nullopt;
  }
  uint8_t header[ChunkHeaderBytes];
  file_.Seek(next_);
  if (file_.Read(header, ChunkHeaderBytes) < ChunkHeaderBytes) {
    ended_ = true;
    end_ = ChunkWalkEnd::HeaderCut;
    return std::nullopt;
  }
  StyleChunk chunk;
  std::copy(header, header + 4, chunk.type.begin());
  chunk.size = static_cast<int32_t>(Little32(header + 4));
  chunk.offset = next_;
  // Stepping on by a negative size could repeat a header forever: with -8, next_ would not move.
  if (chunk.size < 0) {
    ended_ = true;
    end_ = ChunkWalkEnd::NegativeSize;
    return chunk;
  }
  next_ += ChunkHeaderBytes + static_cast<int64_t>(chunk.size);
  // A chunk at 6 with size 100 puts next_ at 114: a 114-byte file is Complete, a 113-byte one
  // PastEnd.
  if (next_ > fileSize_) {
    ended_ = true;
    end_ = ChunkWalkEnd::PastEnd;
  }
  return chunk;
}

ChunkWalkEnd VisitStyleChunks(BinaryFile& file, const std::function<void(const StyleChunk&)>& visit) {
  StyleChunkWalker walker(file);
  while (std::optional<StyleChunk> chunk = walker.Next()) visit(*chunk);
  return walker.End();
}

StyleChunkWalk WalkStyleChunks(const std::string& path) {
  StyleChunkWalk walk;
  walk.end = VisitStyleChunks(path, [&](const StyleChunk& chunk) { walk.chunks.push_back(chunk); });
  return walk;
}

std::string ChunkTypeText(const StyleChunk& chunk) { return std::string(chunk.type.begin(), chunk.type.end()); }

}  // namespace tilewerk
