// Builds without the node-map engine: the description is still fetched and
// served, acquisition start and stop through features are unavailable.
#include "../BasicComponent/U3vLog.h"
#include "../BasicComponent/U3vProtocol.h"
#include "../BasicComponent/U3vResult.h"
#include "CDeviceControl.h"

namespace u3v {

struct NodeMapState {};

void NodeMapStateDeleter::operator()(NodeMapState* state) const { delete state; }

uint32_t CDeviceControl::CreateNodeMap() { return LM_OK; }

void CDeviceControl::DropNodeMap() {}

uint32_t CDeviceControl::InitGenICam(const uint8_t* file, uint32_t length) {
    if (!file || length == 0)
        return LM_E_PARAMETER;
    return m_fileType == kFileTypeXml || m_fileType == kFileTypeZip ? LM_OK : LM_E_UNKNOW;
}

uint32_t CDeviceControl::StartAcquisition() { return LM_E_CALLORDER; }

uint32_t CDeviceControl::StopAcquisition() {
    m_acquisitionStarted = false;
    const uint32_t rc = WriteU32(m_sirmBase + kSirmControl, kSirmControlDisable);
    if (rc != LM_OK)
        LM_U3V_LOG(1, "set SI 0 Fail \r\n");
    return rc;
}

}  // namespace u3v
