// CDeviceControl's feature-model half: the node map "Device" over the
// description file, and acquisition start and stop through its features.
#include <GenApi/GenApi.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "../BasicComponent/U3vLog.h"
#include "../BasicComponent/U3vProtocol.h"
#include "../BasicComponent/U3vResult.h"
#include "CDeviceControl.h"
#include "CU3VisionTranslayer.h"

namespace u3v {

// The port outlives the node map connected to it: members go in reverse order.
struct NodeMapState {
    CU3VisionTranslayer port;
    GenApi::CNodeMapRef ref{"Device"};
};

void NodeMapStateDeleter::operator()(NodeMapState* state) const { delete state; }

namespace {

constexpr char kPlainDescriptionFile[] = "u3v.xml";
constexpr char kDeviceName[] = "Device";

uint32_t GenICamCode(const GenICam::GenericException& e) {
    using namespace GenICam;
    if (dynamic_cast<const InvalidArgumentException*>(&e))
        return LM_E_GC_ARGUMENT;
    if (dynamic_cast<const OutOfRangeException*>(&e))
        return LM_E_GC_RANGE;
    if (dynamic_cast<const PropertyException*>(&e))
        return LM_E_GC_PROPERTY;
    if (dynamic_cast<const RuntimeException*>(&e))
        return LM_E_GC_RUNTIME;
    if (dynamic_cast<const LogicalErrorException*>(&e))
        return LM_E_GC_LOGICAL;
    if (dynamic_cast<const AccessException*>(&e))
        return LM_E_GC_ACCESS;
    if (dynamic_cast<const TimeoutException*>(&e))
        return LM_E_GC_TIMEOUT;
    if (dynamic_cast<const DynamicCastException*>(&e))
        return LM_E_GC_DYNAMICCAST;
    return LM_E_GC_GENERIC;
}

// Writes the plain description beside the program for the user to read. The
// name is never followed through a symbolic link and an existing file is
// replaced only by a new one renamed over it, so another user's link or file
// cannot redirect the bytes; the node map never reads this file back.
bool WriteDescriptionCopy(const char* name, const uint8_t* data, uint32_t length) {
    char temp[64];
    std::snprintf(temp, sizeof temp, ".%s.%ld.XXXXXX", name, static_cast<long>(getpid()));
    const int fd = mkostemp(temp, O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    for (uint32_t done = 0; ok && done < length;) {
        const ssize_t n = write(fd, data + done, length - done);
        ok = n > 0;
        if (ok)
            done += static_cast<uint32_t>(n);
    }
    ok = (fchmod(fd, 0644) == 0) && ok;
    ok = (close(fd) == 0) && ok;
    // rename() replaces a link named `name` itself, never the file it points to.
    if (!ok || std::rename(temp, name) != 0) {
        unlink(temp);
        return false;
    }
    return true;
}

// A feature of the given interface, or null (also when no node map is loaded).
template <typename T>
T* Node(GenApi::CNodeMapRef& ref, const char* name) {
    return ref._Ptr ? dynamic_cast<T*>(ref._GetNode(name)) : nullptr;
}

}  // namespace

uint32_t CDeviceControl::CreateNodeMap() {
    NodeMapState* state = new (std::nothrow) NodeMapState;
    if (!state) {
        LM_U3V_LOG(1, "new CNodeMapRef failed!\r\n");
        return LM_E_RESOURCE;
    }
    m_nodeMap.reset(state);
    state->port.RegisterReadCB(&CDeviceControl::VirtualReadMemCB, this);
    state->port.RegisterWriteCB(&CDeviceControl::VirtualWriteMemCB, this);
    return LM_OK;
}

void CDeviceControl::DropNodeMap() {
    if (m_nodeMap)
        m_nodeMap->ref._Destroy();
}

uint32_t CDeviceControl::InitGenICam(const uint8_t* file, uint32_t length) {
    if (!m_nodeMap)
        return LM_E_CALLORDER;
    if (!file || length == 0)
        return LM_E_PARAMETER;
    GenApi::CNodeMapRef& ref = m_nodeMap->ref;
    try {
        if (ref._Ptr)
            GENICAM_THROW(RuntimeException, "Node map already created");
        if (m_fileType == kFileTypeZip) {
            GenApi::CNodeMapFactory factory(GenApi::ContentType_ZippedXml, file, length);
            ref._Initialize(factory.CreateNodeMap(kDeviceName));
        } else if (m_fileType == kFileTypeXml) {
            // Loaded from memory: a failed write can never make the node map
            // read a stale file or another camera's.
            GenApi::CNodeMapFactory factory(GenApi::ContentType_Xml, file, length);
            ref._Initialize(factory.CreateNodeMap(kDeviceName));
            if (!WriteDescriptionCopy(kPlainDescriptionFile, file, length))
                LM_U3V_LOG(1, "[InitGenICam] cannot write %s\r\n", kPlainDescriptionFile);
        } else {
            return LM_E_UNKNOW;
        }
        ref._Connect(&m_nodeMap->port, kDeviceName);
    } catch (const GenICam::GenericException& e) {
        LM_U3V_LOG(1, "[InitGenICam]: [%s] \r\n", e.GetDescription());
        return GenICamCode(e);
    } catch (uint32_t code) {
        return code;
    }
    return LM_OK;
}

uint32_t CDeviceControl::StartAcquisition() {
    if (!m_nodeMap)
        return LM_E_CALLORDER;
    GenApi::CNodeMapRef& ref = m_nodeMap->ref;
    try {
        auto* locked = Node<GenApi::IInteger>(ref, "TLParamsLocked");
        auto* start = Node<GenApi::ICommand>(ref, "AcquisitionStart");
        if (!locked || !start) {
            LM_U3V_LOG(1, "AcquisitionStart Execute Fails \r\n");
            return LM_E_GC_GENERIC;
        }
        locked->SetValue(1, true);
        start->Execute(true);
    } catch (const GenICam::GenericException& e) {
        // Reported, not swallowed: the camera was not told to start.
        LM_U3V_LOG(1, "AcquisitionStart Execute Fails %s\r\n", e.GetDescription());
        return GenICamCode(e);
    } catch (uint32_t code) {
        LM_U3V_LOG(1, "AcquisitionStart Execute Fails [0x%x]\r\n", code);
        return code;
    }
    LM_U3V_LOG(1, "AcquisitionStart Execute Success \r\n");
    m_acquisitionStarted = true;
    return LM_OK;
}

uint32_t CDeviceControl::StopAcquisition() {
    if (!m_nodeMap)
        return LM_E_CALLORDER;
    GenApi::CNodeMapRef& ref = m_nodeMap->ref;
    try {
        auto* stop = Node<GenApi::ICommand>(ref, "AcquisitionStop");
        if (stop) {
            stop->Execute(true);
            LM_U3V_LOG(1, "AcquisitionStop Execute Success \r\n");
            m_acquisitionStarted = false;
        }
        auto* locked = Node<GenApi::IInteger>(ref, "TLParamsLocked");
        if (locked)
            locked->SetValue(0, true);
        if (!stop || !locked)
            LM_U3V_LOG(1, "AcquisitionStop Fail \r\n");
    } catch (const GenICam::GenericException& e) {
        LM_U3V_LOG(1, "AcquisitionStop Fail %s\r\n", e.GetDescription());
    } catch (uint32_t) {
        LM_U3V_LOG(1, "AcquisitionStop Fail \r\n");
    }
    m_acquisitionStarted = false;
    const uint32_t rc = WriteU32(m_sirmBase + kSirmControl, kSirmControlDisable);
    if (rc != LM_OK)
        LM_U3V_LOG(1, "set SI 0 Fail \r\n");
    return rc;
}

}  // namespace u3v
