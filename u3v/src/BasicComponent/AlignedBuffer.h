// A zeroed, aligned heap buffer that frees itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace u3v {

class AlignedBuffer {
public:
    AlignedBuffer() = default;
    AlignedBuffer(size_t size, size_t alignment) { Allocate(size, alignment); }
    ~AlignedBuffer() { std::free(m_data); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    bool Allocate(size_t size, size_t alignment) {
        std::free(m_data);
        m_size = 0;
        size_t rounded = (size + alignment - 1) / alignment * alignment;
        m_data = static_cast<uint8_t*>(std::aligned_alloc(alignment, rounded));
        if (!m_data)
            return false;
        std::memset(m_data, 0, rounded);
        m_size = size;
        return true;
    }
    void Reset() {
        std::free(m_data);
        m_data = nullptr;
        m_size = 0;
    }
    // Gives the memory up without freeing it (for memory another party may still write).
    uint8_t* Detach() {
        uint8_t* p = m_data;
        m_data = nullptr;
        m_size = 0;
        return p;
    }
    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace u3v
