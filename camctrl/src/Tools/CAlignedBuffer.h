// An aligned work buffer that grows only and frees itself: the frame buffers of a camera
// handle's threads and frame calls.
#ifndef CALIGNEDBUFFER_H
#define CALIGNEDBUFFER_H

#include <cstddef>
#include <cstdint>
#include <utility>

class CAlignedBuffer {
public:
    CAlignedBuffer() = default;
    ~CAlignedBuffer() { Free(); }
    CAlignedBuffer(const CAlignedBuffer&) = delete;
    CAlignedBuffer& operator=(const CAlignedBuffer&) = delete;
    CAlignedBuffer(CAlignedBuffer&& other) noexcept { Swap(other); }
    CAlignedBuffer& operator=(CAlignedBuffer&& other) noexcept {
        CAlignedBuffer gone(std::move(other));
        Swap(gone);
        return *this;
    }

    // At least size bytes (grown, never shrunk); false, and empty, when memory runs out.
    bool Reserve(uint32_t size, size_t alignment = 32);
    void Free();
    void Swap(CAlignedBuffer& other) noexcept {
        std::swap(data, other.data);
        std::swap(capacity, other.capacity);
    }

    unsigned char* data = nullptr;
    uint32_t capacity = 0;
};

#endif
