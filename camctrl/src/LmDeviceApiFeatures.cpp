// Exported feature calls: by GenICam name and by the named accessors. Each one is the guard,
// the handle's feature precondition and one node-map operation.
#include "CCamCtrlGuard.h"
#include "CLmXmlParse.h"
#include "LmDeviceApi.h"

namespace {

using Parse = CLmXmlParse;

// Plain setters and command calls use this path. It makes no record check and no grabbing check,
// so as far as this layer goes they are accepted while the camera streams.
template <class Op>
int Feature(void* handle, Op&& op) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) { return m->WithNodeMap(op); });
}

// Getters refuse a null record before the precondition.
template <class Record, class Op>
int FeatureGet(void* handle, Record* record, Op&& op) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) {
        // The record is bound into a one-argument lambda so WithNodeMap sees the same shape as in
        // Feature. A null record gives LM_E_PARAMETER without WithNodeMap being called.
        return record ? m->WithNodeMap([&](Parse* p) { return op(p, record); }) : LM_E_PARAMETER;
    });
}

// Setters that the camera must not see while it streams.
template <class Op>
int FeatureSetIdle(void* handle, Op&& op) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) {
        // The grabbing test comes before WithNodeMap, so a streaming handle gets LM_E_CALLORDER
        // whatever WithNodeMap would have said. Only Width and Height use this path.
        return m->IsGrabbing() ? LM_E_CALLORDER : m->WithNodeMap(op);
    });
}

// The six helpers bind a GenICam feature name to the matching typed node-map call. The name is not
// checked here, so the answer for an unknown name comes from CLmXmlParse.
int GetInt(void* h, const char* name, _LMCC_INTVALUE_T* v) {
    return FeatureGet(h, v, [&](Parse* p, _LMCC_INTVALUE_T* r) { return p->GetIntValue(name, r); });
}
// Integer setters take an unsigned 32-bit value, so this path cannot express a negative value.
int SetInt(void* h, const char* name, uint32_t v) {
    return Feature(h, [&](Parse* p) { return p->SetIntValue(name, v); });
}
int GetFloat(void* h, const char* name, _LMCC_FLOATVALUE_T* v) {
    return FeatureGet(h, v, [&](Parse* p, _LMCC_FLOATVALUE_T* r) { return p->GetFloatValue(name, r); });
}
int SetFloat(void* h, const char* name, float v) {
    // Float setters pass the float straight through; no range is enforced in this file.
    return Feature(h, [&](Parse* p) { return p->SetFloatValue(name, v); });
}
int GetEnum(void* h, const char* name, _LMCC_ENUMVALUE_T* v) {
    return FeatureGet(h, v, [&](Parse* p, _LMCC_ENUMVALUE_T* r) { return p->GetEnumValue(name, r); });
}
// Enum setters take the raw enumeration value as uint32_t, not a symbolic entry name.
int SetEnum(void* h, const char* name, uint32_t v) {
    return Feature(h, [&](Parse* p) { return p->SetEnumValue(name, v); });
}

// Channel indices passed to XML_GetBalanceRatio and XML_SetBalanceRatio; a channel's get and its
// set use the same index.
enum : uint32_t { kRed = 0, kGreen = 1, kBlue = 2 };

}  // namespace

extern "C" {

// by name
LM_CC_API int LM_CC_GetIntValue(void* h, const char* name, _LMCC_INTVALUE_T* v) { return GetInt(h, name, v); }
LM_CC_API int LM_CC_SetIntValue(void* h, const char* name, unsigned int v) { return SetInt(h, name, v); }
LM_CC_API int LM_CC_GetFloatValue(void* h, const char* name, _LMCC_FLOATVALUE_T* v) { return GetFloat(h, name, v); }
LM_CC_API int LM_CC_SetFloatValue(void* h, const char* name, float v) { return SetFloat(h, name, v); }
LM_CC_API int LM_CC_GetEnumValue(void* h, const char* name, _LMCC_ENUMVALUE_T* v) { return GetEnum(h, name, v); }
LM_CC_API int LM_CC_SetEnumValue(void* h, const char* name, unsigned int v) { return SetEnum(h, name, v); }
// Bool and string by-name calls use FeatureGet and Feature directly because no helper exists for
// them; the getter still refuses a null bool pointer.
LM_CC_API int LM_CC_GetBoolValue(void* h, const char* name, bool* v) {
    return FeatureGet(h, v, [&](Parse* p, bool* r) { return p->GetBooleanValue(name, r); });
}
LM_CC_API int LM_CC_SetBoolValue(void* h, const char* name, bool v) {
    return Feature(h, [&](Parse* p) { return p->SetBooleanValue(name, v); });
}
LM_CC_API int LM_CC_GetStringValue(void* h, const char* name, _LMCC_STRINGVALUE_T* v) {
    return FeatureGet(h, v, [&](Parse* p, _LMCC_STRINGVALUE_T* r) { return p->GetStringValue(name, r); });
}
LM_CC_API int LM_CC_SetStringValue(void* h, const char* name, const char* v) {
    return Feature(h, [&](Parse* p) { return p->SetStringValue(name, v); });
}
// Like every by-name call here, this one makes no check on a null name, which reaches CLmXmlParse
// unchanged.
LM_CC_API int LM_CC_SetCommandValue(void* h, const char* name) {
    return Feature(h, [&](Parse* p) { return p->SetCommandValue(name); });
}

// integer features
LM_CC_API int LM_CC_GetWidth(void* h, _LMCC_INTVALUE_T* v) { return GetInt(h, "Width", v); }
// Width and Height are the only setters in this file refused while grabbing; the offsets, rates
// and other integers below go through the plain path.
LM_CC_API int LM_CC_SetWidth(void* h, unsigned int v) {
    return FeatureSetIdle(h, [&](Parse* p) { return p->SetIntValue("Width", v); });
}
LM_CC_API int LM_CC_GetHeight(void* h, _LMCC_INTVALUE_T* v) { return GetInt(h, "Height", v); }
LM_CC_API int LM_CC_SetHeight(void* h, unsigned int v) {
    return FeatureSetIdle(h, [&](Parse* p) { return p->SetIntValue("Height", v); });
}
LM_CC_API int LM_CC_GetAOIoffsetX(void* h, _LMCC_INTVALUE_T* v) { return GetInt(h, "OffsetX", v); }
LM_CC_API int LM_CC_SetAOIoffsetX(void* h, unsigned int v) { return SetInt(h, "OffsetX", v); }
LM_CC_API int LM_CC_GetAOIoffsetY(void* h, _LMCC_INTVALUE_T* v) { return GetInt(h, "OffsetY", v); }
LM_CC_API int LM_CC_SetAOIoffsetY(void* h, unsigned int v) { return SetInt(h, "OffsetY", v); }
LM_CC_API int LM_CC_GetAutoExposureTimeLower(void* h, _LMCC_INTVALUE_T* v) {
    return GetInt(h, "AutoExposureTimeLowerLimit", v);
}
LM_CC_API int LM_CC_SetAutoExposureTimeLower(void* h, unsigned int v) {
    return SetInt(h, "AutoExposureTimeLowerLimit", v);
}
LM_CC_API int LM_CC_GetAutoExposureTimeUpper(void* h, _LMCC_INTVALUE_T* v) {
    return GetInt(h, "AutoExposureTimeUpperLimit", v);
}
LM_CC_API int LM_CC_SetAutoExposureTimeUpper(void* h, unsigned int v) {
    return SetInt(h, "AutoExposureTimeUpperLimit", v);
}
LM_CC_API int LM_CC_GetBrightness(void* h, _LMCC_INTVALUE_T* v) { return GetInt(h, "Brightness", v); }
LM_CC_API int LM_CC_SetBrightness(void* h, unsigned int v) { return SetInt(h, "Brightness", v); }
LM_CC_API int LM_CC_GetBalanceRatioRed(void* h, _LMCC_INTVALUE_T* v) {
    // Balance ratios use the dedicated XML_GetBalanceRatio with a channel index instead of a
    // feature name; kRed selects red here and in SetBalanceRatioRed.
    return FeatureGet(h, v, [](Parse* p, _LMCC_INTVALUE_T* r) { return p->XML_GetBalanceRatio(kRed, r); });
}
LM_CC_API int LM_CC_SetBalanceRatioRed(void* h, unsigned int v) {
    return Feature(h, [&](Parse* p) { return p->XML_SetBalanceRatio(kRed, v); });
}
LM_CC_API int LM_CC_GetBalanceRatioGreen(void* h, _LMCC_INTVALUE_T* v) {
    return FeatureGet(h, v, [](Parse* p, _LMCC_INTVALUE_T* r) { return p->XML_GetBalanceRatio(kGreen, r); });
}
LM_CC_API int LM_CC_SetBalanceRatioGreen(void* h, unsigned int v) {
    return Feature(h, [&](Parse* p) { return p->XML_SetBalanceRatio(kGreen, v); });
}
LM_CC_API int LM_CC_GetBalanceRatioBlue(void* h, _LMCC_INTVALUE_T* v) {
    return FeatureGet(h, v, [](Parse* p, _LMCC_INTVALUE_T* r) { return p->XML_GetBalanceRatio(kBlue, r); });
}
LM_CC_API int LM_CC_SetBalanceRatioBlue(void* h, unsigned int v) {
    return Feature(h, [&](Parse* p) { return p->XML_SetBalanceRatio(kBlue, v); });
}
LM_CC_API int LM_CC_GetSaturation(void* h, _LMCC_INTVALUE_T* v) { return GetInt(h, "Saturation", v); }
// The setter passes both SaturationEnable and Saturation to XML_SetEnabledInt, while the getter
// reads only Saturation. Hue and Sharpness follow the same pairing.
LM_CC_API int LM_CC_SetSaturation(void* h, unsigned int v) {
    return Feature(h, [&](Parse* p) { return p->XML_SetEnabledInt("SaturationEnable", "Saturation", v); });
}
LM_CC_API int LM_CC_GetHue(void* h, _LMCC_INTVALUE_T* v) { return GetInt(h, "Hue", v); }
LM_CC_API int LM_CC_SetHue(void* h, unsigned int v) {
    return Feature(h, [&](Parse* p) { return p->XML_SetEnabledInt("HueEnable", "Hue", v); });
}
LM_CC_API int LM_CC_GetSharpness(void* h, _LMCC_INTVALUE_T* v) { return GetInt(h, "Sharpness", v); }
LM_CC_API int LM_CC_SetSharpness(void* h, unsigned int v) {
    return Feature(h, [&](Parse* p) { return p->XML_SetEnabledInt("SharpnessEnable", "Sharpness", v); });
}
LM_CC_API int LM_CC_GetAcquisitionLineRate(void* h, _LMCC_INTVALUE_T* v) { return GetInt(h, "AcquisitionLineRate", v); }
LM_CC_API int LM_CC_SetAcquisitionLineRate(void* h, unsigned int v) { return SetInt(h, "AcquisitionLineRate", v); }
LM_CC_API int LM_CC_GetBurstFrameCount(void* h, _LMCC_INTVALUE_T* v) {
    return GetInt(h, "AcquisitionBurstFrameCount", v);
}
LM_CC_API int LM_CC_SetBurstFrameCount(void* h, unsigned int v) { return SetInt(h, "AcquisitionBurstFrameCount", v); }
// The heartbeat timeout is read and written by feature name like any other integer, with no
// transport check at this layer.
LM_CC_API int LM_CC_GetHeartBeatTimeout(void* h, _LMCC_INTVALUE_T* v) { return GetInt(h, "GevHeartbeatTimeout", v); }
LM_CC_API int LM_CC_SetHeartBeatTimeout(void* h, unsigned int v) { return SetInt(h, "GevHeartbeatTimeout", v); }
// Board device type has a getter only; no matching setter is exported.
LM_CC_API int LM_CC_GetBoardDeviceType(void* h, _LMCC_INTVALUE_T* v) { return GetInt(h, "BoardDeviceType", v); }

// float features
LM_CC_API int LM_CC_GetFrameRate(void* h, _LMCC_FLOATVALUE_T* v) {
    // Reading and writing the frame rate use different node-map calls. The read is
    // XML_GetResultingFrameRate; the write names AcquisitionFrameRateEnable with
    // AcquisitionFrameRate. So the value read back does not come from the feature the write names.
    return FeatureGet(h, v, [](Parse* p, _LMCC_FLOATVALUE_T* r) { return p->XML_GetResultingFrameRate(r); });
}
LM_CC_API int LM_CC_SetFrameRate(void* h, float v) {
    return Feature(h, [&](Parse* p) {
        return p->XML_SetEnabledFloat("AcquisitionFrameRateEnable", "AcquisitionFrameRate", v);
    });
}
LM_CC_API int LM_CC_GetExposureTime(void* h, _LMCC_FLOATVALUE_T* v) { return GetFloat(h, "ExposureTime", v); }
LM_CC_API int LM_CC_SetExposureTime(void* h, float v) {
    // Exposure time and gain are read by plain feature name but written through the dedicated
    // XML_SetExposureTime and XML_SetGain calls.
    return Feature(h, [&](Parse* p) { return p->XML_SetExposureTime(v); });
}
LM_CC_API int LM_CC_GetGain(void* h, _LMCC_FLOATVALUE_T* v) { return GetFloat(h, "Gain", v); }
LM_CC_API int LM_CC_SetGain(void* h, float v) {
    return Feature(h, [&](Parse* p) { return p->XML_SetGain(v); });
}
LM_CC_API int LM_CC_GetGamma(void* h, _LMCC_FLOATVALUE_T* v) { return GetFloat(h, "Gamma", v); }
LM_CC_API int LM_CC_SetGamma(void* h, float v) {
    // Gamma's setter pairs GammaEnable with Gamma, like the integer enable-setters above.
    return Feature(h, [&](Parse* p) { return p->XML_SetEnabledFloat("GammaEnable", "Gamma", v); });
}
LM_CC_API int LM_CC_GetTriggerDelay(void* h, _LMCC_FLOATVALUE_T* v) { return GetFloat(h, "TriggerDelay", v); }
LM_CC_API int LM_CC_SetTriggerDelay(void* h, float v) { return SetFloat(h, "TriggerDelay", v); }

// enumeration features
LM_CC_API int LM_CC_GetPixelFormat(void* h, _LMCC_ENUMVALUE_T* v) { return GetEnum(h, "PixelFormat", v); }
// The int argument is cast to uint32_t, so a negative value wraps: -1 arrives at SetEnumValue as
// 4294967295.
LM_CC_API int LM_CC_SetPixelFormat(void* h, int v) { return SetEnum(h, "PixelFormat", static_cast<uint32_t>(v)); }
LM_CC_API int LM_CC_GetAcquisitionMode(void* h, _LMCC_ENUMVALUE_T* v) { return GetEnum(h, "AcquisitionMode", v); }
LM_CC_API int LM_CC_SetAcquisitionMode(void* h, int v) {
    return SetEnum(h, "AcquisitionMode", static_cast<uint32_t>(v));
}
LM_CC_API int LM_CC_GetGainMode(void* h, _LMCC_ENUMVALUE_T* v) { return GetEnum(h, "GainAuto", v); }
LM_CC_API int LM_CC_SetGainMode(void* h, int v) { return SetEnum(h, "GainAuto", static_cast<uint32_t>(v)); }
LM_CC_API int LM_CC_GetExposureAutoMode(void* h, _LMCC_ENUMVALUE_T* v) {
    // Exposure auto mode goes through dedicated calls in both directions rather than a feature
    // name, unlike gain mode, which uses GainAuto.
    return FeatureGet(h, v, [](Parse* p, _LMCC_ENUMVALUE_T* r) { return p->XML_GetExposureAutoMode(r); });
}
LM_CC_API int LM_CC_SetExposureAutoMode(void* h, int v) {
    return Feature(h, [&](Parse* p) { return p->XML_SetExposureAutoMode(v); });
}
LM_CC_API int LM_CC_GetTriggerMode(void* h, _LMCC_ENUMVALUE_T* v) { return GetEnum(h, "TriggerMode", v); }
// These enum setters already take unsigned int and pass it on unchanged.
LM_CC_API int LM_CC_SetTriggerMode(void* h, unsigned int v) { return SetEnum(h, "TriggerMode", v); }
LM_CC_API int LM_CC_GetTriggerSource(void* h, _LMCC_ENUMVALUE_T* v) { return GetEnum(h, "TriggerSource", v); }
LM_CC_API int LM_CC_SetTriggerSource(void* h, unsigned int v) { return SetEnum(h, "TriggerSource", v); }
LM_CC_API int LM_CC_GetGammaSelector(void* h, _LMCC_ENUMVALUE_T* v) { return GetEnum(h, "GammaSelector", v); }
LM_CC_API int LM_CC_SetGammaSelector(void* h, unsigned int v) { return SetEnum(h, "GammaSelector", v); }
LM_CC_API int LM_CC_GetBalanceWhiteAuto(void* h, _LMCC_ENUMVALUE_T* v) { return GetEnum(h, "BalanceWhiteAuto", v); }
LM_CC_API int LM_CC_SetBalanceWhiteAuto(void* h, unsigned int v) { return SetEnum(h, "BalanceWhiteAuto", v); }

// string, command and record
LM_CC_API int LM_CC_GetDeviceUserID(void* h, _LMCC_STRINGVALUE_T* v) {
    // Same as LM_CC_GetStringValue with the name fixed to DeviceUserID.
    return FeatureGet(h, v, [](Parse* p, _LMCC_STRINGVALUE_T* r) { return p->GetStringValue("DeviceUserID", r); });
}
LM_CC_API int LM_CC_SetDeviceUserID(void* h, const char* v) {
    return Feature(h, [&](Parse* p) { return p->SetStringValue("DeviceUserID", v); });
}
LM_CC_API int LM_CC_TriggerSoftwareExecute(void* h) {
    // Software trigger is a command with no value; like the other Feature calls, it has no
    // grabbing check here.
    return Feature(h, [](Parse* p) { return p->SetCommandValue("TriggerSoftware"); });
}
LM_CC_API int LM_CC_GetImageInfo(void* h, _LM_IMAGE_BASIC_INFO_* v) {
    // Image info fills a whole record through XML_GetImageInfo instead of reading one feature.
    return FeatureGet(h, v, [](Parse* p, _LM_IMAGE_BASIC_INFO_* r) { return p->XML_GetImageInfo(r); });
}

// GigE transport-layer features
LM_CC_API int LM_GIGE_GetGevSCPSPacketSize(void* h, _LMCC_INTVALUE_T* v) { return GetInt(h, "GevSCPSPacketSize", v); }
LM_CC_API int LM_GIGE_GetGevSCPD(void* h, _LMCC_INTVALUE_T* v) { return GetInt(h, "GevSCPD", v); }
LM_CC_API int LM_GIGE_SetGevSCPD(void* h, unsigned int v) { return SetInt(h, "GevSCPD", v); }
// Reads the current GevSCSP integer into a plain unsigned int, while LM_GIGE_SetGevSCSP in
// LmDeviceApi.cpp only returns LM_E_SUPPORT.
LM_CC_API int LM_GIGE_GetGevSCSP(void* h, unsigned int* v) {
    return FeatureGet(h, v, [](Parse* p, unsigned int* r) { return p->XML_GetIntCurrent("GevSCSP", r); });
}

}  // extern "C"
