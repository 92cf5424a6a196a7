// Marks a function whose loops vectorise: on x86-64 with GCC it is compiled
// twice, for the base instruction set and for AVX2 (twice the lanes), and
// the loader binds the one the processor runs. Both give the same results:
// the loops are integer arithmetic.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__)
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VECTOR_CLONES
#endif
