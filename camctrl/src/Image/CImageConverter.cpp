/*
 * Runs pixel conversions through one image-processing handle, which Handle makes lazily under
 * m_mutex and which Release or the destructor destroys. ConvertPixelType copies the caller's
 * parameter block into the library's block and copies back the destination pointer and length. The
 * frame conversions share ConvertFrame. It copies a frame already in the target type and converts
 * any other frame, then rewrites info to describe the result.
 */
#include "CImageConverter.h"

#include <cstring>

#include "LmImaging.h"
#include "PixelTypeMap.h"

CImageConverter::~CImageConverter() { Release(); }

void CImageConverter::Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Release may run more than once: the pointer is cleared, and the next conversion makes a
    // fresh handle.
    if (m_hImgProc) LM_MP_DestroyHandle(m_hImgProc);
    m_hImgProc = nullptr;
}

void* CImageConverter::Handle() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // When the library cannot make a handle this returns null, and each later use tries again.
    if (!m_hImgProc) m_hImgProc = LM_MP_CreateHandle();
    return m_hImgProc;
}

uint32_t CImageConverter::ConvertPixelType(_LM_PIXEL_CONVERT_PARAM_T_* param) {
    if (!param) return LM_E_PARAMETER;
    _LM_PIXEL_CONVERT_PARAM_ mp;
    std::memset(&mp, 0, sizeof mp);
    mp.nWidth = param->nWidth;
    mp.nHeight = param->nHeight;
    mp.enSrcPixelType = lmcc::ImgProcEnum(param->enSrcPixelType);
    mp.pSrcData = param->pSrcData;
    mp.nSrcDataLen = param->nSrcDataLen;
    mp.enDstPixelType = lmcc::ImgProcEnum(param->enDstPixelType);
    mp.pDstBuffer = param->pDstBuffer;
    mp.nDstLen = param->nDstLen;
    mp.nDstBufferSize = param->nDstBufferSize;
    void* handle = Handle();
    // The handle is checked after the field copies but before anything is written back, so a
    // missing handle leaves param untouched.
    if (!handle) return LM_E_HANDLE;
    uint32_t result = LM_MP_ConvertPixelType(handle, &mp);
    // These are copied back whatever the result, so the caller sees what the library left in them.
    param->pDstBuffer = mp.pDstBuffer;
    param->nDstLen = mp.nDstLen;
    return result;
}

uint32_t CImageConverter::ConvertPixelTypeToRGBOrBGR(const unsigned char* src, unsigned char* dst, uint32_t dstSize,
                                                     _LM_FRAME_OUT_INFO_EX_* info, uint64_t target) {
    return ConvertFrame(src, dst, dstSize, info, target, 3);
}

uint32_t CImageConverter::ConvertPixelTypeToMono8(const unsigned char* src, unsigned char* dst, uint32_t dstSize,
                                                  _LM_FRAME_OUT_INFO_EX_* info) {
    return ConvertFrame(src, dst, dstSize, info, LM_GVSP_PIX_MONO8, 1);
}

uint32_t CImageConverter::ConvertFrame(const unsigned char* src, unsigned char* dst, uint32_t dstSize,
                                       _LM_FRAME_OUT_INFO_EX_* info, uint64_t target, uint32_t bytesPerPixel) {
    if (!src || !dst || !info) return LM_E_PARAMETER;
    if (info->enPixelType == target) {
        // The frame length is the transport's word: never copy more than the destination holds.
        if (info->nFrameLen > dstSize) return LM_E_FRAMEBUF_SMALL;
        std::memcpy(dst, src, info->nFrameLen);
        return LM_OK;
    }
    // The product is computed in 64 bits so that width x height x bytes cannot wrap. For example,
    // 4096 x 4096 x 3 is 50331648, which must fit in dstSize.
    const uint64_t need = static_cast<uint64_t>(info->nWidth) * info->nHeight * bytesPerPixel;
    if (need > dstSize) return LM_E_FRAMEBUF_SMALL;

    _LM_PIXEL_CONVERT_PARAM_ mp;
    std::memset(&mp, 0, sizeof mp);
    mp.nWidth = info->nWidth;
    mp.nHeight = info->nHeight;
    mp.enSrcPixelType = lmcc::ImgProcEnum(info->enPixelType);
    mp.pSrcData = const_cast<unsigned char*>(src);
    mp.nSrcDataLen = info->nFrameLen;
    mp.enDstPixelType = lmcc::ImgProcEnum(target);
    mp.pDstBuffer = dst;
    mp.nDstBufferSize = dstSize;
    void* handle = Handle();
    if (!handle) return LM_E_HANDLE;
    // Any library failure is reported as LM_E_PARAMETER, and info still describes the source.
    if (LM_MP_ConvertPixelType(handle, &mp) != LM_MP_OK) return LM_E_PARAMETER;
    info->enPixelType = static_cast<LmGvspPixelType>(target);
    // need is at most dstSize, which is a uint32_t, so the cast keeps its value.
    info->nFrameLen = static_cast<uint32_t>(need);
    return LM_OK;
}
