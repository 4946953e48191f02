#pragma once
// Which vector instructions the processor offers, for the routines that have a faster path for
// newer processors and choose it at run time (release builds run on any x86-64 processor).

namespace tilewerk {

// Slowest first. SSE2 runs on every x86-64 processor; AVX2 has 256-bit registers; AVX-512 (BW)
// 512-bit registers with byte operations. Without x86-64 there is no vector path, and the
// routines run their plain code whatever path is chosen.
enum class VectorPath { Sse2, Avx2, Avx512 };

// The fastest path this processor and system offer.
VectorPath ProcessorVectorPath();
// The path's name for benchmark labels and test traces: "sse2", "avx2", "avx512bw".
const char* VectorPathName(VectorPath path);

}  // namespace tilewerk
