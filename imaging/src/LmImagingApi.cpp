// The exported LM_MP_ calls: each is the pool's guard around one proxy operation.
#include "ImagingPortPool.h"
#include "LmImaging.h"
#include "PixelFormats.h"

using lmimaging::CLmImagingProxy;
using lmimaging::WithProxy;

extern "C" {

// Returns the pool's CreatePort result unchanged; that pointer is the handle every other call
// passes back to WithProxy or DestroyPort.
void* LM_MP_CreateHandle(void) { return lmimaging::CreatePort(); }

uint32_t LM_MP_DestroyHandle(void* handle) { return lmimaging::DestroyPort(handle); }

// The param pointer reaches the proxy as given, with no check in this function; the proxy's code
// is the call's result.
uint32_t LM_MP_ConvertPixelType(void* handle, _LM_PIXEL_CONVERT_PARAM_* param) {
  return WithProxy(handle, [&](CLmImagingProxy& proxy) { return proxy.ConvertPixelType(param); });
}

uint32_t LM_MP_SaveImage(void* handle, _LM_IMG_CONVERT_PARAM_* param) {
  return WithProxy(handle, [&](CLmImagingProxy& proxy) { return proxy.SaveImage(param); });
}

// A size that does not fit the 32-bit answer is reported as 0, like an unknown type.
uint32_t LM_MP_GetPixelSize(_LM_PIXEL_TYPE_ type, uint16_t width, uint16_t height) {
  // Width times height is formed in 64 bits. At 65535 x 65535 that is 4294836225 pixels, so RGBA32
  // needs 17179344900 bytes, which is above UINT32_MAX and gives 0.
  const uint64_t bytes = lmimaging::frameBytes(type, static_cast<uint64_t>(width) * height);
  return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

uint32_t LM_MP_GetVersion(void) { return 0; }

// These entry points ignore every argument and always report LM_MP_E_SUPPORT, whatever the handle.
uint32_t LM_MP_GetWhiteBalance(void*, _LM_IMG_CONVERT_PARAM_*, _LM_WHITE_BALANCE_PARAM_*) { return LM_MP_E_SUPPORT; }
uint32_t LM_MP_WhiteBalanceProcess(void*, _LM_IMG_CONVERT_PARAM_*, _LM_WHITE_BALANCE_PARAM_*) {
  return LM_MP_E_SUPPORT;
}
uint32_t LM_MP_SetRecordParam(void*, _LM_RECORD_PARAM_*) { return LM_MP_E_SUPPORT; }
uint32_t LM_MP_InputData(void*, unsigned char*, uint32_t) { return LM_MP_E_SUPPORT; }
uint32_t LM_MP_StopRecord(void*) { return LM_MP_E_SUPPORT; }
uint32_t LM_MP_Scaling(void*, _LM_SCALING_PARAM_*) { return LM_MP_E_SUPPORT; }
uint32_t LM_MP_Clip(void*, _LM_CLIP_PARAM_*) { return LM_MP_E_SUPPORT; }
uint32_t LM_MP_Decode(void*, _LM_DECODE_PARAM_*) { return LM_MP_E_SUPPORT; }
uint32_t LM_MP_GetImageInfo(void*, _GET_INFO_PARAM_T*) { return LM_MP_E_SUPPORT; }

}  // extern "C"
