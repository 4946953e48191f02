#pragma once
// Numbers as the files Tilewerk reads and writes store them (style files, BMP, 16- and 32-bit
// pixels): little-endian, whatever the processor's own order.

#include <cstdint>
#include <vector>

namespace tilewerk {

constexpr uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint32_t Little32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

constexpr void PutLittle16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

constexpr void PutLittle32(uint8_t* p, uint32_t v) {
  PutLittle16(p, v);
  PutLittle16(p + 2, v >> 16);
}

inline void AppendLittle16(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 2);
  PutLittle16(out.data() + out.size() - 2, v);
}

inline void AppendLittle32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  PutLittle32(out.data() + out.size() - 4, v);
}

}  // namespace tilewerk
