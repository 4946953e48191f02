// Benchmarks live beside this file, one file per area; Google Benchmark's main runs them all.
