#include "CGiGEVisionManager.h"

#include <cstring>
#include <new>

#include "CGigEVisionGVCP.h"
#include "CGigEVisionTranslayer.h"
#include "CNetUdp.h"
#include "CUpgradeProc.h"
#include "GevLog.h"
#include "GevResult.h"
#include "GvcpProtocol.h"
#include "LmRuntime.h"

using namespace lmgev;

namespace {
constexpr uint32_t kDefaultHeartbeatMs = 3000;
constexpr int64_t kMaxRegisterBytes = 4;
}  // namespace

CGiGEVisionManager::CGiGEVisionManager()
    : m_stIpInfo{},
      m_nHostIp(0),
      m_nDevIp(0),
      m_nAccessMode(CGigEVisionGVCP::kAccessMonitor),
      m_nHeartbeatTimeout(kDefaultHeartbeatMs),
      m_nGvcpCapability(0),
      m_bConnected(false),
      m_bLogReference(false) {}

CGiGEVisionManager::~CGiGEVisionManager() { Release(); }

uint32_t CGiGEVisionManager::Init(int32_t withLog) {
    std::lock_guard<std::recursive_mutex> lock(m_xInit);
    if (withLog && !m_bLogReference) {
        if (CreateAsyncLog(nullptr) == 0) {
            LmLog_SetLevel(LM_TRACE_DEBUG);
            m_bLogReference = true;
        } else {
            DestroyAsyncLog();  // a log that failed to start is given back; the handle works without
        }
    }
    uint32_t r = kOk;
    if (!m_pControlNet) m_pControlNet.reset(new (std::nothrow) CNetUdp);
    if (!m_pControlNet) r = kErrResource;
    else if (m_pControlNet->UDP_GetSocket() < 0 && m_pControlNet->UDP_InitSocket(1, 0) != 0) r = kErrNetwork;
    if (r == kOk && !m_pGvcp) {
        m_pGvcp.reset(new (std::nothrow) CGigEVisionGVCP);
        if (!m_pGvcp) r = kErrResource;
    }
    if (r == kOk && !m_pUpgrade) {
        m_pUpgrade.reset(new (std::nothrow) CUpgradeProc);
        if (!m_pUpgrade) r = kErrResource;
    }
    if (r == kOk && !m_pPort) {
        m_pPort.reset(new (std::nothrow) CGigEVisionTranslayer);
        if (!m_pPort) r = kErrResource;
        else {
            m_pPort->RegisterReadCB(&CGiGEVisionManager::VirtualReadMemCB, this);
            m_pPort->RegisterWriteCB(&CGiGEVisionManager::VirtualWriteMemCB, this);
        }
    }
    if (r != kOk) {
        GEV_LOG(kLogError, "init failed! [%x]\r\n", r);
        Release();
    }
    return r;
}

uint32_t CGiGEVisionManager::DeInit() {
    Release();
    return kOk;
}

void CGiGEVisionManager::Release() {
    std::lock_guard<std::recursive_mutex> lock(m_xInit);
    GiGEVision_DisConnectDevice();
    m_pGvcp.reset();  // joins the keep-alive thread before the socket goes
    m_pControlNet.reset();
    m_pUpgrade.reset();
    m_pPort.reset();
    if (m_bLogReference) {
        m_bLogReference = false;
        DestroyAsyncLog();
    }
}

uint32_t CGiGEVisionManager::GiGEVision_SetNetModule(const _LM_IP_INFO_* info) {
    if (!m_pGvcp || !m_pControlNet) return kErrCallOrder;
    m_nHostIp = info->nHostIp;
    m_nDevIp = info->nDevIp;
    // Paired with the device's own GVCP port (3956 as callers pass it), so that
    // its answers are the only datagrams the socket takes.
    const uint16_t port = static_cast<uint16_t>(info->nDevPort ? info->nDevPort : gvcp::kPort);
    if (m_pControlNet->SetConnect(m_nHostIp, 0, m_nDevIp, port) != 0) {
        GEV_LOG(kLogError, "gvcp connect device fail! SetConnect NetExport[%x], devIP[%x]\r\n", m_nHostIp, m_nDevIp);
        return kErrNetwork;
    }
    GEV_LOG(kLogError, "connecting device ... hostIP[%x], hostPort[%d], devIP[%x]\r\n",
            m_pControlNet->UDP_GetSocketHostIp(), m_pControlNet->UDP_GetSocketHostPort(), m_nDevIp);
    m_stIpInfo = *info;
    m_pGvcp->GVCP_SetDeviceIpInfo(&m_stIpInfo);
    m_pGvcp->GVCP_SetNetObject(m_pControlNet.get());
    return kOk;
}

uint32_t CGiGEVisionManager::GiGEVision_ConnectDevice(const _LM_IP_INFO_* info, uint32_t accessMode, uint16_t key) {
    if (!info) return kErrParameter;
    uint32_t r = GiGEVision_SetNetModule(info);
    if (r == kOk) {
        m_nAccessMode = accessMode;
        r = m_pGvcp->GVCP_SetAccessPrivilege(accessMode, key);
    }
    if (r == kOk) m_pGvcp->GVCP_StartKeepAlive();
    if (r == kOk) {
        r = m_pGvcp->GVCP_ReadReg(gvcp::kRegHeartbeatTimeout, &m_nHeartbeatTimeout);
        if (r == kOk) r = m_pGvcp->GVCP_ReadReg(gvcp::kRegGvcpCapability, &m_nGvcpCapability);
        if (r != kOk) GEV_LOG(kLogError, "GVCP_ReadReg error [%x]\r\n", r);
    }
    if (r != kOk) {
        GEV_LOG(kLogError, "connect device failed! [%x]\r\n", r);
        return r;
    }
    m_bConnected = true;
    return kOk;
}

uint32_t CGiGEVisionManager::GiGEVision_DisConnectDevice() {
    GEV_LOG(kLogInfo, "disconnect device ...\r\n");
    if (!m_pGvcp) return kOk;
    uint32_t r = kOk;
    if (m_pGvcp->GVCP_GetDeviceIpInfo()->nDevIp != 0) r = m_pGvcp->GVCP_ReleasePrivilege();
    m_pGvcp->GVCP_StopKeepAlive();
    m_bConnected = false;
    return r;
}

uint32_t CGiGEVisionManager::GiGEVision_ForceIp(uint16_t macHigh, uint32_t macLow, uint32_t ip, uint32_t mask,
                                                uint32_t gateway, uint32_t hostIp) {
    if (!m_pGvcp || !m_pControlNet) return kErrCallOrder;
    _LM_NET_PORT_INFO_LIST_ list;
    std::memset(&list, 0, sizeof(list));
    m_pControlNet->GetIpList(&list);
    for (const _LM_NET_PORT_ENTRY_& e : list.stEntries) {
        if (hostIp != 0 && e.nIp == hostIp) {
            m_pControlNet->SetUsedIp(hostIp);
            break;
        }
    }
    m_pGvcp->GVCP_SetNetObject(m_pControlNet.get());
    return m_pGvcp->GVCP_ForceIp(macHigh, macLow, ip, mask, gateway);
}

// Registers: the value travels in host order through this interface, so the
// first bytes of the buffer are the value's least significant ones.
uint32_t CGiGEVisionManager::ReadReg(void* buffer, int64_t address, int64_t length) {
    if (!buffer || length < 0 || length > kMaxRegisterBytes) return kErrParameter;
    if (!m_pGvcp) return kErrCallOrder;
    uint32_t value = 0;
    uint32_t r = m_pGvcp->GVCP_ReadReg(static_cast<uint32_t>(address), &value);
    if (r == kOk) std::memcpy(buffer, &value, static_cast<size_t>(length));
    return r;
}

// The buffer's bytes go on the wire in memory order: the first is the
// register's most significant byte.
uint32_t CGiGEVisionManager::WriteReg(const void* buffer, int64_t address, int64_t length) {
    if (!buffer || length < 0 || length > kMaxRegisterBytes) return kErrParameter;
    if (!m_pGvcp) return kErrCallOrder;
    uint8_t word[4] = {0, 0, 0, 0};
    std::memcpy(word, buffer, static_cast<size_t>(length));
    return m_pGvcp->GVCP_WriteReg(static_cast<uint32_t>(address), gvcp::GetU32(word));
}

uint32_t CGiGEVisionManager::ReadMem(void* buffer, int64_t address, int64_t length) {
    if (!buffer) return kErrParameter;
    if (!m_pGvcp) return kErrCallOrder;
    uint32_t read = 0;
    const uint32_t n = static_cast<uint32_t>(length);
    return m_pGvcp->GVCP_ReadMem(static_cast<uint32_t>(address), n, buffer, n, &read);
}

uint32_t CGiGEVisionManager::WriteMem(const void* buffer, int64_t address, int64_t length) {
    if (!buffer) return kErrParameter;
    if (!m_pGvcp) return kErrCallOrder;
    uint16_t written = 0;
    return m_pGvcp->GVCP_WriteMem(static_cast<uint32_t>(address), buffer, static_cast<uint32_t>(length), &written);
}

uint32_t CGiGEVisionManager::SetGvcpTimeout(uint32_t ms) {
    if (!m_pGvcp) return kErrCallOrder;
    return m_pGvcp->GVCP_SetCmdTimeout(ms);
}

uint32_t CGiGEVisionManager::CustomSendGVCPCommand(void* command, uint32_t length, void* ack, uint32_t ackSize,
                                                   uint32_t* ackLength) {
    if (!m_pGvcp) return kErrParameter;
    return m_pGvcp->GVCP_CustomCommand(command, length, ack, ackSize, ackLength);
}

uint32_t CGiGEVisionManager::RegisterExceptionCallBack(void (*callback)(uint32_t, void*), void* user) {
    if (!m_pGvcp) return kErrCallOrder;
    return m_pGvcp->RegisterExceptionCallBack(callback, user);
}

uint32_t CGiGEVisionManager::LocalUpgrade(const void* path) {
    if (!m_pUpgrade) return kErrParameter;
    return m_pUpgrade->LocalUpgrade(m_nHostIp, m_nDevIp, path);
}

uint32_t CGiGEVisionManager::GetUpgradeProcess(uint32_t* percent) {
    if (!percent) return kErrParameter;
    if (!m_pUpgrade) return kErrCallOrder;
    return m_pUpgrade->GetProcess(percent);
}

// Node-map accesses: memory above 4 bytes, registers otherwise, bytes in wire
// order both ways. Failures are not reported to the node map.
void CGiGEVisionManager::VirtualReadMemCB(uint64_t address, uint32_t length, uint8_t* buffer, void* user) {
    auto* self = static_cast<CGiGEVisionManager*>(user);
    if (!self || !self->m_pGvcp || !buffer) return;
    if (length > kMaxRegisterBytes) {
        uint32_t read = 0;
        self->m_pGvcp->GVCP_ReadMem(static_cast<uint32_t>(address), length, buffer, length, &read);
        return;
    }
    uint32_t value = 0;
    if (self->m_pGvcp->GVCP_ReadReg(static_cast<uint32_t>(address), &value) != kOk) return;
    uint8_t word[4];
    gvcp::PutU32(word, value);
    std::memcpy(buffer, word, length);
}

void CGiGEVisionManager::VirtualWriteMemCB(uint64_t address, uint32_t length, uint8_t* buffer, void* user) {
    auto* self = static_cast<CGiGEVisionManager*>(user);
    if (!self || !self->m_pGvcp || !buffer) return;
    if (length > kMaxRegisterBytes) {
        uint16_t written = 0;
        self->m_pGvcp->GVCP_WriteMem(static_cast<uint32_t>(address), buffer, length, &written);
        return;
    }
    uint8_t word[4] = {0, 0, 0, 0};
    std::memcpy(word, buffer, length);
    self->m_pGvcp->GVCP_WriteReg(static_cast<uint32_t>(address), gvcp::GetU32(word));
}
