// Marks the library's hot loops: an AVX2 clone picked at load time next to the
// portable default one (GCC function multi-versioning). The sanitizers' runtimes
// are not yet set up when the clones are resolved at load time, so sanitized
// builds go without.
#ifndef LM_HOT_LOOPS_H
#define LM_HOT_LOOPS_H

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define LM_HOT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LM_HOT_CLONES
#endif
#define LM_INLINE inline __attribute__((always_inline))
// Helpers written as lambdas inside a cloned function must be inlined into it
// to be compiled for the clone's instruction set.
#define LM_LAMBDA_INLINE __attribute__((always_inline))
// The row loops write only their own buffers, which never alias their inputs.
#if defined(__GNUC__) && !defined(__clang__)
#define LM_IVDEP _Pragma("GCC ivdep")
#else
#define LM_IVDEP
#endif

#endif
