// One camera handle: the device record, the transport adapter, the node map with its port and
// the grabbing state. Every operation runs under the handle mutex (CCamCtrlGuard), except the
// frame waits (LM_CC_GetOneFrameTimeout and the converting ones), which run unlocked and are
// counted so that a close or destroy waits for them to leave.
#ifndef CINTERFACEMANAGER_H
#define CINTERFACEMANAGER_H

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>

#include "CDisplayPipeline.h"
#include "CFrameScratch.h"
#include "CHandleDisplay.h"
#include "CImageConverter.h"
#include "CReceiveLoop.h"
#include "CRetiredTransports.h"
#include "ImageCallBacks.h"
#include "LmDeviceApi.h"

class CLmXmlParse;
class CGigEDevice;
class CUsb3Device;

class CInterfaceManager {
public:
    CInterfaceManager();
    ~CInterfaceManager();
    CInterfaceManager(const CInterfaceManager&) = delete;
    CInterfaceManager& operator=(const CInterfaceManager&) = delete;

    uint32_t Init(const _LM_CC_DEVICE_INFO_* device, int withLog);
    uint32_t DeInit();
    // The handle the registry gave this object, through which the node map's port reads and
    // writes (so each access passes the handle's guard).
    void SetHandle(void* handle) { m_pHandle = handle; }

    uint32_t OpenDevice(uint32_t accessMode, uint16_t switchoverKey);
    uint32_t OpenDeviceForUpgrade(uint32_t accessMode, uint16_t switchoverKey);
    uint32_t CloseDevice();
    uint32_t GetGenICamXML(unsigned char* data, uint32_t size, uint32_t* length);
    CTransportLayer* GetTlProxy() const;

    uint32_t StartGrabbing();
    uint32_t StopGrabbing();
    uint32_t SetImageNodeNum(uint32_t count);
    uint32_t GetOneFrameTimeout(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info,
                                uint32_t timeoutMs);

    uint32_t GetOneFrame(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_* info);
    uint32_t GetOneFrameEx(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info);
    uint32_t GetImageForRGBOrBGR(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info, uint64_t target,
                                 int timeoutMs);

    // The image callbacks: one kind at a time, changed only while not grabbing.
    enum class ImageCallBackKind { Plain, Ex, Rgb, Bgr };
    uint32_t RegisterImageCallBack(ImageCallBackKind kind, void (*callback)(), void* user);

    uint32_t SetWaterMarkEnable(bool enable);

    // Conversions through the handle's image-processing handle (also used by the frame calls).
    uint32_t ConvertPixelType(_LM_PIXEL_CONVERT_PARAM_T_* param) { return m_converter.ConvertPixelType(param); }
    CImageConverter& Converter() { return m_converter; }

    // LM_CC_Display: the window the display thread draws into; null ends display mode.
    uint32_t Display(void* window);
    CHandleDisplay& DisplayState() { return m_display; }

    uint32_t ReadMemory(void* buffer, int64_t address, int64_t length);
    uint32_t WriteMemory(const void* buffer, int64_t address, int64_t length);

    // A feature call: the transport checks, then opened with a node map, then the operation.
    template <class Op>
    uint32_t WithNodeMap(Op&& op) {
        uint32_t result = CheckAdapter();
        if (result != LM_OK) return result;
        if (!IsOpened() || !m_pXmlParse || !m_nLoaded) return LM_E_CALLORDER;
        return op(m_pXmlParse);
    }

    // A feature-file or user-set call: opened and not grabbing, then a node map.
    template <class Op>
    uint32_t WithFiles(Op&& op) {
        if (!IsOpened() || IsGrabbing()) return LM_E_CALLORDER;
        if (!m_pXmlParse) return LM_E_PARAMETER;
        return op(m_pXmlParse);
    }

    // A node-tree call: needs only a node map object, opened or not.
    template <class Op>
    uint32_t WithNodeTree(Op&& op) {
        if (!m_pXmlParse) return LM_E_CALLORDER;
        return op(m_pXmlParse);
    }

    // Frame waits that run without the handle mutex enter and leave here; close and destroy
    // wake them and wait until none is left inside before they free anything they use.
    void EnterFrameWait() { m_nFrameWaiters.fetch_add(1, std::memory_order_acq_rel); }
    void LeaveFrameWait() { m_nFrameWaiters.fetch_sub(1, std::memory_order_acq_rel); }
    void WakeFrameWaits();
    void WaitFrameWaitsGone() const;

    // Transport handles that a close or release took out of the adapters under the handle mutex,
    // for the caller to destroy once it let that mutex go (CRetiredTransports says why).
    CRetiredTransports TakeRetiredTransports() { return std::move(m_retired); }

    // Close and destroy end the receive and display threads in two steps: under the handle
    // mutex they take the threads over (RetireThreads), then join them holding no lock of the
    // handle, since an image callback on the receive thread may be calling into this handle.
    // Until the take-over ends (EndRetire, under the mutex again) a start runs no new threads.
    struct RetiredThreads {
        std::thread receive;
        std::thread display;
        void Join();
    };
    RetiredThreads RetireThreads();
    void EndRetire() { --m_nRetiring; }
    // Whether the caller runs on one of this handle's threads (an image callback, for one).
    bool OnOwnThread() const { return m_receive.OnThread() || m_pipeline.OnThread(); }

    // GigE-only calls: another transport is not supported, a missing adapter is a state error.
    template <class Op>
    uint32_t WithGigE(Op&& op) {
        if (m_stDevInfo.nTLayerType != LM_CC_GIGE_DEVICE) return LM_E_SUPPORT;
        if (!m_pGigEDevice) return LM_E_CALLORDER;
        return op(m_pGigEDevice);
    }
    // Calls both transports have: op takes the record's adapter (a generic lambda); a missing
    // adapter is a state error.
    template <class Op>
    uint32_t WithAdapter(Op&& op) {
        uint32_t result = CheckTransport();
        if (result != LM_OK) return result;
        if (m_stDevInfo.nTLayerType == LM_CC_GIGE_DEVICE && m_pGigEDevice) return op(m_pGigEDevice);
        if (m_stDevInfo.nTLayerType == LM_CC_USB3_DEVICE && m_pUsb3Device) return op(m_pUsb3Device);
        return LM_E_CALLORDER;
    }
    // USB3-only calls: another transport is not supported, a missing adapter is a state error.
    template <class Op>
    uint32_t WithUsb3(Op&& op) {
        if (m_stDevInfo.nTLayerType != LM_CC_USB3_DEVICE) return LM_E_SUPPORT;
        if (!m_pUsb3Device) return LM_E_CALLORDER;
        return op(m_pUsb3Device);
    }
    uint32_t RegisterExceptionCallBack(void (*callback)(unsigned int, void*), void* user);

    const _LM_CC_DEVICE_INFO_& DeviceInfo() const { return m_stDevInfo; }
    bool IsOpened() const { return m_nOpened.load() != 0; }
    bool IsGrabbing() const { return m_nGrabbing.load() != 0; }

private:
    // Transport dispatch common to open, close and the description fetch: 0 for a supported
    // transport, else the code for the record's type.
    uint32_t CheckTransport() const;
    // As CheckTransport, and the transport's adapter must exist.
    uint32_t CheckAdapter() const;
    uint32_t LoadDescription();
    uint32_t FetchDescription();
    uint32_t LoadFromZip(const unsigned char* data, uint32_t length);
    uint32_t LoadFromData(const unsigned char* data, uint32_t length);
    uint32_t LoadNodeMap(const unsigned char* data, uint32_t length, bool zipped);
    uint32_t CheckVersion() const;
    void Release();
    uint32_t InnerGetOneFrameTimeout(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info,
                                     uint32_t timeoutMs);
    uint32_t TransportFrameWait(unsigned char* data, uint32_t size, _LM_FRAME_OUT_INFO_EX_* info, int timeoutMs);
    void StopThreads();
    void StopTransport();

    _LM_CC_DEVICE_INFO_ m_stDevInfo;
    std::atomic<uint32_t> m_nOpened;
    std::atomic<uint32_t> m_nGrabbing;
    bool m_bWaterMark;
    uint32_t m_nWithLog;
    std::atomic<int32_t> m_nFrameWaiters;
    std::atomic<uint32_t> m_nQuitWaits;  // set once destroy has begun; waits return at once
    std::atomic<uint32_t> m_nGetFrameCount;  // raised by frame waits that hold no handle mutex
    uint32_t m_nImageNodeNum;
    uint32_t m_nRetiring;  // take-overs between RetireThreads and EndRetire; under the handle mutex

    void (*m_pExceptionCallBack)(unsigned int, void*);
    void* m_pExceptionUser;
    CGigEDevice* m_pGigEDevice;
    CUsb3Device* m_pUsb3Device;
    CLmXmlParse* m_pXmlParse;
    CTransportLayer* m_pTransportLayer;
    void* m_pHandle;
    uint32_t m_nLoaded;  // the node map was built from the camera's description
    unsigned char* m_pXmlBuf;  // plain description, kXmlBufSize bytes
    uint32_t m_nXmlLen;
    unsigned char* m_pZipBuf;  // zipped description, kZipBufSize bytes
    uint32_t m_nZipLen;
    uint32_t m_bZipFetched;
    CImageConverter m_converter;
    CHandleDisplay m_display;

    ImageCallBacks m_callbacks;
    CFrameScratch m_scratch;
    CRetiredTransports m_retired;
    // Declared after what they use: destroyed (threads joined) first.
    CDisplayPipeline m_pipeline;
    CReceiveLoop m_receive;
};

#endif
