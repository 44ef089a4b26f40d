// Validation of image descriptors and memory tables for the demosaic library.
#include <cstdint>

#include "LmImaging.h"

namespace {

// Requirements per format that ZPA_CheckImage enforces. An odd side fails with the size error only
// when its even flag is set.
struct FormatRule {
  bool evenWidth, evenHeight;
  int stride0Factor;  // stride 0 >= factor * width
  int extraStrides;   // strides 1..extraStrides checked
  bool extraHalf;     // ... against width / 2 instead of width
  int planes;         // planes 0..planes-1 present
};

// Fills r and returns true for a listed format; for any other format it returns false and leaves r
// unchanged. Example: format 103 needs an even width (any height), stride 0 >= width, strides 1
// and 2 >= width / 2, and planes 0 to 2.
bool ruleFor(int format, FormatRule& r) {
  if (format == 1 || format == 2 || format == 3 || (format >= 300 && format <= 307)) r = {false, false, 1, 0, false, 1};
  else if (format == 100 || format == 101) r = {true, true, 1, 2, true, 3};
  else if (format == 102) r = {true, true, 1, 1, false, 2};
  else if (format == 103) r = {true, false, 1, 2, true, 3};
  else if (format == 104) r = {false, false, 2, 0, false, 1};
  else if (format == 105 || format == 200) r = {false, false, 1, 2, false, 3};
  else if (format == 201) r = {false, false, 3, 0, false, 1};
  else if (format == 202 || format == 204) r = {false, false, 1, 3, false, 4};
  else if (format == 203 || format == 205) r = {false, false, 4, 0, false, 1};
  else return false;
  return true;
}

}  // namespace

extern "C" {

int ZPA_CheckImage(const LMBCFA_IMAGE* image) {
  if (!image) return LMBCFA_E_NULL;
  FormatRule r{};
  if (!ruleFor(image->format, r)) return LMBCFA_E_IMG_FORMAT;
  const int w = image->width, h = image->height;
  if (w <= 0 || h <= 0 || (r.evenWidth && (w & 1)) || (r.evenHeight && (h & 1))) return LMBCFA_E_IMG_SIZE;
  // The product is formed in 64 bits, so factor times width cannot overflow int. Example: format
  // 205 at width 600 needs stride 0 >= 2400.
  if (static_cast<int64_t>(image->stride[0]) < static_cast<int64_t>(r.stride0Factor) * w) return LMBCFA_E_IMG_STRIDE;
  for (int i = 1; i <= r.extraStrides; ++i)
    if (image->stride[i] < (r.extraHalf ? w / 2 : w)) return LMBCFA_E_IMG_STRIDE;
  for (int i = 0; i < r.planes; ++i)
    if (!image->plane[i]) return LMBCFA_E_IMG_PLANE;
  return 0;
}

// Each entry is checked in turn, and the first failure is returned.
int ZPA_CheckMemTab(const LMBCFA_MEM_TAB* table, int count, uint32_t alignment) {
  if (!table || count <= 0) return LMBCFA_E_NULL;
  for (int i = 0; i < count; ++i) {
    if (!table[i].base) return LMBCFA_E_MEM_BASE;
    // A zero alignment fails here, before the modulo below would divide by it.
    if (alignment == 0 || table[i].alignment != alignment) return LMBCFA_E_MEM_ALIGNMENT;
    if (reinterpret_cast<uintptr_t>(table[i].base) % alignment != 0) return LMBCFA_E_MEM_MISALIGNED;
  }
  return 0;
}

}  // extern "C"
