// The object behind one image-processing handle: its converter (made on first
// use) and the scratch frame that every save converts into.
#ifndef LM_CLMIMAGINGPROXY_H
#define LM_CLMIMAGINGPROXY_H

#include <cstdint>
#include <algorithm>
#include <memory>

#include "ColorCvtModule.h"
#include "GrowBuffer.h"
#include "LmImaging.h"

namespace lmimaging {

class CLmImagingProxy {
 public:
  CLmImagingProxy() = default;
  virtual ~CLmImagingProxy() { ReleaseResource(); }
  CLmImagingProxy(const CLmImagingProxy&) = delete;
  CLmImagingProxy& operator=(const CLmImagingProxy&) = delete;

  uint32_t InitResource() { return ReleaseResource(); }
  uint32_t ReleaseResource();

  uint32_t ConvertPixelType(_LM_PIXEL_CONVERT_PARAM_* param);
  uint32_t SaveImage(_LM_IMG_CONVERT_PARAM_* param);

 private:
  ColorCvtModule* Converter();

  std::unique_ptr<ColorCvtModule> m_converter;
  GrowBuffer m_saveScratch;
};

}  // namespace lmimaging

#endif
