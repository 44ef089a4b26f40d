// A node map of the program's own over an open camera's port: find a camera, open it, load its
// description, connect the node map to the port that LM_CC_GetTlProxy gives, read the model name
// and the image width, and close. The node map goes before the camera is closed.
//
//   NodeMapSample
#include <cstdio>
#include <memory>
#include <vector>

#include "CTransportLayer.h"
#include "GenApi/GenApi.h"
#include "LmDeviceApi.h"

namespace {

int Fail(const char* what, int code) {
    std::fprintf(stderr, "%s failed: 0x%08x\n", what, static_cast<unsigned>(code));
    return 1;
}

// Reads two features through the program's own node map.
int ReadFeatures(void* handle) {
    std::vector<unsigned char> xml(3u * 1024u * 1024u);
    unsigned int length = 0;
    int result = LM_XML_GetGenICamXML(handle, xml.data(), static_cast<unsigned>(xml.size()), &length);
    if (result != 0) return Fail("LM_XML_GetGenICamXML", result);
    CTransportLayer* port = LM_CC_GetTlProxy(handle);
    if (port == nullptr) return Fail("LM_CC_GetTlProxy", 0);
    try {
        GenApi::CNodeMapRef nodeMap("Device");
        GenApi::CNodeMapFactory factory(GenApi::ContentType_Xml, xml.data(), length);
        nodeMap._LoadXMLFromFactory(factory);
        if (!nodeMap._Connect(static_cast<GenApi::IPort*>(port), "Device")) return Fail("connect the node map", 0);
        GenApi::CStringPtr model = nodeMap._GetNode("DeviceModelName");
        GenApi::CIntegerPtr width = nodeMap._GetNode("Width");
        if (GenApi::IsReadable(model)) std::printf("model: %s\n", model->GetValue().c_str());
        if (GenApi::IsReadable(width)) std::printf("width: %lld\n", static_cast<long long>(width->GetValue()));
    } catch (const GenICam::GenericException& e) {
        std::fprintf(stderr, "node map: %s\n", e.GetDescription());
        return 1;
    }
    return 0;
}

}  // namespace

int main() {
    _LM_CC_DEVICE_INFO_LIST_ list{};
    int result = LM_CC_EnumDevices(LM_CC_GIGE_DEVICE | LM_CC_USB3_DEVICE, &list);
    if (result != 0) return Fail("LM_CC_EnumDevices", result);
    if (list.nDeviceNum == 0) {
        std::fprintf(stderr, "no camera found\n");
        return 1;
    }
    void* handle = nullptr;
    result = LM_CC_CreateHandle(&handle, list.pDeviceInfo[0]);
    if (result != 0) return Fail("LM_CC_CreateHandle", result);
    result = LM_CC_OpenDevice(handle, LM_CC_ACCESS_EXCLUSIVE, 0);
    if (result != 0) {
        LM_CC_DestroyHandle(handle);
        return Fail("LM_CC_OpenDevice", result);
    }
    const int status = ReadFeatures(handle);
    LM_CC_CloseDevice(handle);
    LM_CC_DestroyHandle(handle);
    return status;
}
