// What the camera object needs to know per camera pixel type: the bytes of one grabbed and one
// displayed frame, the image library's type, the render format and the display conversion target.
#ifndef QPIXELFORMATTABLE_H
#define QPIXELFORMATTABLE_H

#include "LmDeviceApi.h"
#include "LmImaging.h"
#include "LmView.h"

class QPixelFormatTable
{
public:
    // The client's own code for frames that arrive JPEG-compressed.
    static constexpr LmGvspPixelType kJpegCode = static_cast<LmGvspPixelType>(0x80180001u);

    // Grab and display bytes for a w x h frame; payloadSize (< 0 unknown) serves types without
    // a rule. False when the rule needs the payload size and it is unknown, or when a size is
    // beyond LM_MAX_IMAGE_BYTES (one image buffer); the outputs are then untouched, and
    // *pRefused (when given) is the larger size beyond the bound, else 0.
    static bool FrameSizes(LmGvspPixelType type, int width, int height, long long payloadSize,
                           unsigned int& grabSize, unsigned int& displaySize,
                           unsigned long long* pRefused = nullptr);
    static _LM_PIXEL_TYPE_ ImagingType(LmGvspPixelType type);
    static bool RenderFormat(LmGvspPixelType type, tagKVPixelFormat& format);
    // What a frame is converted to before it is shown: 32 marks the Bayer path (to RGB24).
    static int DisplayConversionTarget(LmGvspPixelType type);
    static bool IsBayer(LmGvspPixelType type);
    static bool IsMonoHighBit(LmGvspPixelType type);
    static bool IsYuv422(LmGvspPixelType type);
};

#endif
