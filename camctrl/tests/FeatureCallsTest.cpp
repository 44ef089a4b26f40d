// The feature calls' answers before the camera is opened and after the handle is gone: the
// guard first, then a null record, then the open-with-node-map precondition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LmDeviceApi.h"

namespace {

// The lambdas in kCalls capture nothing, so they can convert to the plain function pointers
// FeatureCall holds; the non-null records they pass must therefore live at file scope.
_LMCC_INTVALUE_T g_int;
_LMCC_FLOATVALUE_T g_float;
_LMCC_ENUMVALUE_T g_enum;
_LMCC_STRINGVALUE_T g_string;
_LM_IMAGE_BASIC_INFO_ g_info;
bool g_bool;
unsigned int g_uint;

// One export under test with its arguments fixed in; name only labels failure messages.
struct FeatureCall {
    const char* name;
    int (*call)(void* handle);
    int (*callWithNull)(void* handle);  // the same call with a null record, or null for setters
};

// The table holds the generic getters and setters, the named helpers and one GigE export; every
// entry that takes an output record also carries its null-record variant.
const FeatureCall kCalls[] = {
    {"GetIntValue", [](void* h) { return LM_CC_GetIntValue(h, "Width", &g_int); },
     [](void* h) { return LM_CC_GetIntValue(h, "Width", nullptr); }},
    {"SetIntValue", [](void* h) { return LM_CC_SetIntValue(h, "Width", 640); }, nullptr},
    {"GetFloatValue", [](void* h) { return LM_CC_GetFloatValue(h, "Gain", &g_float); },
     [](void* h) { return LM_CC_GetFloatValue(h, "Gain", nullptr); }},
    {"SetFloatValue", [](void* h) { return LM_CC_SetFloatValue(h, "Gain", 1.0f); }, nullptr},
    {"GetEnumValue", [](void* h) { return LM_CC_GetEnumValue(h, "PixelFormat", &g_enum); },
     [](void* h) { return LM_CC_GetEnumValue(h, "PixelFormat", nullptr); }},
    {"SetEnumValue", [](void* h) { return LM_CC_SetEnumValue(h, "PixelFormat", 1); }, nullptr},
    {"GetBoolValue", [](void* h) { return LM_CC_GetBoolValue(h, "ReverseX", &g_bool); },
     [](void* h) { return LM_CC_GetBoolValue(h, "ReverseX", nullptr); }},
    {"SetBoolValue", [](void* h) { return LM_CC_SetBoolValue(h, "ReverseX", true); }, nullptr},
    {"GetStringValue", [](void* h) { return LM_CC_GetStringValue(h, "DeviceUserID", &g_string); },
     [](void* h) { return LM_CC_GetStringValue(h, "DeviceUserID", nullptr); }},
    {"SetStringValue", [](void* h) { return LM_CC_SetStringValue(h, "DeviceUserID", "x"); }, nullptr},
    {"SetCommandValue", [](void* h) { return LM_CC_SetCommandValue(h, "TriggerSoftware"); }, nullptr},
    {"GetWidth", [](void* h) { return LM_CC_GetWidth(h, &g_int); }, [](void* h) { return LM_CC_GetWidth(h, nullptr); }},
    {"SetHeight", [](void* h) { return LM_CC_SetHeight(h, 480); }, nullptr},
    {"GetExposureTime", [](void* h) { return LM_CC_GetExposureTime(h, &g_float); },
     [](void* h) { return LM_CC_GetExposureTime(h, nullptr); }},
    {"SetExposureTime", [](void* h) { return LM_CC_SetExposureTime(h, 1000.0f); }, nullptr},
    {"GetFrameRate", [](void* h) { return LM_CC_GetFrameRate(h, &g_float); },
     [](void* h) { return LM_CC_GetFrameRate(h, nullptr); }},
    {"GetBalanceRatioBlue", [](void* h) { return LM_CC_GetBalanceRatioBlue(h, &g_int); },
     [](void* h) { return LM_CC_GetBalanceRatioBlue(h, nullptr); }},
    {"GetExposureAutoMode", [](void* h) { return LM_CC_GetExposureAutoMode(h, &g_enum); },
     [](void* h) { return LM_CC_GetExposureAutoMode(h, nullptr); }},
    {"GetDeviceUserID", [](void* h) { return LM_CC_GetDeviceUserID(h, &g_string); },
     [](void* h) { return LM_CC_GetDeviceUserID(h, nullptr); }},
    {"TriggerSoftwareExecute", [](void* h) { return LM_CC_TriggerSoftwareExecute(h); }, nullptr},
    {"GetImageInfo", [](void* h) { return LM_CC_GetImageInfo(h, &g_info); },
     [](void* h) { return LM_CC_GetImageInfo(h, nullptr); }},
    {"GetGevSCSP", [](void* h) { return LM_GIGE_GetGevSCSP(h, &g_uint); },
     [](void* h) { return LM_GIGE_GetGevSCSP(h, nullptr); }},
};

// A zeroed device record with only the transport type set, never opened, so each feature call
// meets a handle without a node map. EXPECT rather than ASSERT lets the helper still return the
// handle.
void* MakeHandle(uint32_t type) {
    _LM_CC_DEVICE_INFO_ device;
    std::memset(&device, 0, sizeof device);
    device.nTLayerType = type;
    void* handle = nullptr;
    EXPECT_EQ(LM_CC_CreateHandleWithoutLog(&handle, &device), 0);
    return handle;
}

// Runs on both transport types, the GigE export included on the USB3 handle. A full call gives
// LM_E_CALLORDER while the same call with a null record gives LM_E_PARAMETER, so the null check
// comes before the opened-state check.
TEST(CamCtrlFeatureCalls, RefusedBeforeOpenNullRecordFirst) {
    for (uint32_t type : {LM_CC_GIGE_DEVICE, LM_CC_USB3_DEVICE}) {
        void* handle = MakeHandle(type);
        for (const FeatureCall& c : kCalls) {
            EXPECT_EQ(static_cast<uint32_t>(c.call(handle)), LM_E_CALLORDER) << c.name << " type " << type;
            if (c.callWithNull) {
                EXPECT_EQ(static_cast<uint32_t>(c.callWithNull(handle)), LM_E_PARAMETER) << c.name << " type " << type;
            }
        }
        // Each handle is destroyed before the next type is tried.
        EXPECT_EQ(LM_CC_DestroyHandle(handle), 0);
    }
}

// The destroyed pointer is passed on purpose. Even the null-record variant must give LM_E_HANDLE,
// which shows the handle guard runs before any parameter check.
TEST(CamCtrlFeatureCalls, DestroyedHandleGivesHandleErrorEvenWithANullRecord) {
    void* handle = MakeHandle(LM_CC_GIGE_DEVICE);
    ASSERT_EQ(LM_CC_DestroyHandle(handle), 0);
    for (const FeatureCall& c : kCalls) {
        EXPECT_EQ(static_cast<uint32_t>(c.call(handle)), LM_E_HANDLE) << c.name;
        if (c.callWithNull) {
            EXPECT_EQ(static_cast<uint32_t>(c.callWithNull(handle)), LM_E_HANDLE) << c.name;
        }
    }
}

}  // namespace
