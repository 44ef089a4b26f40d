// A camera handle's conversions through the image-processing library: the exported conversion
// and the conversions to RGB8, BGR8 and Mono8 that the frame calls and the handle's threads
// use. The image-processing handle is made on first use (under a lock: the receive thread,
// the display thread and the caller can all come first) and kept until the object goes.
#ifndef CIMAGECONVERTER_H
#define CIMAGECONVERTER_H

#include <cstdint>
#include <mutex>

#include "LmDeviceApi.h"

class CImageConverter {
public:
    CImageConverter() = default;
    ~CImageConverter();
    CImageConverter(const CImageConverter&) = delete;
    CImageConverter& operator=(const CImageConverter&) = delete;

    // LM_CC_ConvertPixelType: the image library's code is passed through.
    uint32_t ConvertPixelType(_LM_PIXEL_CONVERT_PARAM_T_* param);
    // Frame conversions: info describes the source and afterwards the result.
    uint32_t ConvertPixelTypeToRGBOrBGR(const unsigned char* src, unsigned char* dst, uint32_t dstSize,
                                        _LM_FRAME_OUT_INFO_EX_* info, uint64_t target);
    uint32_t ConvertPixelTypeToMono8(const unsigned char* src, unsigned char* dst, uint32_t dstSize,
                                     _LM_FRAME_OUT_INFO_EX_* info);
    void Release();

private:
    uint32_t ConvertFrame(const unsigned char* src, unsigned char* dst, uint32_t dstSize,
                          _LM_FRAME_OUT_INFO_EX_* info, uint64_t target, uint32_t bytesPerPixel);
    void* Handle();

    std::mutex m_mutex;
    void* m_hImgProc = nullptr;
};

#endif
