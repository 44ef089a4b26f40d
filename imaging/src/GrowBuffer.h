// A heap buffer that only grows: reused as long as it is large enough, else
// replaced by a zero-filled one of the needed size. Every buffer carries
// kSlack zero bytes past its capacity: swscale's vector loops read a little
// beyond the last pixel of their source.
#ifndef LM_GROW_BUFFER_H
#define LM_GROW_BUFFER_H

#include <cstdint>
#include <cstdlib>

namespace lmimaging {

class GrowBuffer {
 public:
  static constexpr uint64_t kSlack = 256;

  GrowBuffer() = default;
  ~GrowBuffer() { std::free(m_data); }
  GrowBuffer(const GrowBuffer&) = delete;
  GrowBuffer& operator=(const GrowBuffer&) = delete;

  // False (and no buffer) when the memory is not available.
  bool Ensure(uint64_t size) {
    if (m_data && m_capacity >= size) return true;
    Release();
    if (size > SIZE_MAX - kSlack) return false;
    m_data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size + kSlack), 1));
    if (!m_data) return false;
    m_capacity = size;
    return true;
  }
  void Release() {
    std::free(m_data);
    m_data = nullptr;
    m_capacity = 0;
  }
  uint8_t* Data() const { return m_data; }
  uint64_t Capacity() const { return m_capacity; }

 private:
  uint8_t* m_data = nullptr;
  uint64_t m_capacity = 0;
};

}  // namespace lmimaging

#endif
