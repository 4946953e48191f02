#include "platform/Processor.h"

namespace tilewerk {

VectorPath ProcessorVectorPath() {
#if defined(__x86_64__)
  static const VectorPath path = [] {
    // This may run before the run-time library has looked at the processor. Its answers include
    // whether the system saves the wider registers.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx2"))
      return VectorPath::Avx512;
    if (__builtin_cpu_supports("avx2")) return VectorPath::Avx2;
    return VectorPath::Sse2;
  }();
  return path;
#else
  return VectorPath::Sse2;
#endif
}

const char* VectorPathName(VectorPath path) {
  switch (path) {
    case VectorPath::Sse2:
      return "sse2";
    case VectorPath::Avx2:
      return "avx2";
    case VectorPath::Avx512:
      return "avx512bw";
  }
  return "?";
}

}  // namespace tilewerk
