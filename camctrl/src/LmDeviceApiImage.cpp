// Exported conversion and saving: the pixel map and the save calls need no handle; the
// conversion runs in the handle and is refused while a stop, close or destroy runs.
#include "LmDeviceApi.h"

#include "CCamCtrlGuard.h"
#include "ImageSave.h"
#include "PixelTypeMap.h"

namespace {
constexpr uint32_t kDefaultJpegQuality = 80;
}

extern "C" {

LM_CC_API int GetImgProcPixelType(LmGvspPixelType enPixelType) { return lmcc::ImgProcPixelType(enPixelType); }

LM_CC_API int LM_CC_ConvertPixelType(void* handle, _LM_PIXEL_CONVERT_PARAM_T_* pstCvtParam) {
    return CCamCtrlGuard::WhileNotClosing(handle,
                                          [&](CInterfaceManager* m) { return m->ConvertPixelType(pstCvtParam); });
}

LM_CC_API int LM_CC_SaveImage(_LM_CC_IMAGE_SAVE_PARAM_* pSaveParam) {
    return static_cast<int>(lmcc::SaveImage(pSaveParam, kDefaultJpegQuality));
}

LM_CC_API int LM_CC_SaveImageEx(_LM_CC_IMAGE_SAVE_PARAM_* pSaveParam) {
    return static_cast<int>(lmcc::SaveImage(pSaveParam, pSaveParam ? pSaveParam->nJpgQuality : 0));
}

LM_CC_API int LM_CC_Display(void* handle, void* hWnd) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) { return m->Display(hWnd); });
}

}  // extern "C"
