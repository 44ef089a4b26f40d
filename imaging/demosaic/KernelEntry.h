// The entry that the interpolating kernels share.
#ifndef LM_KERNEL_ENTRY_H
#define LM_KERNEL_ENTRY_H

#include <cstdint>
#include <type_traits>

#include "InteriorRows.h"
#include "LmImaging.h"

namespace lmbcfa {

// A frame the kernels cannot work on (a side under 2, a buffer missing) is left alone; otherwise
// 'interior' fills everything from kBand in and the border band the rest, through the scratch.
template <int CH, typename T, typename Interior>
inline void interpolate(Interior interior, const T* in, int w, int h, int phase, uint8_t* out, int maxValue,
                        int shift, void* scratch) {
  static_assert(CH == 3 || CH == 4, "RGB or RGBA output");
  if (!in || !out || !scratch || w < 2 || h < 2) return;
  interior(in, w, h, phase, out, maxValue, shift, scratch);
  T* band = static_cast<T*>(scratch);
  if constexpr (std::is_same_v<T, uint8_t>) {
    if constexpr (CH == 3)
      LMBCFA_Bounds_RGB_08U_OPT(in, w, h, phase, out, maxValue, band, kBand);
    else
      LMBCFA_Bounds_RGBA_08U_OPT(in, w, h, phase, out, maxValue, band, kBand);
  } else {
    if constexpr (CH == 3)
      LMBCFA_Bounds_RGB_16U_OPT(in, w, h, phase, out, maxValue, shift, band, kBand);
    else
      LMBCFA_Bounds_RGBA_16U_OPT(in, w, h, phase, out, maxValue, shift, band, kBand);
  }
}

}  // namespace lmbcfa

#endif
