#pragma once
// Which vector instructions the processor offers, and the one choice among them that every routine
// with a faster path for newer processors follows (release builds run on any x86-64 processor).

namespace tilewerk {

// Slowest first, and every processor of a path has the paths below it. SSE2 runs on every x86-64
// processor; AVX2 has 256-bit registers; AVX-512 (F and BW) 512-bit registers with byte
// operations; AVX-512 VBMI adds byte permutes across a whole register. Without x86-64 there is no
// vector path, and the routines run their plain code whatever path is chosen.
enum class VectorPath { Sse2, Avx2, Avx512, Avx512Vbmi };

// The fastest path this processor and system offer.
VectorPath ProcessorVectorPath();
// The path's name for benchmark labels and test traces: "sse2", "avx2", "avx512bw", "avx512vbmi".
const char* VectorPathName(VectorPath path);

namespace detail {
extern VectorPath chosenVectorPath;
}

// The path the routines take, by default the fastest the processor has. A routine runs its fastest
// code at or below it: the colour search and the tile layout have nothing beyond AVX-512 BW, the
// sheet comparison nothing between its plain code and AVX-512 VBMI. Read inline, for it is asked
// once a tile.
inline VectorPath ChosenVectorPath() { return detail::chosenVectorPath; }

// Chooses a path, or the fastest below it that the processor has, so that tests and benchmarks
// reach every path; returns the previous choice. Colours prepared for a search before a change
// must be prepared again.
VectorPath ChooseVectorPath(VectorPath wanted);

// A choice for as long as it lives, then the one before it again.
class ScopedVectorPath {
 public:
  explicit ScopedVectorPath(VectorPath wanted) : previous_(ChooseVectorPath(wanted)) {}
  ~ScopedVectorPath() { ChooseVectorPath(previous_); }
  ScopedVectorPath(const ScopedVectorPath&) = delete;
  ScopedVectorPath& operator=(const ScopedVectorPath&) = delete;

 private:
  VectorPath previous_;
};

}  // namespace tilewerk

#if defined(__x86_64__)
// What a function that uses a path's instructions is marked with, in a build for every x86-64
// processor; it runs only where ChosenVectorPath() reaches its path.
#define TILEWERK_AVX2 __attribute__((target("avx2")))
#define TILEWERK_AVX512 __attribute__((target("avx512f,avx512bw")))
#define TILEWERK_AVX512_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// GCC 12's AVX-512 headers start some results from an undefined register and warn about it in
// every function that inlines them: AVX-512 code stands between these two.
#if defined(__GNUC__) && !defined(__clang__)
#define TILEWERK_BEGIN_AVX512_CODE                                                     \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wuninitialized\"") \
      _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define TILEWERK_END_AVX512_CODE _Pragma("GCC diagnostic pop")
#else
#define TILEWERK_BEGIN_AVX512_CODE
#define TILEWERK_END_AVX512_CODE
#endif
#endif
