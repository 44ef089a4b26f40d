// The GenCP control channel of one handle: register access over the control
// endpoints, bootstrap registers, the description file, the heartbeat, and
// the stream-interface registers programmed before each acquisition.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CLMMutex.h"
#include "../BasicComponent/AlignedBuffer.h"
#include "../BasicComponent/CallbackSlot.h"
#include "../BasicComponent/GenCpPacket.h"

namespace u3v {

class CDriverLayer;

// The node map "Device" and its port (GenApi types stay out of this header).
struct NodeMapState;
// Lets the unique_ptr below free a NodeMapState while the type stays incomplete in this header.
struct NodeMapStateDeleter {
    void operator()(NodeMapState* state) const;
};

using ExceptionCallback = void (*)(uint32_t code, void* user);

// Not copyable: it owns the channel buffers and the heartbeat thread, which holds this.
class CDeviceControl {
public:
    CDeviceControl();
    ~CDeviceControl();
    CDeviceControl(const CDeviceControl&) = delete;
    CDeviceControl& operator=(const CDeviceControl&) = delete;

    uint32_t Init(CDriverLayer* driver);
    // Same as Release.
    uint32_t DeInit() { return Release(); }
    uint32_t Release();

    uint32_t ConnectDevice();
    uint32_t DisConnectDevice();

    uint32_t ReadMem(uint64_t address, uint32_t length, uint8_t* buffer);
    uint32_t WriteMem(uint64_t address, const uint8_t* buffer, uint32_t length);

    uint32_t GetGenICamXML(uint8_t* buffer, uint32_t size, uint32_t* length);
    uint32_t GetGenICamZIP(uint8_t* buffer, uint32_t size, uint32_t* length);

    uint32_t InitGenICam(const uint8_t* file, uint32_t length);
    uint32_t AcquisitionConfig();
    uint32_t GetStreamConfig(_U3V_STREAM_CONFIG_T* config) const;
    uint32_t SetSIControl();
    uint32_t StartAcquisition();
    uint32_t StopAcquisition();

    uint32_t RegisterExceptionCallBack(ExceptionCallback callback, void* user);

    // The heartbeat's period (1 s in operation).
    void SetHeartbeatIntervalMs(unsigned ms) { m_heartbeatIntervalMs = ms; }
    // Read under the channel mutex, which ReadMem and WriteMem hold while a unit uses and advances
    // the id.
    uint16_t RequestId() const {
        std::lock_guard<CLMMutex> lock(m_channelMutex);
        return m_nRequestID;
    }
    uint32_t MaxReadUnitData() const {
        std::lock_guard<CLMMutex> lock(m_channelMutex);
        return m_nMaxReadData;
    }
    uint32_t MaxWriteUnitData() const {
        std::lock_guard<CLMMutex> lock(m_channelMutex);
        return m_nMaxWriteData;
    }
    // Read without the channel mutex; set by ConnectDevice.
    uint32_t FileType() const { return m_fileType; }

private:
    uint32_t ReadMemUnit(uint64_t address, uint32_t length, uint8_t* destination);
    uint32_t WriteMemUnit(uint64_t address, const uint8_t* data, uint32_t length);
    uint32_t Exchange(uint32_t sendLength, uint16_t ackCommand, const char* unit, int* received,
                      GenCpHeader* ack);
    template <class Check>
    uint32_t Transact(uint32_t sendLength, uint16_t ackCommand, const char* unit, Check check);
    // unitLimit is taken by reference so that each unit reads the limit's current value.
    template <class Unit>
    uint32_t InUnits(uint32_t length, const uint32_t& unitLimit, Unit unit);
    struct TransferLimit;
    uint32_t ReadTransferLimit(const TransferLimit& limit, uint32_t* transferLength, uint32_t* unitData);
    uint32_t ReadU32(uint64_t address, uint32_t* value);
    uint32_t ReadU64(uint64_t address, uint64_t* value);
    uint32_t WriteU32(uint64_t address, uint32_t value);
    uint32_t SetSIRMInfo();
    uint32_t CopyFile(uint8_t* buffer, uint32_t size, uint32_t* length) const;
    uint32_t CreateNodeMap();
    void DropNodeMap();
    static void VirtualReadMemCB(uint64_t address, uint32_t length, uint8_t* buffer, void* user);
    static void VirtualWriteMemCB(uint64_t address, uint32_t length, uint8_t* buffer, void* user);
    uint32_t StartHeartBeat();
    uint32_t StopHeartBeat();
    void HeartBeatProcess();

    // Read by the heartbeat thread on each failed poll.
    CallbackSlot<ExceptionCallback> m_exceptionCallback;
    CDriverLayer* m_driver = nullptr;
    AlignedBuffer m_cmdBuf;
    AlignedBuffer m_ackBuf;
    // Id of the command in flight: advanced once per Transact and compared with each acknowledge.
    uint16_t m_nRequestID = 0;

    std::thread m_heartbeat;
    // Guarded by m_heartbeatMutex; cleared by StopHeartBeat and by the thread itself after
    // reporting a loss.
    bool m_heartbeatRunning = false;
    std::mutex m_heartbeatMutex;
    // Notified by StopHeartBeat to cut the interval wait short.
    std::condition_variable m_heartbeatWake;
    // Read by the thread at each wait, so a new value applies from the next one.
    unsigned m_heartbeatIntervalMs = 1000;

    // Keeps command units on the shared buffers and request id to one at a time; mutable so the
    // const getters can lock it.
    mutable CLMMutex m_channelMutex;
    uint64_t m_sbrmBase = 0;
    uint64_t m_sirmBase = 0;
    bool m_sirmKnown = false;  // the SIRM base was read in this connect
    // Device limits learned in ConnectDevice, with defaults until then; the two data limits bound
    // each ReadMem and WriteMem unit.
    uint32_t m_nMaxCmdTransferLength = kDefaultMaxTransferLength;
    uint32_t m_nMaxWriteData = kDefaultMaxUnitData;
    uint32_t m_nMaxAckTransferLength = kDefaultMaxTransferLength;
    uint32_t m_nMaxReadData = kDefaultMaxUnitData;

    // The description file as read from the device, XML or zip per m_fileType.
    std::vector<uint8_t> m_file;
    std::unique_ptr<NodeMapState, NodeMapStateDeleter> m_nodeMap;
    uint32_t m_fileType = kFileTypeXml;

    // Filled by SetSIRMInfo and reported by GetStreamConfig.
    uint32_t m_nRequiredPayloadSize = 0;
    uint32_t m_nPayloadAlignment = 1;
    uint32_t m_nPayloadTransferCount = 0;
    uint32_t m_nPayloadFinalTransfer1Size = 0;
    uint32_t m_nPayloadTransferSize = kDefaultPayloadTransferSize;
    uint32_t m_nMaxLeaderSize = kDefaultMaxLeaderSize;
    uint32_t m_nMaxTrailerSize = kDefaultMaxTrailerSize;
    // Checked by DisConnectDevice to stop the stream first.
    bool m_acquisitionStarted = false;
};

}  // namespace u3v
