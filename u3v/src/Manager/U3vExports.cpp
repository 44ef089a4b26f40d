// The library's handle-free exports.
#include "LmU3vLink.h"

#include "../DriverLayer/CDriverLayer.h"

namespace {
constexpr uint32_t kSdkVersion = 0x01020009;
}

extern "C" {

LM_U3V_API uint32_t LM_U3V_GetSDKVersion(void) { return kSdkVersion; }

LM_U3V_API uint32_t LM_U3V_GetDriverVersion(void) { return u3v::CDriverLayer::GetDriverVersion(); }

LM_U3V_API uint32_t LM_U3V_EnumDevice(U3V_DEV_INFO_LIST_T* pstDevList) {
    return u3v::CDriverLayer::EnumDevice(pstDevList);
}

}  // extern "C"
