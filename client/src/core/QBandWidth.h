// The bandwidth the live view's status bar shows: megabits a second of a stream of frames.
#ifndef QBANDWIDTH_H
#define QBANDWIDTH_H

#include "LmDeviceApi.h"

class QBandWidth
{
public:
    // What Mbps answers when the size of a pixel is told neither by the camera nor by its format,
    // or no rate was measured yet (a negative fps).
    static constexpr float kUnknown = -1.0f;

    // Bits of one pixel: the camera's "PixelSize" when it has one (pixelSize > 0), else the pixel
    // format's own, bits 16 to 23 of its code (the same in GigE Vision's and PFNC's codes); 0 when
    // neither tells.
    static int BitsPerPixel(int pixelSize, LmGvspPixelType type);
    // width x height frames at fps of those bits; frames the camera compresses count the bits of
    // their length (frameLength bytes) instead.
    static float Mbps(int width, int height, float fps, int pixelSize, LmGvspPixelType type,
                      unsigned int frameLength);
};

#endif
