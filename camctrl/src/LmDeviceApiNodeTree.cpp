// Exported node-tree calls: the guard, the record checks, then the handle's node map.
#include "LmDeviceApi.h"

#include <cstdint>
#include <cstring>

#include "CCamCtrlGuard.h"
#include "CLmXmlParse.h"

namespace {
// Null records are refused before the node map is looked for.
template <class Op>
int NodeTreeCall(void* handle, bool argumentsGiven, Op&& op) {
    return CCamCtrlGuard::Guarded(handle, [&](CInterfaceManager* m) {
        return argumentsGiven ? m->WithNodeTree(op) : LM_E_PARAMETER;
    });
}
}  // namespace

extern "C" {

LM_CC_API int LM_XML_GetRootNode(void* handle, _LM_XML_NODE_FEATURE_* pstNode) {
    return NodeTreeCall(handle, pstNode, [&](CLmXmlParse* x) { return x->XML_GetRootNode(pstNode); });
}

LM_CC_API int LM_XML_GetChildren(void* handle, _LM_XML_NODE_FEATURE_* pstNode, _LM_XML_NODES_LIST_* pstNodesList) {
    return NodeTreeCall(handle, pstNode && pstNodesList,
                        [&](CLmXmlParse* x) { return x->XML_GetChildren(pstNode, pstNodesList); });
}

LM_CC_API int LM_XML_GetNodeFeature(void* handle, _LM_XML_NODE_FEATURE_* pstNode, void* pstFeature) {
    return NodeTreeCall(handle, pstNode && pstFeature,
                        [&](CLmXmlParse* x) { return x->XML_GetNodeFeature(pstNode, pstFeature); });
}

// A caller may pass any 32-bit value: its bytes are looked at before it is used as the enumeration.
LM_CC_API int LM_XML_UpdateNodeFeature(void* handle, LM_XML_InterfaceType enType, void* pstFeature) {
    uint32_t raw = 0;
    std::memcpy(&raw, &enType, sizeof raw);
    const bool known = raw >= LM_XML_IInteger && raw <= LM_XML_IPort;
    return NodeTreeCall(handle, pstFeature && known, [&](CLmXmlParse* x) {
        return x->XML_UpdateNodeFeature(static_cast<LM_XML_InterfaceType>(raw), pstFeature);
    });
}

LM_CC_API int LM_XML_RegisterUpdateCallBack(void* handle, LM_XML_UpdateCallBack cbUpdate, void* pUser) {
    return NodeTreeCall(handle, true, [&](CLmXmlParse* x) { return x->XML_RegisterUpdateCallBack(cbUpdate, pUser); });
}

}  // extern "C"
