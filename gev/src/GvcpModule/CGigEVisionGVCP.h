// Host side of one GVCP control channel: command exchange with retries and
// time-outs, register and memory access, control privilege and keep-alive,
// discovery and force IP, and the description-file location.
#ifndef LM_GEV_CGIGEVISIONGVCP_H
#define LM_GEV_CGIGEVISIONGVCP_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "DescriptionLocation.h"
#include "LmGevLink.h"

// Only a pointer to the socket type is held, so a forward declaration is enough here.
class CNetUdp;
namespace gvcp {
// Needed only as a pointer parameter of Acknowledged.
struct AckHeader;
}

// An address and value pair; GVCP_ReadMultiReg takes these as non-const so values can be filled
// in, while GVCP_WriteMultiReg takes them as const.
struct _LM_REG_PARAM_ {
    uint32_t nAddress;
    uint32_t nValue;
};

struct _LM_EVENT_PARAM_ {
    uint16_t nEventId;
    uint16_t nStreamChannel;
    uint64_t nBlockId;
    uint64_t nTimestamp;
};
static_assert(sizeof(_LM_REG_PARAM_) == 8, "_LM_REG_PARAM_ size");
// The fields add up to 20 bytes; where uint64_t is 8-byte aligned, nBlockId moves from offset 4 to
// 8, giving 24. The assert ties that choice to pointer size, so a platform with a different
// alignment rule fails to compile here.
static_assert(sizeof(_LM_EVENT_PARAM_) == (sizeof(void*) == 8 ? 24 : 20), "_LM_EVENT_PARAM_ size");

// Registered through RegisterExceptionCallBack together with a user pointer, which the callback
// receives as its second argument.
typedef void (*LmGevExceptionCallback)(uint32_t code, void* user);
typedef void (*LmGevReleaseCallback)(void* user);

class CGigEVisionGVCP {
public:
    // Access modes of a connection (read-only monitoring holds no privilege).
    enum AccessMode : uint32_t {
        // The numbers 1 to 7 are what GVCP_SetAccessPrivilege receives as a plain uint32_t mode.
        kAccessExclusive = 1,
        kAccessExclusiveWithKey = 2,
        kAccessControl = 3,
        kAccessControlWithKey = 4,
        kAccessControlSwitchover = 5,
        kAccessControlSwitchoverWithKey = 6,
        kAccessMonitor = 7,
    };

    CGigEVisionGVCP();
    ~CGigEVisionGVCP();
    // Copying is deleted; std::thread and the mutexes are not copyable anyway.
    CGigEVisionGVCP(const CGigEVisionGVCP&) = delete;
    CGigEVisionGVCP& operator=(const CGigEVisionGVCP&) = delete;

    // Engine and settings
    uint32_t GVCP_WriteCmd(void* command, uint32_t commandLength, void* ack, uint32_t ackSize,
                           uint32_t* ackLength);
    uint32_t GVCP_GetReqId() const;
    // Static, so a status code can be turned into a library result without any channel.
    static uint32_t GVCP_GetErrCode(uint16_t status);
    uint32_t GVCP_SetCmdTimeout(uint32_t ms);
    uint32_t GVCP_ReadTimeoutMs() const;
    // Only the pointer is stored; the caller supplies the socket object.
    void GVCP_SetNetObject(CNetUdp* net) { m_pNet = net; }
    void GVCP_SetDeviceIpInfo(const _LM_IP_INFO_* info);
    // Returns the address of a member, so the pointer is valid only while this object lives.
    const _LM_IP_INFO_* GVCP_GetDeviceIpInfo() const { return &m_stDevice; }

    // Commands
    uint32_t GVCP_ReadReg(uint32_t address, uint32_t* value);
    uint32_t GVCP_WriteReg(uint32_t address, uint32_t value);
    uint32_t GVCP_ReadMultiReg(_LM_REG_PARAM_* pairs, uint32_t count);
    uint32_t GVCP_WriteMultiReg(const _LM_REG_PARAM_* pairs, uint32_t count, uint16_t* index);
    uint32_t GVCP_ReadMem(uint32_t address, uint32_t length, void* buffer, uint32_t bufferSize,
                          uint32_t* bytesRead);
    uint32_t GVCP_WriteMem(uint32_t address, const void* data, uint32_t length, uint16_t* bytesWritten);
    uint32_t GVCP_PacketResend(uint16_t channel, int64_t blockId, int32_t first, int32_t last);
    // Differs from GVCP_PacketResend only in taking unsigned packet numbers.
    uint32_t GVCP_PacketResend_V20(uint16_t channel, int64_t blockId, uint32_t first, uint32_t last);
    uint32_t GVCP_Action(int32_t deviceKey, int32_t groupKey, int32_t groupMask, int64_t actionTime);
    uint32_t GVCP_Event(_LM_EVENT_PARAM_ event);
    uint32_t GVCP_MultiEvent(const _LM_EVENT_PARAM_* events, uint32_t count);
    // A caller-built command sent as it is; one read of up to 500 ms.
    uint32_t GVCP_CustomCommand(const void* command, uint32_t length, void* ack, uint32_t ackSize,
                                uint32_t* ackLength);

    // Control privilege and keep-alive
    uint32_t GVCP_SetAccessPrivilege(uint32_t mode, uint16_t key);
    uint32_t GVCP_GetExclusiveAccessPrivilege();
    uint32_t GVCP_GetExclusiveAccessPrivilegeWithSwitchoverKey(uint16_t key);
    uint32_t GVCP_GetControlAccessPrivilege();
    uint32_t GVCP_GetControlAccessPrivilegeWithSwitchoverKey(uint16_t key);
    uint32_t GVCP_GetControlSwitchoverEnablePrivilege();
    uint32_t GVCP_GetControlSwitchoverEnablePrivilegeWithSwitchoverKey(uint16_t key);
    uint32_t GVCP_ReleasePrivilege();
    uint32_t GVCP_StartKeepAlive();
    void GVCP_StopKeepAlive();
    // Static with a void* argument, matching the usual thread entry-point shape.
    static void* GVCP_KeepAliveProc(void* channel);
    uint32_t RegisterExceptionCallBack(LmGevExceptionCallback callback, void* user);
    uint32_t RegisterReleaseCallbackWhenException(LmGevReleaseCallback callback, void* user);
    uint32_t GVCP_GetHeartbeatTimeout() const { return m_nHeartbeatTimeout; }
    bool GVCP_IsExit() const { return m_bExit != 0; }

    // Description file location (First URL register)
    uint32_t GVCP_GetLocalXmlInfo(_LM_XML_STORE_INFO_* record);

    // Force IP on this channel's socket; discovery and the probe need no channel.
    uint32_t GVCP_ForceIp(uint16_t macHigh, uint32_t macLow, uint32_t ip, uint32_t mask, uint32_t gateway);
    // Static and given its own socket, so discovery runs without a connected channel; at most max
    // records are filled and count is an out-parameter.
    static uint32_t GVCP_Discovery(CNetUdp* net, int32_t* count, _LM_DEVICE_INFO_* records, int32_t max);
    static uint32_t GVCP_GetDevInfo(CNetUdp* net, uint32_t devIp, _LM_DEVICE_INFO_* record);
    static uint32_t GVCP_IsDeviceAccessible(uint32_t hostIp, uint32_t devIp, uint32_t mode);

private:
    void DrainLateAnswers();
    // timeoutMs 0 below: the channel's read time-out.
    uint32_t SendCommand(void* command, uint32_t commandLength, void* ack, uint32_t ackSize, uint32_t* ackLength,
                         uint32_t timeoutMs);
    // Takes byte pointers, whereas SendCommand takes void*.
    uint32_t Exchange(uint8_t* command, uint32_t length, uint8_t* ack, uint32_t ackSize, uint32_t* ackLength,
                      uint32_t timeoutMs);
    // Yields 16 bits, while m_nNextRequestId is held as 32 bits.
    uint16_t TakeRequestId();
    uint32_t StatusOf(uint8_t* command, size_t length);
    uint32_t Acknowledged(uint8_t* command, size_t length, uint8_t* ack, uint32_t* ackLength,
                          gvcp::AckHeader* header, uint32_t timeoutMs = 0);
    uint32_t ReadRegisters(_LM_REG_PARAM_* pairs, uint32_t count, uint32_t timeoutMs);
    uint32_t ReadRegister(uint32_t address, uint32_t* value, uint32_t timeoutMs);
    uint32_t WritePrivilege(uint32_t value);
    void GVCP_HeartBeatSend();
    bool SleepUnlessWoken(uint32_t ms, bool wakeOnHeartbeatChange);
    void WakeKeepAlive();

    LmGevExceptionCallback m_cbException;
    LmGevReleaseCallback m_cbRelease;
    _LM_IP_INFO_ m_stDevice;
    CNetUdp* m_pNet;
    // A recursive mutex lets a thread that already holds it lock it again, so nested calls that
    // each lock it do not deadlock.
    std::recursive_mutex m_xCommand;
    uint32_t m_nNextRequestId;
    // This and the other atomics can be read and written across threads, such as m_hKeepAlive's,
    // without taking m_xCommand.
    std::atomic<uint32_t> m_bExit;
    // A std::thread that is still joinable when destroyed calls std::terminate, so it must be
    // joined or detached before this object goes away.
    std::thread m_hKeepAlive;
    std::atomic<uint32_t> m_nHeartbeatTimeout;
    std::atomic<uint32_t> m_bHeartbeatChanged;
    void* m_pExceptionUser;
    void* m_pReleaseUser;
    std::atomic<uint32_t> m_bPrivilegeReleased;
    std::atomic<uint32_t> m_nPrivilegeValue;
    std::atomic<uint32_t> m_nCmdTimeoutMs;

    // A mutex and condition-variable pair kept apart from m_xCommand, so waiting on it does not
    // hold up commands.
    std::mutex m_xWake;
    std::condition_variable m_cvWake;
};

#endif
