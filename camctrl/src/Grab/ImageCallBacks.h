// A camera handle's image callbacks: at most one kind registered at a time, all sharing one
// user pointer. Changed only while the handle is not grabbing, so the receive thread reads
// them without a lock.
#ifndef IMAGECALLBACKS_H
#define IMAGECALLBACKS_H

#include "LmDeviceApi.h"

struct ImageCallBacks {
    LM_CC_ImageCallBack plain = nullptr;
    LM_CC_ImageCallBackEx ex = nullptr;
    LM_CC_ImageCallBackEx rgb = nullptr;
    LM_CC_ImageCallBackEx bgr = nullptr;
    void* user = nullptr;

    bool Any() const { return plain || ex || rgb || bgr; }
};

#endif
