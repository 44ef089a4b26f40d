#include "CGigEVisionGVCP.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <system_error>
#include <utility>

#include "AwaitAnswer.h"
#include "CNetUdp.h"
#include "GevLog.h"
#include "GevResult.h"
#include "GvcpProtocol.h"

using namespace lmgev;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kMaxCmdTimeoutMs = 10000;
constexpr uint32_t kAttempts = 2;
constexpr uint32_t kMinHeartbeatMs = 500;
constexpr uint32_t kOneShotWaitUs = 500000;       // force IP, probe, raw command
constexpr uint32_t kDiscoveryBudgetUs = 100000;   // the wait for each discovery answer
constexpr int kDiscoveryWindowMs = 2000;          // answers that never stop still end the discovery
constexpr uint32_t kKeepAliveRetryMs = 200;  // the least time between failing privilege reads
constexpr uint32_t kKeepAliveYieldMs = 10;   // the least pause after a failed one
constexpr uint32_t kMaxZeroProgressWrites = 3;

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Read period of the keep-alive for a heartbeat time-out h: never more than a
// third of it, so that a lost read and its resend still reach the device within
// about two thirds of its time-out.
uint32_t PeriodFromHeartbeat(uint32_t h) { return std::min<uint32_t>(h / 3, 1000); }

// Read time-out for a heartbeat time-out h (500 ms while h is not known yet).
uint32_t ReadTimeoutFromHeartbeat(uint32_t h) {
    const uint32_t t = h / 3;
    if (t == 0) return 500;
    return std::clamp<uint32_t>(t, 200, 500);
}

// The keep-alive's reads wait by the heartbeat time-out whatever the other commands were given
// (only a shorter time-out is kept), so that a lost read and its resend still come within about
// two thirds of it.
uint32_t KeepAliveReadTimeout(uint32_t h, uint32_t commandTimeoutMs) {
    const uint32_t t = ReadTimeoutFromHeartbeat(h);
    return commandTimeoutMs != 0 ? std::min(t, commandTimeoutMs) : t;
}

}  // namespace

CGigEVisionGVCP::CGigEVisionGVCP()
    : m_cbException(nullptr),
      m_cbRelease(nullptr),
      m_stDevice{},
      m_pNet(nullptr),
      m_nNextRequestId(1),
      m_bExit(0),
      m_nHeartbeatTimeout(0),
      m_bHeartbeatChanged(1),
      m_pExceptionUser(nullptr),
      m_pReleaseUser(nullptr),
      m_bPrivilegeReleased(0),
      m_nPrivilegeValue(0),
      m_nCmdTimeoutMs(0) {}

// The keep-alive thread is joined before the socket is forgotten: it may be
// in the middle of an exchange on it.
CGigEVisionGVCP::~CGigEVisionGVCP() {
    GVCP_StopKeepAlive();
    m_pNet = nullptr;
}

void CGigEVisionGVCP::GVCP_SetDeviceIpInfo(const _LM_IP_INFO_* info) {
    if (info) m_stDevice = *info;
}

uint32_t CGigEVisionGVCP::GVCP_GetReqId() const { return gvcp::NormalizeRequestId(m_nNextRequestId); }

uint32_t CGigEVisionGVCP::GVCP_GetErrCode(uint16_t status) { return gvcp::StatusToCode(status); }

uint32_t CGigEVisionGVCP::GVCP_SetCmdTimeout(uint32_t ms) {
    if (ms > kMaxCmdTimeoutMs) return kErrParameter;
    m_nCmdTimeoutMs = ms;
    return kOk;
}

uint32_t CGigEVisionGVCP::GVCP_ReadTimeoutMs() const {
    if (m_nCmdTimeoutMs != 0) return m_nCmdTimeoutMs;
    return ReadTimeoutFromHeartbeat(m_nHeartbeatTimeout);
}

// One exchange: send, wait for the answer, one resend with the same id, wait
// again. Only an acknowledge with this command's id and acknowledge code, from
// the device, answers it; whatever else arrives is passed over without ending
// or shortening the wait. Every command takes a fresh id and nothing queued
// before the send is taken, so a late acknowledge of an earlier command can
// never pass for this one.
uint32_t CGigEVisionGVCP::GVCP_WriteCmd(void* command, uint32_t commandLength, void* ack, uint32_t ackSize,
                                        uint32_t* ackLength) {
    return SendCommand(command, commandLength, ack, ackSize, ackLength, 0);
}

// timeoutMs 0: the channel's read time-out.
uint32_t CGigEVisionGVCP::SendCommand(void* command, uint32_t commandLength, void* ack, uint32_t ackSize,
                                      uint32_t* ackLength, uint32_t timeoutMs) {
    if (!command || commandLength < gvcp::kHeaderSize || commandLength > gvcp::kPacketSize || !m_pNet)
        return kErrParameter;
    if (ack && (ackSize < gvcp::kHeaderSize || !ackLength)) return kErrParameter;
    if (m_bExit) {
        GEV_LOG(kLogError, "GVCP_WriteCmd fail [%x], because m_bExit \r\n", kErrNetwork);
        return kErrNetwork;
    }
    std::lock_guard<std::recursive_mutex> lock(m_xCommand);
    return Exchange(static_cast<uint8_t*>(command), commandLength, static_cast<uint8_t*>(ack), ackSize,
                    ackLength, timeoutMs);
}

// The id for the next command; every command takes a fresh one.
uint16_t CGigEVisionGVCP::TakeRequestId() {
    const uint16_t id = static_cast<uint16_t>(GVCP_GetReqId());
    m_nNextRequestId = gvcp::NormalizeRequestId(id + 1u);
    return id;
}

uint32_t CGigEVisionGVCP::Exchange(uint8_t* cmd, uint32_t length, uint8_t* ack, uint32_t ackSize,
                                   uint32_t* ackLength, uint32_t timeoutMs) {
    const uint16_t id = TakeRequestId();
    gvcp::SetRequestId(cmd, id);
    const uint16_t code = gvcp::CommandCodeOf(cmd);
    const uint32_t timeoutUs = (timeoutMs != 0 ? timeoutMs : GVCP_ReadTimeoutMs()) * 1000;
    DrainLateAnswers();

    for (uint32_t attempt = 0; attempt < kAttempts; ++attempt) {
        const bool last = attempt + 1 == kAttempts;
        int32_t sent = m_pNet->UDP_Writen(cmd, static_cast<int32_t>(length), m_stDevice.nDevIp,
                                          static_cast<uint16_t>(m_stDevice.nDevPort));
        if (sent <= 0) {
            GEV_LOG(kLogError, "gvcp UDP_Writen pre send len[%d], IP[%x], Port[%d], return[%d]!\r\n",
                    static_cast<int>(length), m_stDevice.nDevIp, static_cast<int>(m_stDevice.nDevPort), sent);
            if (last) return kErrNetwork;
            continue;
        }
        if (!ack) return kOk;
        uint32_t srcIp = 0;
        uint16_t srcPort = 0;
        const auto read = FromSocketInUse(m_pNet, ack, static_cast<int32_t>(ackSize), &srcIp, &srcPort);
        const int32_t r = AwaitAnswer(timeoutUs, read, [&](int32_t n) {
            return srcIp == m_stDevice.nDevIp && srcPort == m_stDevice.nDevPort &&
                   gvcp::AckAnswers(ack, static_cast<size_t>(n), code, id);
        });
        if (r >= 0) {
            *ackLength = static_cast<uint32_t>(r);
            return kOk;
        }
        GEV_LOG(kLogError, "gvcp no acknowledge within nRequestTimeOut[%d] us, return[%d]!\r\n",
                static_cast<int>(timeoutUs), r);
        if (last) return kErrNetwork;
    }
    return kErrNetwork;
}

// Whatever is queued before a command goes out cannot answer it: a late or
// misnumbered acknowledge of an earlier command is dropped here, so that it can
// never pass for the answer of the next one whatever id it carries. Every queued
// datagram goes, an empty one too.
void CGigEVisionGVCP::DrainLateAnswers() { m_pNet->UDP_DiscardPendingAll(); }

// Sends a built command and takes its acknowledge into ack (kPacketSize bytes); kErrBusy when no
// answer came. timeoutMs 0: the channel's read time-out.
uint32_t CGigEVisionGVCP::Acknowledged(uint8_t* cmd, size_t length, uint8_t* ack, uint32_t* ackLength,
                                       gvcp::AckHeader* header, uint32_t timeoutMs) {
    *ackLength = 0;
    *header = gvcp::AckHeader{};
    uint32_t r = SendCommand(cmd, static_cast<uint32_t>(length), ack, gvcp::kPacketSize, ackLength, timeoutMs);
    if (r != kOk) return r;
    if (*ackLength == 0) return kErrBusy;
    gvcp::ParseAckHeader(ack, *ackLength, header);
    return kOk;
}

uint32_t CGigEVisionGVCP::GVCP_ReadMultiReg(_LM_REG_PARAM_* pairs, uint32_t count) {
    return ReadRegisters(pairs, count, 0);
}

uint32_t CGigEVisionGVCP::ReadRegisters(_LM_REG_PARAM_* pairs, uint32_t count, uint32_t timeoutMs) {
    if (!pairs || count == 0 || count > gvcp::kMaxReadRegs) return kErrParameter;
    uint8_t cmd[gvcp::kPacketSize];
    uint8_t ack[gvcp::kPacketSize];
    uint32_t addresses[gvcp::kMaxReadRegs];
    for (uint32_t i = 0; i < count; ++i) addresses[i] = pairs[i].nAddress;
    size_t n = gvcp::BuildReadReg(cmd, addresses, count);
    uint32_t ackLength = 0;
    gvcp::AckHeader h{};
    uint32_t r = Acknowledged(cmd, n, ack, &ackLength, &h, timeoutMs);
    if (r != kOk) return r;
    if (h.status != gvcp::kStatusSuccess) return GVCP_GetErrCode(h.status);
    if (ackLength < gvcp::kHeaderSize + 4 * count) return kErrPacket;
    for (uint32_t i = 0; i < count; ++i) pairs[i].nValue = gvcp::GetU32(ack + gvcp::kHeaderSize + 4 * i);
    return kOk;
}

uint32_t CGigEVisionGVCP::GVCP_ReadReg(uint32_t address, uint32_t* value) { return ReadRegister(address, value, 0); }

uint32_t CGigEVisionGVCP::ReadRegister(uint32_t address, uint32_t* value, uint32_t timeoutMs) {
    if (!value) return kErrParameter;
    _LM_REG_PARAM_ p{address, 0};
    uint32_t r = ReadRegisters(&p, 1, timeoutMs);
    if (r != kOk) return r;
    *value = p.nValue;
    if (address == gvcp::kRegHeartbeatTimeout) {
        m_bHeartbeatChanged = 1;
        WakeKeepAlive();
    }
    return kOk;
}

uint32_t CGigEVisionGVCP::GVCP_WriteMultiReg(const _LM_REG_PARAM_* pairs, uint32_t count, uint16_t* index) {
    if (!pairs || !index || count == 0 || count > gvcp::kMaxWriteRegs) return kErrParameter;
    uint8_t cmd[gvcp::kPacketSize];
    uint8_t ack[gvcp::kPacketSize];
    uint32_t addresses[gvcp::kMaxWriteRegs];
    uint32_t values[gvcp::kMaxWriteRegs];
    for (uint32_t i = 0; i < count; ++i) {
        addresses[i] = pairs[i].nAddress;
        values[i] = pairs[i].nValue;
    }
    size_t n = gvcp::BuildWriteReg(cmd, addresses, values, count);
    uint32_t ackLength = 0;
    gvcp::AckHeader h{};
    uint32_t r = Acknowledged(cmd, n, ack, &ackLength, &h);
    if (r != kOk) return r;
    if (ackLength >= 12) *index = gvcp::GetU16(ack + 10);
    return GVCP_GetErrCode(h.status);
}

uint32_t CGigEVisionGVCP::GVCP_WriteReg(uint32_t address, uint32_t value) {
    _LM_REG_PARAM_ p{address, value};
    uint16_t index = 0;
    uint32_t r = GVCP_WriteMultiReg(&p, 1, &index);
    if (r == kOk && address == gvcp::kRegHeartbeatTimeout) {
        m_nHeartbeatTimeout = std::max(value, kMinHeartbeatMs);
        m_bHeartbeatChanged = 1;
        WakeKeepAlive();
    }
    return r;
}

// Memory reads in chunks of at most 536 bytes. Each answer is taken only
// within the bytes received and the bytes asked for; a length that is not a
// multiple of 4 is requested rounded up and the surplus is dropped.
uint32_t CGigEVisionGVCP::GVCP_ReadMem(uint32_t address, uint32_t length, void* buffer, uint32_t bufferSize,
                                       uint32_t* bytesRead) {
    if (!buffer || !bytesRead) return kErrParameter;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t offset = 0;
    uint32_t remaining = length;
    uint8_t cmd[gvcp::kPacketSize];
    uint8_t ack[gvcp::kPacketSize];
    while (remaining > 0) {
        const uint32_t chunk = gvcp::RoundUp4(std::min(remaining, gvcp::kMaxMemChunk));
        size_t n = gvcp::BuildReadMem(cmd, address + offset, static_cast<uint16_t>(chunk));
        uint32_t ackLength = 0;
        gvcp::AckHeader h{};
        uint32_t r = Acknowledged(cmd, n, ack, &ackLength, &h);
        if (r != kOk) return r;
        if (h.status != gvcp::kStatusSuccess) return GVCP_GetErrCode(h.status);
        if (h.length < 4 || ackLength < 12) return kErrPacket;
        const uint32_t got = h.length - 4u;
        if (got == 0 || got > chunk || got > ackLength - 12) return kErrPacket;
        const uint32_t take = std::min(got, remaining);
        if (take > bufferSize - offset) return kErrParameter;
        std::memcpy(out + offset, ack + 12, take);
        *bytesRead += take;
        offset += take;
        remaining -= take;
    }
    return kOk;
}

uint32_t CGigEVisionGVCP::GVCP_WriteMem(uint32_t address, const void* data, uint32_t length,
                                        uint16_t* bytesWritten) {
    if (!data || !bytesWritten) return kErrParameter;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint32_t offset = 0;
    uint32_t remaining = length;
    uint32_t stalls = 0;
    uint8_t cmd[gvcp::kPacketSize];
    uint8_t ack[gvcp::kPacketSize];
    while (remaining > 0) {
        const uint32_t chunk = std::min(remaining, gvcp::kMaxMemChunk);
        size_t n = gvcp::BuildWriteMem(cmd, address + offset, in + offset, chunk);
        uint32_t ackLength = 0;
        gvcp::AckHeader h{};
        uint32_t r = Acknowledged(cmd, n, ack, &ackLength, &h);
        if (r != kOk) return r;
        const uint32_t index = ackLength >= 12 ? gvcp::GetU16(ack + 10) : 0;
        if (h.status != gvcp::kStatusSuccess) {
            *bytesWritten = static_cast<uint16_t>(*bytesWritten + index);
            return GVCP_GetErrCode(h.status);
        }
        const uint32_t accepted = std::min(index, chunk);
        // A device that keeps accepting nothing would hold the channel forever.
        if (accepted == 0 && ++stalls >= kMaxZeroProgressWrites) return kErrBusy;
        if (accepted != 0) stalls = 0;
        *bytesWritten = static_cast<uint16_t>(*bytesWritten + accepted);
        offset += accepted;
        remaining -= accepted;
    }
    return kOk;
}

uint32_t CGigEVisionGVCP::GVCP_PacketResend(uint16_t channel, int64_t blockId, int32_t first, int32_t last) {
    uint8_t cmd[gvcp::kPacketSize];
    size_t n = gvcp::BuildPacketResend(cmd, channel, static_cast<uint64_t>(blockId), static_cast<uint32_t>(first),
                                       static_cast<uint32_t>(last));
    return GVCP_WriteCmd(cmd, static_cast<uint32_t>(n), nullptr, 0, nullptr);
}

uint32_t CGigEVisionGVCP::GVCP_PacketResend_V20(uint16_t channel, int64_t blockId, uint32_t first,
                                                uint32_t last) {
    uint8_t cmd[gvcp::kPacketSize];
    size_t n = gvcp::BuildPacketResendExtended(cmd, channel, static_cast<uint64_t>(blockId), first, last);
    return GVCP_WriteCmd(cmd, static_cast<uint32_t>(n), nullptr, 0, nullptr);
}

// Status of an acknowledged command, or its failure.
uint32_t CGigEVisionGVCP::StatusOf(uint8_t* cmd, size_t length) {
    uint8_t ack[gvcp::kPacketSize];
    uint32_t ackLength = 0;
    gvcp::AckHeader h{};
    uint32_t r = Acknowledged(cmd, length, ack, &ackLength, &h);
    return r != kOk ? r : GVCP_GetErrCode(h.status);
}

uint32_t CGigEVisionGVCP::GVCP_Action(int32_t deviceKey, int32_t groupKey, int32_t groupMask, int64_t actionTime) {
    uint8_t cmd[gvcp::kPacketSize];
    size_t n = gvcp::BuildAction(cmd, static_cast<uint32_t>(deviceKey), static_cast<uint32_t>(groupKey),
                                 static_cast<uint32_t>(groupMask), static_cast<uint64_t>(actionTime));
    return StatusOf(cmd, n);
}

uint32_t CGigEVisionGVCP::GVCP_Event(_LM_EVENT_PARAM_ event) { return GVCP_MultiEvent(&event, 1); }

uint32_t CGigEVisionGVCP::GVCP_MultiEvent(const _LM_EVENT_PARAM_* events, uint32_t count) {
    if (!events || count == 0 || count > gvcp::kMaxEvents) return kErrParameter;
    gvcp::EventItem items[gvcp::kMaxEvents];
    for (uint32_t i = 0; i < count; ++i)
        items[i] = gvcp::EventItem{events[i].nEventId, events[i].nStreamChannel, events[i].nBlockId,
                                   events[i].nTimestamp};
    uint8_t cmd[gvcp::kPacketSize];
    size_t n = gvcp::BuildEvent(cmd, items, count);
    return StatusOf(cmd, n);
}

// Runs under the command mutex, so that a keep-alive read cannot take this
// command's answer or hand its own answer to it.
uint32_t CGigEVisionGVCP::GVCP_CustomCommand(const void* command, uint32_t length, void* ack, uint32_t ackSize,
                                             uint32_t* ackLength) {
    if (!command || !ack || !ackLength || !m_pNet || m_pNet->UDP_GetSocket() < 0) return kErrParameter;
    std::lock_guard<std::recursive_mutex> lock(m_xCommand);
    int32_t sent = m_pNet->UDP_Writen(command, static_cast<int32_t>(length), m_stDevice.nDevIp,
                                      static_cast<uint16_t>(m_stDevice.nDevPort));
    if (sent <= 0) return kErrNetwork;
    // The device's acknowledge of this command's id; silence is an answer of no bytes.
    const uint16_t id = length >= gvcp::kHeaderSize ? gvcp::GetU16(static_cast<const uint8_t*>(command) + 6) : 0;
    uint8_t* answer = static_cast<uint8_t*>(ack);
    uint32_t srcIp = 0;
    uint16_t srcPort = 0;
    const auto read = FromSocketInUse(m_pNet, answer, static_cast<int32_t>(ackSize), &srcIp, &srcPort);
    const int32_t r = AwaitAnswer(kOneShotWaitUs, read, [&](int32_t n) {
        gvcp::AckHeader h{};
        return srcIp == m_stDevice.nDevIp && srcPort == m_stDevice.nDevPort &&
               gvcp::ParseAckHeader(answer, static_cast<size_t>(n), &h) && h.ackId == id;
    });
    if (r == CNetUdp::kReadFailed) return kErrNetwork;
    *ackLength = r > 0 ? static_cast<uint32_t>(r) : 0;
    return kOk;
}

// ---- control privilege and keep-alive ------------------------------------

uint32_t CGigEVisionGVCP::WritePrivilege(uint32_t value) {
    uint32_t r = GVCP_WriteReg(gvcp::kRegControlPrivilege, value);
    if (r == kOk) m_nPrivilegeValue = value;
    return r;
}

uint32_t CGigEVisionGVCP::GVCP_GetExclusiveAccessPrivilege() {
    m_bPrivilegeReleased = 0;
    return WritePrivilege(gvcp::kPrivilegeExclusive);
}
uint32_t CGigEVisionGVCP::GVCP_GetExclusiveAccessPrivilegeWithSwitchoverKey(uint16_t key) {
    return WritePrivilege(gvcp::PrivilegeWithKey(gvcp::kPrivilegeExclusive, key));
}
uint32_t CGigEVisionGVCP::GVCP_GetControlAccessPrivilege() { return WritePrivilege(gvcp::kPrivilegeControl); }
uint32_t CGigEVisionGVCP::GVCP_GetControlAccessPrivilegeWithSwitchoverKey(uint16_t key) {
    return WritePrivilege(gvcp::PrivilegeWithKey(gvcp::kPrivilegeControl, key));
}
uint32_t CGigEVisionGVCP::GVCP_GetControlSwitchoverEnablePrivilege() {
    return WritePrivilege(gvcp::kPrivilegeControlSwitchover);
}
uint32_t CGigEVisionGVCP::GVCP_GetControlSwitchoverEnablePrivilegeWithSwitchoverKey(uint16_t key) {
    return WritePrivilege(gvcp::PrivilegeWithKey(gvcp::kPrivilegeControlSwitchover, key));
}

uint32_t CGigEVisionGVCP::GVCP_SetAccessPrivilege(uint32_t mode, uint16_t key) {
    uint32_t r;
    switch (mode) {
        case kAccessExclusive: r = GVCP_GetExclusiveAccessPrivilege(); break;
        case kAccessExclusiveWithKey: r = GVCP_GetExclusiveAccessPrivilegeWithSwitchoverKey(key); break;
        case kAccessControl: r = GVCP_GetControlAccessPrivilege(); break;
        case kAccessControlWithKey: r = GVCP_GetControlAccessPrivilegeWithSwitchoverKey(key); break;
        case kAccessControlSwitchover: r = GVCP_GetControlSwitchoverEnablePrivilege(); break;
        case kAccessControlSwitchoverWithKey: r = GVCP_GetControlSwitchoverEnablePrivilegeWithSwitchoverKey(key); break;
        case kAccessMonitor: {
            uint32_t v = 0;
            r = GVCP_ReadReg(gvcp::kRegControlPrivilege, &v);
            break;
        }
        default: r = kErrParameter; break;
    }
    if (r != kOk) GEV_LOG(kLogError, "GVCP_GetAccessPrivilege [%d][%x]\r\n", static_cast<int>(mode), r);
    return r;
}

uint32_t CGigEVisionGVCP::GVCP_ReleasePrivilege() {
    m_bPrivilegeReleased = 1;
    uint32_t r = GVCP_WriteReg(gvcp::kRegControlPrivilege, gvcp::kPrivilegeRelease);
    if (r == kOk) m_nPrivilegeValue = 0;
    return r;
}

uint32_t CGigEVisionGVCP::RegisterExceptionCallBack(LmGevExceptionCallback callback, void* user) {
    m_cbException = callback;
    m_pExceptionUser = user;
    return kOk;
}

uint32_t CGigEVisionGVCP::RegisterReleaseCallbackWhenException(LmGevReleaseCallback callback, void* user) {
    m_cbRelease = callback;
    m_pReleaseUser = user;
    return kOk;
}

uint32_t CGigEVisionGVCP::GVCP_StartKeepAlive() {
    uint32_t h = 0;
    if (GVCP_ReadReg(gvcp::kRegHeartbeatTimeout, &h) != kOk || h < kMinHeartbeatMs) h = kMinHeartbeatMs;
    m_nHeartbeatTimeout = h;
    if (m_hKeepAlive.joinable()) return kOk;
    try {
        m_hKeepAlive = std::thread(&CGigEVisionGVCP::GVCP_KeepAliveProc, this);
    } catch (const std::system_error&) {
        return kErrResource;
    }
    return kOk;
}

void CGigEVisionGVCP::GVCP_StopKeepAlive() {
    m_bExit = 1;
    WakeKeepAlive();
    if (m_hKeepAlive.joinable()) {
        if (m_hKeepAlive.get_id() == std::this_thread::get_id())
            m_hKeepAlive.detach();  // a callback on the keep-alive thread must not join itself
        else
            m_hKeepAlive.join();
    }
}

void* CGigEVisionGVCP::GVCP_KeepAliveProc(void* channel) {
    if (channel) static_cast<CGigEVisionGVCP*>(channel)->GVCP_HeartBeatSend();
    return nullptr;
}

void CGigEVisionGVCP::WakeKeepAlive() {
    std::lock_guard<std::mutex> lock(m_xWake);
    m_cvWake.notify_all();
}

// Sleeps up to ms; returns early when the channel ends or, if asked, when the
// heartbeat time-out changed. True when the channel ended.
bool CGigEVisionGVCP::SleepUnlessWoken(uint32_t ms, bool wakeOnHeartbeatChange) {
    std::unique_lock<std::mutex> lock(m_xWake);
    m_cvWake.wait_for(lock, std::chrono::milliseconds(ms),
                      [&] { return m_bExit != 0 || (wakeOnHeartbeatChange && m_bHeartbeatChanged != 0); });
    return m_bExit != 0;
}

void CGigEVisionGVCP::GVCP_HeartBeatSend() {
    uint32_t h = m_nHeartbeatTimeout;
    uint32_t period = PeriodFromHeartbeat(h);
    uint32_t privilege = 0;  // last value read
    Clock::time_point cycleStart = Clock::now();
    uint32_t reads = 0;

    while (m_bExit == 0) {
        if (m_bHeartbeatChanged) {
            uint32_t v = 0;
            // A time-out just written is already in force on the camera: the read waits by it
            // where it is the shorter.
            const uint32_t waitBy = std::min<uint32_t>(h, m_nHeartbeatTimeout);
            if (ReadRegister(gvcp::kRegHeartbeatTimeout, &v, KeepAliveReadTimeout(waitBy, m_nCmdTimeoutMs)) == kOk) {
                h = std::max(v, kMinHeartbeatMs);
                period = PeriodFromHeartbeat(h);
                m_nHeartbeatTimeout = h;
            }
            m_bHeartbeatChanged = 0;
            reads = 0;
        }
        const Clock::time_point readStart = Clock::now();
        if (reads == 0) cycleStart = readStart;
        uint32_t value = 0;
        const uint32_t r =
            ReadRegister(gvcp::kRegControlPrivilege, &value, KeepAliveReadTimeout(h, m_nCmdTimeoutMs));
        ++reads;
        if (r == kOk) privilege = value;

        // Only an answer can tell that the privilege is gone: a failed read, the first
        // one too, is ridden out like any other until the heartbeat time-out.
        bool lost = r == kOk && (privilege & gvcp::kPrivilegeHeldMask) == 0 &&
                    (m_nPrivilegeValue & gvcp::kPrivilegeHeldMask) != 0;
        // A camera that grants no privilege read for a whole heartbeat time-out is lost. Until
        // then a failed read is tried again, paced like the reads themselves: a busy camera
        // answers at once and would otherwise be read as fast as it answers. Even after a read
        // that timed out there is a pause, so that a command waiting for the channel goes first.
        if (!lost && r != kOk) {
            if (MsSince(cycleStart) <= h) {
                const double pace = std::max(period, kKeepAliveRetryMs) - MsSince(readStart);
                SleepUnlessWoken(static_cast<uint32_t>(std::max(pace, double(kKeepAliveYieldMs))), true);
                continue;
            }
            lost = true;
        }
        if (lost) {
            m_bExit = 1;
            if (m_bPrivilegeReleased) return;
            GEV_LOG(kLogError,
                    "gvcp connect time out! [%u],  nPrivilegeValue[%u], nHaveTimeOut[%0.3f], fStart[%0.3f], "
                    "sendHeartBeatTimes[%u]\r\n",
                    h, privilege, MsSince(cycleStart),
                    std::chrono::duration<double, std::milli>(cycleStart.time_since_epoch()).count(), reads);
            if (m_cbRelease) m_cbRelease(m_pReleaseUser);
            if (m_cbException) {
                m_cbException(kExceptionDeviceLost, m_pExceptionUser);
                GEV_LOG(kLogError, "gvcp connect time out callback end!\r\n");
            }
            return;
        }
        // The whole period in one wait: a change of the heartbeat time-out wakes it.
        if (SleepUnlessWoken(period, true)) return;
        reads = 0;
    }
}

// ---- description location -------------------------------------------------

uint32_t CGigEVisionGVCP::GVCP_GetLocalXmlInfo(_LM_XML_STORE_INFO_* record) {
    if (!record) return kErrParameter;
    char text[gvcp::kMaxMemChunk] = {};
    uint32_t got = 0;
    uint32_t r = GVCP_ReadMem(gvcp::kRegFirstUrl, gvcp::kFirstUrlSize, text, sizeof(text), &got);
    if (r != kOk) return r;
    return gvcp::ParseLocalUrl(text, got, record);
}

// ---- discovery, force IP, accessibility ------------------------------------

namespace {
// DISCOVERY to one device, or to the broadcast address on every interface.
// What is queued before the command goes out cannot answer it, and is dropped.
bool SendDiscovery(CNetUdp* net, uint32_t ip) {
    net->UDP_DiscardPendingAll();
    uint8_t cmd[gvcp::kHeaderSize];
    size_t n = gvcp::BuildDiscovery(cmd);
    return net->UDP_WritenAll(cmd, static_cast<int32_t>(n), ip, gvcp::kPort) > 0;
}

// One answer to a discovery, with where it came from and the interface it came in on.
struct DiscoveryAnswer {
    uint8_t data[gvcp::kPacketSize];
    int32_t length = 0;
    uint32_t srcIp = 0, ifIp = 0;
    uint16_t srcPort = 0;
    // Waits one read budget, on every adapter socket, for an answer accept(*this) takes;
    // false when none came.
    template <typename Accept>
    bool Await(CNetUdp* net, Accept accept) {
        const auto read = [&](uint32_t budgetUs) {
            srcIp = ifIp = 0;
            srcPort = 0;
            return net->UDP_ReadnTimeoutAll(data, sizeof(data), &srcIp, &srcPort, &ifIp, budgetUs);
        };
        length = AwaitAnswer(kDiscoveryBudgetUs, read, [&](int32_t n) {
            length = n;
            return accept(*this);
        });
        return length >= 0;
    }
    bool IsGood() const { return gvcp::IsDiscoveryAck(data, static_cast<size_t>(length)); }
    void Parse(_LM_DEVICE_INFO_* record) const {
        gvcp::ParseDiscoveryAck(data, static_cast<size_t>(length), srcIp, srcPort, ifIp, record);
    }
};
}  // namespace

// Only well-formed acknowledges of our own request make records, one per
// MAC address, sender address and interface, the first standing: neither
// the address nor the MAC tells cameras apart alone (two at the factory's
// address before force IP; a cloned MAC, or none set, at two addresses), and
// a camera answering twice lists once. Everything else is counted and
// dropped, so that broken or repeated answers can neither overwrite a
// camera's record nor push it out of the caller's array. Each answer taken
// starts the wait for the next; the discovery ends after one read budget with
// none taken (what was dropped meanwhile neither ends nor prolongs it), or at
// the end of its window.
uint32_t CGigEVisionGVCP::GVCP_Discovery(CNetUdp* net, int32_t* count, _LM_DEVICE_INFO_* records, int32_t max) {
    if (!net || !count) return kErrParameter;
    if (!SendDiscovery(net, 0xFFFFFFFFu)) return kErrNetwork;
    std::set<std::pair<uint64_t, std::pair<uint32_t, uint32_t>>> seen;  // (MAC address, (sender, interface))
    uint32_t dropped = 0;
    const auto isNew = [&](const DiscoveryAnswer& a) {
        if (a.IsGood() && seen.insert({gvcp::DiscoveryAckMac(a.data), {a.srcIp, a.ifIp}}).second) return true;
        ++dropped;
        return false;
    };
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kDiscoveryWindowMs);
    DiscoveryAnswer answer;
    while (Clock::now() < end && answer.Await(net, isNew)) {
        ++*count;
        if (records && *count <= max) answer.Parse(&records[*count - 1]);
    }
    if (dropped) GEV_LOG(kLogError, "discovery: [%u] answers dropped, [%d] devices\r\n", dropped, *count);
    return kOk;
}

// One read budget for a well-formed answer from the address asked; anything
// else is passed over.
uint32_t CGigEVisionGVCP::GVCP_GetDevInfo(CNetUdp* net, uint32_t devIp, _LM_DEVICE_INFO_* record) {
    if (!net) return kErrParameter;
    if (!record) return kOk;
    if (!SendDiscovery(net, devIp)) return kErrNetwork;
    DiscoveryAnswer answer;
    if (!answer.Await(net, [&](const DiscoveryAnswer& a) { return a.srcIp == devIp && a.IsGood(); }))
        return kErrNetwork;
    answer.Parse(record);
    return kOk;
}

// Broadcast FORCEIP; the answer must carry this command's id. Datagrams that are
// no acknowledge of it are passed over and leave the window as it was.
uint32_t CGigEVisionGVCP::GVCP_ForceIp(uint16_t macHigh, uint32_t macLow, uint32_t ip, uint32_t mask,
                                       uint32_t gateway) {
    if (!m_pNet) return kErrCallOrder;
    if (ip == 0 || ip == 0xFFFFFFFFu) return kErrParameter;
    if (m_bExit) return kErrNetwork;
    std::lock_guard<std::recursive_mutex> lock(m_xCommand);
    const uint16_t id = TakeRequestId();
    uint8_t cmd[gvcp::kForceIpCmdSize];
    size_t n = gvcp::BuildForceIp(cmd, id, macHigh, macLow, ip, mask, gateway);
    if (m_pNet->UDP_Writen(cmd, static_cast<int32_t>(n), 0xFFFFFFFFu, gvcp::kPort) < 0) return kErrNetwork;
    uint8_t ack[gvcp::kPacketSize];
    uint32_t srcIp = 0;
    uint16_t srcPort = 0;
    gvcp::AckHeader h{};
    const auto read = FromSocketInUse(m_pNet, ack, sizeof(ack), &srcIp, &srcPort);
    const int32_t r = AwaitAnswer(kOneShotWaitUs, read, [&](int32_t n) {
        return gvcp::ParseAckHeader(ack, static_cast<size_t>(n), &h) && h.ackId == id;
    });
    if (r == CNetUdp::kReadSilent) return kErrBusy;
    if (r < 0) return kErrNetwork;
    if (h.ackCode != gvcp::kForceIpAck) return kErrPacket;
    if (h.status != gvcp::kStatusSuccess) return GVCP_GetErrCode(h.status);
    return srcIp == ip ? kOk : kErrParameter;
}

uint32_t CGigEVisionGVCP::GVCP_IsDeviceAccessible(uint32_t hostIp, uint32_t devIp, uint32_t mode) {
    std::unique_ptr<CNetUdp> net(new (std::nothrow) CNetUdp);
    if (!net || net->UDP_InitSocket(0, 0) != 0 || net->SetConnect(hostIp, 0, devIp, gvcp::kPort) != 0)
        return kErrNetwork;
    uint8_t cmd[gvcp::kHeaderSize + 4];
    const uint32_t address = gvcp::kRegControlPrivilege;
    size_t n = gvcp::BuildReadReg(cmd, &address, 1);
    gvcp::SetRequestId(cmd, gvcp::kProbeRequestId);
    if (net->UDP_Writen(cmd, static_cast<int32_t>(n), devIp, gvcp::kPort) <= 0) return kErrNetwork;
    uint8_t ack[gvcp::kPacketSize];
    uint32_t srcIp = 0;
    uint16_t srcPort = 0;
    const auto read = FromSocketInUse(net.get(), ack, sizeof(ack), &srcIp, &srcPort);
    const int32_t r = AwaitAnswer(kOneShotWaitUs, read, [&](int32_t n) {
        return n >= 12 && srcIp == devIp &&
               gvcp::AckAnswers(ack, static_cast<size_t>(n), gvcp::kReadRegCmd, gvcp::kProbeRequestId);
    });
    if (r < 0 || gvcp::GetU16(ack) != gvcp::kStatusSuccess) return kErrNetwork;
    const uint32_t v = gvcp::GetU32(ack + 8);
    if (v == 0) return kOk;
    if (v == gvcp::kPrivilegeControl && mode == kAccessMonitor) return kOk;
    return kErrAccessDenied;
}
