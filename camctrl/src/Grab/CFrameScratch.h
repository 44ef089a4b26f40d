// The scratch of LM_CC_GetImageForRGB and LM_CC_GetImageForBGR: the camera's frame before its
// conversion. These calls wait without the handle mutex, several at once, so each takes the
// buffer for its own wait and gives it back. A frame whose conversion did not fit the caller's
// buffer is kept for the next call instead of being lost (in trigger mode it may be the only
// one); it belongs to its grabbing and is forgotten when that ends.
#ifndef CFRAMESCRATCH_H
#define CFRAMESCRATCH_H

#include <cstdint>
#include <mutex>

#include "CAlignedBuffer.h"
#include "LmDeviceApi.h"

class CFrameScratch {
public:
    struct Slot {
        CAlignedBuffer buffer;
        _LM_FRAME_OUT_INFO_EX_ info{};
        bool kept = false;  // buffer holds the frame info describes, not yet handed out
        uint32_t grabbing = 0;
    };

    // The kept frame when there is one, else a buffer (possibly empty) for a new wait.
    Slot Take();
    // Back after the call; a kept frame stays only within the grabbing it was taken in.
    void Give(Slot slot);
    void Forget();  // the grabbing ended
    void Release();

private:
    std::mutex m_lock;
    Slot m_slot;
    uint32_t m_nGrabbing = 0;
};

#endif
