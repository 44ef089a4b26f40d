// The camera object's life: construction, references, open, close and device loss.
#include "QCamera.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "CTransportLayer.h"
#include "LmPeerLimits.h"
#include "QFunction.h"
#include "QLocalCfg.h"

namespace {

// The description is read into 3 MiB first and read again into a buffer of its reported length
// when longer, up to the SDK's bound (64 MiB); a reported length beyond that is not believed.
constexpr unsigned int kXmlMaxSize = LM_MAX_DESCRIPTION_SIZE;
// OpenForCamState counts an exclusive open that fails with this code as a positive answer.
constexpr unsigned int kAccessDenied = 0x80000203u;

// Reads a fixed-size char field that may lack a terminator: strnlen stops at the first NUL or at
// nSize, so a full 32-byte field with no NUL gives 32 characters.
QString FieldText(const unsigned char* pField, size_t nSize) {
    const char* p = reinterpret_cast<const char*>(pField);
    return QString::fromUtf8(p, static_cast<int>(strnlen(p, nSize)));
}

// Uses the same bound as FieldText but keeps the raw bytes, so IsOtherCamera compares them
// exactly.
QByteArray FieldBytes(const unsigned char* pField, size_t nSize) {
    const char* p = reinterpret_cast<const char*>(pField);
    return QByteArray(p, static_cast<int>(strnlen(p, nSize)));
}

}  // namespace

// OpenCamera registers this SDK exception hook with the camera as pUser. Only the device-lost code
// is acted on, running the camera's loss handling on whatever thread the SDK calls from. A null
// user or any other code is ignored.
void CameraExceptionCallBackFunc(unsigned int nCode, void* pUser) {
    if (!pUser || nCode != QCamera::kDeviceLostCode) return;
    static_cast<QCamera*>(pUser)->OnCameraDisconnectCallBack();
}

// ---------------------------------------------------------------- construction and references

QCamera::QCamera()
    : m_pCameraName(nullptr),
      m_lCameraID(-1),
      m_bRemoteCamera(false),
      m_bReachable(true),
      m_hCamera(nullptr),
      m_hImageProcess(nullptr),
      m_hKarvex(nullptr),
      m_nSubPort(0),
      m_bKarvexReady(false),
      m_pXmlBuffer(nullptr),
      m_nXmlBufferSize(0),
      m_nXmlLength(0),
      m_pNodeMap(nullptr),
      m_pPort(nullptr),
      m_nRefCount(0),
      m_pRefMutex(nullptr),
      m_pOtherMutex(nullptr),
      m_nCameraState(LUMO_CAMERA_CLOSED),
      m_pGrabBuf(nullptr),
      m_nGrabBufSize(0),
      m_pDisplayBuf(nullptr),
      m_nDisplayBufSize(0),
      m_pSaveBuf(nullptr),
      m_nSaveBufLen(0),
      m_pEncodeBuf(nullptr),
      m_nEncodeBufSize(0),
      m_pConvertBuf(nullptr),
      m_nConvertBufSize(0),
      m_nGrabFrameSize(0),
      m_nDisplayFrameSize(0),
      m_nFrameLen(0),
      m_nWidth(0),
      m_nHeight(0),
      m_enCurPixelType(static_cast<LmGvspPixelType>(-1)),
      m_enRenderPixelType(static_cast<LmGvspPixelType>(-1)),
      m_enLastSavePixelType(static_cast<LmGvspPixelType>(-1)),
      m_hGrabThread(0),
      m_bStopGrabThread(false),
      m_hSaveThread(0),
      m_bStopSaveThread(false),
      m_hDisplayThread(0),
      m_bStopDisplayThread(false),
      m_hDisplayControlThread(0),
      m_bStopDisplayControlThread(false),
      m_hAutoTrigThread(0),
      m_bStopAutoTrigThread(false),
      m_bAutoSoftwareTrig(false),
      m_nAutoTrigInterval(1000),
      m_llRecvFrameNum(0),
      m_llRecvFrameNumAtDisplay(0),
      m_llDisplayFrameNum(0),
      m_fFrameRate(QRateMeter::kNotMeasured),
      m_fDisplayRate(QRateMeter::kNotMeasured),
      m_fBandWidth(0),
      m_nPixelSize(0),
      m_bDisplay(true),
      m_nConfigDisplayRate(30),
      m_nDisplayInterval(30),
      m_bAcquiring(false),
      m_bHaveFrame(false),
      m_bFrameSizeChanged(false),
      m_nKVEngineMode(0),
      m_nActiveKVEngineMode(0),
      m_nVerticalSyncPeriod(0),
      m_nBayerInterpolation(0),
      m_eWbMode(BAYER_WB_CONTINUOUS),
      m_nTriggerMode(0),
      m_fRotateAngle(0),
      m_bCapturing(false),
      m_bRecording(false),
      m_bSavedOnce(false),
      m_bRecordedSuccess(false),
      m_bFirstSave(true),
      m_nSaveFrameCount(0),
      m_nSaveImageCount(0),
      m_nRecordMode(3),
      m_pRecordFile(nullptr),
      m_pRecordStream(nullptr),
      m_llLastRecordWrite(0),
      m_pFrameBufManager(nullptr),
      m_llEmbeddedFlags(0),
      m_bReReadEmbedded(true),
      m_pFrameSizeChangedFunc(nullptr),
      m_pFrameSizeChangedUser(nullptr),
      m_pDisconnectFunc(nullptr),
      m_pDisconnectUser(nullptr),
      m_pPlayWnd(nullptr),
      m_pKarvexInitFunc(nullptr),
      m_pKarvexInitUser(nullptr),
      m_pDrawFunc(nullptr),
      m_pDrawUser(nullptr) {
    // The plain records are zeroed before anything can read them.
    std::memset(&m_stDevInfo, 0, sizeof m_stDevInfo);
    std::memset(m_stWbParam, 0, sizeof m_stWbParam);
    // After zeroing, three 16-bit ones are written at the front of m_stWbParam as the starting
    // white-balance gains.
    uint16_t gains[3] = {1, 1, 1};
    std::memcpy(m_stWbParam, gains, sizeof gains);
    std::memset(&m_stRotateItem, 0, sizeof m_stRotateItem);
    // The rotate list points at its single embedded item; a count of 0 means no rotation is set.
    m_stRotateList.pItems = &m_stRotateItem;
    m_stRotateList.nCount = 0;
    std::memset(m_szRecordFolder, 0, sizeof m_szRecordFolder);
    std::memset(&m_stEmbeddedInfo, 0, sizeof m_stEmbeddedInfo);
    std::memset(m_szLastErrorRemark, 0, sizeof m_szLastErrorRemark);

    // If the name allocation or Initialize fails, whatever was made is freed and bad_alloc is
    // thrown, so no half-built camera exists; NewInstance turns that throw into nullptr.
    m_pCameraName = new (std::nothrow) char[kNameBufferSize];
    if (!m_pCameraName || !Initialize()) {
        delete[] m_pCameraName;
        m_pCameraName = nullptr;
        delete m_pRefMutex;
        delete m_pOtherMutex;
        delete[] m_pGrabBuf;
        delete[] m_pDisplayBuf;
        throw std::bad_alloc();
    }
    std::memset(m_pCameraName, 0, kNameBufferSize);
}

// UnInitialize stops grabbing and closes the camera before it frees the mutexes and buffers.
QCamera::~QCamera() {
    delete[] m_pCameraName;
    m_pCameraName = nullptr;
    UnInitialize();
    delete m_pRecordStream;
    delete m_pRecordFile;
}

// Callers get nullptr instead of an exception when construction fails.
QCamera* QCamera::NewInstance() {
    try {
        return new QCamera();
    } catch (...) {
        return nullptr;
    }
}

// Returns false if any allocation failed, and the constructor then frees whichever ones succeeded.
// The grab buffer records its size, while the display buffer's recorded size starts at 0.
bool QCamera::Initialize() {
    m_pRefMutex = new (std::nothrow) QMutex();
    m_pOtherMutex = new (std::nothrow) QMutex();
    m_pGrabBuf = new (std::nothrow) unsigned char[kSmallBufferSize];
    m_pDisplayBuf = new (std::nothrow) unsigned char[kSmallBufferSize];
    if (!m_pRefMutex || !m_pOtherMutex || !m_pGrabBuf || !m_pDisplayBuf) return false;
    std::memset(m_pGrabBuf, 0, kSmallBufferSize);
    std::memset(m_pDisplayBuf, 0, kSmallBufferSize);
    m_nGrabBufSize = kSmallBufferSize;
    m_nDisplayBufSize = 0;
    return true;
}

// Acquisition and the camera are stopped first, so no worker still uses the mutexes and buffers
// freed below. The auto-trigger worker is joined last, through m_mutexWorkers, which is a member
// and not freed here.
void QCamera::UnInitialize() {
    StopGettingFrame();
    CloseCamera();
    delete m_pRefMutex;
    m_pRefMutex = nullptr;
    delete m_pOtherMutex;
    m_pOtherMutex = nullptr;
    delete[] m_pXmlBuffer;
    m_pXmlBuffer = nullptr;
    m_nXmlBufferSize = 0;
    delete[] m_pGrabBuf;
    m_pGrabBuf = nullptr;
    delete[] m_pSaveBuf;
    m_pSaveBuf = nullptr;
    delete[] m_pEncodeBuf;
    m_pEncodeBuf = nullptr;
    delete[] m_pDisplayBuf;
    m_pDisplayBuf = nullptr;
    delete[] m_pConvertBuf;
    m_pConvertBuf = nullptr;
    JoinWorker(m_hAutoTrigThread, m_bStopAutoTrigThread);
}

void QCamera::AddRef() {
    // Does nothing once the mutex is gone, as after UnInitialize or a failed Initialize.
    if (!m_pRefMutex) return;
    QMutexLocker lock(m_pRefMutex);
    ++m_nRefCount;
}

// The count is read inside the lock, but the delete happens after the locker is gone, because
// deleting this frees the very mutex the locker would unlock. At 0 or below the object is deleted,
// and the caller must not touch it again.
void QCamera::ReleaseRef() {
    if (!m_pRefMutex) return;
    int nLeft = 0;
    {
        QMutexLocker lock(m_pRefMutex);
        nLeft = --m_nRefCount;
    }
    if (nLeft <= 0) delete this;
}

// The camera is the thread's argument; if pthread_create fails, the whole process exits with
// status 1.
void QCamera::StartWorker(pthread_t& thread, void* (*pEntry)(void*)) {
    if (pthread_create(&thread, nullptr, pEntry, this) != 0) exit(1);
}

void QCamera::JoinWorker(pthread_t& thread, std::atomic<bool>& bStop) {
    // The device-loss path and the GUI thread both stop workers: one joins, the other finds 0.
    QMutexLocker lock(&m_mutexWorkers);
    // A handle of 0 means the worker is not running; it is reset to 0 after the join, so a second
    // call returns at once.
    if (thread == 0) return;
    // The stop flag is set before the wake, so a woken waiter already sees it.
    bStop = true;
    {
        // A display thread waiting for a frame sees its stop flag at once.
        QMutexLocker grab(&m_mutexGrabBuf);
        m_condNewFrame.wakeAll();
    }
    pthread_join(thread, nullptr);
    thread = 0;
}

// ---------------------------------------------------------------- identity

void QCamera::SetCameraID(long lCameraID) { m_lCameraID = lCameraID; }

long QCamera::GetCameraID() { return m_lCameraID; }

// Rejects a name of kNameBufferSize characters or more, leaving room for the terminator, and
// copies the NUL too.
int QCamera::SetCameraName(char* pName) {
    if (!pName || !m_pCameraName) return 0;
    const size_t length = strnlen(pName, kNameBufferSize);
    if (length >= kNameBufferSize) return 0;
    std::memcpy(m_pCameraName, pName, length + 1);
    return 1;
}

// Returns nullptr unless the whole name and its terminator fit; for example, a 5-character name
// needs nSize of at least 6.
char* QCamera::GetCameraName(char* pBuffer, int nSize) {
    if (!pBuffer || !m_pCameraName || nSize <= 0) return nullptr;
    const size_t length = strnlen(m_pCameraName, kNameBufferSize);
    if (length >= static_cast<size_t>(nSize)) return nullptr;
    std::memcpy(pBuffer, m_pCameraName, length + 1);
    return pBuffer;
}

void QCamera::SetLMCCDevInfo(const _LM_CC_DEVICE_INFO_& stInfo) { std::memcpy(&m_stDevInfo, &stInfo, sizeof m_stDevInfo); }

void QCamera::GetLMCCDevInfo(_LM_CC_DEVICE_INFO_& stInfo) { std::memcpy(&stInfo, &m_stDevInfo, sizeof m_stDevInfo); }

// Reuses the existing handle or makes one from m_stDevInfo, then refreshes m_stDevInfo from the
// device. Returns -5 when no handle could be made and -15 when the info read fails. A handle made
// here stays in m_hCamera until OpenCamera replaces it or CloseCamera destroys it.
int QCamera::GenerateLMCDevInfoByConnectDev() {
    if (!m_hCamera) {
        void* handle = nullptr;
        if (LM_CC_CreateHandle(&handle, &m_stDevInfo) != 0 || !handle) return -5;
        m_hCamera = handle;
    }
    return LM_CC_GetDeviceInfo(m_hCamera, &m_stDevInfo) == 0 ? 0 : -15;
}

// This and GetTLayerType both return the transport-layer type.
unsigned int QCamera::GetCameraType() { return m_stDevInfo.nTLayerType; }

unsigned int QCamera::GetTLayerType() { return m_stDevInfo.nTLayerType; }

// Reads the GigE branch of the union whatever the type, so the value is meaningful only for GigE
// devices.
unsigned int QCamera::GetIP() { return m_stDevInfo.SpecialInfo.stGigEInfo.nCurrentIp; }

// The model name comes from the union branch matching the transport type; any other type gives an
// empty string.
QString QCamera::GetCameraModelName() {
    if (m_stDevInfo.nTLayerType == LM_CC_GIGE_DEVICE) {
        const auto& g = m_stDevInfo.SpecialInfo.stGigEInfo;
        return FieldText(g.chModelName, sizeof g.chModelName);
    }
    if (m_stDevInfo.nTLayerType == LM_CC_USB3_DEVICE) {
        const auto& u = m_stDevInfo.SpecialInfo.stUsb3Info;
        return FieldText(u.chModelName, sizeof u.chModelName);
    }
    return QString();
}

// A camera counts as other unless its manufacturer field is exactly one of the four names below.
// An unknown transport type leaves maker empty, so it counts as other.
bool QCamera::IsOtherCamera() {
    QByteArray maker;
    if (m_stDevInfo.nTLayerType == LM_CC_GIGE_DEVICE) {
        const auto& g = m_stDevInfo.SpecialInfo.stGigEInfo;
        maker = FieldBytes(g.chManufacturerName, sizeof g.chManufacturerName);
    } else if (m_stDevInfo.nTLayerType == LM_CC_USB3_DEVICE) {
        const auto& u = m_stDevInfo.SpecialInfo.stUsb3Info;
        maker = FieldBytes(u.chManufacturerName, sizeof u.chManufacturerName);
    }
    return maker != "Orvanex" && maker != "orvanex" && maker != "U3V" && maker != "GEV";
}

void QCamera::SetRemoteCamera(bool bRemote) { m_bRemoteCamera = bRemote; }

bool QCamera::GetRemoteCamera() { return m_bRemoteCamera; }

void QCamera::SetCameraReachable(bool bReachable) { m_bReachable = bReachable; }

// Reachability is consulted only for GigE; every other type reports reachable.
bool QCamera::IsGigECameraReachable() {
    return m_stDevInfo.nTLayerType == LM_CC_GIGE_DEVICE ? m_bReachable : true;
}

// ---------------------------------------------------------------- state, open and close

int QCamera::GetCameraState() { return m_nCameraState; }

// The result is the lesser of the first NUL within the buffer and the reported length; for
// example, a reported 1000 with a NUL at 997 gives 997.
size_t QCamera::XmlTextLength() const {
    if (!m_pXmlBuffer) return 0;
    // A camera reports its file's length padded to whole words; the text ends at its first NUL.
    const size_t nText = strnlen(reinterpret_cast<const char*>(m_pXmlBuffer), m_nXmlBufferSize);
    return std::min<size_t>(nText, m_nXmlLength);
}

// Opened and acquiring both count as connected.
bool QCamera::IsConnect() { return m_nCameraState != LUMO_CAMERA_CLOSED; }

bool QCamera::IsShotting() { return m_nCameraState == LUMO_CAMERA_ACQUIRING; }

int QCamera::OpenCamera() {
    // Returns 0 without doing anything when the camera is already open or acquiring.
    if (m_nCameraState == LUMO_CAMERA_OPENED || m_nCameraState == LUMO_CAMERA_ACQUIRING) return 0;
    // The description buffer is allocated once, at kXmlBufferSize, and reused by later opens
    // unless a larger one replaces it.
    if (!m_pXmlBuffer) {
        m_pXmlBuffer = new (std::nothrow) unsigned char[kXmlBufferSize];
        m_nXmlBufferSize = m_pXmlBuffer ? kXmlBufferSize : 0;
    }
    // Returns -4 when the name or the description buffer is missing.
    if (!m_pCameraName || !m_pXmlBuffer) return -4;

    // A handle left by GenerateLMCDevInfoByConnectDev is replaced, not leaked.
    if (m_hCamera) {
        LM_CC_DestroyHandle(m_hCamera);
        m_hCamera = nullptr;
    }
    void* handle = nullptr;
    if (LM_CC_CreateHandle(&handle, &m_stDevInfo) != 0 || !handle) return -5;
    m_hCamera = handle;

    // A failed open undoes what it made, so the camera can be opened again in this process.
    bool bDeviceOpen = false;
    // fail undoes in reverse order: node map, port, image-processing handle, the device open (only
    // if it succeeded), then the handle. It always leaves the state closed and returns the code
    // given.
    auto fail = [&](int nCode) {
        DropNodeMap();
        m_pPort = nullptr;
        if (m_hImageProcess) {
            LM_MP_DestroyHandle(m_hImageProcess);
            m_hImageProcess = nullptr;
        }
        if (bDeviceOpen) LM_CC_CloseDevice(m_hCamera);
        LM_CC_DestroyHandle(m_hCamera);
        m_hCamera = nullptr;
        m_nCameraState = LUMO_CAMERA_CLOSED;
        return nCode;
    };

    // With m_bReachable false, the open is refused with -56 before the device is touched.
    if (!m_bReachable) return fail(-56);
    int nRet = LM_CC_OpenDevice(m_hCamera, LM_CC_ACCESS_EXCLUSIVE, 0);
    if (nRet != 0) return fail(QFunction::GenerateLumoErrCode(nRet));
    bDeviceOpen = true;
    // The camera itself is the callback's user, so device loss reaches OnCameraDisconnectCallBack.
    nRet = LM_CC_RegisterExceptionCallBack(m_hCamera, CameraExceptionCallBackFunc, this);
    if (nRet != 0) return fail(QFunction::GenerateLumoErrCode(nRet));

    // The buffer is zeroed so every byte after the camera's data is NUL, which XmlTextLength
    // relies on to find the end.
    std::memset(m_pXmlBuffer, 0, kXmlBufferSize);
    unsigned int nLength = 0;
    nRet = LM_XML_GetGenICamXML(m_hCamera, m_pXmlBuffer, kXmlBufferSize, &nLength);
    // A reported length that leaves no room for a terminator triggers a second read into a buffer
    // one byte longer than reported. Anything above kXmlMaxSize fails with -7 instead.
    if (nLength > kXmlBufferSize - 1) {
        if (nLength > kXmlMaxSize) return fail(-7);
        // One byte more than reported, so the text always ends in a terminator.
        unsigned char* pLarger = new (std::nothrow) unsigned char[nLength + 1];
        if (!pLarger) return fail(-2);
        std::memset(pLarger, 0, nLength + 1);
        delete[] m_pXmlBuffer;
        m_pXmlBuffer = pLarger;
        m_nXmlBufferSize = nLength + 1;
        // The retry reads nLength bytes, so the extra byte stays a zeroed terminator, and its
        // result replaces the first read's in nRet.
        nRet = LM_XML_GetGenICamXML(m_hCamera, m_pXmlBuffer, nLength, &nLength);
    }
    // Checked only after any retry, so a first read that failed for lack of room is judged by the
    // retry.
    if (nRet != 0) return fail(QFunction::GenerateLumoErrCode(nRet));
    // The clamp keeps m_nXmlLength within the buffer whatever length the SDK reports.
    if (nLength > m_nXmlBufferSize) nLength = m_nXmlBufferSize;
    m_nXmlLength = nLength;
    const char* pText = reinterpret_cast<const char*>(m_pXmlBuffer);
    const size_t nTextLength = XmlTextLength();
    // The text is decoded as Latin-1 and parsed with namespace processing; a parse failure closes
    // the camera and returns -1.
    if (!m_domDocument.setContent(QString::fromLatin1(pText, static_cast<int>(nTextLength)), true)) return fail(-1);

    // The transport-layer proxy becomes the port the node map connects to; returns -11 when there
    // is none.
    CTransportLayer* pProxy = LM_CC_GetTlProxy(m_hCamera);
    if (!pProxy) return fail(-11);
    m_pPort = pProxy;
    try {
        // Made aside and published whole: a reader of another thread sees no node map or a ready one.
        std::unique_ptr<GenApi::CNodeMapRef> nodeMap(new GenApi::CNodeMapRef("Device"));
        nodeMap->_LoadXMLFromData(m_pXmlBuffer, nTextLength);
        // A failed connect, or any exception while loading, returns -12, and the unique_ptr frees
        // the unpublished map.
        if (!nodeMap->_Connect(m_pPort, "Device")) return fail(-12);
        QWriteLocker lock(&m_lockNodeMap);
        delete m_pNodeMap;
        m_pNodeMap = nodeMap.release();
    } catch (...) {
        return fail(-12);
    }
    // The state becomes opened before the image-processing handle is made, so a failure at -21
    // still goes through fail and ends closed.
    m_nCameraState = LUMO_CAMERA_OPENED;

    m_hImageProcess = LM_MP_CreateHandle();
    if (!m_hImageProcess) return fail(-21);

    QFunction* pFunction = QFunction::Instance();
    // OnCheckDriverInstalled returns false, so the warning is the entry that gets logged.
    if (OnCheckDriverInstalled()) {
        if (pFunction)
            pFunction->InsertMessageLog(MESSAGE_LOG_MESSAGE, "Lumo",
                                        QCoreApplication::translate("QObject", "The GigE driver is enabled."));
    } else if (pFunction) {
        pFunction->InsertMessageLog(
            MESSAGE_LOG_WARNING, "Lumo",
            QCoreApplication::translate("QObject", "The GigE driver is not enabled or uninstalled."));
    }
    // Applies the config-driven settings for abnormal-image dropping, packet size and SDK buffer
    // count; each one is skipped without a config.
    OnSetThrowAbnormalImage();
    OnAutoCheckNetwork();
    OnSetSDKBuffers();

    // The stop flags are cleared before the threads start, so a reopen after a close does not end
    // them at once.
    m_bKarvexReady = false;
    m_bStopDisplayThread = false;
    m_bStopDisplayControlThread = false;
    StartWorker(m_hDisplayControlThread, DisplayControlThread);
    StartWorker(m_hDisplayThread, DisplayThread);
    return 0;
}

int QCamera::CloseCamera() {
    // Display is switched back on, ready for the next open.
    m_bDisplay = true;
    if (m_nCameraState == LUMO_CAMERA_ACQUIRING) StopGettingFrame();
    m_nCameraState = LUMO_CAMERA_CLOSED;
    // The display thread reads the pixel format of the frames it shows through the node map, so
    // the display threads end before the node map goes.
    const bool bDisplayThreads = m_hDisplayControlThread != 0 || m_hDisplayThread != 0;
    JoinWorker(m_hDisplayControlThread, m_bStopDisplayControlThread);
    JoinWorker(m_hDisplayThread, m_bStopDisplayThread);
    DropNodeMap();
    m_pPort = nullptr;
    // Clearing the callback under m_mutexDisconnect waits out any loss notification already in
    // progress.
    SetCameraDisconnectCallBackInfo(nullptr, nullptr);
    // With no handle, returns -4 before the per-open fields below are reset.
    if (!m_hCamera) return -4;

    LM_CC_CloseDevice(m_hCamera);
    int nRet = LM_CC_DestroyHandle(m_hCamera);
    m_hCamera = nullptr;

    // The frame counters, size, Karvex callback, play window, rotation and embedded info all go
    // back to their closed values.
    ClearRevFrameNum();
    m_nWidth = 0;
    m_nHeight = 0;
    m_pKarvexInitFunc = nullptr;
    m_pKarvexInitUser = nullptr;
    m_bKarvexReady = false;
    m_pPlayWnd = nullptr;
    m_fRotateAngle = 0;
    m_stRotateList.nCount = 0;
    std::memset(&m_stEmbeddedInfo, 0, sizeof m_stEmbeddedInfo);

    // When display threads were running, the close reports 0 whatever DestroyHandle returned.
    if (bDisplayThreads) nRet = 0;
    ReleaseHandlesAfterClose();
    m_bHaveFrame = false;
    return nRet;
}

void QCamera::DropNodeMap() {
    // The writer lock keeps any reader holding m_lockNodeMap away while the map is freed.
    QWriteLocker lock(&m_lockNodeMap);
    delete m_pNodeMap;
    m_pNodeMap = nullptr;
}

// The Karvex sub-port is removed before its handle is destroyed; both handles end null, so calling
// this again does nothing.
void QCamera::ReleaseHandlesAfterClose() {
    if (m_hKarvex) {
        KV_DelSubPort(m_hKarvex, m_nSubPort);
        KV_DestroyHandle(m_hKarvex);
        m_hKarvex = nullptr;
    }
    if (m_hImageProcess) {
        LM_MP_DestroyHandle(m_hImageProcess);
        m_hImageProcess = nullptr;
    }
}

// Runs on the SDK's calling thread: it stops the grab and save workers and both display workers,
// then passes the camera ID to the registered user.
void QCamera::OnCameraDisconnectCallBack() {
    JoinWorker(m_hGrabThread, m_bStopGrabThread);
    JoinWorker(m_hSaveThread, m_bStopSaveThread);
    JoinWorker(m_hDisplayControlThread, m_bStopDisplayControlThread);
    JoinWorker(m_hDisplayThread, m_bStopDisplayThread);
    // Held through the call, so once CloseCamera has cleared the callback its user hears nothing more.
    QMutexLocker lock(&m_mutexDisconnect);
    if (m_pDisconnectFunc) m_pDisconnectFunc(m_pDisconnectUser, m_lCameraID);
}

void QCamera::GetXMLDomDocument(QDomDocument& doc) { doc = m_domDocument; }

// Returned without taking m_lockNodeMap; the pointer goes stale once CloseCamera or a failed open
// drops the map.
GenApi::CNodeMapRef* QCamera::GetNodeMapRef() { return m_pNodeMap; }

void QCamera::SetPlayWnd(void* pWnd) { m_pPlayWnd = pWnd; }

// Stored in m_pPrepareWnd, which is separate from the play window that CloseCamera clears.
void QCamera::PrepareDisplay(void* pWnd) { m_pPrepareWnd = pWnd; }

void* QCamera::GetPlayWnd() { return m_pPlayWnd; }

void QCamera::SetCameraDisconnectCallBackInfo(LumoCameraDisconnectCallBack pFunc, void* pUser) {
    // Takes the same mutex that OnCameraDisconnectCallBack holds while calling the user.
    QMutexLocker lock(&m_mutexDisconnect);
    m_pDisconnectFunc = pFunc;
    m_pDisconnectUser = pUser;
}

// Stored without a lock, unlike the disconnect callback.
void QCamera::SetFrameSizeChangedCallBack(LumoFrameSizeChangedCallBack pFunc, void* pUser) {
    m_pFrameSizeChangedFunc = pFunc;
    m_pFrameSizeChangedUser = pUser;
}

// Frame dropping is set to 1 or 0 from the config flag; skipped when there is no config or handle.
void QCamera::OnSetThrowAbnormalImage() {
    QLocalCfg* pCfg = QLocalCfg::Instance();
    if (!pCfg || !m_hCamera) return;
    LM_CC_SetThrowAbnormalImage(m_hCamera, pCfg->GetAutoCheckThrowFrame() ? 1 : 0);
}

// The computed packet size is written only when auto-check is on and a size was found.
void QCamera::OnAutoCheckNetwork() {
    QLocalCfg* pCfg = QLocalCfg::Instance();
    if (!pCfg || !pCfg->GetAutoCheckNetwork()) return;
    const int nSize = GetCheckPacketSize();
    if (nSize != -1) SetIntegerNodePropertyValue("GevSCPSPacketSize", nSize);
}

void QCamera::OnSetSDKBuffers() {
    QLocalCfg* pCfg = QLocalCfg::Instance();
    if (!pCfg || !m_hCamera) return;
    LM_CC_SetImageNodeNum(m_hCamera, static_cast<unsigned int>(pCfg->GetSDKBufferSize()));
}

// Returns -1 when there is no handle or either node read fails. An increment of 0 or less is
// treated as 1.
int QCamera::GetCheckPacketSize() {
    if (!m_hCamera) return -1;
    long long p = LM_CC_GetOptimalPacketSize(m_hCamera);
    int nInc = 1;
    long long nValue = 0, nMax = 0, nMin = 0;
    if (!GetPincNode("GevSCPSPacketSize", nInc)) return -1;
    if (!GetIntegerNodePropertyValue("GevSCPSPacketSize", &nValue, &nMax, &nMin)) return -1;
    if (nInc <= 0) nInc = 1;
    if (p < nMin) p = nMin;
    if (p > nMax) p = nMax;
    // Clamps the SDK's optimal size into the node's range and rounds down onto the increment grid
    // counted from the minimum; for example, min 576, max 9000, increment 4 and optimal 8999 give
    // 576 + 4 × 2105 = 8996.
    return static_cast<int>(nMin + nInc * ((p - nMin) / nInc));
}

bool QCamera::OnCheckDriverInstalled() { return false; }

// The query tells the SDK to write the network-detect record straight into stInfo; returns 0 on
// success, and other results are mapped through GenerateLumoErrCode.
int QCamera::GetMatchInfoNetDetect(_LM_MATCH_INFO_NET_DETECT_& stInfo) {
    _LM_ALL_MATCH_INFO_ stQuery;
    std::memset(&stQuery, 0, sizeof stQuery);
    stQuery.nType = LM_CC_MATCH_TYPE_NET_DETECT;
    stQuery.pInfo = &stInfo;
    stQuery.nInfoSize = sizeof stInfo;
    const int nRet = LM_CC_GetAllMatchInfo(m_hCamera, &stQuery);
    return nRet == 0 ? 0 : QFunction::GenerateLumoErrCode(nRet);
}

// Probes with a temporary handle and leaves m_hCamera alone. With bCheckAccess, it returns true
// when exclusive access is possible, or when an exclusive open, tried only if it is not, fails
// with kAccessDenied. Without bCheckAccess it returns false.
bool QCamera::OpenForCamState(bool bCheckAccess) {
    void* handle = nullptr;
    if (LM_CC_CreateHandle(&handle, &m_stDevInfo) != 0 || !handle) return false;
    // The accessibility check is given a copy, so m_stDevInfo itself is never passed to it.
    _LM_CC_DEVICE_INFO_ stCopy = m_stDevInfo;
    const bool bAccessible = LM_CC_IsDeviceAccessible(&stCopy, LM_CC_ACCESS_EXCLUSIVE) != 0;
    bool bResult = false;
    if (bCheckAccess) {
        bResult = bAccessible ||
                  static_cast<unsigned int>(LM_CC_OpenDevice(handle, LM_CC_ACCESS_EXCLUSIVE, 0)) == kAccessDenied;
    }
    LM_CC_DestroyHandle(handle);
    return bResult;
}

// ---------------------------------------------------------------- members nothing relies on

void QCamera::EnumNetWorks() {}

// These bodies return fixed values and touch no state.
void QCamera::GetTempFilePath() {}

void QCamera::KarvexDrawCallBack(void*) {}

int QCamera::SetBackgroundColor(tagKVColor*) { return 0; }

int QCamera::GetPointColor(unsigned int, unsigned int, tagKVColor*) { return 0; }

int QCamera::SetSecondPortDisplayRect(unsigned int, tagKVRectF*, tagKVRectF*) { return 0; }

int QCamera::Uchar2Wchar(unsigned char*, wchar_t*) { return 1; }

bool QCamera::IsJumbPacketEnabled() { return true; }

// Maps a decimal digit character to its value; any other character gives a number outside 0 to 9.
int QCamera::Char2Int(char c) { return c - '0'; }

void QCamera::SetDrawCallBackFunc(LumoDrawCallBack pFunc, void* pUser) {
    m_pDrawFunc = pFunc;
    m_pDrawUser = pUser;
}

// CloseCamera clears this callback and its user, so it has to be set again after each open.
void QCamera::SetKarvexInitSuccessCallBack(LumoKarvexInitCallBack pFunc, void* pUser) {
    m_pKarvexInitFunc = pFunc;
    m_pKarvexInitUser = pUser;
}
