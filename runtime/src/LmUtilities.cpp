// Small utilities of the flat interface: trace sinks, clock, string copy, watermarks.
#include <cstring>
#include <ctime>

#include "LmRuntime.h"

extern "C" {

// Trace sinks of this build accept any arguments and discard them.
void LM_DebugInfo(const char*, ...) {}
void LM_RunInfo(const char*, ...) {}
void MyLinuxDebugInfo(const char*, ...) {}
#if defined(LM_RT_GEV) || defined(LM_RT_U3V)
void MyDebugInfo(const char*, ...) {}
#endif
#if defined(LM_RT_GEV)
void MyRunInfo(const char*, ...) {}
#endif
#if defined(LM_RT_U3V)
void LM_ReleaseInfo(const char*, ...) {}
int GetEndianness(void) { return 0; }
#endif

// Fixed answers: both always return 0 and change nothing.
int IsDebugged(void) { return 0; }
int SetTime(void) { return 0; }

// Callers only take differences of two readings, so the clock must never jump.
double MyMilliseconds(void) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole milliseconds with the sub-millisecond part dropped: 2 s and 1,999,999 ns read as 2001.
    return static_cast<double>(static_cast<long long>(now.tv_sec) * 1000LL + now.tv_nsec / 1000000L);
}

void Mystrcpy(char* destination, unsigned int size, const char* source) {
    if (!destination || size == 0) return;
    if (!source) {
        destination[0] = '\0';
        return;
    }
    // Copies at most size - 1 bytes and always terminates: size 4 and source "hello" give "hel".
    size_t n = strnlen(source, size - 1);
    memcpy(destination, source, n);
    destination[n] = '\0';
}

// Data bit j of byte i lives in the least significant bit of image byte 8i + j.
int SetWaterMarkInfo(unsigned char* image, unsigned int imageLength, const unsigned char* data,
                     unsigned int dataLength) {
    // The 64-bit product keeps a large dataLength from wrapping past the length check; each data
    // byte needs 8 image bytes.
    if (!image || !data || imageLength < 8ULL * dataLength) return 0;
    for (unsigned int i = 0; i < dataLength; ++i)
        for (unsigned int j = 0; j < 8; ++j) {
            unsigned char& px = image[8 * static_cast<size_t>(i) + j];
            // Only the lowest bit changes; data byte 0x05 leaves bits 1,0,1,0,0,0,0,0 in image
            // bytes 8i to 8i+7.
            px = static_cast<unsigned char>((px & 0xFE) | ((data[i] >> j) & 1));
        }
    return 1;
}

int GetWaterMarkInfo(const unsigned char* image, unsigned int imageLength, unsigned char* data,
                     unsigned int dataLength) {
    if (!image || !data || imageLength < 8ULL * dataLength) return 0;
    for (unsigned int i = 0; i < dataLength; ++i) {
        unsigned char byte = 0;
        // Reverses SetWaterMarkInfo, rebuilding byte i from those same eight bits in order.
        for (unsigned int j = 0; j < 8; ++j)
            byte = static_cast<unsigned char>(byte | ((image[8 * static_cast<size_t>(i) + j] & 1) << j));
        data[i] = byte;
    }
    return 1;
}

#if defined(LM_RT_GEV)
// Grow-and-keep: a larger buffer receives the old contents.
unsigned int RellocBufferAdapt(unsigned char** buffer, unsigned int size, unsigned int* capacity) {
    if (!buffer || !capacity) return LM_E_PARAMETER;
    if (!*buffer) {
        *buffer = static_cast<unsigned char*>(LM_Aligned_Malloc(size, 64));
        if (!*buffer) return LM_E_RESOURCE;
        *capacity = size;
        return LM_OK;
    }
    if (*capacity < size) {
        unsigned char* grown = static_cast<unsigned char*>(LM_Aligned_Malloc(size, 64));
        if (!grown) return LM_E_RESOURCE;
        // Only the old capacity is copied; on a failed allocation the old buffer and capacity stay
        // as they were.
        memcpy(grown, *buffer, *capacity);
        LM_Aligned_Free(*buffer);
        *buffer = grown;
        *capacity = size;
    }
    // A capacity already large enough is left alone; the buffer never shrinks.
    return LM_OK;
}
#endif

}  // extern "C"
