// The conversion engine behind an image-processing handle: own unpacking and
// reduction routines, 10/12-bit Bayer demosaicing, swscale for the rest, and
// the BMP and JPEG writers. Keeps its scaler context, demosaic instance and
// work buffers between calls so a steady stream allocates nothing.
#ifndef LM_COLOR_CVT_MODULE_H
#define LM_COLOR_CVT_MODULE_H

#include <cstdint>
#include <cstring>

#include "DemosaicInstance.h"
#include "GrowBuffer.h"
#include "LmImaging.h"

struct SwsContext;

namespace lmimaging {

// Writer record: 8-bit grey (type 0) or 24-bit colour (type 27) frames.
struct _LM_COLOR_CONVERT_PARAM_ {
  uint32_t enPixelType;
  uint8_t* pData;
  uint32_t nDataLen;
  uint16_t nWidth;
  uint16_t nHeight;
  uint32_t nUnused;
  uint8_t* pOutBuffer;
  uint32_t nOutBufferSize;
  uint32_t nOutLen;
  uint32_t nJpgQuality;
};

class ColorCvtModule {
 public:
  ColorCvtModule() = default;
  ~ColorCvtModule();
  ColorCvtModule(const ColorCvtModule&) = delete;
  ColorCvtModule& operator=(const ColorCvtModule&) = delete;

  uint32_t ConvertPixelType(_LM_PIXEL_CONVERT_PARAM_* param);

  // write false: every check and the output length, but no byte of the image (nor the
  // 24-bit writer's exchange of the source).
  uint32_t RGB8_BMP(_LM_COLOR_CONVERT_PARAM_* param, bool write = true);
  // Exchanges bytes 0 and 2 of every source pixel in place before writing.
  uint32_t RGB24_BMP(_LM_COLOR_CONVERT_PARAM_* param, bool write = true);
  uint32_t RGBA_BMP(_LM_COLOR_CONVERT_PARAM_* param);
  uint32_t JpegCompress(_LM_COLOR_CONVERT_PARAM_* param);

  // Packed 4:2:2 to planar 4:2:0 in Y, V, U order (chroma of the even rows).
  uint32_t YUYV_to_YV12(const uint8_t* src, uint32_t srcLen, uint16_t w, uint16_t h, uint8_t* dst, uint32_t dstSize,
                        uint32_t* dstLen);
  uint32_t UYVY_to_YV12(const uint8_t* src, uint32_t srcLen, uint16_t w, uint16_t h, uint8_t* dst, uint32_t dstSize,
                        uint32_t* dstLen);

  // A frame's planes as the scaler takes them; rows of planes with rowShift 1 count double.
  struct ScalerPlanes {
    uint8_t* base[4];
    int stride[4];
    int rowShift[4];
    int count;
    void Rows(int y, uint8_t* rows[4]) const {
      for (int i = 0; i < 4; ++i)
        rows[i] = i < count ? base[i] + static_cast<size_t>(y >> rowShift[i]) * stride[i] : nullptr;
    }
    size_t PlaneBytes(int i, int y0, int y1) const {
      return static_cast<size_t>((y1 >> rowShift[i]) - (y0 >> rowShift[i])) * stride[i];
    }
    size_t Bytes(int y0, int y1) const {
      size_t total = 0;
      for (int i = 0; i < count; ++i) total += PlaneBytes(i, y0, y1);
      return total;
    }
    // Rows y0 .. y1 - 1 of every plane from a frame of the same layout.
    void CopyRows(const ScalerPlanes& from, int y0, int y1) const {
      for (int i = 0; i < count; ++i)
        if (const size_t bytes = PlaneBytes(i, y0, y1))
          std::memcpy(base[i] + static_cast<size_t>(y0 >> rowShift[i]) * stride[i],
                      from.base[i] + static_cast<size_t>(y0 >> rowShift[i]) * from.stride[i], bytes);
    }
  };

 private:
  uint32_t Scale(const _LM_PIXEL_CONVERT_PARAM_& rec, uint32_t* dstLen, bool callerSource);
  uint32_t Demosaic(const _LM_PIXEL_CONVERT_PARAM_& rec, uint8_t* dst, bool rgb);
  uint32_t Bayer8ToPacked(_LM_PIXEL_CONVERT_PARAM_& rec);
  static int TailRows(const ScalerPlanes& src, const ScalerPlanes& dst, int h);

  SwsContext* m_scaler = nullptr;
  uint16_t m_scalerWidth = 0, m_scalerHeight = 0;
  uint32_t m_scalerSrcType = 0, m_scalerDstType = 0;
  GrowBuffer m_bufA;  // mono reduction, 12-bit unpacking, alpha dropping, odd 8-bit Bayer framed even
  GrowBuffer m_bufB;  // demosaic RGBA output, packed output of a framed 8-bit Bayer frame
  GrowBuffer m_bufOut;  // scaler output rows the caller's destination has no room behind
  GrowBuffer m_bufTail;  // the last source rows when the caller's source has no room behind it
  DemosaicInstance m_demosaic;
};

}  // namespace lmimaging

#endif
