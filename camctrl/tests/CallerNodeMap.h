// A caller's own node map over a camera handle, built the way an application builds it: the
// description from LM_XML_GetGenICamXML, register access through LM_CC_GetTlProxy's port. The
// map must be destroyed before the handle is closed, since the port belongs to the open handle.
#ifndef CAMCTRL_TESTS_CALLERNODEMAP_H
#define CAMCTRL_TESTS_CALLERNODEMAP_H

#include <cstring>
#include <memory>
#include <vector>

#include <GenApi/GenApi.h>

#include "CTransportLayer.h"
#include "LmDeviceApi.h"

namespace camctrltest {

// Null when the handle hands out no description or no port.
inline std::unique_ptr<GenApi::CNodeMapRef> CallerNodeMap(void* handle) {
    unsigned int length = 0;
    LM_XML_GetGenICamXML(handle, nullptr, 0, &length);
    if (length == 0) return nullptr;
    std::vector<unsigned char> xml(length);
    if (LM_XML_GetGenICamXML(handle, xml.data(), length, &length) != 0) return nullptr;
    CTransportLayer* port = LM_CC_GetTlProxy(handle);
    if (!port) return nullptr;
    // The buffer may carry zero padding after the text.
    const void* end = std::memchr(xml.data(), 0, length);
    const size_t used = end ? static_cast<size_t>(static_cast<const unsigned char*>(end) - xml.data()) : length;
    auto map = std::make_unique<GenApi::CNodeMapRef>("Device");
    map->_LoadXMLFromData(xml.data(), used);
    if (!map->_Connect(port, "Device")) return nullptr;
    return map;
}

}  // namespace camctrltest

#endif
