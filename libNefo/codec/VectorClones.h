// Marks a function whose loops vectorise: on x86-64 with GCC it is compiled
// twice, for the base instruction set and for AVX2 (twice the lanes), and
// the loader binds the one the processor runs. Both give the same results:
// the loops are integer arithmetic. Not under ThreadSanitizer: the loader
// runs the chooser before the sanitizer's runtime is up, and its
// instrumented code then crashes the program at start.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__) &&         \
    !defined(__SANITIZE_THREAD__)
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VECTOR_CLONES
#endif
