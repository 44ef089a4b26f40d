// The converter's LMBCFA_ instance: its two memory blocks, its configuration
// for the current Bayer type, and the call that demosaics one frame to RGBA.
#ifndef LM_DEMOSAIC_INSTANCE_H
#define LM_DEMOSAIC_INSTANCE_H

#include <cstdint>

#include "AlignedBlock.h"

namespace lmimaging {

class DemosaicInstance {
 public:
  // Demosaics a 10/12-bit unpacked Bayer frame (w x h words) by Hamilton-Adams
  // into dst: 4 w h bytes R G B 0, or with rgb 3 w h bytes R G B. Returns an
  // LM_MP_ result code.
  uint32_t Process(uint32_t srcType, uint16_t w, uint16_t h, const uint8_t* src, uint8_t* dst, bool rgb);

 private:
  uint32_t Fit(int w, int h);
  uint32_t Configure(uint32_t srcType, uint16_t w, uint16_t h, bool rgb);

  AlignedBlock m_persistent;
  AlignedBlock m_scratch;
  void* m_handle = nullptr;
  int m_maxWidth = 0, m_maxHeight = 0;
  bool m_configured = false;
  bool m_rgb = false;
  uint32_t m_type = 0;
  uint16_t m_width = 0, m_height = 0;
};

}  // namespace lmimaging

#endif
