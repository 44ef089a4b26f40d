/*
 * Encodes a raw frame as BMP or JPEG through an image-processing handle that is made and destroyed
 * within each call, so calls share no handle.
 */
#include "ImageSave.h"

#include <cstring>

#include "LmImaging.h"
#include "PixelTypeMap.h"

namespace lmcc {

namespace {
// Owns the temporary handle: destroyed on every path.
class ScopedImgProc {
public:
    ScopedImgProc() : m_handle(LM_MP_CreateHandle()) {}
    ~ScopedImgProc() {
        if (m_handle) LM_MP_DestroyHandle(m_handle);
    }
    ScopedImgProc(const ScopedImgProc&) = delete;
    ScopedImgProc& operator=(const ScopedImgProc&) = delete;
    void* Get() const { return m_handle; }

private:
    void* m_handle;
};
}  // namespace

uint32_t SaveImage(_LM_CC_IMAGE_SAVE_PARAM_* param, uint32_t jpegQuality) {
    // All three pointers are checked before any handle is made.
    if (!param || !param->pData || !param->pImageBuffer) return LM_E_PARAMETER;
    _LM_IMG_CONVERT_PARAM_ mp;
    std::memset(&mp, 0, sizeof mp);
    // An image type other than BMP or JPEG would leave the encoder's choice unset.
    switch (param->enImageType) {
        case LM_CC_IMAGE_BMP: mp.enImageType = LM_MP_IMAGE_BMP; break;
        case LM_CC_IMAGE_JPEG: mp.enImageType = LM_MP_IMAGE_JPEG; break;
        default: return LM_E_PARAMETER;
    }
    mp.enInputPixelType = ImgProcEnum(param->enPixelType);
    mp.pInputData = param->pData;
    mp.nInputDataLen = param->nDataLen;
    mp.nWidth = param->nWidth;
    mp.nHeight = param->nHeight;
    mp.pOutputBuffer = param->pImageBuffer;
    mp.nOutputLen = param->nImageLen;
    mp.nOutputBufferSize = param->nBufferSize;
    // The quality is passed for both image types.
    mp.nJpgQuality = jpegQuality;
    ScopedImgProc handle;
    if (!handle.Get()) return LM_E_HANDLE;
    uint32_t result = LM_MP_SaveImage(handle.Get(), &mp);
    // The output length and pointer are written back only on success; on failure param keeps the
    // caller's values and the library's code is returned as is.
    if (result == LM_MP_OK) {
        param->nImageLen = mp.nOutputLen;
        param->pImageBuffer = mp.pOutputBuffer;
    }
    return result;
}

}  // namespace lmcc
