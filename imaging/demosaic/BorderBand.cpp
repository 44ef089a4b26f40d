// Border band: the outer `band` rows and columns filled by 2x2 block
// replication, where the interpolating kernels lack neighbours.
#include "BayerSites.h"
#include "LmImaging.h"

namespace lmbcfa {
namespace {

// Fills rows y0, y0 + 1 (only those in [rowFrom, rowTo]) and columns x0, x0 + 1
// from the block at (y0, x0).
template <typename T, int CH>
inline void fillBlock(const T* in, int w, int phase, int y0, int x0, uint8_t* out, int maxValue, int shift, T* green) {
  // Red and blue are shifted once and shared by all four pixels; each block row keeps its own
  // green, so the two rows of a block can differ.
  const BlockColours c = blockColours(in, w, phase, y0, x0, maxValue);
  const uint8_t r = static_cast<uint8_t>(c.red >> shift), b = static_cast<uint8_t>(c.blue >> shift);
  const int greens[2] = {c.greenTop, c.greenBottom};
  for (int dy = 0; dy < 2; ++dy) {
    const size_t at = static_cast<size_t>(y0 + dy) * w + x0;
    uint8_t* px = out + at * CH;
    for (int dx = 0; dx < 2; ++dx, px += CH) {
      px[0] = r;
      px[1] = static_cast<uint8_t>(greens[dy] >> shift);
      px[2] = b;
      if (CH == 4) px[3] = 0;
    }
    // The optional green plane gets the clamped green before the shift, in the input's own type,
    // for both columns of the row.
    if (green) green[at] = green[at + 1] = static_cast<T>(greens[dy]);
  }
}

// Pixel by pixel, for any size: each pixel takes the block its band pairs it
// into. Later passes win where bands overlap (bottom over top, right over left),
// and a band wider than the frame starts at its edge.
template <typename T, int CH>
void boundsAnySize(const T* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift, T* green, int band) {
  // With the band larger than the frame these clamp to 0; e.g. h = 5, band = 4 gives bottomStart
  // 1, so row 4 takes y0 = 1 + (3 & ~1) = 3.
  const int bottomStart = std::max(h - band, 0);
  const int rightStart = std::max(w - band, 0);
  auto fillRow = [&](int y, int start) {
    const int y0 = blockStart(y, start, h);
    for (int x = 0; x < w; ++x)
      writeFromBlock<T, CH>(in, w, phase, y0, blockStart(x, 0, w), y, x, out, maxValue, shift, green);
  };
  // Top rows pair from 0 and bottom rows from bottomStart, whose blocks may start on an odd row;
  // siteAt reads colours by parity, so any block position works.
  for (int y = 0; y < std::min(band, h); ++y) fillRow(y, 0);
  for (int y = bottomStart; y < h; ++y) fillRow(y, bottomStart);
  // This pass covers every row and pairs rows from 0, so it overwrites what the row passes wrote
  // where the bands cross.
  for (int y = 0; y < h; ++y) {
    const int y0 = blockStart(y, 0, h);
    for (int x = 0; x < std::min(band, w); ++x)
      writeFromBlock<T, CH>(in, w, phase, y0, blockStart(x, 0, w), y, x, out, maxValue, shift, green);
    for (int x = rightStart; x < w; ++x)
      writeFromBlock<T, CH>(in, w, phase, y0, blockStart(x, rightStart, w), y, x, out, maxValue, shift, green);
  }
}

template <typename T, int CH>
void bounds(const T* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift, T* green, int band) {
  // Null buffers, frames under 2x2 or a non-positive band write nothing and report nothing.
  if (!in || !out || w < 2 || h < 2 || band <= 0) return;
  // An odd band rounds up so each band holds whole blocks, e.g. band 3 becomes 4.
  band += band & 1;
  // Past this test h >= 2 band and w >= 2 band, so opposite bands never overlap.
  if (w < 2 * band || h < 2 * band) {
    boundsAnySize<T, CH>(in, w, h, phase, out, maxValue, shift, green, band);
    return;
  }
  // Whole blocks; a last odd row or column then repeats its neighbour block.
  const int evenW = w & ~1, evenH = h & ~1;
  // The bottom band starts at h - band, an odd row when h is odd: h = 11, band 4 gives blocks at
  // rows 7 and 9, covering rows 7 .. 10.
  for (int start : {0, h - band})
    for (int y0 = start; y0 < start + band; y0 += 2)
      for (int x0 = 0; x0 < evenW; x0 += 2) fillBlock<T, CH>(in, w, phase, y0, x0, out, maxValue, shift, green);
  // With odd w the block loop stops at evenW, so column w - 1 of each band row takes its pixel
  // from the block at column w - 2.
  if (w & 1)
    for (int start : {0, h - band})
      for (int y = start; y < start + band; ++y)
        writeFromBlock<T, CH>(in, w, phase, blockStart(y, start, h), w - 2, y, w - 1, out, maxValue, shift, green);
  // The column bands run after the row bands, so at the corners their values replace the earlier
  // ones.
  for (int y0 = 0; y0 < evenH; y0 += 2)
    for (int start : {0, w - band})
      for (int x0 = start; x0 < start + band; x0 += 2)
        fillBlock<T, CH>(in, w, phase, y0, x0, out, maxValue, shift, green);
  // With odd h, row h - 1 of the column bands takes the block at row h - 2.
  if (h & 1)
    for (int start : {0, w - band})
      for (int x = start; x < start + band; ++x)
        writeFromBlock<T, CH>(in, w, phase, h - 2, blockStart(x, start, w), h - 1, x, out, maxValue, shift, green);
}

}  // namespace
}  // namespace lmbcfa

extern "C" {
// The 8-bit entry points use no shift and no green plane; the 16-bit ones pass the caller's shift
// to bring samples down to bytes.
void LMBCFA_Bounds_RGB_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int band) {
  lmbcfa::bounds<uint8_t, 3>(in, w, h, phase, out, maxValue, 0, nullptr, band);
}
void LMBCFA_Bounds_RGBA_08U(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int band) {
  lmbcfa::bounds<uint8_t, 4>(in, w, h, phase, out, maxValue, 0, nullptr, band);
}
void LMBCFA_Bounds_RGB_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                           int band) {
  lmbcfa::bounds<uint16_t, 3>(in, w, h, phase, out, maxValue, shift, nullptr, band);
}
void LMBCFA_Bounds_RGBA_16U(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                            int band) {
  lmbcfa::bounds<uint16_t, 4>(in, w, h, phase, out, maxValue, shift, nullptr, band);
}
// These variants also store each band pixel's green, unshifted, into the caller's plane indexed y
// * w + x.
void LMBCFA_Bounds_RGB_08U_OPT(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue,
                               uint8_t* green, int band) {
  lmbcfa::bounds<uint8_t, 3>(in, w, h, phase, out, maxValue, 0, green, band);
}
void LMBCFA_Bounds_RGBA_08U_OPT(const uint8_t* in, int w, int h, int phase, uint8_t* out, int maxValue,
                                uint8_t* green, int band) {
  lmbcfa::bounds<uint8_t, 4>(in, w, h, phase, out, maxValue, 0, green, band);
}
void LMBCFA_Bounds_RGB_16U_OPT(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                               uint16_t* green, int band) {
  lmbcfa::bounds<uint16_t, 3>(in, w, h, phase, out, maxValue, shift, green, band);
}
void LMBCFA_Bounds_RGBA_16U_OPT(const uint16_t* in, int w, int h, int phase, uint8_t* out, int maxValue, int shift,
                                uint16_t* green, int band) {
  lmbcfa::bounds<uint16_t, 4>(in, w, h, phase, out, maxValue, shift, green, band);
}
}
