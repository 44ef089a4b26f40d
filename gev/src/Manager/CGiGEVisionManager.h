// One GigE camera behind one handle: its sockets and GVCP channels, its GenApi
// port and node map "Device", its stream receiver (or the filter driver), the
// event thread and the firmware sender.
#ifndef LM_GEV_CGIGEVISIONMANAGER_H
#define LM_GEV_CGIGEVISIONMANAGER_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CEventImpl.h"
#include "CFilterDriver.h"
#include "DescriptionLocation.h"
#include "LmGevLink.h"

class CNetUdp;
class CGigEVisionGVCP;
class CGigEVisionTranslayer;
class CUpgradeProc;
namespace GenApi_3_0 { class CNodeMapRef; }
namespace lm { namespace gvsp { class CGigEVisionGVSP; struct _LM_FRAME_HEADER_STRU_; struct _LM_LOST_PACKET_INFO_; } }

class CGiGEVisionManager {
public:
    static constexpr uint32_t kSocketFrameBufferSize = 10212;
    static constexpr uint32_t kDriverFrameBufferSize = 2052;
    static constexpr uint32_t kMaxEvents = 32;
    // What ImageCompressionMode's current entry is, in the library's own codes: a camera gives
    // the standard entries whatever values it likes; only an entry of another name goes by its value.
    enum CompressMode : uint32_t { kCompressOff = 0, kCompressJpeg = 1, kCompressJpeg2000 = 2, kCompressOther = 3 };

    CGiGEVisionManager();
    ~CGiGEVisionManager();
    CGiGEVisionManager(const CGiGEVisionManager&) = delete;
    CGiGEVisionManager& operator=(const CGiGEVisionManager&) = delete;

    uint32_t Init(int32_t withLog);
    uint32_t DeInit();

    // Connection
    uint32_t GiGEVision_ConnectDevice(const _LM_IP_INFO_* info, uint32_t accessMode, uint16_t key);
    uint32_t GiGEVision_DisConnectDevice();
    uint32_t GiGEVision_ForceIp(uint16_t macHigh, uint32_t macLow, uint32_t ip, uint32_t mask, uint32_t gateway,
                                uint32_t hostIp);
    uint32_t GiGEVision_GetGenICamXML(uint8_t* buffer, uint32_t size, uint32_t* length);
    uint32_t GiGEVision_GetGenICamZip(uint8_t* buffer, uint32_t size, uint32_t* length);
    uint32_t GiGEVision_GetGenICamXMLSize(uint32_t* size);
    uint32_t GiGEVision_SetNetTransMode(_NET_TRANS_MODE_ mode);
    uint32_t GiGEVision_GetNetTransMode(_NET_TRANS_MODE_* mode);
    uint32_t IsDriverWorking() const { return m_bDriverPath ? 1 : 0; }
    static void ReleaseCB(void* manager);

    // Acquisition and frames
    uint32_t GiGEVision_StartAcquisition();
    uint32_t GiGEVision_StopAcquisition();
    uint32_t GetOneFrameTimeout(uint8_t* buffer, uint32_t size, _LM_IMAGE_INFO_* info, int32_t timeoutMs);
    uint32_t SetImageNodeNum(uint32_t count);
    uint32_t SetThrowAbnormalImage(int32_t on);
    // A frame call is counted from before it leaves the handle mutex until it
    // returns; the handle is about to go: frame calls still running end first.
    void EnterFrameCall() { ++m_nFrameCalls; }
    void LeaveFrameCall() { --m_nFrameCalls; }
    void WaitFrameCallsDone();

    // Probe, events, statistics, resend
    uint32_t GiGEVision_GetOptimalPacketSize();
    uint32_t RegisterEventCallBack(LmGevEventCallback callback, void* user);
    uint32_t GetNetTransInfo(_LM_GIGE_NETTRANS_INFO_* info);
    uint32_t GiGEVision_SetResendEnable(bool on, uint32_t percent, uint32_t timeoutMs);
    static uint32_t GetUserdefinedIdByNodeName(const char* name, uint32_t* number);

    // Feature shortcuts
    uint32_t GiGEVision_GetAcquisitionMode(_LM_ACQUISITION_MODE_* mode);
    uint32_t GiGEVision_SetAcquisitionMode(_LM_ACQUISITION_MODE_ mode);
    uint32_t SetSingleShot();
    uint32_t GiGEVision_GetSensorResolution(_LM_IMAGE_INFO_* info);
    uint32_t GiGEVision_GetAOIInfo(_LM_AOI_INFO_* aoi);
    uint32_t GiGEVision_SetAOIInfo(_LM_AOI_INFO_ aoi);
    uint32_t GiGEVision_GetCurPixelFormat(uint32_t* format);
    uint32_t GiGEVision_SetCurPixelFormat(uint32_t format);
    uint32_t GiGEVision_GetCurCompressMode(uint32_t* mode);  // a CompressMode

    // Pass-through to the GVCP channel and the upgrade
    uint32_t ReadReg(void* buffer, int64_t address, int64_t length);
    uint32_t WriteReg(const void* buffer, int64_t address, int64_t length);
    uint32_t ReadMem(void* buffer, int64_t address, int64_t length);
    uint32_t WriteMem(const void* buffer, int64_t address, int64_t length);
    uint32_t SetGvcpTimeout(uint32_t ms);
    uint32_t CustomSendGVCPCommand(void* command, uint32_t length, void* ack, uint32_t ackSize, uint32_t* ackLength);
    uint32_t RegisterExceptionCallBack(void (*callback)(uint32_t, void*), void* user);
    uint32_t LocalUpgrade(const void* path);
    uint32_t GetUpgradeProcess(uint32_t* percent);

    // The port's access callbacks; user is the manager.
    static void VirtualReadMemCB(uint64_t address, uint32_t length, uint8_t* buffer, void* user);
    static void VirtualWriteMemCB(uint64_t address, uint32_t length, uint8_t* buffer, void* user);

    CGigEVisionTranslayer* GetPort() const { return m_pPort.get(); }
    bool IsConnected() const { return m_bConnected; }

    // Unzips a zipped description into the caller's buffer, byte-order mark removed.
    static uint32_t GiGEVision_GetXmlDataFromZipData(const uint8_t* zip, uint32_t zipLength, uint8_t* buffer,
                                                     uint32_t size, uint32_t* length);

private:
    struct Statistics {
        uint32_t appGetCount = 0;
        uint32_t appGetCountSucceed = 0;
        bool anyFrame = false;  // a frame was taken since the last start
        uint64_t expectRecv = 0;
        uint32_t netRecv = 0;
        uint32_t netLostFrame = 0;
        uint32_t throwInBufList = 0;
        uint32_t throwAbnormalImage = 0;
        uint64_t lostPackets = 0;
        uint64_t lastBlockId = 0;
    };
    struct EventEntry {
        uint32_t eventId;
        uint32_t number;
    };
    struct AlignedFree {
        void operator()(uint8_t* p) const;
    };

    void ResetMember();
    uint32_t GiGEVision_SetNetModule(const _LM_IP_INFO_* info);
    uint32_t OpenEventChannel();
    uint32_t GiGEVision_LoadXML();
    uint32_t InitGenICam();
    uint32_t ReadDescriptionLocation();
    uint32_t FetchWholeDescription();
    uint32_t ConnectResendChannel();
    void Release();
    void ReleaseInThread();
    void StopEventThread();
    void SendStop(uint32_t ip, uint16_t port);
    uint32_t StopAcquisitionLocked();
    bool WaitFrameEvent(int32_t timeoutMs);
    uint32_t GiGEVision_SetAcquisitionStart();
    uint32_t GiGEVision_SetAcquisitionStop();
    uint32_t ReadStreamReg(uint32_t address, uint32_t* value);
    uint32_t WriteStreamReg(uint32_t address, uint32_t value);
    uint32_t GetOptimalPacketSize();
    uint16_t StreamSourcePort();
    void EVENTThreadProc();
    void ConvertDriverInfo2Image(const lm::gvsp::_LM_FRAME_HEADER_STRU_& header, _LM_IMAGE_INFO_* info) const;
    void UpdateFrameCount(const lm::gvsp::_LM_FRAME_HEADER_STRU_& header);
    uint32_t FrameFromDriver(uint8_t* buffer, uint32_t size, lm::gvsp::_LM_FRAME_HEADER_STRU_* header,
                             uint32_t* length, uint32_t* held);
    bool ChunkModeActive();
    static void LostPacketCallback(lm::gvsp::_LM_LOST_PACKET_INFO_* info, void* manager);

    // addressing
    _LM_IP_INFO_ m_stIpInfo;
    uint32_t m_nHostIp;
    uint32_t m_nDevIp;
    uint32_t m_nStreamHostIp;
    uint16_t m_nStreamHostPort;
    uint32_t m_nEventHostIp;
    uint16_t m_nEventHostPort;

    // sockets and owned objects
    std::unique_ptr<CNetUdp> m_pControlNet;
    std::unique_ptr<CNetUdp> m_pEventNet;
    std::unique_ptr<CNetUdp> m_pStreamNet;
    std::unique_ptr<CNetUdp> m_pStopNet;
    std::unique_ptr<CNetUdp> m_pResendNet;
    std::unique_ptr<CGigEVisionGVCP> m_pGvcp;
    std::unique_ptr<CGigEVisionGVCP> m_pResendGvcp;
    std::unique_ptr<lm::gvsp::CGigEVisionGVSP> m_pGvsp;
    std::unique_ptr<CUpgradeProc> m_pUpgrade;
    std::unique_ptr<CGigEVisionTranslayer> m_pPort;
    std::unique_ptr<GenApi_3_0::CNodeMapRef> m_pNodeMap;
    std::unique_ptr<CEventImpl> m_pFrameEvent;
    lmgev::CFilterDriver m_driver;

    // description file
    _LM_XML_STORE_INFO_ m_stXml;
    std::vector<uint8_t> m_xmlData;  // the fetched file, as stored

    // flags
    std::atomic<bool> m_bConnected;
    std::atomic<bool> m_bGrabbing;
    std::atomic<bool> m_bStartedOnce;
    std::atomic<bool> m_bEventRunning;
    std::atomic<bool> m_bDriverPath;
    std::atomic<int> m_nFrameCalls;
    // Last write the camera refused through the port (the node map is not told).
    std::atomic<uint32_t> m_nPortWriteError;

    // frame buffer (driver path) and acquisition settings read at start
    std::unique_ptr<uint8_t, AlignedFree> m_pFrameBuffer;
    uint32_t m_nFrameBufferSize;
    uint32_t m_nPacketSize;
    uint32_t m_nWidth;
    uint32_t m_nHeight;
    uint32_t m_nPixelFormat;
    uint32_t m_nCompressMode;
    Statistics m_stats;
    mutable std::mutex m_xStats;  // frame calls raise m_stats while other calls read it

    // settings per connection
    uint32_t m_nAccessMode;
    uint32_t m_nHeartbeatTimeout;
    uint32_t m_nGvcpCapability;
    bool m_bResendOn;
    uint32_t m_nResendPercent;
    uint32_t m_nResendTimeout;
    uint32_t m_nImageNodeNum;
    std::atomic<uint32_t> m_nThrowAbnormal;  // set by the caller, read by a frame wait in progress
    uint32_t m_nOptimalPacketSize;

    // events
    std::thread m_eventThread;
    EventEntry m_events[kMaxEvents];
    std::atomic<LmGevEventCallback> m_cbEvent;
    std::atomic<void*> m_pEventUser;

    bool m_bLogReference;
    std::recursive_mutex m_xInit;
    std::mutex m_xDriverBuffer;
    // Held while the receive and event threads are stopped and joined, by the
    // caller's stop or disconnect and by the release after a device loss alike.
    std::recursive_mutex m_xTeardown;
};

#endif
