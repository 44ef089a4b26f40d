// A zeroed, aligned heap buffer that frees itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace u3v {

class AlignedBuffer {
public:
    AlignedBuffer() = default;
    AlignedBuffer(size_t size, size_t alignment) { Allocate(size, alignment); }
    ~AlignedBuffer() { std::free(m_block); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    // Zeroed by calloc: a large block comes zeroed from the system and is not touched here, so
    // a stream buffer of a large payload costs memory only as transfers fill it.
    bool Allocate(size_t size, size_t alignment) {
        Reset();
        if (size > SIZE_MAX - alignment)
            return false;
        m_block = static_cast<uint8_t*>(std::calloc(1, size + alignment));
        if (!m_block)
            return false;
        const uintptr_t at = reinterpret_cast<uintptr_t>(m_block);
        m_data = m_block + (alignment - at % alignment) % alignment;
        m_size = size;
        return true;
    }
    void Reset() {
        std::free(m_block);
        m_block = m_data = nullptr;
        m_size = 0;
    }
    // Gives the memory up without freeing it (for memory another party may still write).
    uint8_t* Detach() {
        uint8_t* p = m_data;
        m_block = m_data = nullptr;
        m_size = 0;
        return p;
    }
    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    uint8_t* m_block = nullptr;  // what calloc gave
    uint8_t* m_data = nullptr;   // aligned within it
    size_t m_size = 0;
};

}  // namespace u3v
