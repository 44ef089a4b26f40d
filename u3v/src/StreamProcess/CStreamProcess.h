// The image stream of one handle: three frames' bulk transfers in flight on
// the stream endpoint, a receive thread that parses each frame into the frame
// ring, stall recovery, and the frame wait callers take frames with.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CBufCtrl.h"
#include "CEventImpl.h"
#include "LmU3vLink.h"
#include "../BasicComponent/AlignedBuffer.h"
#include "../BasicComponent/CallbackSlot.h"
#include "../BasicComponent/U3vStreamPacket.h"
#include "../DriverLayer/UsbBackend.h"

namespace u3v {

class CDriverLayer;
class CDeviceControl;

struct U3V_STREAM_INFO_ {
    // Frames whose transfers all completed, handed out or not: short, mismatched
    // and unparsable frames count too, and so does a frame the full ring drops.
    uint32_t nRecvFrames;
    uint32_t nParseFailFrames;
    // Dropped: a transfer ended short or failed, the trailer told of a fault, or the stream
    // went out of step (each frame whose leader came while it was).
    uint32_t nIncompleteFrames;
};

using StreamExceptionCallback = void (*)(uint32_t code, void* user);
using ImageCallback = void (*)(uint8_t* data, U3V_FRAME_INFO_T* info, void* user);
using UserCallback = void (*)(void* user);

class CStreamProcess {
public:
    static constexpr uint32_t kMaxImageNodes = 30;
    static constexpr uint32_t kTransferNodes = 3;

    CStreamProcess();
    ~CStreamProcess();
    CStreamProcess(const CStreamProcess&) = delete;
    CStreamProcess& operator=(const CStreamProcess&) = delete;

    uint32_t Init(CDriverLayer* driver, CDeviceControl* control);
    uint32_t DeInit() { return Release(); }
    uint32_t Release();

    uint32_t SetImageNodeNum(uint32_t count);
    uint32_t SetStreamConfig(const _U3V_STREAM_CONFIG_T* config);
    uint32_t Start();
    uint32_t Stop();

    uint32_t GetOneFrameTimeout(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info,
                                uint32_t timeoutMs);
    uint32_t GetOneFrameCopy(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info);
    // On: every frame wait returns LM_E_NODATA as soon as it wakes (one is woken here);
    // off: waits take frames again.
    void InterruptFrameWaits(bool on);
    uint32_t GetU3VTransferInfo(U3V_STREAM_INFO_* info) const;

    uint32_t RegisterExceptionCallBack(StreamExceptionCallback callback, void* user);
    uint32_t RegisterImageCallBack(ImageCallback callback, void* user);
    uint32_t RegisterImageCompleteCallback(UserCallback callback, void* user);
    uint32_t RegisterCopyCompleteCallback(UserCallback callback, void* user);
    uint32_t RegisterRecieveBuffer(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info);
    uint32_t RegisterCopyBuffer(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info);
    uint32_t SetDataCopyEnable(uint32_t enable);

    bool IsRunning() const { return m_running.load(); }
    // Whether the receive thread is still taking frames.
    bool IsReceiving() const { return m_receiving.load(); }

private:
    // One frame's transfers and the buffer they fill.
    struct TransferNode {
        AlignedBuffer buffer;
        std::vector<std::unique_ptr<IUsbTransfer>> transfers;
        std::vector<int> actual;  // bytes received per slot, -1 while not completed
        size_t next = 0;          // first transfer not yet seen final
        bool failed = false;      // a transfer ended with an error
    };
    struct RegisteredBuffer {
        std::mutex mutex;
        uint8_t* buffer = nullptr;
        uint32_t size = 0;
        U3V_FRAME_INFO_T* info = nullptr;
        void Set(uint8_t* b, uint32_t s, U3V_FRAME_INFO_T* i) {
            std::lock_guard<std::mutex> lock(mutex);
            buffer = b;
            size = s;
            info = i;
        }
    };

    uint32_t InitAsyncMode();
    void ReleaseAsyncMode();
    void CancelNode(TransferNode& node);
    void CancelAndReap(TransferNode& node);
    int Submit(IUsbTransfer* transfer, uint8_t* buffer, uint32_t length);
    uint32_t SubmitReadAsync(TransferNode& node, uint32_t from = 0);
    uint32_t SubmitAll();
    void RecoverStall();
    bool InStep(const TransferNode& node, uint32_t slot) const;
    void DropOutOfStep(uint32_t slot);
    int FindNextFrame();
    void RecvThreadProcess();
    void LibusbEventRecvThreadProcess();
    uint32_t ParsePacket(TransferNode& node);
    uint32_t AddtoDataNode(const uint8_t* data, uint32_t length, const U3V_FRAME_INFO_T& info);
    uint32_t GetOneNodeData(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info);
    void JoinThreads();
    void DropFrames(CBufCtrl* ring);
    void RaiseException(uint32_t code);

    CallbackSlot<StreamExceptionCallback> m_exceptionCallback;
    CallbackSlot<UserCallback> m_imageCompleteCallback;
    CallbackSlot<UserCallback> m_copyCompleteCallback;
    CallbackSlot<ImageCallback> m_imageCallback;

    std::mutex m_streamMutex;  // the frame ring's consumer side and its replacement
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopStream{false};
    std::atomic<bool> m_receiving{false};
    std::atomic<bool> m_quitWaits{false};
    std::thread m_recvThread;
    std::thread m_eventThread;

    CDeviceControl* m_control = nullptr;
    CDriverLayer* m_driver = nullptr;

    std::unique_ptr<CBufCtrl> m_frameRing;
    std::unique_ptr<CBufCtrl> m_copyRing;
    uint32_t m_dataCopyEnable = 0;

    _U3V_STREAM_CONFIG_T m_config{};
    std::vector<uint32_t> m_slotOffset;
    std::vector<uint32_t> m_slotSize;

    std::atomic<uint32_t> m_framesReceived{0};
    std::atomic<uint32_t> m_parseFailures{0};
    std::atomic<uint32_t> m_incompleteFrames{0};

    TransferNode m_nodes[kTransferNodes];
    uint32_t m_nodeSize = 0;
    uint32_t m_roundRobin = 0;

    std::atomic<uint32_t> m_frameWaits{0};
    std::atomic<uint32_t> m_framesHandedOut{0};
    std::atomic<uint32_t> m_framesStored{0};

    uint32_t m_imageNodeNum = 1;
    RegisteredBuffer m_recvBuffer;
    RegisteredBuffer m_copyBuffer;
    CEventImpl m_frameEvent{false};
    uint32_t m_lastFrameNum = 0;
    uint32_t m_nClearHaltCount = 0;
};

}  // namespace u3v
