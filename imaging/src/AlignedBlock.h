// A zero-filled memory block aligned to a power of two.
#ifndef LM_ALIGNED_BLOCK_H
#define LM_ALIGNED_BLOCK_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lmimaging {

class AlignedBlock {
 public:
  AlignedBlock() = default;
  ~AlignedBlock() { std::free(m_data); }
  AlignedBlock(const AlignedBlock&) = delete;
  AlignedBlock& operator=(const AlignedBlock&) = delete;

  // Frees any earlier block first, so a failed call leaves none; a zero size or a posix_memalign
  // failure (such as an alignment that is not a power of two) returns false.
  bool Allocate(size_t size, size_t alignment) {
    Release();
    void* p = nullptr;
    if (size == 0 || posix_memalign(&p, alignment, size) != 0) return false;
    std::memset(p, 0, size);
    m_data = p;
    return true;
  }
  void Release() {
    std::free(m_data);
    m_data = nullptr;
  }
  // Null until Allocate succeeds and again after Release.
  void* Data() const { return m_data; }

 private:
  void* m_data = nullptr;
};

}  // namespace lmimaging

#endif
