// A camera handle's image callbacks: at most one kind registered at a time, all sharing one
// user pointer. Registered under the handle mutex while not grabbing; the receive thread takes
// a copy of the slots for each frame, so a registration never meets a half-read slot.
#ifndef IMAGECALLBACKS_H
#define IMAGECALLBACKS_H

#include <mutex>

#include "LmDeviceApi.h"

struct ImageCallBackSlots {
    LM_CC_ImageCallBack plain = nullptr;
    LM_CC_ImageCallBackEx ex = nullptr;
    LM_CC_ImageCallBackEx rgb = nullptr;
    LM_CC_ImageCallBackEx bgr = nullptr;
    void* user = nullptr;

    bool Any() const { return plain || ex || rgb || bgr; }
};

class ImageCallBacks {
public:
    ImageCallBackSlots Get() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_slots;
    }
    void Set(const ImageCallBackSlots& slots) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_slots = slots;
    }
    bool Any() const { return Get().Any(); }

private:
    mutable std::mutex m_lock;
    ImageCallBackSlots m_slots;
};

#endif
