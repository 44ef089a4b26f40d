/* Flat OS-layer and log interface that libLmDeviceApi, libLmGevLink and libLmU3vLink
 * each export under the same names. Every library binds its own calls to its own copy. */
#ifndef LM_RUNTIME_H
#define LM_RUNTIME_H

#include <pthread.h>
#include <stddef.h>

#include "LmResultCodes.h"

#define LM_RT_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Accepted by LM_CreateThread and ignored: threads always start joinable with default attributes. */
typedef struct _LM_THREAD_ATTR_ {
    int nPriority;
    unsigned int nStackSize;
} LM_THREAD_ATTR;

#ifdef __cplusplus
static_assert(sizeof(LM_THREAD_ATTR) == 8, "LM_THREAD_ATTR is 8 bytes in both word sizes");
static_assert(offsetof(LM_THREAD_ATTR, nStackSize) == 4, "LM_THREAD_ATTR layout");
#endif

typedef void* (*LM_THREAD_ENTRY)(void*);

typedef enum _TRACE_LEVEL_ {
    LM_TRACE_FATAL = 0,
    LM_TRACE_ERROR = 1,
    LM_TRACE_WARNING = 2,
    LM_TRACE_INFO = 3,
    LM_TRACE_DEBUG = 4,
    LM_TRACE_LEVEL_RANGE_ = 0x7FFFFFFF /* callers may pass any int; out-of-range levels are refused */
} _TRACE_LEVEL_;
#ifdef __cplusplus
static_assert(sizeof(_TRACE_LEVEL_) == 4, "_TRACE_LEVEL_ is a 32-bit value in both word sizes");
#endif

/* memory */
LM_RT_API void* LM_Aligned_Malloc(size_t size, size_t alignment);
LM_RT_API void LM_Aligned_Free(void* block);
LM_RT_API int LM_RellocBufferAdapt(void** buffer, unsigned int size, unsigned int* capacity);
LM_RT_API void* LM_ZeroMemory(void* buffer, size_t length);
LM_RT_API void* LM_MemorySet(void* buffer, int value, size_t length);
LM_RT_API void* LM_MemMove(void* destination, const void* source, size_t length);
LM_RT_API void* LM_MemoryCopy(void* destination, const void* source, size_t length);
LM_RT_API int LM_IsBadReadPtr(const void* pointer, size_t length);
LM_RT_API int LM_IsBadWritePtr(void* pointer, size_t length);

/* recursive mutexes over caller-owned pthread_mutex_t storage */
LM_RT_API int LM_InitializeMutex(void* mutex);
LM_RT_API int LM_EnterMutex(void* mutex);
LM_RT_API int LM_LeaveMutex(void* mutex);
LM_RT_API int LM_DeleteMutex(void* mutex);
LM_RT_API int LINUX_InitializeCriticalSection(pthread_mutex_t* mutex);
LM_RT_API int LINUX_EnterCriticalSection(pthread_mutex_t* mutex);
LM_RT_API int LINUX_LeaveCriticalSection(pthread_mutex_t* mutex);
LM_RT_API int LINUX_DeleteCriticalSection(pthread_mutex_t* mutex);

/* threads: create; on stop raise the thread's own flag, wait for its end, then destroy the record */
LM_RT_API void* LM_CreateThread(LM_THREAD_ATTR* attr, LM_THREAD_ENTRY entry, void* argument);
LM_RT_API int LM_WaitForThreadEnd(void* thread);
LM_RT_API int LM_DestroyThread(void* thread);
LM_RT_API void LM_EndThread(void);
LM_RT_API void* LINUX_CreateThread(LM_THREAD_ATTR* attr, LM_THREAD_ENTRY entry, void* argument);
LM_RT_API int LINUX_WaitForThreadEnd(void* thread);
LM_RT_API int LINUX_DestroyThread(void* thread);
LM_RT_API void LINUX_EndThread(void);

/* auto-reset events; LM_WaitEvent: 0 signalled, 1 timed out; -1 waits without limit,
 * 0 or another negative value returns 0 at once and leaves a pending signal pending */
LM_RT_API void* LM_CreateEvent(void);
LM_RT_API int LM_SetEvent(void* event);
LM_RT_API int LM_ResetEvent(void* event);
LM_RT_API int LM_WaitEvent(void* event, int milliseconds);
LM_RT_API int LM_CloseHandle(void* event);

/* small utilities */
LM_RT_API void LM_DebugInfo(const char* format, ...);
LM_RT_API void LM_RunInfo(const char* format, ...);
LM_RT_API void MyLinuxDebugInfo(const char* format, ...);
LM_RT_API int IsDebugged(void);
LM_RT_API double MyMilliseconds(void);
LM_RT_API void Mystrcpy(char* destination, unsigned int size, const char* source);
LM_RT_API int SetTime(void);
LM_RT_API int SetWaterMarkInfo(unsigned char* image, unsigned int imageLength,
                               const unsigned char* data, unsigned int dataLength);
LM_RT_API int GetWaterMarkInfo(const unsigned char* image, unsigned int imageLength,
                               unsigned char* data, unsigned int dataLength);
#if defined(LM_RT_GEV) || defined(LM_RT_U3V)
LM_RT_API void MyDebugInfo(const char* format, ...);
#endif
#if defined(LM_RT_GEV)
LM_RT_API void MyRunInfo(const char* format, ...);
LM_RT_API unsigned int RellocBufferAdapt(unsigned char** buffer, unsigned int size, unsigned int* capacity);
#endif
#if defined(LM_RT_U3V)
LM_RT_API void LM_ReleaseInfo(const char* format, ...);
LM_RT_API int GetEndianness(void);
#endif

/* asynchronous log of this library (reference counted, one file per library in "LmSdkLog") */
LM_RT_API unsigned int CreateAsyncLog(void* reserved);
LM_RT_API unsigned int DestroyAsyncLog(void);
LM_RT_API unsigned int LmLog_SetLevel(_TRACE_LEVEL_ level);
LM_RT_API void LmWriteLog(_TRACE_LEVEL_ level, const char* sourcePath, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

#ifdef __cplusplus
}
#endif

#define LM_LOG(level, ...) LmWriteLog((level), __FILE__, __LINE__, __VA_ARGS__)

#endif
