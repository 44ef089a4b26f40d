// The camera functions as classes: a process-wide factory that enumerates cameras and makes
// device objects, one device class per transport. Every device owns one camera handle of the
// flat interface (LmDeviceApi.h) and forwards each operation to the matching exported call.
#ifndef LMCAMCTRL_H
#define LMCAMCTRL_H

#include <GenApi/Synch.h>

#include "LmDeviceApi.h"

namespace LmCamCtrl {

typedef int _LM_CAM_ACQUISITION_MODE_;  // the values of the "AcquisitionMode" enumeration
// Unlike LM_CC_ImageCallBack, this callback carries the frame's byte length as its own argument,
// ahead of the short frame record, with the caller's pUser last.
typedef void (*LmSingleShotCallBack)(unsigned char* pData, unsigned int nLength, _LM_FRAME_OUT_INFO_* pInfo,
                                     void* pUser);

// Holds only the operations both transports share. The transport-specific calls exist only on the
// concrete classes, so a caller holding an ILmDevice* must cast to the right class to reach them.
class ILmDevice {
public:
    // The arguments are those of LM_CC_OpenDevice: one of the LM_CC_ACCESS_* modes and the key
    // used by the switchover modes.
    virtual int Open(unsigned int nAccessMode, unsigned short nSwitchoverKey) = 0;
    virtual int Close() = 0;
    virtual bool IsOpen() = 0;
    virtual int StartGrabbing() = 0;
    virtual int StopGrabbing() = 0;
    virtual int GetDeviceInfo(_LM_CC_DEVICE_INFO_& stDevInfo) = 0;
    // pData receives up to nDataSize bytes of the device description, and pnDataLen its length, as
    // with LM_XML_GetGenICamXML.
    virtual int GetGenICamXML(unsigned char* pData, unsigned int nDataSize, unsigned int* pnDataLen) = 0;
    // Fills the short frame record; only the GigE class adds variants that fill the extended
    // record or take a timeout.
    virtual int GetOneFrame(unsigned char* pData, unsigned int nDataSize, _LM_FRAME_OUT_INFO_* pInfo) = 0;
    // Gives the handle's GenApi port, which callers convert to IPort to attach a node map.
    virtual CTransportLayer* GetTlProxy() = 0;
    // Virtual so that deleting through an ILmDevice* runs the concrete destructor.
    virtual ~ILmDevice() {}
};

// The member record both device classes hold (defined inside the library).
struct LmDeviceMembers;

// The device class the factory makes for transport type LM_CC_USB3_DEVICE; unlike the GigE class
// it has no network, event or colour-conversion calls.
class LM_CC_API CLmUsb3VDevice : public ILmDevice {
public:
    // Takes a device record such as one returned by enumeration.
    explicit CLmUsb3VDevice(const _LM_CC_DEVICE_INFO_& stDevInfo);
    ~CLmUsb3VDevice() override;
    CLmUsb3VDevice(const CLmUsb3VDevice&) = delete;
    CLmUsb3VDevice& operator=(const CLmUsb3VDevice&) = delete;

    int Open(unsigned int nAccessMode, unsigned short nSwitchoverKey) override;
    int Close() override;
    bool IsOpen() override;
    int StartGrabbing() override;
    int StopGrabbing() override;
    int GetDeviceInfo(_LM_CC_DEVICE_INFO_& stDevInfo) override;
    int GetGenICamXML(unsigned char* pData, unsigned int nDataSize, unsigned int* pnDataLen) override;
    int GetOneFrame(unsigned char* pData, unsigned int nDataSize, _LM_FRAME_OUT_INFO_* pInfo) override;
    CTransportLayer* GetTlProxy() override;

    // hWnd is the native window that received frames are drawn into; passing null leaves display
    // mode.
    virtual int Display(void* hWnd);
    virtual int GetAllMatchInfo(_LM_ALL_MATCH_INFO_* pInfo);
    virtual int RegisterExceptionCallBack(LM_CC_ExceptionCallBack cbException, void* pUser);
    virtual int SetSingleShot(LmSingleShotCallBack cbSingleShot, void* pUser);
    virtual int SetAcquisitionMode(_LM_CAM_ACQUISITION_MODE_ enMode);
    virtual int LocalUpgrade(const void* pFilePathName);
    virtual int GetUpgradeProcess(unsigned int* pnProcess);
    // Addresses and lengths are 64-bit, and the bytes are kept in the order the device stores
    // them.
    virtual int ReadMemory(void* pBuffer, long long nAddress, long long nLength);
    virtual int WriteMemory(const void* pBuffer, long long nAddress, long long nLength);
    // Accepts 1 to 30 transport frame buffers and must be called while not grabbing.
    virtual int SetImageNodeNum(unsigned int nNum);
    virtual int RegisterImageCallBack(LM_CC_ImageCallBack cbOutput, void* pUser);

private:
    // Gives the factory access to the private ReleaseHandle.
    friend class CTlFactory;
    // Destroys the camera handle; refused, with the handle kept, on the handle's own thread.
    int ReleaseHandle();

    // An opaque pointer keeps the exported class's size and layout independent of the library's
    // internal members.
    LmDeviceMembers* m_pMembers;
};

// The device class the factory makes for transport type LM_CC_GIGE_DEVICE.
class LM_CC_API CLmGigEDevice : public ILmDevice {
public:
    explicit CLmGigEDevice(const _LM_CC_DEVICE_INFO_& stDevInfo);
    ~CLmGigEDevice() override;
    CLmGigEDevice(const CLmGigEDevice&) = delete;
    CLmGigEDevice& operator=(const CLmGigEDevice&) = delete;

    int Open(unsigned int nAccessMode, unsigned short nSwitchoverKey) override;
    int Close() override;
    bool IsOpen() override;
    int StartGrabbing() override;
    int StopGrabbing() override;
    int GetDeviceInfo(_LM_CC_DEVICE_INFO_& stDevInfo) override;
    int GetGenICamXML(unsigned char* pData, unsigned int nDataSize, unsigned int* pnDataLen) override;
    int GetOneFrame(unsigned char* pData, unsigned int nDataSize, _LM_FRAME_OUT_INFO_* pInfo) override;
    CTransportLayer* GetTlProxy() override;

    virtual int GetNetTransInfo(_LM_NETTRANS_INFO_* pInfo);
    virtual int ForceIp(unsigned int nIP);
    virtual int SetIpConfig(unsigned int nType);
    virtual int GetAllMatchInfo(_LM_ALL_MATCH_INFO_* pInfo);
    virtual int RegisterExceptionCallBack(LM_CC_ExceptionCallBack cbException, void* pUser);
    virtual int SetSingleShot(LmSingleShotCallBack cbSingleShot, void* pUser);
    virtual int SetAcquisitionMode(_LM_CAM_ACQUISITION_MODE_ enMode);
    virtual int LocalUpgrade(const void* pFilePathName);
    virtual int GetUpgradeProcess(unsigned int* pnProcess);
    virtual int GetOptimalPacketSize();
    virtual int Display(void* hWnd);
    virtual int SetNetTransMode(unsigned int nMode);
    // Same byte and address rules as the USB3 class's ReadMemory.
    virtual int ReadMemory(void* pBuffer, long long nAddress, long long nLength);
    virtual int WriteMemory(const void* pBuffer, long long nAddress, long long nLength);
    virtual bool IsDriverWorking();
    virtual int SetThrowAbnormalImage(int bOn);
    virtual int SetImageNodeNum(unsigned int nNum);
    virtual int SetGvcpTimeout(unsigned int nMillisec);
    virtual int RegisterImageCallBack(LM_CC_ImageCallBack cbOutput, void* pUser);
    virtual int RegisterEventCallBack(LM_CC_EventCallBack cbEvent, void* pUser);
    virtual int RegisterImageCallBackEx(LM_CC_ImageCallBackEx cbOutput, void* pUser);
    virtual int RegisterImageCallBackForRGB(LM_CC_ImageCallBackEx cbOutput, void* pUser);
    virtual int RegisterImageCallBackForBGR(LM_CC_ImageCallBackEx cbOutput, void* pUser);
    // These variants fill the extended frame record instead of the short one that GetOneFrame
    // fills.
    virtual int GetOneFrameEx(unsigned char* pData, unsigned int nDataSize, _LM_FRAME_OUT_INFO_EX_* pInfo);
    // nMsec bounds the wait; the output is the frame converted to RGB, and GetImageForBGR gives
    // the BGR order.
    virtual int GetImageForRGB(unsigned char* pData, unsigned int nDataSize, _LM_FRAME_OUT_INFO_EX_* pInfo,
                               int nMsec);
    virtual int GetImageForBGR(unsigned char* pData, unsigned int nDataSize, _LM_FRAME_OUT_INFO_EX_* pInfo,
                               int nMsec);
    virtual int GetOneFrameTimeout(unsigned char* pData, unsigned int nDataSize, _LM_FRAME_OUT_INFO_EX_* pInfo,
                                   int nMsec);

private:
    friend class CTlFactory;
    // Destroys the camera handle; refused, with the handle kept, on the handle's own thread.
    int ReleaseHandle();

    LmDeviceMembers* m_pMembers;
};

// Holds the one device a factory slot owns.
class LM_CC_API CLmDeviceProxy {
public:
    CLmDeviceProxy() : m_pDevice(nullptr) {}
    ~CLmDeviceProxy();
    CLmDeviceProxy(const CLmDeviceProxy&) = delete;
    CLmDeviceProxy& operator=(const CLmDeviceProxy&) = delete;
    // A GigE device for transport type 1, a USB3 device for type 4, else null.
    ILmDevice* Create(const _LM_CC_DEVICE_INFO_& stDevInfo);
    void Destory();
    ILmDevice* Device() const { return m_pDevice; }

private:
    ILmDevice* m_pDevice;
};

// The factory contract that CTlFactory implements.
class IDeviceFactory {
public:
    virtual int EnumDevices(unsigned int nTLayerType, _LM_CC_DEVICE_INFO_LIST_& stDevList) = 0;
    virtual ILmDevice* CreateDevice(const _LM_CC_DEVICE_INFO_& stDevInfo) = 0;
    virtual int DestroyDevice(ILmDevice* pDevice) = 0;
    virtual bool IsDeviceAccessible(const _LM_CC_DEVICE_INFO_& stDevInfo) = 0;
};

class LM_CC_API CTlFactory : public IDeviceFactory {
public:
    // Equal to LM_CC_MAX_DEVICE_NUM, the length of the pointer array in the enumeration list.
    static constexpr unsigned int kMaxDevices = 256;

    // Returns the process-wide factory.
    static CTlFactory& GetInstance();
    // The list points at records owned by the library; they stay valid only until the same
    // transport is enumerated again.
    int EnumDevices(unsigned int nTLayerType, _LM_CC_DEVICE_INFO_LIST_& stDevList) override;
    ILmDevice* CreateDevice(const _LM_CC_DEVICE_INFO_& stDevInfo) override;
    // Takes a pointer that CreateDevice returned.
    int DestroyDevice(ILmDevice* pDevice) override;
    bool IsDeviceAccessible(const _LM_CC_DEVICE_INFO_& stDevInfo) override;
    virtual unsigned int GetSDKVersion();
    int EnumerateTls();

    CTlFactory();
    ~CTlFactory();
    CTlFactory(const CTlFactory&) = delete;
    CTlFactory& operator=(const CTlFactory&) = delete;

private:
    GenApi::CLock m_lock;
    // Proxy slots, each of which owns at most one device.
    CLmDeviceProxy** m_pProxies;

    // The instance is built during static initialisation; the constructor is public, so other
    // factories can exist, but the process-wide one is this member.
    static CTlFactory m_sTLinstance;
};

}  // namespace LmCamCtrl

#endif
