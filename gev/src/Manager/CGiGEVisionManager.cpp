/*
 * Drives one GigE Vision camera. Init creates the sockets, frame event, GVCP channel, frame
 * buffer, stream receiver, upgrader, node map and port, taking the driver path when the filter
 * driver opens and a stop socket otherwise. ConnectDevice pairs the sockets with the device, takes
 * access privilege, opens the event channel, fetches the stored description into the node map,
 * starts keep-alive and reads heartbeat and capability, adding a resend channel when the camera
 * offers one. The node map reaches the camera through the port's callbacks into GVCP register and
 * memory calls. Stopping and disconnecting go through m_xTeardown, so that each worker thread is
 * joined by one thread.
 */
#include "CGiGEVisionManager.h"

#include <GenApi/DescriptionZip.h>
#include <GenApi/GenApi.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "CGigEVisionGVCP.h"
#include "LmPeerLimits.h"
#include "CGigEVisionGVSP.h"
#include "CGigEVisionTranslayer.h"
#include "CNetUdp.h"
#include "CUpgradeProc.h"
#include "DescriptionText.h"
#include "GevLog.h"
#include "GevResult.h"
#include "GvcpProtocol.h"
#include "LmRuntime.h"

using namespace lmgev;

namespace {
// Used only until ConnectDevice reads the device's heartbeat register.
constexpr uint32_t kDefaultHeartbeatMs = 3000;
constexpr uint32_t kDefaultPacketSize = 1500;
constexpr int64_t kMaxRegisterBytes = 4;
constexpr uint32_t kFetchStep = 1u << 20;  // the description is read and stored a piece at a time
// Both names are relative paths, so the copies land in the process's working directory.
constexpr const char* kPlainCopyName = "test.xml";
constexpr const char* kFailedCopyName = "error.xml";

// The user's copies of the description. An existing symbolic link is never
// followed, and nothing is ever loaded back from these files.
void WriteUserCopy(const char* name, const std::vector<uint8_t>& bytes) {
    // O_TRUNC replaces an earlier copy. O_NOFOLLOW makes open fail on a link, which then takes the
    // warning path.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        GEV_LOG(kLogWarning, "cannot write %s\r\n", name);
        return;
    }
    size_t done = 0;
    // Loops over short writes. It stops at the first error or zero-byte write and keeps what was
    // written.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

uint16_t DevicePort(const _LM_IP_INFO_& info) {
    // A port of 0 in the info means the standard GVCP port.
    return static_cast<uint16_t>(info.nDevPort ? info.nDevPort : gvcp::kPort);
}

// Creates the object only when absent and initializes its socket only when it has none, so a
// repeated call keeps what exists. Answers kErrResource when allocation fails and kErrNetwork when
// socket setup fails.
uint32_t OpenSocket(std::unique_ptr<CNetUdp>& net, int32_t broadcast) {
    if (!net) net.reset(new (std::nothrow) CNetUdp);
    if (!net) return kErrResource;
    if (net->UDP_GetSocket() < 0 && net->UDP_InitSocket(broadcast, 0) != 0) return kErrNetwork;
    return kOk;
}
}  // namespace

// Memory from std::aligned_alloc must go back through std::free.
void CGiGEVisionManager::AlignedFree::operator()(uint8_t* p) const { std::free(p); }

CGiGEVisionManager::CGiGEVisionManager() { ResetMember(); }

CGiGEVisionManager::~CGiGEVisionManager() { Release(); }

void CGiGEVisionManager::ResetMember() {
    m_stIpInfo = _LM_IP_INFO_{};
    m_nHostIp = m_nDevIp = 0;
    m_nStreamHostIp = m_nEventHostIp = 0;
    m_nStreamHostPort = m_nEventHostPort = 0;
    m_stXml = _LM_XML_STORE_INFO_{};
    m_bConnected = false;
    m_bGrabbing = false;
    m_bStartedOnce = false;
    m_bEventRunning = false;
    // Assumed until Init finds that the driver does not open.
    m_bDriverPath = true;
    m_nFrameCalls = 0;
    m_nPortWriteError = 0;
    m_nFrameBufferSize = 0;
    m_nPacketSize = 0;
    m_nWidth = m_nHeight = m_nPixelFormat = 0;
    m_nCompressMode = kCompressOff;
    m_stats = Statistics{};
    m_nAccessMode = CGigEVisionGVCP::kAccessMonitor;
    m_nHeartbeatTimeout = kDefaultHeartbeatMs;
    m_nGvcpCapability = 0;
    m_bResendOn = false;
    m_nResendPercent = 0;
    m_nResendTimeout = 0;
    m_nImageNodeNum = 1;
    m_nThrowAbnormal = 0;
    m_nOptimalPacketSize = kDefaultPacketSize;
    std::memset(m_events, 0, sizeof(m_events));
    m_cbEvent = nullptr;
    m_pEventUser = nullptr;
    m_bLogReference = false;
}

// Each step runs only while r is kOk. The first failure skips the rest, and Release undoes
// whatever was created, the log included.
uint32_t CGiGEVisionManager::Init(int32_t withLog) {
    std::lock_guard<std::recursive_mutex> lock(m_xInit);
    // m_bLogReference records that this handle owns a log reference, so Release gives it back
    // once.
    if (withLog && !m_bLogReference) {
        if (CreateAsyncLog(nullptr) == 0) {
            LmLog_SetLevel(LM_TRACE_DEBUG);
            m_bLogReference = true;
        } else {
            DestroyAsyncLog();  // a log that failed to start is given back; the handle works without
        }
    }
    // Only the control socket is opened with broadcast.
    uint32_t r = OpenSocket(m_pControlNet, 1);
    if (r == kOk) {
        r = OpenSocket(m_pEventNet, 0);
        if (r != kOk) GEV_LOG(kLogError, "failed in m_pEventNetObject->UDP_InitSocket\r\n");
    }
    if (r == kOk) r = OpenSocket(m_pStreamNet, 0);
    if (r == kOk && !m_pFrameEvent) {
        m_pFrameEvent.reset(new (std::nothrow) CEventImpl(false));
        if (!m_pFrameEvent) r = kErrResource;
    }
    if (r == kOk) {
        // The driver's open result picks the frame buffer size and whether a stop socket exists.
        // The buffer size must be chosen before the allocation below.
        if (!m_driver.Open()) {
            GEV_LOG(kLogInfo, "socket mode start!\r\n");
            m_bDriverPath = false;
            m_nFrameBufferSize = kSocketFrameBufferSize;
            r = OpenSocket(m_pStopNet, 0);
        } else {
            GEV_LOG(kLogInfo, "driver mode start!\r\n");
            m_bDriverPath = true;
            m_nFrameBufferSize = kDriverFrameBufferSize;
        }
    }
    if (r == kOk && !m_pGvcp) {
        m_pGvcp.reset(new (std::nothrow) CGigEVisionGVCP);
        if (!m_pGvcp) r = kErrResource;
        else m_pGvcp->RegisterReleaseCallbackWhenException(&CGiGEVisionManager::ReleaseCB, this);
    }
    if (r == kOk && !m_pFrameBuffer) {
        // aligned_alloc needs the size to be a multiple of the alignment, so it is rounded up to
        // 32. For example, 10212 becomes 10240 and 2052 becomes 2080.
        m_pFrameBuffer.reset(static_cast<uint8_t*>(std::aligned_alloc(32, (m_nFrameBufferSize + 31) & ~31u)));
        if (!m_pFrameBuffer) r = kErrResource;
    }
    if (r == kOk && !m_pGvsp) {
        m_pGvsp.reset(new (std::nothrow) lm::gvsp::CGigEVisionGVSP);
        if (!m_pGvsp) r = kErrResource;
        else r = m_pGvsp->InitResource();
    }
    if (r == kOk && !m_pUpgrade) {
        m_pUpgrade.reset(new (std::nothrow) CUpgradeProc);
        if (!m_pUpgrade) r = kErrResource;
    }
    if (r == kOk && !m_pNodeMap) {
        m_pNodeMap.reset(new (std::nothrow) GenApi::CNodeMapRef("Device"));
        if (!m_pNodeMap) r = kErrResource;
    }
    if (r == kOk && !m_pPort) {
        m_pPort.reset(new (std::nothrow) CGigEVisionTranslayer);
        if (!m_pPort) r = kErrResource;
        else {
            // Both callbacks get this manager as their user pointer.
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

// Stops and disconnects first, then waits out running frame calls before the frame buffer goes.
// The buffer is dropped under m_xDriverBuffer, so the reset never overlaps another holder of that
// lock.
void CGiGEVisionManager::Release() {
    std::lock_guard<std::recursive_mutex> lock(m_xInit);
    if (m_bStartedOnce) GiGEVision_StopAcquisition();
    GiGEVision_DisConnectDevice();
    WaitFrameCallsDone();
    {
        std::lock_guard<std::mutex> b(m_xDriverBuffer);
        m_pFrameBuffer.reset();
    }
    m_pGvcp.reset();  // joins the keep-alive thread before its socket goes
    m_pResendGvcp.reset();
    m_pGvsp.reset();
    m_pControlNet.reset();
    m_pEventNet.reset();
    m_pStreamNet.reset();
    m_pStopNet.reset();
    m_pResendNet.reset();
    m_pFrameEvent.reset();
    m_xmlData.clear();
    m_xmlData.shrink_to_fit();
    m_pUpgrade.reset();
    m_pNodeMap.reset();  // before the port it is connected to
    m_pPort.reset();
    m_driver.Close();
    // The log is given back last, so every earlier step can still log.
    if (m_bLogReference) {
        m_bLogReference = false;
        DestroyAsyncLog();
    }
}

uint32_t CGiGEVisionManager::GiGEVision_SetNetModule(const _LM_IP_INFO_* info) {
    // Needs Init to have created the GVCP channel and control socket.
    if (!m_pGvcp || !m_pControlNet) return kErrCallOrder;
    m_nHostIp = info->nHostIp;
    m_nDevIp = info->nDevIp;
    // Paired with the device's own GVCP port (3956 as callers pass it), so that
    // its answers are the only datagrams the socket takes.
    if (m_pControlNet->SetConnect(m_nHostIp, 0, m_nDevIp, DevicePort(*info)) != 0) {
        GEV_LOG(kLogError, "gvcp connect device fail! SetConnect NetExport[%x], devIP[%x]\r\n", m_nHostIp, m_nDevIp);
        return kErrNetwork;
    }
    if (!m_pStreamNet) return kErrCallOrder;
    // Device port 0: the stream socket takes the device's datagrams from any source port.
    if (m_pStreamNet->SetConnect(m_nHostIp, 0, m_nDevIp, 0) != 0) {
        GEV_LOG(kLogError, "gvsp connect device fail! SetConnect NetExport[%x], devIP[%x]\r\n", m_nHostIp, m_nDevIp);
        return kErrNetwork;
    }
    // The local address and port the stream socket was bound to are kept here.
    m_nStreamHostIp = m_pStreamNet->UDP_GetSocketHostIp();
    m_nStreamHostPort = m_pStreamNet->UDP_GetSocketHostPort();
    GEV_LOG(kLogError, "connecting device ... hostIP[%x], hostPort[%d], devIP[%x]\r\n", m_nStreamHostIp,
            m_nStreamHostPort, m_nDevIp);
    // Copied into the member before its address is handed to the GVCP object, so that pointer
    // outlives the caller's struct.
    m_stIpInfo = *info;
    m_pGvcp->GVCP_SetDeviceIpInfo(&m_stIpInfo);
    m_pGvcp->GVCP_SetNetObject(m_pControlNet.get());
    if (m_pGvsp) m_pGvsp->SetStreamSocket(m_pStreamNet->UDP_GetSocket());
    return kOk;
}

// Events come from the device's message channel, whose source port is its own
// choice: the socket takes datagrams from the device's address on any port.
uint32_t CGiGEVisionManager::OpenEventChannel() {
    // Without an event socket, events are skipped and connecting goes on.
    if (!m_pEventNet) return kOk;
    GEV_LOG(kLogInfo, "m_nUpNetExport[%x], m_nUpDevIP[%x]\r\n", m_nHostIp, m_nDevIp);
    if (m_pEventNet->SetConnect(m_nHostIp, 0, m_nDevIp, 0) != 0) {
        GEV_LOG(kLogError, "event connect device fail! SetConnect NetExport[%x], devIP[%x]\r\n", m_nHostIp, m_nDevIp);
        return kErrNetwork;
    }
    m_nEventHostIp = m_pEventNet->UDP_GetSocketHostIp();
    m_nEventHostPort = m_pEventNet->UDP_GetSocketHostPort();
    uint32_t channels = 0;
    // The destination is written only when the count reads back with its lowest bit set, as with a
    // count of 1. Write failures are logged, not returned.
    if (m_pGvcp->GVCP_ReadReg(gvcp::kRegMessageChannelCount, &channels) == kOk && (channels & 1)) {
        uint32_t r = m_pGvcp->GVCP_WriteReg(gvcp::kRegMessageChannelDestination, m_nEventHostIp);
        if (r != kOk) GEV_LOG(kLogError, "failed in GiGEVision_SetEventChannelDestination[%x]\r\n", r);
        else if ((r = m_pGvcp->GVCP_WriteReg(gvcp::kRegMessageChannelPort, m_nEventHostPort)) != kOk)
            GEV_LOG(kLogError, "failed in GiGEVision_SetStreamChannelDestinationPort[%x]\r\n", r);
    }
    std::lock_guard<std::recursive_mutex> t(m_xTeardown);
    // A thread that is running or not yet joined is not started twice. If the thread cannot be
    // created, the flag is cleared and connecting still succeeds.
    if (!m_bEventRunning && !m_eventThread.joinable()) {
        m_bEventRunning = true;
        try {
            m_eventThread = std::thread([this] { EVENTThreadProc(); });
        } catch (...) {
            m_bEventRunning = false;
        }
    }
    return kOk;
}

uint32_t CGiGEVisionManager::GiGEVision_ConnectDevice(const _LM_IP_INFO_* info, uint32_t accessMode, uint16_t key) {
    if (!info) return kErrParameter;
    // Refused before any network traffic when the open driver reports an unsupported version.
    if (m_bDriverPath && m_driver.IsOpen() && !CFilterDriver::VersionSupported(m_driver.Version()))
        return LM_E_VERSION;
    uint32_t r = GiGEVision_SetNetModule(info);
    if (r == kOk) {
        m_nAccessMode = accessMode;
        r = m_pGvcp->GVCP_SetAccessPrivilege(accessMode, key);
        if (r != kOk) GEV_LOG(kLogError, "GVCP_GetAccessPrivilege [%d][%x]\r\n", accessMode, r);
    }
    if (r == kOk) r = OpenEventChannel();
    if (r == kOk) {
        // The location is read once. Together with the cached m_xmlData, a reconnect reuses the
        // fetched description until Release clears it.
        if (m_stXml.nLength == 0) ReadDescriptionLocation();
        r = GiGEVision_LoadXML();
        if (r != kOk) GEV_LOG(kLogError, "GiGEVision_LoadXML [%x]\r\n", r);
    }
    if (r == kOk) {
        m_pGvcp->GVCP_StartKeepAlive();
        r = InitGenICam();
        if (r != kOk) GEV_LOG(kLogError, "InitGenICam error [%x]\r\n", r);
    }
    if (r == kOk) {
        r = m_pGvcp->GVCP_ReadReg(gvcp::kRegHeartbeatTimeout, &m_nHeartbeatTimeout);
        if (r == kOk) r = m_pGvcp->GVCP_ReadReg(gvcp::kRegGvcpCapability, &m_nGvcpCapability);
        if (r != kOk) GEV_LOG(kLogError, "GVCP_ReadReg error [%x]\r\n", r);
    }
    // A resend channel is set up only when the capability bit is set.
    if (r == kOk && (m_nGvcpCapability & gvcp::kCapabilityPacketResend)) r = ConnectResendChannel();
    if (r != kOk) {
        GEV_LOG(kLogError, "connect device failed! [%x]\r\n", r);
        return r;
    }
    // Set only after every step has succeeded.
    m_bConnected = true;
    return kOk;
}

// A second socket and GVCP object paired with the same device port, so resend traffic does not
// share the control channel. It starts with percent 10 and timeout 50.
uint32_t CGiGEVisionManager::ConnectResendChannel() {
    uint32_t r = OpenSocket(m_pResendNet, 0);
    if (r != kOk) return r;
    if (m_pResendNet->SetConnect(m_nHostIp, 0, m_nDevIp, DevicePort(m_stIpInfo)) != 0) {
        GEV_LOG(kLogError, "gvcp connect device fail! SetConnect NetExport[%x], devIP[%x]\r\n", m_nHostIp, m_nDevIp);
        return kErrNetwork;
    }
    if (!m_pResendGvcp) m_pResendGvcp.reset(new (std::nothrow) CGigEVisionGVCP);
    if (!m_pResendGvcp) return kErrResource;
    m_pResendGvcp->GVCP_SetDeviceIpInfo(&m_stIpInfo);
    m_pResendGvcp->GVCP_SetNetObject(m_pResendNet.get());
    m_nResendPercent = 10;
    m_nResendTimeout = 50;
    m_bResendOn = true;
    return kOk;
}

uint32_t CGiGEVisionManager::ReadDescriptionLocation() {
    if (!m_pGvcp) return kErrCallOrder;
    // Fills m_stXml with the description's address, length and zip kind.
    return m_pGvcp->GVCP_GetLocalXmlInfo(&m_stXml);
}

// The whole stored file, zipped or not; a short read keeps nothing. The length
// is the camera's word: refused above the bound before anything is allocated,
// and the buffer grows only with what arrives.
uint32_t CGiGEVisionManager::FetchWholeDescription() {
    // An already fetched file is returned from the cache.
    if (!m_xmlData.empty()) return kOk;
    if (m_stXml.nLength == 0) return LM_E_GIGE_PACKET;
    if (m_stXml.nLength > LM_MAX_DESCRIPTION_SIZE) {
        GEV_LOG(kLogError, "xml length [%u] beyond [%u]\r\n", m_stXml.nLength, LM_MAX_DESCRIPTION_SIZE);
        return LM_E_GIGE_PACKET;
    }
    std::vector<uint8_t> bytes;
    uint32_t read = 0;
    while (read < m_stXml.nLength) {
        // With a length of 2,500,000, the pieces are 1,048,576, 1,048,576 and 402,848.
        const uint32_t step = std::min(m_stXml.nLength - read, kFetchStep);
        try {
            bytes.resize(size_t(read) + step);
        } catch (...) {
            return kErrResource;
        }
        uint32_t got = 0;
        const uint32_t r = m_pGvcp->GVCP_ReadMem(m_stXml.nAddress + read, step, bytes.data() + read, step, &got);
        if (r != kOk) return r;
        read += got;
        // A piece shorter than asked ends the loop. Whatever arrived up to then is kept, and only
        // a fetch that got nothing fails.
        if (got < step) break;
    }
    if (read == 0) {
        GEV_LOG(kLogError, "Get xml failed! nXmlDataLen[%d], nReadXmlDataLen[%d] \r\n", m_stXml.nLength, read);
        return LM_E_GIGE_PACKET;
    }
    bytes.resize(read);
    // The member is filled only on success, so a failed fetch leaves it empty and the next call
    // tries again.
    m_xmlData.swap(bytes);
    return kOk;
}

uint32_t CGiGEVisionManager::GiGEVision_LoadXML() {
    if (!m_pGvcp) return kErrCallOrder;
    return FetchWholeDescription();
}

uint32_t CGiGEVisionManager::InitGenICam() {
    if (!m_pNodeMap) return kErrCallOrder;
    // Only nZip 0 (plain) and 1 (zipped) are accepted.
    if (m_stXml.nZip > 1) {
        GEV_LOG(kLogError, "InitGenICam:This type(%d) is not support.\n", m_stXml.nZip);
        return kErrParameter;
    }
    try {
        // Loaded from memory in both cases; the plain file is also left for the user.
        if (m_stXml.nZip == 1) {
            m_pNodeMap->_LoadXMLFromZIPData(m_xmlData.data(), m_xmlData.size());
        } else {
            WriteUserCopy(kPlainCopyName, m_xmlData);
            m_pNodeMap->_LoadXMLFromData(m_xmlData.data(), m_xmlData.size());
        }
        if (!m_pPort) {
            GEV_LOG(kLogError, "m_pcGigEVTransLayer is NULL.\n");
            return kErrCallOrder;
        }
        m_pNodeMap->_Connect(m_pPort.get(), "Device");
    } catch (const GenICam::GenericException& e) {
        // The failing plain or zipped file is written out as error.xml.
        WriteUserCopy(kFailedCopyName, m_xmlData);
        GEV_LOG(kLogError, "[InitGenICam]: [%s] \r\n", e.GetDescription());
        return kErrGenICam;
    } catch (...) {
        GEV_LOG(kLogError, "[InitGenICam]: other error \r\n");
        return kErrGenICam;
    }
    return kOk;
}

uint32_t CGiGEVisionManager::GiGEVision_GetGenICamXMLSize(uint32_t* size) {
    if (!size) return kErrParameter;
    if (!m_pGvcp) return kErrCallOrder;
    // The location is read lazily, so this works before a connect has fetched anything.
    if (m_stXml.nLength == 0) {
        const uint32_t r = ReadDescriptionLocation();
        if (r != kOk) return r;
    }
    *size = m_stXml.nLength;
    return kOk;
}

uint32_t CGiGEVisionManager::GiGEVision_GetGenICamZip(uint8_t* buffer, uint32_t size, uint32_t* length) {
    if (!length || !buffer) return kErrParameter;
    if (!m_pGvcp) return kErrCallOrder;
    if (m_stXml.nLength == 0) {
        const uint32_t r = ReadDescriptionLocation();
        if (r != kOk) return r;
    }
    // Only a description stored zipped is given out here.
    if (m_stXml.nZip != 1) return kErrSupport;
    uint32_t r = FetchWholeDescription();
    if (r != kOk) return r;
    *length = static_cast<uint32_t>(m_xmlData.size());
    if (size < m_xmlData.size()) return kErrBufferSmall;
    std::memcpy(buffer, m_xmlData.data(), m_xmlData.size());
    return kOk;
}

uint32_t CGiGEVisionManager::GiGEVision_GetGenICamXML(uint8_t* buffer, uint32_t size, uint32_t* length) {
    if (!length || !buffer) return kErrParameter;
    if (!m_pGvcp) return kErrCallOrder;
    if (m_stXml.nLength == 0) {
        const uint32_t r = ReadDescriptionLocation();
        if (r != kOk) return r;
    }
    const uint32_t r = FetchWholeDescription();
    if (r != kOk) return r;  // never hand out a file that was not read
    // A plain file is copied only when it fits, and the length is set only then.
    if (m_stXml.nZip != 1) {
        if (size < m_xmlData.size()) return kErrParameter;
        std::memcpy(buffer, m_xmlData.data(), m_xmlData.size());
        *length = static_cast<uint32_t>(m_xmlData.size());
        return kOk;
    }
    return GiGEVision_GetXmlDataFromZipData(m_xmlData.data(), static_cast<uint32_t>(m_xmlData.size()), buffer, size,
                                            length);
}

uint32_t CGiGEVisionManager::GiGEVision_GetXmlDataFromZipData(const uint8_t* zip, uint32_t zipLength, uint8_t* buffer,
                                                              uint32_t size, uint32_t* length) {
    if (!buffer || !zip || !length) return kErrParameter;
    std::vector<char> text;
    // Only the first entry of the archive is used.
    if (!GenApi::UnzipFirstEntry(zip, zipLength, text)) return kErrGenICam;  // bounded by LM_MAX_DESCRIPTION_SIZE
    const uint32_t unpacked = static_cast<uint32_t>(text.size());  // the unzip limit keeps it in range
    *length = unpacked;
    // The unpacked size is already in *length, so the caller can retry with a bigger buffer.
    if (size < unpacked) return LM_E_FRAMEBUF_SMALL;
    std::memcpy(buffer, text.data(), unpacked);
    const uint32_t removed = DeleteBOM(buffer, unpacked);  // never past the text: the rest of the buffer is stale
    *length = unpacked > removed ? unpacked - removed : 0;
    return kOk;
}

uint32_t CGiGEVisionManager::GiGEVision_SetNetTransMode(_NET_TRANS_MODE_ mode) {
    // Only while connected and not grabbing.
    if (!m_bConnected || m_bGrabbing) return kErrCallOrder;
    if (mode != LM_GEV_TRANS_DRIVER && mode != LM_GEV_TRANS_SOCKET) return kErrParameter;
    // Only the flag changes here.
    m_bDriverPath = mode == LM_GEV_TRANS_DRIVER;
    return kOk;
}

uint32_t CGiGEVisionManager::GiGEVision_GetNetTransMode(_NET_TRANS_MODE_* mode) {
    if (!mode) return kErrParameter;
    if (!m_bConnected) return kErrCallOrder;
    *mode = m_bDriverPath ? LM_GEV_TRANS_DRIVER : LM_GEV_TRANS_SOCKET;
    return kOk;
}

void CGiGEVisionManager::SendStop(uint32_t ip, uint16_t port) {
    static const char kStop[4] = {'s', 't', 'o', 'p'};
    // Sent only from the stop socket, which Init opens in socket mode, and only to a nonzero port.
    // Otherwise nothing is sent.
    if (m_pStopNet && port) m_pStopNet->UDP_Writen(kStop, sizeof(kStop), ip, port);
}

void CGiGEVisionManager::StopEventThread() {
    // m_bEventRunning is cleared before the stop datagram goes and the thread is joined. A second
    // call finds no joinable thread and returns.
    std::lock_guard<std::recursive_mutex> t(m_xTeardown);
    m_bEventRunning = false;
    if (!m_eventThread.joinable()) return;
    SendStop(m_nStreamHostIp, m_nEventHostPort);
    m_eventThread.join();
}

uint32_t CGiGEVisionManager::GiGEVision_DisConnectDevice() {
    GEV_LOG(kLogInfo, "disconnect device ...\r\n");
    // Acquisition and the event thread are stopped before privilege is released and keep-alive
    // ends.
    GiGEVision_StopAcquisition();
    m_bStartedOnce = false;
    StopEventThread();
    if (!m_pGvcp) return kOk;
    uint32_t r = kOk;
    // Never while holding the teardown lock: a release after a device loss may
    // be waiting for it on the keep-alive thread that this joins.
    if (m_pGvcp->GVCP_GetDeviceIpInfo()->nDevIp != 0) r = m_pGvcp->GVCP_ReleasePrivilege();
    m_pGvcp->GVCP_StopKeepAlive();
    m_bConnected = false;
    return r;
}

void CGiGEVisionManager::ReleaseCB(void* manager) {
    // The static entry the GVCP channel calls. Its argument is the manager registered in Init.
    if (manager) static_cast<CGiGEVisionManager*>(manager)->ReleaseInThread();
}

// On the keep-alive thread after a device loss. It shares the teardown lock
// with the caller's stop and disconnect, so that one thread joins each thread.
void CGiGEVisionManager::ReleaseInThread() {
    // The mutex is recursive, so StopEventThread below can take the same lock again on this
    // thread.
    std::lock_guard<std::recursive_mutex> t(m_xTeardown);
    if (m_bStartedOnce) StopAcquisitionLocked();
    m_bStartedOnce = false;
    StopEventThread();
}

uint32_t CGiGEVisionManager::GiGEVision_ForceIp(uint16_t macHigh, uint32_t macLow, uint32_t ip, uint32_t mask,
                                                uint32_t gateway, uint32_t hostIp) {
    if (!m_pGvcp || !m_pControlNet) return kErrCallOrder;
    _LM_NET_PORT_INFO_LIST_ list;
    std::memset(&list, 0, sizeof(list));
    m_pControlNet->GetIpList(&list);
    // The socket is pinned to the local interface whose address equals hostIp. A hostIp of 0, or
    // no match, leaves the socket's own choice.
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
    // Lengths 0 to 4 are accepted. The first length bytes of the host-order value are copied, e.g.
    // 44 33 for 0x11223344 and length 2 on a little-endian host.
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
    // The buffer fills the word from its start and the rest stays zero. For example, length 2 with
    // bytes 12 34 gives the word 12 34 00 00.
    std::memcpy(word, buffer, static_cast<size_t>(length));
    return m_pGvcp->GVCP_WriteReg(static_cast<uint32_t>(address), gvcp::GetU32(word));
}

// A length outside 32 bits would be cut to another length: -1 would read past
// the caller's buffer, 2^32 would do nothing and answer success.
uint32_t CGiGEVisionManager::ReadMem(void* buffer, int64_t address, int64_t length) {
    if (!buffer || length < 0 || length > int64_t(UINT32_MAX)) return kErrParameter;
    if (!m_pGvcp) return kErrCallOrder;
    uint32_t read = 0;
    const uint32_t n = static_cast<uint32_t>(length);
    // The same count is passed as the request size and the buffer size.
    return m_pGvcp->GVCP_ReadMem(static_cast<uint32_t>(address), n, buffer, n, &read);
}

uint32_t CGiGEVisionManager::WriteMem(const void* buffer, int64_t address, int64_t length) {
    if (!buffer || length < 0 || length > int64_t(UINT32_MAX)) return kErrParameter;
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

// Uses the addresses from the last SetNetModule, which are 0 before any connect.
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
    // Lengths above 4 go as a memory read straight into the node map's buffer.
    if (length > kMaxRegisterBytes) {
        uint32_t read = 0;
        self->m_pGvcp->GVCP_ReadMem(static_cast<uint32_t>(address), length, buffer, length, &read);
        return;
    }
    uint32_t value = 0;
    if (self->m_pGvcp->GVCP_ReadReg(static_cast<uint32_t>(address), &value) != kOk) return;
    uint8_t word[4];
    // The register value is laid out in wire order, and its first length bytes are copied. A
    // failed read leaves the buffer untouched.
    gvcp::PutU32(word, value);
    std::memcpy(buffer, word, length);
}

void CGiGEVisionManager::VirtualWriteMemCB(uint64_t address, uint32_t length, uint8_t* buffer, void* user) {
    auto* self = static_cast<CGiGEVisionManager*>(user);
    if (!self || !self->m_pGvcp || !buffer) return;
    if (length > kMaxRegisterBytes) {
        uint16_t written = 0;
        const uint32_t r = self->m_pGvcp->GVCP_WriteMem(static_cast<uint32_t>(address), buffer, length, &written);
        // Only the latest refused write is kept; each failure overwrites the last one.
        if (r != kOk) self->m_nPortWriteError = r;
        return;
    }
    uint8_t word[4] = {0, 0, 0, 0};
    std::memcpy(word, buffer, length);
    const uint32_t r = self->m_pGvcp->GVCP_WriteReg(static_cast<uint32_t>(address), gvcp::GetU32(word));
    if (r != kOk) self->m_nPortWriteError = r;
}
