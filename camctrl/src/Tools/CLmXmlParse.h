// The handle's own node map of the camera, built from the camera's description and connected
// to the handle's port; typed access by feature name and the named feature accessors. No lock
// of its own: the handle mutex serialises every call.
#ifndef CLMXMLPARSE_H
#define CLMXMLPARSE_H

#include <cstdint>

#include <GenApi/GenApi.h>

#include "LmDeviceApi.h"

class CLmXmlParse {
public:
    using UpdateCallBack = void (*)(LM_XML_InterfaceType, void*, _LM_XML_NODES_LIST_*, void*);

    CLmXmlParse();
    ~CLmXmlParse();
    CLmXmlParse(const CLmXmlParse&) = delete;
    CLmXmlParse& operator=(const CLmXmlParse&) = delete;

    uint32_t XML_LoadFromData(GenApi::IPort* port, const unsigned char* data, uint32_t length);
    uint32_t XML_LoadFromZip(GenApi::IPort* port, const unsigned char* data, uint32_t length);

    // typed access by feature name
    uint32_t GetIntValue(const char* name, _LMCC_INTVALUE_T* value);
    uint32_t SetIntValue(const char* name, uint32_t value);
    uint32_t GetFloatValue(const char* name, _LMCC_FLOATVALUE_T* value);
    uint32_t SetFloatValue(const char* name, float value);
    uint32_t GetEnumValue(const char* name, _LMCC_ENUMVALUE_T* value);
    uint32_t SetEnumValue(const char* name, uint32_t value);
    uint32_t GetBooleanValue(const char* name, bool* value);
    uint32_t SetBooleanValue(const char* name, bool value);
    uint32_t GetStringValue(const char* name, _LMCC_STRINGVALUE_T* value);
    uint32_t SetStringValue(const char* name, const char* value);
    uint32_t SetCommandValue(const char* name);

    // named accessors with more than one step
    uint32_t XML_SetEnabledInt(const char* enableName, const char* name, uint32_t value);
    uint32_t XML_SetEnabledFloat(const char* enableName, const char* name, float value);
    uint32_t XML_SetGain(float value);
    uint32_t XML_SetExposureTime(float value);
    uint32_t XML_SetExposureAutoMode(int mode);
    uint32_t XML_GetExposureAutoMode(_LMCC_ENUMVALUE_T* value);
    uint32_t XML_GetResultingFrameRate(_LMCC_FLOATVALUE_T* value);
    uint32_t XML_SetBalanceRatio(uint32_t selector, uint32_t value);
    uint32_t XML_GetBalanceRatio(uint32_t selector, _LMCC_INTVALUE_T* value);
    uint32_t XML_GetIntCurrent(const char* name, uint32_t* value);
    uint32_t XML_GetPayloadSize();
    uint32_t XML_TLParamsLock(int lock);
    uint32_t XML_GetImageInfo(_LM_IMAGE_BASIC_INFO_* info);

    // Reports, after a value write of the node tree, the nodes the write invalidated; null
    // switches the report off.
    uint32_t XML_RegisterUpdateCallBack(UpdateCallBack callback, void* user) {
        m_pUpdateCallBack = callback;
        m_pUpdateUser = user;
        return LM_OK;
    }

    bool HasNodeMap() const;
    // Drops the node map (not the update callback), so the next load builds a fresh one.
    void ReleaseNodeMap();

private:
    uint32_t Load(GenApi::IPort* port, const unsigned char* data, uint32_t length, bool zipped);

    UpdateCallBack m_pUpdateCallBack;
    void* m_pUpdateUser;
    GenApi::CNodeMapRef* m_pNodeMap;
};

#endif
