// Bytes the allocator has handed out and not taken back. Unlike the resident size it follows
// new and delete exactly, also under the sanitizers (whose own allocator keeps freed blocks
// in quarantine for a while).
#ifndef LM_TEST_HEAP_IN_USE_H
#define LM_TEST_HEAP_IN_USE_H

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LM_TEST_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LM_TEST_SANITIZER_HEAP 1
#endif
#endif

#ifdef LM_TEST_SANITIZER_HEAP
// From the sanitizers' common allocator interface (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

inline size_t HeapBytesInUse() {
#ifdef LM_TEST_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

#endif
