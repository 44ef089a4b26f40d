/*
 * Holds retired handle storage instead of freeing it, poisoned for AddressSanitizer so any later
 * touch is reported; the destructor unpoisons each block and frees it with its own free function.
 */
#include "CRetiredHandles.h"

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
// Without the sanitizer header these become no-ops that still evaluate their arguments.
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

CRetiredHandles::~CRetiredHandles() {
    for (const Entry& entry : m_entries) {
        ASAN_UNPOISON_MEMORY_REGION(entry.storage, entry.size);
        entry.free(entry.storage);
    }
}

void CRetiredHandles::Keep(void* storage, size_t size, FreeFn free) {
    try {
        m_entries.push_back(Entry{storage, size, free});
    } catch (const std::bad_alloc&) {
        free(storage);
        return;
    }
    // A use of a stale handle that got past the registry is still reported.
    ASAN_POISON_MEMORY_REGION(storage, size);
}
