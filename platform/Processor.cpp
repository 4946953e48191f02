#include "platform/Processor.h"

#include <algorithm>

namespace tilewerk {

VectorPath ProcessorVectorPath() {
#if defined(__x86_64__)
  static const VectorPath path = [] {
    // This may run before the run-time library has looked at the processor. Its answers include
    // whether the system saves the wider registers.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) return VectorPath::Sse2;
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw")) return VectorPath::Avx2;
    if (!__builtin_cpu_supports("avx512vbmi")) return VectorPath::Avx512;
    return VectorPath::Avx512Vbmi;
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
    case VectorPath::Avx512Vbmi:
      return "avx512vbmi";
  }
  return "?";
}

namespace detail {
// Nothing asks for the path while the program's globals are still being set up.
VectorPath chosenVectorPath = ProcessorVectorPath();
}  // namespace detail

VectorPath ChooseVectorPath(VectorPath wanted) {
  const VectorPath previous = detail::chosenVectorPath;
  detail::chosenVectorPath = std::min(wanted, ProcessorVectorPath());
  return previous;
}

}  // namespace tilewerk
