// Frame calls and image-callback registration through the exports, on handles that are not
// streaming: the rules that hold before any frame arrives.
#include <gtest/gtest.h>

#include <cstring>

#include "LmDeviceApi.h"

namespace {

// These callbacks do nothing; only their kinds and addresses tell registrations apart.
void PlainA(unsigned char*, _LM_FRAME_OUT_INFO_*, void*) {}
void ExA(unsigned char*, _LM_FRAME_OUT_INFO_EX_*, void*) {}
void ExB(unsigned char*, _LM_FRAME_OUT_INFO_EX_*, void*) {}

// An unopened GigE handle built from a zeroed device record with only the transport type set.
void* MakeHandle() {
    _LM_CC_DEVICE_INFO_ device;
    std::memset(&device, 0, sizeof device);
    device.nTLayerType = LM_CC_GIGE_DEVICE;
    void* handle = nullptr;
    EXPECT_EQ(LM_CC_CreateHandleWithoutLog(&handle, &device), 0);
    return handle;
}

// The exports return int, while the LM_E_ codes are compared as uint32_t.
uint32_t U(int code) { return static_cast<uint32_t>(code); }

// While an Ex callback is registered, every other kind is refused with LM_E_CALLORDER, even a null
// of another kind. Only a null of the same kind clears it, and after that RGB and then plain can
// be registered.
TEST(ImageCallBacks, OneKindAtATimeReplacedOrClearedByItsOwnKind) {
    void* h = MakeHandle();
    int user = 0;
    EXPECT_EQ(LM_CC_RegisterImageCallBackEx(h, ExA, &user), 0) << "no open device needed";
    EXPECT_EQ(U(LM_CC_RegisterImageCallBackForRGB(h, ExB, &user)), LM_E_CALLORDER);
    EXPECT_EQ(U(LM_CC_RegisterImageCallBack(h, PlainA, &user)), LM_E_CALLORDER);
    EXPECT_EQ(U(LM_CC_RegisterImageCallBackForBGR(h, nullptr, nullptr)), LM_E_CALLORDER);
    EXPECT_EQ(LM_CC_RegisterImageCallBackEx(h, ExB, &user), 0) << "the same kind again replaces it";
    EXPECT_EQ(LM_CC_RegisterImageCallBackEx(h, nullptr, nullptr), 0) << "null clears it";
    EXPECT_EQ(LM_CC_RegisterImageCallBackForRGB(h, ExB, &user), 0);
    EXPECT_EQ(LM_CC_RegisterImageCallBackForRGB(h, nullptr, nullptr), 0);
    EXPECT_EQ(LM_CC_RegisterImageCallBack(h, PlainA, &user), 0);
    EXPECT_EQ(LM_CC_DestroyHandle(h), 0);
    EXPECT_EQ(U(LM_CC_RegisterImageCallBack(h, PlainA, &user)), LM_E_HANDLE);
}

// A null frame buffer or null info record gives LM_E_PARAMETER; with valid pointers the unstreamed
// handle gives LM_E_CALLORDER.
TEST(FrameCalls, NullArgumentsFirstThenTheStateOfTheHandle) {
    void* h = MakeHandle();
    unsigned char frame[64];
    _LM_FRAME_OUT_INFO_EX_ ex;
    _LM_FRAME_OUT_INFO_ plain;
    EXPECT_EQ(U(LM_CC_GetOneFrameEx(h, nullptr, 64, &ex)), LM_E_PARAMETER);
    EXPECT_EQ(U(LM_CC_GetOneFrame(h, frame, 64, nullptr)), LM_E_PARAMETER);
    EXPECT_EQ(U(LM_CC_GetImageForRGB(h, frame, 64, nullptr, 10)), LM_E_PARAMETER);
    EXPECT_EQ(U(LM_CC_GetImageForBGR(h, nullptr, 64, &ex, 10)), LM_E_PARAMETER);

    EXPECT_EQ(U(LM_CC_GetOneFrameEx(h, frame, 64, &ex)), LM_E_CALLORDER);
    // Filling the record with 0x5A shows what the refused call writes: nWidth becomes 0, while
    // nReserved0 keeps 0x5A5A5A5A.
    std::memset(&plain, 0x5A, sizeof plain);
    EXPECT_EQ(U(LM_CC_GetOneFrame(h, frame, 64, &plain)), LM_E_CALLORDER);
    EXPECT_EQ(plain.nWidth, 0u) << "filled from the zeroed wait record";
    EXPECT_EQ(plain.nReserved0, 0x5A5A5A5Au) << "the reserved field is not written";
    EXPECT_EQ(U(LM_CC_GetImageForRGB(h, frame, 64, &ex, 10)), LM_E_CALLORDER);
    EXPECT_EQ(U(LM_CC_GetOneFrameTimeout(h, frame, 64, &ex, 10)), LM_E_CALLORDER);
    EXPECT_EQ(LM_CC_DestroyHandle(h), 0);
    EXPECT_EQ(U(LM_CC_GetImageForBGR(h, frame, 64, &ex, 10)), LM_E_HANDLE);
}

}  // namespace
