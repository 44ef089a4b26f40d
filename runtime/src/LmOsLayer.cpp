// Memory, mutex, thread and event functions of the flat OS-layer interface.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "CEventImpl.h"
#include "LmRuntime.h"

namespace {
// Zero also passes; LM_Aligned_Malloc then raises any alignment below a pointer's size.
bool IsPowerOfTwo(size_t v) { return (v & (v - 1)) == 0; }
}  // namespace

extern "C" {

void* LM_Aligned_Malloc(size_t size, size_t alignment) {
    if (!IsPowerOfTwo(alignment)) return nullptr;
    // At least pointer alignment keeps the slot just below the returned address aligned for the
    // stored raw pointer.
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    // Refuses sizes whose padded request would wrap size_t.
    if (size > SIZE_MAX - alignment - sizeof(void*)) return nullptr;
    void* raw = calloc(1, size + alignment + sizeof(void*));
    if (!raw) return nullptr;
    // Rounds up past one pointer slot; e.g. raw 0x1004, alignment 16, 8-byte pointers: 0x1004+8+15
    // = 0x101B, masked to 0x1010, leaving 0x1008 for the slot.
    uintptr_t user = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + alignment - 1) & ~(uintptr_t(alignment) - 1);
    // The slot holds the calloc block so LM_Aligned_Free can hand free the right address.
    reinterpret_cast<void**>(user)[-1] = raw;
    return reinterpret_cast<void*>(user);
}

// Only blocks from LM_Aligned_Malloc may come here; null is ignored.
void LM_Aligned_Free(void* block) {
    if (block) free(static_cast<void**>(block)[-1]);
}

int LM_RellocBufferAdapt(void** buffer, unsigned int size, unsigned int* capacity) {
    if (!buffer || !capacity) return -1;
    // Keeps an existing buffer that is already large enough; it never shrinks.
    if (*buffer && *capacity >= size) return 0;
    // Contents are not carried over: the old block is freed first and the new one comes back
    // zeroed and 64-byte aligned.
    LM_Aligned_Free(*buffer);
    *buffer = LM_Aligned_Malloc(size, 64);
    if (!*buffer) return -1;
    *capacity = size;
    return 0;
}

void* LM_ZeroMemory(void* buffer, size_t length) { return memset(buffer, 0, length); }
void* LM_MemorySet(void* buffer, int value, size_t length) { return memset(buffer, value, length); }
void* LM_MemMove(void* destination, const void* source, size_t length) { return memmove(destination, source, length); }
void* LM_MemoryCopy(void* destination, const void* source, size_t length) { return memcpy(destination, source, length); }
int LM_IsBadReadPtr(const void*, size_t) { return 0; }
int LM_IsBadWritePtr(void*, size_t) { return 0; }

int LINUX_InitializeCriticalSection(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Recursive, so the thread holding the lock may enter again; each Enter needs its own Leave.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    return rc;
}
int LINUX_EnterCriticalSection(pthread_mutex_t* mutex) { return pthread_mutex_lock(mutex); }
int LINUX_LeaveCriticalSection(pthread_mutex_t* mutex) { return pthread_mutex_unlock(mutex); }
int LINUX_DeleteCriticalSection(pthread_mutex_t* mutex) { return pthread_mutex_destroy(mutex); }

// A null mutex does nothing and returns 0, the value pthread uses for success.
int LM_InitializeMutex(void* mutex) {
    return mutex ? LINUX_InitializeCriticalSection(static_cast<pthread_mutex_t*>(mutex)) : 0;
}
int LM_EnterMutex(void* mutex) {
    return mutex ? LINUX_EnterCriticalSection(static_cast<pthread_mutex_t*>(mutex)) : 0;
}
int LM_LeaveMutex(void* mutex) {
    return mutex ? LINUX_LeaveCriticalSection(static_cast<pthread_mutex_t*>(mutex)) : 0;
}
int LM_DeleteMutex(void* mutex) {
    return mutex ? LINUX_DeleteCriticalSection(static_cast<pthread_mutex_t*>(mutex)) : 0;
}

void* LINUX_CreateThread(LM_THREAD_ATTR*, LM_THREAD_ENTRY entry, void* argument) {
    if (!entry) return nullptr;
    // The pthread_t lives on the heap so the opaque handle outlives this call; join it with
    // LM_WaitForThreadEnd before LM_DestroyThread frees it.
    pthread_t* record = new (std::nothrow) pthread_t;
    if (!record) return nullptr;
    if (pthread_create(record, nullptr, entry, argument) != 0) {
        delete record;
        printf("*******************pthread_create fail \n");
        return nullptr;
    }
    return record;
}

// Blocks until the thread returns; a null handle returns at once.
int LINUX_WaitForThreadEnd(void* thread) {
    if (thread && pthread_join(*static_cast<pthread_t*>(thread), nullptr) != 0)
        printf("*******************thread join fail \n");
    return 0;
}

int LINUX_DestroyThread(void* thread) {
    if (!thread) return 1;
    delete static_cast<pthread_t*>(thread);
    return 0;
}

// Ends the calling thread; it does not return.
void LINUX_EndThread(void) { pthread_exit(nullptr); }

void* LM_CreateThread(LM_THREAD_ATTR* attr, LM_THREAD_ENTRY entry, void* argument) {
    return LINUX_CreateThread(attr, entry, argument);
}
int LM_WaitForThreadEnd(void* thread) { return LINUX_WaitForThreadEnd(thread); }
int LM_DestroyThread(void* thread) { return LINUX_DestroyThread(thread); }
void LM_EndThread(void) { LINUX_EndThread(); }

// The event handle is the CEventImpl pointer itself, freed by LM_CloseHandle.
void* LM_CreateEvent(void) { return new (std::nothrow) CEventImpl(false); }

// Set, reset and close report 1 when they acted and 0 for a null handle.
int LM_SetEvent(void* event) {
    if (!event) return 0;
    static_cast<CEventImpl*>(event)->Set();
    return 1;
}

int LM_ResetEvent(void* event) {
    if (!event) return 0;
    static_cast<CEventImpl*>(event)->Reset();
    return 1;
}

int LM_WaitEvent(void* event, int milliseconds) {
    if (!event) return 0;
    CEventImpl* impl = static_cast<CEventImpl*>(event);
    // -1 takes the untimed WaitImpl; a positive value is a timeout in milliseconds.
    if (milliseconds == -1) return impl->WaitImpl();
    if (milliseconds > 0) return impl->WaitImpl(milliseconds);
    return 0;  // 0 and other negative values: no wait, a pending set stays pending
}

int LM_CloseHandle(void* event) {
    if (!event) return 0;
    delete static_cast<CEventImpl*>(event);
    return 1;
}

}  // extern "C"
