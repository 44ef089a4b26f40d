// A buffer whose last byte sits right before an inaccessible page: a read or
// write past its end faults at once, also from inside libraries that the
// sanitizers do not instrument (swscale, libjpeg).
#ifndef LM_TEST_GUARDED_BUFFER_H
#define LM_TEST_GUARDED_BUFFER_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lmtest {

class GuardedBuffer {
 public:
  GuardedBuffer(const uint8_t* data, size_t size) : m_size(size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    m_mapped = ((size + page - 1) / page + 1) * page;
    void* p = mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    m_base = static_cast<uint8_t*>(p);
    mprotect(m_base + m_mapped - page, page, PROT_NONE);
    m_data = m_base + m_mapped - page - size;
    if (data) std::memcpy(m_data, data, size);
  }
  explicit GuardedBuffer(size_t size) : GuardedBuffer(nullptr, size) {}
  ~GuardedBuffer() {
    if (m_base) munmap(m_base, m_mapped);
  }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  uint8_t* data() const { return m_data; }
  size_t size() const { return m_size; }

 private:
  uint8_t* m_base = nullptr;
  uint8_t* m_data = nullptr;
  size_t m_size = 0;
  size_t m_mapped = 0;
};

}  // namespace lmtest

#endif
