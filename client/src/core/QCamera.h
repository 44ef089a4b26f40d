// One camera of the client: the camera-control handle, the client's own node map over the
// device's description, the image-processing and render handles, the frame buffers and the
// worker threads. Reference counted: the last ReleaseRef deletes it.
#ifndef QCAMERA_H
#define QCAMERA_H

#include <QDataStream>
#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QReadWriteLock>
#include <QString>
#include <QTime>
#include <QWaitCondition>

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include <GenApi/GenApi.h>

#include "LmDeviceApi.h"
#include "LmImaging.h"
#include "LmView.h"
#include "LumoClientTypes.h"
#include "QCapturePolicy.h"
#include "QRateMeter.h"
#include "QCameraNotice.h"

class QFrameBufManager;

typedef void (*LumoFrameSizeChangedCallBack)(int nWidth, int nHeight, void* pUser);
typedef void (*LumoCameraDisconnectCallBack)(void* pUser, long lCameraID);
typedef void (*LumoKarvexInitCallBack)(void* pUser);
typedef void (*LumoDrawCallBack)(void* pUser, unsigned int nSubPort, unsigned int nKind, void* pParam,
                                 unsigned int nWidth, unsigned int nHeight);

// Exception callback registered with the camera-control library; acts on device loss only.
void CameraExceptionCallBackFunc(unsigned int nCode, void* pUser);

class QCamera {
public:
    static constexpr unsigned int kNameBufferSize = 128;
    static constexpr unsigned int kXmlBufferSize = 0x300000;
    static constexpr unsigned int kSmallBufferSize = 7168;
    static constexpr unsigned int kFrameInfoSize = 264;   // _LM_FRAME_OUT_INFO_EX_ behind each frame
    static constexpr unsigned int kGrabBufferSlack = 2312;
    static constexpr unsigned int kRemarkSize = 512;
    static constexpr unsigned int kRecordFolderSize = 1024;
    static constexpr unsigned int kWhiteBalanceSize = 40;
    static constexpr unsigned int kDeviceLostCode = 0x8001;

    // ---- construction, references, destruction ----
    static QCamera* NewInstance();
    virtual ~QCamera();
    bool Initialize();
    void UnInitialize();
    void AddRef();
    void ReleaseRef();

    // ---- identity and device information ----
    void SetCameraID(long lCameraID);
    long GetCameraID();
    int SetCameraName(char* pName);
    char* GetCameraName(char* pBuffer, int nSize);
    void SetLMCCDevInfo(const _LM_CC_DEVICE_INFO_& stInfo);
    void GetLMCCDevInfo(_LM_CC_DEVICE_INFO_& stInfo);
    int GenerateLMCDevInfoByConnectDev();
    unsigned int GetCameraType();
    unsigned int GetTLayerType();
    unsigned int GetIP();
    QString GetCameraModelName();
    bool IsOtherCamera();
    void SetRemoteCamera(bool bRemote);
    bool GetRemoteCamera();
    void SetCameraReachable(bool bReachable);
    bool IsGigECameraReachable();

    // ---- state, open and close ----
    int GetCameraState();
    bool IsConnect();
    bool IsShotting();
    int OpenCamera();
    int CloseCamera();
    void GetXMLDomDocument(QDomDocument& doc);
    GenApi::CNodeMapRef* GetNodeMapRef();
    void SetPlayWnd(void* pWnd);
    void* GetPlayWnd();
    // The window frames will be shown in once playing starts: the display thread loads the GL
    // driver on it meanwhile (once a process), so the first Play does not wait for that.
    void PrepareDisplay(void* pWnd);
    void SetCameraDisconnectCallBackInfo(LumoCameraDisconnectCallBack pFunc, void* pUser);
    void SetFrameSizeChangedCallBack(LumoFrameSizeChangedCallBack pFunc, void* pUser);
    void OnSetThrowAbnormalImage();
    void OnAutoCheckNetwork();
    void OnSetSDKBuffers();
    int GetCheckPacketSize();
    bool OnCheckDriverInstalled();
    int GetMatchInfoNetDetect(_LM_MATCH_INFO_NET_DETECT_& stInfo);
    bool OpenForCamState(bool bCheckAccess);
    // Device loss, on the transport library's thread: joins the workers, then tells the window.
    void OnCameraDisconnectCallBack();
    // Sets the stop flag and joins one worker thread if it runs, then clears its id. Every join of
    // a worker goes through here, so the device-loss path and the GUI thread never join one
    // thread twice.
    void JoinWorker(pthread_t& thread, std::atomic<bool>& bStop);
    // Starts one worker thread on this camera; a thread that cannot be started ends the process.
    void StartWorker(pthread_t& thread, void* (*pEntry)(void*));

    // Members nothing in the client relies on.
    void EnumNetWorks();
    void GetTempFilePath();
    void KarvexDrawCallBack(void* pUser);
    int SetBackgroundColor(tagKVColor* pColor);
    int GetPointColor(unsigned int nX, unsigned int nY, tagKVColor* pColor);
    int SetSecondPortDisplayRect(unsigned int nSubPort, tagKVRectF* pSrc, tagKVRectF* pDst);
    int Uchar2Wchar(unsigned char* pSrc, wchar_t* pDst);
    bool IsJumbPacketEnabled();
    int Char2Int(char c);
    void SetDrawCallBackFunc(LumoDrawCallBack pFunc, void* pUser);
    void SetKarvexInitSuccessCallBack(LumoKarvexInitCallBack pFunc, void* pUser);

    // ---- typed feature access ----
    bool SetIntegerNodePropertyValue(char const* pName, long long nValue);
    bool SetFloatNodePropertyValue(char const* pName, float fValue);
    bool SetEnumerationNodePropertyValue(char const* pName, int nValue);
    bool SetBooleanNodePropertyValue(char const* pName, int nValue);
    bool SetStringRegNodePropertyValue(char const* pName, char const* pValue);
    bool SetCommandNodePropertyValue(char const* pName);
    bool GetIntegerNodePropertyValue(char const* pName, long long* pValue);
    bool GetIntegerNodePropertyValue(char const* pName, long long* pValue, long long* pMax, long long* pMin);
    bool GetFloatNodePropertyValue(char const* pName, float* pValue);
    bool GetFloatNodePropertyValue(char const* pName, float* pValue, float* pMax, float* pMin);
    // In the node's own precision: a maximum the camera computes (an exposure time from the frame
    // period) need not be a float, and the float nearest it may lie outside the range.
    bool SetFloatNodePropertyValue(char const* pName, double dValue);
    bool GetFloatNodePropertyValue(char const* pName, double* pValue, double* pMax, double* pMin);
    bool GetBooleanNodePropertyValue(char const* pName, int* pValue);
    bool GetEnumerationNodePropertyValue(char const* pName, int* pValue, char* pSymbolic, int nSize);
    bool GetStringRegNodePropertyValue(char const* pName, char* pValue, int nSize);
    bool GetStringRegNodePropertyValue(char const* pName, char* pValue, int nSize, int* pMaxLength);
    bool GetBaseNodeAccessMode(char const* pName, GenApi_3_0::_EAccessMode& eMode);

    char* GetLastErrorRemark(char* pBuffer, int nSize);
    int XML_TLParamsLock(bool bLock);
    bool GetResultFrameRate(float* pRate);
    float GetActualFrameRate();
    bool GetResultLineRate(long long* pRate);
    bool GetActualLineRate(int& nRate);
    int GetCameraPacketSize();
    bool IsSuperSpeed();
    int GetCamScanType();
    bool GetTriggerMode(int& nMode);
    int GetTriggerMode();
    void SetTriggerMode(int nMode);
    bool GetAcquisitionMode(int& nMode);
    bool GetCurPixelFormat(LmGvspPixelType& enType);
    LmGvspPixelType GetLmGvspPixelType();
    bool IsJPGFormat(LmGvspPixelType& enType);
    bool IsBayerFrame();
    bool IsBayerFrame12();
    bool GetPixelSize(int& nBits);
    bool OnTimerSoftwareTrig();
    bool GetDomElementNode(QString strName, QDomElement& element);
    void GenerateDomElementMap(QDomElement& element);
    bool GetPincNode(QString strName, int& nInc);

    // Embedded information.
    void RefreshEmbeddedInfo();
    void ParseEmbeddedSelector();
    void ParseEmbeddedImageInfo(unsigned char* pFrame);
    void ParseEmbeddedImageInfoByBitType(unsigned char* pFrame, _EMBEDDED_IMAGE_INFO_& stInfo);
    void GetEmbeddedImageInfo(long& lFlags, _EMBEDDED_IMAGE_INFO_& stInfo);

    // Rotation bookkeeping.
    void RotateLeft();
    void RotateRight();
    void RotatebySecondDisplayPort(unsigned int nSubPort);
    bool IsNeedReverseXYAfterRotate();
    bool IsRotate180Degree();
    bool IsRotateRight90Degree();
    bool IsMeetZoomCondition();

    // White balance and interpolation.
    int GetBayerInterpolation();
    void SetBayerInterpolation(int nMethod);
    void SetBayerWbMode(_BAYER_WB_MODE_ eMode);
    void GetBayerWb(_LM_WHITE_BALANCE_PARAM_& stParam);
    // The record is opaque in the image library's header, so it is passed by reference.
    void SetBayerWb(const _LM_WHITE_BALANCE_PARAM_& stParam);
    int BayerFrameWb(_LM_PIXEL_TYPE_ enType, unsigned char* pFrame);

    // ======================================================================================
    // Acquisition, display, saving and recording (QCameraAcquisition.cpp, QCameraSaving.cpp).
    // ======================================================================================
    int OnStartGettingFrame(bool bClearCount);
    int StartShot();
    int StopGettingFrame();
    void ClearRevFrameNum();
    long GetRecvFrameNum();
    bool IsHaveFrameData();
    float GetActualDisplayRate();
    float GetActualBandWidth();
    void SetDisplayMode(int nMode);
    int GetConfigRate();
    bool IsDisplay();
    void SetKVEngineMode(int nMode);
    void SetKVMode(int nMode);
    bool IsGDIRender();
    int SetDisplayRect(tagKVRectF* pSrc, tagKVRectF* pDst);
    void SetDisplayFrame();
    unsigned int GetFrameSize();
    int GetImageSize(int* pWidth, int* pHeight);
    int GetFrameBuf(unsigned char* pBuffer, int nSize);
    int SubPortDisplay(unsigned int nSubPort, void* pWnd);
    void* GetKarvexHandle();
    void* GetGDIRenderHandle();
    void DisplayGDIRender(LmGvspPixelType enType);
    bool GenerateGDIFrameSize(LmGvspPixelType enType);
    bool ChangeGDIToDisplayFrame(LmGvspPixelType enType);
    bool GetKVDisplayPixelFormat(LmGvspPixelType enType, tagKVPixelFormat& enFormat);
    void SetTimeStr(QString strTime);
    int SetColor(tagKVColor* pColor, float fR, float fG, float fB, float fA);
    int SetRect(tagKVRectF* pRect, float fLeft, float fRight, float fTop, float fBottom);
    void SetAutoSoftwareTrig(bool bEnable, unsigned int nInterval);
    void GetAutoSoftwareTrig(bool& bEnable, unsigned int& nInterval);
    void AutoSoftwareTrigThreadFunc();

    // The frame sizes at the current width and height; when a size is beyond one image buffer's
    // bound, *pRefused (when given) is that size.
    bool GenerateFrameSize(LmGvspPixelType enType, unsigned long long* pRefused = nullptr);
    _LM_PIXEL_TYPE_ GetConvertPixelFormat(LmGvspPixelType enType);
    bool GetKVPixelFormat(LmGvspPixelType enType, tagKVPixelFormat& enFormat);
    _LM_PIXEL_TYPE_ GetGDIDisplayPixelFormat(LmGvspPixelType enType);
    int GetFrameThreadFunc();
    void StatActualFrameRate();
    void StatActualDisplayRate();
    // The window tells whether it shows the embedded information (the grab thread parses it then).
    void SetEmbedInfoShown(bool bShown);
    int DisplayThreadFunc();
    int DisplayThreadControlFunc();
    bool InitRender(LmGvspPixelType enType);
    bool InitKarvex(tagKVPixelFormat enFormat, tagKVRenderEngine enEngine, unsigned int nParam);
    // Shows the latest frame when it is newer than the one shown; true when it showed one.
    bool DisplayKVRender();
    // The frame to upload and the bytes its buffer holds: the display buffer as it is, or its
    // conversion for display; null when the conversion failed.
    unsigned char* ChangeToDisplayFrame(int nWidth, int nHeight, unsigned int& nBytes);
    // Display thread, before the first frame: one black frame through the new render handle.
    void WarmRender();
    // Logs, once per pixel type and size, a frame the live view could not convert.
    void ReportUnshownFrame(int nWidth, int nHeight);

    void SetImgSave();
    bool IsCapturing();
    bool GetIsSaveImaged();
    int StartRecordRawData(char* pFileName, char* pFolder);
    int StopRecord();
    bool IsRecord();
    bool IsRecordedSuccess();
    int StartRecord(QString strFile, int nMode);
    int SaveCurrentFrame();
    // A snapshot in one step: the latest frame written to the path as BMP (0), JPEG (1) or raw
    // bytes (any other type), with no frame of the save thread's in between.
    int SnapLatestFrame(char* pPath, int nType);
    int SnapPicture(char* pPath, int nType);
    int SnapRawData(char* pPath);
    int SaveOneImage();
    int SaveImages();
    int SaveRecord();
    bool SaveGenIcamXml(QString strPath);
    void GetDiskLastSpace(char* pPath, unsigned long long* pFreeMiB);
    int SaveImageThreadFunc();
    // Grows the grab and display buffers to the current frame sizes (-2 when that fails).
    int EnsureFrameBuffers();
    // The grab thread's running number of a frame, stamped behind its frame information.
    static unsigned long long FrameSequence(const unsigned char* pFrame, unsigned int nFrameSize);
    // Frames the current or last recording wrote, and frames the full save queue lost for it.
    void GetRecordStats(long long& llWritten, long long& llDropped);
    // The display name made safe as one folder name.
    QString GetCameraFolderName();
    // Snapshot and capture writers; the caller holds the save-buffer mutex.
    int SnapPictureLocked(char* pPath, int nType);
    int SnapRawDataLocked(char* pPath);
    int SaveCurrentFrameLocked();
    // The frame in the save buffer written as BMP (0), JPEG (1) or raw bytes (any other type).
    int WriteSaveBufLocked(char* pPath, int nType);
    bool HasRoomFor(const char* pPath);
    bool TakeSavePixelType(LmGvspPixelType& enType);
    unsigned int SavedFrameBytes(LmGvspPixelType enType);
    void CloseRecordFile(bool bRemove);
    // The running number of the frame in the save buffer.
    unsigned long long SavedFrameSequence();
    // Gives the frame in the save buffer to a running capture and, when it is the recording's own
    // and not after the given running number, to the recording; the caller holds the
    // save-buffer mutex.
    void SaveDequeuedFrame(unsigned long long llRecordLast);
    // Counts and logs as lost the recording's frames after the last it accounted for, up to the
    // given running number.
    void NoteRecordLoss(unsigned long long llLast);
    // Saves the queued frames received up to the given running number as the save thread would,
    // and counts the recording's frames up to it that were no longer queued; the caller holds
    // the save-buffer mutex.
    void SaveQueuedFrames(unsigned long long llLastFrame);
    // The running number of the latest frame received; every frame up to it has been queued
    // while capturing or recording.
    unsigned long long LastQueuedSequence();

    // The window that drives this camera; written by that window after an open, null means the
    // worker threads report nothing. The save thread reads it while the GUI thread may write it.
    std::atomic<QCameraNotice*> m_pCentralWindow{nullptr};

protected:
    QCamera();

private:
    QCamera(const QCamera&) = delete;
    QCamera& operator=(const QCamera&) = delete;

    void ReleaseHandlesAfterClose();
    // Deletes the node map once no feature access holds it.
    void DropNodeMap();
    template <class Node, class Fn>
    bool SetNode(char const* pName, Fn&& fn);
    template <class Node, class Fn>
    bool GetNode(char const* pName, Fn&& fn);
    void SetRemark(const char* pText);
    // Bytes of the description text kept from the open: up to its end, not the padding after it.
    size_t XmlTextLength() const;

public:
    // ---- members shared with the acquisition and saving code ----
    // Identity and device
    char* m_pCameraName;
    long m_lCameraID;
    _LM_CC_DEVICE_INFO_ m_stDevInfo;
    bool m_bRemoteCamera;
    bool m_bReachable;

    // SDK handles and GenApi objects
    void* m_hCamera;
    std::atomic<void*> m_hImageProcess;
    std::atomic<void*> m_hKarvex;
    unsigned int m_nSubPort;
    std::atomic<bool> m_bKarvexReady;
    unsigned char* m_pXmlBuffer;
    unsigned int m_nXmlBufferSize;
    unsigned int m_nXmlLength;
    QDomDocument m_domDocument;
    QMap<QString, QDomElement> m_mapDomElement;
    GenApi::CNodeMapRef* m_pNodeMap;
    // Feature readers of other threads hold it for reading while they use the node map; open and
    // close hold it for writing while they make or delete it.
    QReadWriteLock m_lockNodeMap{QReadWriteLock::Recursive};
    GenApi::IPort* m_pPort;

    // Reference counting
    int m_nRefCount;
    QMutex* m_pRefMutex;
    QMutex* m_pOtherMutex;

    // State
    std::atomic<int> m_nCameraState;

    // Buffers and locks
    unsigned char* m_pGrabBuf;
    unsigned int m_nGrabBufSize;
    unsigned char* m_pDisplayBuf;
    unsigned int m_nDisplayBufSize;
    unsigned char* m_pSaveBuf;
    unsigned int m_nSaveBufLen;
    unsigned char* m_pEncodeBuf;
    unsigned int m_nEncodeBufSize;
    unsigned char* m_pConvertBuf;
    unsigned int m_nConvertBufSize;
    std::atomic<unsigned int> m_nGrabFrameSize;
    std::atomic<unsigned int> m_nDisplayFrameSize;
    std::atomic<unsigned int> m_nFrameLen;
    std::atomic<int> m_nWidth;
    std::atomic<int> m_nHeight;
    std::atomic<LmGvspPixelType> m_enCurPixelType;
    std::atomic<LmGvspPixelType> m_enRenderPixelType;
    std::atomic<LmGvspPixelType> m_enLastSavePixelType;
    // Guards the grab buffer and its capacity. The grab thread receives into a buffer of its own
    // and takes this only to hand a finished frame over; m_condNewFrame tells of each hand-over.
    QMutex m_mutexGrabBuf;
    QWaitCondition m_condNewFrame;
    unsigned long long m_llGrabGeneration = 0;  // frames handed over, under m_mutexGrabBuf
    unsigned long long m_llShownGeneration = 0;  // the last of them shown, under m_mutexGrabBuf
    QMutex m_mutexSaveBuf;
    QMutex m_mutexDisplayBuf;
    QMutex m_mutexDisplayInterval;

    // Threads
    pthread_t m_hGrabThread;
    std::atomic<bool> m_bStopGrabThread;
    pthread_t m_hSaveThread;
    std::atomic<bool> m_bStopSaveThread;
    pthread_t m_hDisplayThread;
    std::atomic<bool> m_bStopDisplayThread;
    pthread_t m_hDisplayControlThread;
    std::atomic<bool> m_bStopDisplayControlThread;
    pthread_t m_hAutoTrigThread;
    std::atomic<bool> m_bStopAutoTrigThread;
    std::atomic<bool> m_bAutoSoftwareTrig;
    std::atomic<unsigned int> m_nAutoTrigInterval;
    // Serialises the joins of the device-loss path with those of the GUI thread.
    QMutex m_mutexWorkers;

    // Measurements and display settings
    std::atomic<long long> m_llRecvFrameNum;
    std::atomic<long long> m_llRecvFrameNumAtDisplay;
    std::atomic<long long> m_llDisplayFrameNum;
    std::atomic<float> m_fFrameRate;
    std::atomic<float> m_fDisplayRate;
    std::atomic<float> m_fBandWidth;
    std::atomic<int> m_nPixelSize;
    // The grab thread's and the display thread's own rate meters (each used by its thread only).
    QRateMeter m_rateFrame;
    QRateMeter m_rateDisplay;
    std::atomic<bool> m_bDisplay;
    std::atomic<int> m_nConfigDisplayRate;
    std::atomic<int> m_nDisplayInterval;
    std::atomic<bool> m_bAcquiring;
    std::atomic<bool> m_bHaveFrame;
    std::atomic<bool> m_bFrameSizeChanged;
    // Whether the embedded-information view is shown; the window sets it, the grab thread reads it.
    std::atomic<bool> m_bEmbedInfoShown{false};
    // The frame size asked for at the start; whether the render handle drew its first frame.
    std::atomic<int> m_nStartWidth{0};
    std::atomic<int> m_nStartHeight{0};
    bool m_bRenderWarm = false;  // display thread only
    // The pixel type and size last logged as not shown (display thread only); cleared by a shown frame.
    unsigned long long m_llUnshownKey = 0;
    std::atomic<int> m_nKVEngineMode;
    std::atomic<int> m_nActiveKVEngineMode;
    int m_nVerticalSyncPeriod;
    // Set by the feature pages, read by the display thread for every frame.
    std::atomic<int> m_nBayerInterpolation;
    _BAYER_WB_MODE_ m_eWbMode;
    alignas(8) unsigned char m_stWbParam[kWhiteBalanceSize];
    std::atomic<int> m_nTriggerMode;
    float m_fRotateAngle;
    tagKVRotateItem m_stRotateItem;
    tagKVTransformParam m_stRotateList;
    QString m_strTime;

    // Saving and recording
    std::atomic<bool> m_bCapturing;
    std::atomic<bool> m_bRecording;
    std::atomic<bool> m_bSavedOnce;
    std::atomic<bool> m_bRecordedSuccess;
    // Threads other than the save thread waiting for the save-buffer mutex; the save thread
    // lets them in before it takes its next frame.
    std::atomic<int> m_nSaveBufWaiters{0};
    bool m_bFirstSave;
    int m_nSaveFrameCount;
    int m_nSaveImageCount;
    // The window was asked to stop the capture run (missing folder, full disk): the run saves
    // and says nothing more. Under the save-buffer mutex: the save thread sets it, the window
    // clears it for each run (SetImgSave).
    bool m_bCaptureStopAsked = false;
    QDateTime m_timeSaveStart;
    QDateTime m_timeSaveReference;
    // 2 while a recording is open (started and not yet stopped, even when its writing failed), else 3.
    std::atomic<int> m_nRecordMode;
    QFile* m_pRecordFile;
    QDataStream* m_pRecordStream;
    long long m_llLastRecordWrite;
    char m_szRecordFolder[kRecordFolderSize];
    QFrameBufManager* m_pFrameBufManager;
    // The capture policy and the recording's frame accounting (under the save-buffer mutex; the
    // statistics are read without it).
    QCapturePolicy m_capturePolicy;
    // The recording's last frame written or counted lost.
    unsigned long long m_llRecordedSequence = 0;
    std::atomic<long long> m_llRecordWritten{0};
    std::atomic<long long> m_llRecordDropped{0};
    bool m_bRecordFailed = false;

    // Embedded information
    std::atomic<long long> m_llEmbeddedFlags;
    std::atomic<bool> m_bReReadEmbedded;
    _EMBEDDED_IMAGE_INFO_ m_stEmbeddedInfo;

    // Last-error remark of the setters, written and read under its lock
    QMutex m_mutexRemark;
    char m_szLastErrorRemark[kRemarkSize];

    // Callbacks
    // Set by the preview on the GUI thread, called on the display thread.
    std::atomic<LumoFrameSizeChangedCallBack> m_pFrameSizeChangedFunc;
    std::atomic<void*> m_pFrameSizeChangedUser;
    // Set and cleared on the GUI thread, called on the transport library's heartbeat thread.
    QMutex m_mutexDisconnect{QMutex::Recursive};
    LumoCameraDisconnectCallBack m_pDisconnectFunc;
    void* m_pDisconnectUser;
    std::atomic<void*> m_pPlayWnd;
    std::atomic<void*> m_pPrepareWnd{nullptr};  // taken by the display thread
    LumoKarvexInitCallBack m_pKarvexInitFunc;
    void* m_pKarvexInitUser;
    LumoDrawCallBack m_pDrawFunc;
    void* m_pDrawUser;
};

// Thread entries (this camera as argument) and helpers of the acquisition code.
void* GetFrameThread(void* pCamera);
void* SaveImageThread(void* pCamera);
void* DisplayThread(void* pCamera);
void* DisplayControlThread(void* pCamera);
void* AutoSoftwareTrigThread(void* pCamera);
void KVCallBack(void* pUser, unsigned int nSubPort, unsigned int nKind, void* pParam, unsigned int nWidth,
                unsigned int nHeight);
void SetAutoSoftwareTrig(bool bEnable, int nInterval);

#endif
