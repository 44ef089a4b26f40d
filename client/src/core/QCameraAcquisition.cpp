// Acquisition and display of the camera object: start and stop, the grab, display and
// display-control threads, the buffer sizes per pixel type, the render binding and the rates.
#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "LmPeerLimits.h"
#include "QBandWidth.h"
#include "QCamera.h"
#include "QDisplayIntervalControl.h"
#include "QFrameBufManager.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "QPixelFormatTable.h"
#include "QTurnLock.h"
#include "SleepEx.h"

namespace {

// Where the grab thread stamps its running frame number into the frame information behind
// each frame (a reserved word the transport never writes), so the save thread sees what the
// queue dropped.
constexpr size_t kSequenceOffset = offsetof(_LM_FRAME_OUT_INFO_EX_, nReserved) + 39 * sizeof(uint32_t);
static_assert(kSequenceOffset + 8 <= sizeof(_LM_FRAME_OUT_INFO_EX_), "sequence word inside the record");

// Bytes at the head of a frame that hold its embedded information (every field at most).
constexpr size_t kEmbeddedBytes = 64;
static_assert(kEmbeddedBytes <= QCamera::kGrabBufferSlack, "inside the grab buffer even for an empty frame");

// Beyond the frame in the display and conversion buffers (only ever grown with this slack):
// spares the scaler's copies of a source or result that ends at its buffer's end.
constexpr unsigned int kConvertSlack = 4096;

// Types the display thread converts before upload; the others are uploaded as they come.
bool ConvertedForDisplay(LmGvspPixelType enType)
{
    return QPixelFormatTable::IsBayer(enType) || QPixelFormatTable::IsMonoHighBit(enType) ||
           QPixelFormatTable::IsYuv422(enType);
}

// The GL driver is loaded once a process, when its first context is made (about 150 ms under
// software GL): a throwaway render port on the preview window takes that cost while a camera is
// open and idle, instead of the first Play. Nothing is drawn.
void LoadRenderDriver(void* pWnd)
{
    static std::atomic<bool> s_bLoaded{false};
    if (!pWnd || s_bLoaded.exchange(true)) return;
    void* hPort = KV_CreateHandle();
    if (!hPort) return;
    if (KV_Init(hPort, KV_PIXEL_FORMAT_RGBA, KV_RENDER_ENGINE_OPENGL, 0) == 1 &&
        KV_AddSubPort(hPort, pWnd, 0, KV_EFFECT_NORMAL) == 1) {
        unsigned char pixel[4] = {0, 0, 0, 255};
        KV_UpdateFrameData(hPort, pixel, 1, 1, nullptr);
        KV_DelSubPort(hPort, 0);
    }
    KV_DestroyHandle(hPort);
}

// Grows a buffer (contents not kept) to hold at least `need` bytes plus `slack`; its recorded
// capacity becomes `need`. False when the allocation fails (the buffer is then gone).
bool GrowBuffer(unsigned char*& buffer, unsigned int& capacity, unsigned int need, unsigned int slack)
{
    if (buffer && capacity >= need) return true;
    delete[] buffer;
    buffer = new (std::nothrow) unsigned char[size_t(need) + slack];
    capacity = buffer ? need : 0;
    if (!buffer) return false;
    std::memset(buffer, 0, need);
    return true;
}

// Bytes of one frame as the render library reads it.
size_t RenderBytes(tagKVPixelFormat format, int width, int height)
{
    const size_t pixels = size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0);
    if (format == KV_PIXEL_FORMAT_RGBA) return 4 * pixels;
    return format == KV_PIXEL_FORMAT_RGB24 ? 3 * pixels : pixels;
}

// Milliseconds of a steady clock, for the rate meters and the display pacing.
double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The longest the display thread waits for a frame before it looks at its flags again.
constexpr unsigned long kFrameWaitMs = 100;

// Up to about ten seconds for the display thread's render set-up (none in trigger mode).
void WaitRenderReady(const QCamera& camera)
{
    for (int i = 0; i < 1001 && !camera.m_bKarvexReady && camera.m_nTriggerMode == 0; ++i) SleepEx(10);
}

}  // namespace

void* GetFrameThread(void* pCamera)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<QCamera*>(pCamera)->GetFrameThreadFunc()));
}

void* DisplayThread(void* pCamera)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<QCamera*>(pCamera)->DisplayThreadFunc()));
}

void* DisplayControlThread(void* pCamera)
{
    return reinterpret_cast<void*>(
        static_cast<intptr_t>(static_cast<QCamera*>(pCamera)->DisplayThreadControlFunc()));
}

void* AutoSoftwareTrigThread(void* pCamera)
{
    static_cast<QCamera*>(pCamera)->AutoSoftwareTrigThreadFunc();
    return nullptr;
}

void KVCallBack(void*, unsigned int, unsigned int, void*, unsigned int, unsigned int) {}

void SetAutoSoftwareTrig(bool, int) {}

// ---------------------------------------------------------------- start and stop

int QCamera::OnStartGettingFrame(bool bClearCount)
{
    if (m_nCameraState != 2) {
        const int nRet = StartShot();
        if (nRet != 0) return nRet;
    }
    m_nCameraState = 2;
    if (bClearCount) ClearRevFrameNum();
    // Not known until this run measured them (a second of frames): no 0 shown meanwhile.
    m_fFrameRate = QRateMeter::kNotMeasured;
    m_nPixelSize = 0;
    m_fBandWidth = 0;
    m_fDisplayRate = QRateMeter::kNotMeasured;
    int nPixelSize = 0;
    if (GetPixelSize(nPixelSize)) m_nPixelSize = nPixelSize;
    m_nTriggerMode = 0;
    int nTrigger = 0;
    if (GetTriggerMode(nTrigger)) m_nTriggerMode = nTrigger;
    m_bReReadEmbedded = true;
    return 0;
}

int QCamera::EnsureFrameBuffers()
{
    {
        // The grab thread swaps its own buffer in here: the capacity is read under the lock too.
        QMutexLocker lock(&m_mutexGrabBuf);
        if (!m_pGrabBuf || m_nGrabFrameSize > m_nGrabBufSize) {
            delete[] m_pGrabBuf;
            m_pGrabBuf = nullptr;
            m_nGrabBufSize = 0;
            if (!GrowBuffer(m_pGrabBuf, m_nGrabBufSize, m_nGrabFrameSize, kGrabBufferSlack)) return -2;
        }
    }
    // The display buffer holds a copy of the frame as it came; frames converted for display are
    // converted out of it into a buffer of their own.
    QMutexLocker lock(&m_mutexDisplayBuf);
    if (!m_pDisplayBuf || m_nGrabFrameSize > m_nDisplayBufSize) {
        delete[] m_pDisplayBuf;
        m_pDisplayBuf = nullptr;
        m_nDisplayBufSize = 0;
        if (!GrowBuffer(m_pDisplayBuf, m_nDisplayBufSize, m_nGrabFrameSize, kConvertSlack)) return -2;
    }
    return 0;
}

int QCamera::StartShot()
{
    JoinWorker(m_hDisplayThread, m_bStopDisplayThread);
    if (m_hImageProcess) {
        LM_MP_DestroyHandle(m_hImageProcess);
        m_hImageProcess = nullptr;
    }

    const int nOldWidth = m_nWidth;
    bool bHeightRead = false;
    long long llValue = 0;
    if (GetIntegerNodePropertyValue("Width", &llValue)) m_nWidth = int(llValue);
    if (GetIntegerNodePropertyValue("Height", &llValue)) {
        m_nHeight = int(llValue);
        bHeightRead = true;
    }
    if (m_nWidth != nOldWidth || bHeightRead) m_bFrameSizeChanged = true;

    m_nActiveKVEngineMode = m_nKVEngineMode.load();
    m_enCurPixelType = static_cast<LmGvspPixelType>(-1);
    m_enRenderPixelType = static_cast<LmGvspPixelType>(-1);
    LmGvspPixelType enType = static_cast<LmGvspPixelType>(-1);
    if (GetCurPixelFormat(enType)) {
        m_enCurPixelType = enType;
        if (enType == QPixelFormatTable::kJpegCode) return -28;
        unsigned long long llRefused = 0;
        if (!GenerateFrameSize(enType, &llRefused)) {
            if (!llRefused) return -20;
            // A geometry the camera declares beyond one image buffer's bound: nothing is allocated.
            if (QFunction* pFunction = QFunction::Instance())
                pFunction->InsertMessageLog(
                    _MESSAGE_LOG_LEVEL_(1), QStringLiteral("Lumo"),
                    QCoreApplication::translate("QCamera", "A frame of %1 x %2 pixels needs %3 bytes, more than "
                                                           "the %4 bytes one frame buffer may hold.")
                        .arg(m_nWidth.load())
                        .arg(m_nHeight.load())
                        .arg(llRefused)
                        .arg(LM_MAX_IMAGE_BYTES));
            return -2;
        }
    }
    if (EnsureFrameBuffers() != 0) return -2;
    // Read before the display thread starts: from then on it may grow the buffers.
    const unsigned int nQueuedFrameSize = m_nGrabBufSize + kFrameInfoSize;

    // The size the camera was asked for, until its frames tell their own.
    m_nStartWidth = m_nWidth.load();
    m_nStartHeight = m_nHeight.load();
    m_nWidth = 0;
    m_nHeight = 0;
    m_nFrameLen = 0;
    m_bStopGrabThread = false;
    m_bStopSaveThread = false;
    m_bStopDisplayThread = false;
    m_llRecordedSequence = 0;
    m_fRotateAngle = 0;
    m_stRotateList.nCount = 0;
    // The display thread makes the render handle of this run: the last run's goes before the
    // thread starts, never while it may be using it.
    if (m_hKarvex) {
        KV_DelSubPort(m_hKarvex, m_nSubPort);
        KV_DestroyHandle(m_hKarvex);
        m_hKarvex = nullptr;
        m_bKarvexReady = false;
    }
    // Started before the save queue is made and the camera starts: its one-time set-up (GL
    // context, programs, the first texture and conversion) runs meanwhile.
    StartWorker(m_hDisplayThread, DisplayThread);

    // A queue left by an earlier run (or another camera) holds none of this run's frames.
    QLocalCfg* pCfg = QLocalCfg::Instance();
    const unsigned int nNodes = pCfg ? unsigned(std::max(1, pCfg->GetImgSaveBufferSize())) : 3u;
    m_pFrameBufManager = QFrameBufManager::Instance(nNodes, nQueuedFrameSize);
    if (m_pFrameBufManager) m_pFrameBufManager->ClearFrameBufList();

    const int nRet = LM_CC_StartGrabbing(m_hCamera);
    if (nRet != 0) return QFunction::GenerateLumoErrCode(nRet);
    XML_TLParamsLock(true);
    StartWorker(m_hGrabThread, GetFrameThread);
    StartWorker(m_hSaveThread, SaveImageThread);
    m_bAcquiring = true;
    m_nCameraState = 2;
    return 0;
}

int QCamera::StopGettingFrame()
{
    if (m_nCameraState != 2) return -17;
    const int nRet = LM_CC_StopGrabbing(m_hCamera);
    if (nRet == 0) XML_TLParamsLock(false);
    // Even when the camera refused the stop, this object stops acquiring: the grab and save
    // threads are joined and the queue emptied before anything they use may be freed, and no
    // frame of this run reaches the next one.
    JoinWorker(m_hGrabThread, m_bStopGrabThread);
    JoinWorker(m_hSaveThread, m_bStopSaveThread);
    {
        // A recording keeps the frames it received before the stop that the save thread had not
        // written yet; nothing else of this run stays queued.
        QTurnLock lock(m_mutexSaveBuf, m_nSaveBufWaiters);
        if (m_bRecording) SaveQueuedFrames((unsigned long long)m_llRecvFrameNum);
    }
    if (m_pFrameBufManager) m_pFrameBufManager->ClearFrameBufList();
    QFrameBufManager::ReleaseInstance();
    m_pFrameBufManager = nullptr;
    m_bAcquiring = false;
    m_nCameraState = 1;
    m_bRecording = false;
    m_bCapturing = false;
    m_capturePolicy.Reset();
    m_enLastSavePixelType = static_cast<LmGvspPixelType>(-1);
    return nRet == 0 ? 0 : QFunction::GenerateLumoErrCode(nRet);
}

// ---------------------------------------------------------------- counters and rates

void QCamera::ClearRevFrameNum()
{
    m_llRecvFrameNum = 0;
    m_llRecvFrameNumAtDisplay = 0;
    m_llDisplayFrameNum = 0;
}

long QCamera::GetRecvFrameNum() { return long(m_llRecvFrameNum); }

bool QCamera::IsHaveFrameData() { return m_bHaveFrame; }

float QCamera::GetActualDisplayRate() { return m_fDisplayRate; }

float QCamera::GetActualBandWidth()
{
    // Cameras without "PixelSize" (m_nPixelSize 0) are measured by their pixel format's size.
    m_fBandWidth = QBandWidth::Mbps(m_nWidth, m_nHeight, m_fFrameRate, m_nPixelSize, m_enCurPixelType, m_nFrameLen);
    return m_fBandWidth;
}

void QCamera::StatActualFrameRate()
{
    if (m_rateFrame.Look(m_llRecvFrameNum, NowMs())) m_fFrameRate = m_rateFrame.Rate();
}

void QCamera::StatActualDisplayRate()
{
    if (m_rateDisplay.Look(m_llDisplayFrameNum, NowMs())) m_fDisplayRate = m_rateDisplay.Rate();
}

void QCamera::SetEmbedInfoShown(bool bShown) { m_bEmbedInfoShown = bShown; }

// ---------------------------------------------------------------- display settings

void QCamera::SetDisplayMode(int nMode)
{
    if (nMode == 8) {
        m_bDisplay = true;
        m_nConfigDisplayRate = 30;
    } else if (nMode == 9) {
        m_bDisplay = true;
        m_nConfigDisplayRate = 60;
    } else if (nMode == 10) {
        m_bDisplay = false;
    }
}

int QCamera::GetConfigRate() { return m_nConfigDisplayRate; }

bool QCamera::IsDisplay() { return m_bDisplay; }

void QCamera::SetKVEngineMode(int nMode)
{
    m_nKVEngineMode = nMode;
    const LumoFrameSizeChangedCallBack pSizeFunc = m_pFrameSizeChangedFunc;
    void* const pSizeUser = m_pFrameSizeChangedUser;
    if (pSizeFunc && pSizeUser) pSizeFunc(m_nWidth, m_nHeight, pSizeUser);
}

void QCamera::SetKVMode(int) {}

bool QCamera::IsGDIRender() { return m_nActiveKVEngineMode == 2; }

int QCamera::SetDisplayRect(tagKVRectF* pSrc, tagKVRectF* pDst)
{
    if (!pSrc || !pDst || !m_hKarvex) return -4;
    KV_WndResolutionChange(m_hKarvex, m_nSubPort);
    KV_SetDisplayRect(m_hKarvex, m_nSubPort, pSrc, pDst);
    return 0;
}

void QCamera::SetDisplayFrame()
{
    if (m_bDisplay && m_pPlayWnd && m_hKarvex) KV_Display(m_hKarvex, m_nSubPort, m_pPlayWnd);
}

unsigned int QCamera::GetFrameSize() { return m_nGrabFrameSize; }

int QCamera::GetImageSize(int* pWidth, int* pHeight)
{
    if (pWidth) *pWidth = m_nWidth;
    if (pHeight) *pHeight = m_nHeight;
    return 1;
}

int QCamera::GetFrameBuf(unsigned char* pBuffer, int nSize)
{
    if (!pBuffer || nSize <= 0) return 0;
    QMutexLocker lock(&m_mutexGrabBuf);
    if (!m_pGrabBuf) return 0;
    const unsigned int n = std::min({m_nGrabFrameSize.load(), m_nGrabBufSize, unsigned(nSize)});
    std::memcpy(pBuffer, m_pGrabBuf, n);
    return int(n);
}

int QCamera::SubPortDisplay(unsigned int nSubPort, void* pWnd)
{
    if (!m_pPlayWnd || !m_hKarvex) return 0;
    return KV_Display(m_hKarvex, nSubPort, pWnd);
}

void* QCamera::GetKarvexHandle()
{
    WaitRenderReady(*this);
    return m_hKarvex;
}

void* QCamera::GetGDIRenderHandle()
{
    WaitRenderReady(*this);
    return nullptr;
}

void QCamera::DisplayGDIRender(LmGvspPixelType) {}

bool QCamera::GenerateGDIFrameSize(LmGvspPixelType enType)
{
    unsigned int nGrab = 0, nDisplay = 0;
    return QPixelFormatTable::FrameSizes(enType, m_nWidth, m_nHeight, -1, nGrab, nDisplay);
}

bool QCamera::ChangeGDIToDisplayFrame(LmGvspPixelType) { return false; }

bool QCamera::GetKVDisplayPixelFormat(LmGvspPixelType enType, tagKVPixelFormat& enFormat)
{
    return QPixelFormatTable::RenderFormat(enType, enFormat);
}

void QCamera::SetTimeStr(QString strTime) { m_strTime = strTime; }

int QCamera::SetColor(tagKVColor* pColor, float fR, float fG, float fB, float fA)
{
    if (!pColor) return 0;
    pColor->fR = fR;
    pColor->fG = fG;
    pColor->fB = fB;
    pColor->fA = fA;
    return 1;
}

int QCamera::SetRect(tagKVRectF* pRect, float fLeft, float fRight, float fTop, float fBottom)
{
    if (!pRect) return 0;
    pRect->fLeft = fLeft;
    pRect->fRight = fRight;
    pRect->fTop = fTop;
    pRect->fBottom = fBottom;
    return 1;
}

void QCamera::SetAutoSoftwareTrig(bool bEnable, unsigned int nInterval)
{
    m_bAutoSoftwareTrig = bEnable;
    m_nAutoTrigInterval = nInterval;
}

void QCamera::GetAutoSoftwareTrig(bool& bEnable, unsigned int& nInterval)
{
    bEnable = m_bAutoSoftwareTrig;
    nInterval = m_nAutoTrigInterval;
}

void QCamera::AutoSoftwareTrigThreadFunc()
{
    while (!m_bStopAutoTrigThread) {
        SetCommandNodePropertyValue("TriggerSoftware");
        SleepEx(int(m_nAutoTrigInterval));
    }
}

// ---------------------------------------------------------------- pixel types and sizes

bool QCamera::GenerateFrameSize(LmGvspPixelType enType, unsigned long long* pRefused)
{
    long long llPayload = -1;
    unsigned int nGrab = 0, nDisplay = 0;
    if (!QPixelFormatTable::FrameSizes(enType, m_nWidth, m_nHeight, -1, nGrab, nDisplay, pRefused)) {
        if (pRefused && *pRefused) return false;
        if (!GetIntegerNodePropertyValue("PayloadSize", &llPayload) || llPayload < 0) return false;
        if (!QPixelFormatTable::FrameSizes(enType, m_nWidth, m_nHeight, llPayload, nGrab, nDisplay, pRefused))
            return false;
    }
    m_nGrabFrameSize = nGrab;
    m_nDisplayFrameSize = nDisplay;
    return true;
}

_LM_PIXEL_TYPE_ QCamera::GetConvertPixelFormat(LmGvspPixelType enType) { return QPixelFormatTable::ImagingType(enType); }

bool QCamera::GetKVPixelFormat(LmGvspPixelType enType, tagKVPixelFormat& enFormat)
{
    return QPixelFormatTable::RenderFormat(enType, enFormat);
}

_LM_PIXEL_TYPE_ QCamera::GetGDIDisplayPixelFormat(LmGvspPixelType enType)
{
    return static_cast<_LM_PIXEL_TYPE_>(QPixelFormatTable::DisplayConversionTarget(enType));
}

// ---------------------------------------------------------------- grab thread

int QCamera::GetFrameThreadFunc()
{
    {
        QMutexLocker lock(&m_mutexGrabBuf);
        if (!m_pFrameBufManager || !m_pGrabBuf) return 1;
    }
    if (m_bStopGrabThread) return 0;
    m_rateFrame.Reset();
    // Frames are received into a buffer of this thread's own and swapped with the grab buffer
    // once whole, so the grab buffer's readers never wait while the camera is being waited for.
    struct Buffer {
        unsigned char* p = nullptr;
        unsigned int nSize = 0;
        ~Buffer() { delete[] p; }
    } recv;
    for (;;) {
        _LM_FRAME_OUT_INFO_EX_ stInfo;
        std::memset(&stInfo, 0, sizeof stInfo);
        const unsigned int nTimeout = m_fFrameRate < 10.0f ? 100 : 1000;
        if (!GrowBuffer(recv.p, recv.nSize, m_nGrabFrameSize, kGrabBufferSlack)) return -2;
        // Never more than the buffer holds, whatever the sizes say.
        const unsigned int nFrame = std::min(unsigned(m_nGrabFrameSize), recv.nSize);
        const int nRet = LM_CC_GetOneFrameTimeout(m_hCamera, recv.p, nFrame + 2048, &stInfo, nTimeout);
        if (nRet != 0) {
            StatActualFrameRate();
            SleepEx(m_fFrameRate > 100.0f ? 1 : 5);
        } else {
            const unsigned long long llSequence = (unsigned long long)(m_llRecvFrameNum) + 1;
            std::memcpy(recv.p + nFrame, &stInfo, sizeof stInfo);
            std::memcpy(recv.p + nFrame + kSequenceOffset, &llSequence, sizeof llSequence);
            if (m_bEmbedInfoShown) ParseEmbeddedImageInfo(recv.p);
            m_nFrameLen = stInfo.nFrameLen;
            {
                QMutexLocker lock(&m_mutexGrabBuf);
                if (!m_pGrabBuf) return 1;
                std::swap(m_pGrabBuf, recv.p);
                std::swap(m_nGrabBufSize, recv.nSize);
                // The size goes with the frame: the display reads both under this lock.
                if (int(stInfo.nWidth) != m_nWidth || int(stInfo.nHeight) != m_nHeight) {
                    m_nWidth = int(stInfo.nWidth);
                    m_nHeight = int(stInfo.nHeight);
                    m_bFrameSizeChanged = true;
                }
                ++m_llRecvFrameNum;
                m_bHaveFrame = true;
                ++m_llGrabGeneration;
                if ((m_bCapturing || m_bRecording) && m_pFrameBufManager)
                    m_pFrameBufManager->AddOneFrameToList(m_pGrabBuf, nFrame + kFrameInfoSize);
                m_condNewFrame.wakeAll();
            }
            StatActualFrameRate();
        }
        if (m_bStopGrabThread) return 0;
    }
}

unsigned long long QCamera::FrameSequence(const unsigned char* pFrame, unsigned int nFrameSize)
{
    unsigned long long llSequence = 0;
    if (pFrame) std::memcpy(&llSequence, pFrame + nFrameSize + kSequenceOffset, sizeof llSequence);
    return llSequence;
}

// ---------------------------------------------------------------- display thread

int QCamera::DisplayThreadFunc()
{
    m_rateDisplay.Reset();
    // Each frame is shown as soon as it is handed over, at most at the configured display rate:
    // one interval's credit lets a late frame be followed by a punctual one.
    double dNextDue = 0;
    unsigned long long llSeen = 0;
    for (;;) {
        if (m_bStopDisplayThread) return 0;
        if (!m_bAcquiring) LoadRenderDriver(m_pPrepareWnd.exchange(nullptr));
        // Saving encodes through this handle too, so it is made with the display off as well.
        if (!m_hImageProcess && m_nGrabFrameSize) {
            m_hImageProcess = LM_MP_CreateHandle();
            if (!m_hImageProcess) return -1;
        }
        if (m_bDisplay && m_nGrabFrameSize) {
            // The render set-up needs no frame: it is ready before the first one arrives.
            if (InitRender(m_enCurPixelType) && !m_bRenderWarm && !m_nWidth) WarmRender();
            if (m_nWidth && m_nHeight) {
                const LumoFrameSizeChangedCallBack pSizeFunc = m_pFrameSizeChangedFunc;
                if (m_bFrameSizeChanged.exchange(false) && pSizeFunc)
                    pSizeFunc(m_nWidth, m_nHeight, m_pFrameSizeChangedUser);
                const double dNow = NowMs();
                const double dSpacing = 1000.0 / std::max(1, int(m_nConfigDisplayRate));
                if (dNow < dNextDue) {
                    QMutexLocker lock(&m_mutexDisplayInterval);
                    SleepEx(int(dNextDue - dNow + 0.999));
                }
                if (DisplayKVRender()) dNextDue = std::max(dNextDue, NowMs() - dSpacing) + dSpacing;
            }
        }
        StatActualDisplayRate();
        QMutexLocker lock(&m_mutexGrabBuf);
        if (m_llGrabGeneration == llSeen && !m_bStopDisplayThread) {
            const int nInterval = m_nDisplayInterval;
            m_condNewFrame.wait(&m_mutexGrabBuf, std::min<unsigned long>(kFrameWaitMs, unsigned(std::max(1, nInterval))));
        }
        llSeen = m_llGrabGeneration;
    }
}

bool QCamera::InitRender(LmGvspPixelType enType)
{
    if (enType != m_enRenderPixelType) {
        if (m_hKarvex) {
            KV_DelSubPort(m_hKarvex, m_nSubPort);
            KV_DestroyHandle(m_hKarvex);
            m_hKarvex = nullptr;
        }
        m_bKarvexReady = false;
        m_enRenderPixelType = enType;
    } else if (m_hKarvex) {
        return true;
    }
    tagKVPixelFormat enFormat = KV_PIXEL_FORMAT_NONE;
    if (!GetKVPixelFormat(enType, enFormat)) return false;
    // Before the first frame the sizes of the start stand.
    if (m_nWidth && m_nHeight && !GenerateFrameSize(enType)) return false;
    // A new pixel type may need larger buffers than the start made.
    if (EnsureFrameBuffers() != 0) return false;
    // Without a window the sub-port would be bound to nothing; try again next pass.
    if (!m_pPlayWnd) return false;
    return InitKarvex(enFormat, static_cast<tagKVRenderEngine>(m_nActiveKVEngineMode == 0 ? 1 : 2), 1);
}

bool QCamera::InitKarvex(tagKVPixelFormat enFormat, tagKVRenderEngine enEngine, unsigned int nParam)
{
    if (m_hKarvex) {
        KV_DelSubPort(m_hKarvex, m_nSubPort);
        KV_DestroyHandle(m_hKarvex);
        m_hKarvex = nullptr;
    }
    m_bKarvexReady = false;
    void* hKarvex = KV_CreateHandle();
    if (!hKarvex) return false;
    bool bOk = KV_Init(hKarvex, enFormat, enEngine, nParam) == 1;
    if (bOk) {
        KV_AddSubPort(hKarvex, m_pPlayWnd, m_nSubPort, KV_EFFECT_NORMAL);
        KV_SetVerticalSyncPeriod(hKarvex, m_nSubPort, unsigned(m_nVerticalSyncPeriod));
        bOk = KV_SetCallBack(hKarvex, m_nSubPort, 1, KVCallBack, this) == 1;
    }
    if (!bOk) {
        // Retried every pass: a failed set-up must not keep a port of the library's table.
        KV_DelSubPort(hKarvex, m_nSubPort);
        KV_DestroyHandle(hKarvex);
        return false;
    }
    m_hKarvex = hKarvex;
    m_bRenderWarm = false;
    m_bKarvexReady = true;
    return true;
}

bool QCamera::DisplayKVRender()
{
    if (!m_hKarvex || !m_bKarvexReady || !m_bAcquiring) return false;
    if (m_enCurPixelType == QPixelFormatTable::kJpegCode) return false;  // compressed frames are refused at start
    tagKVPixelFormat enFormat = KV_PIXEL_FORMAT_NONE;
    if (!GetKVPixelFormat(m_enRenderPixelType, enFormat)) return false;
    int nWidth = 0;
    int nHeight = 0;
    {
        QMutexLocker lock(&m_mutexGrabBuf);
        if (!m_pGrabBuf || !m_pDisplayBuf || m_llGrabGeneration == m_llShownGeneration) return false;
        m_llShownGeneration = m_llGrabGeneration;
        m_llRecvFrameNumAtDisplay = m_llRecvFrameNum.load();
        nWidth = m_nWidth;
        nHeight = m_nHeight;
        std::memcpy(m_pDisplayBuf, m_pGrabBuf, std::min(m_nGrabBufSize, m_nDisplayBufSize));
    }
    {
        QMutexLocker lock(&m_mutexDisplayBuf);
        unsigned int nShown = 0;
        unsigned char* pShown = ChangeToDisplayFrame(nWidth, nHeight, nShown);
        // A frame larger than the buffer it is shown from is not shown.
        if (!pShown || RenderBytes(enFormat, nWidth, nHeight) > nShown) {
            ReportUnshownFrame(nWidth, nHeight);
            return false;
        }
        KV_UpdateFrameData(m_hKarvex, pShown, unsigned(nWidth), unsigned(nHeight), nullptr);
    }
    m_llUnshownKey = 0;
    ++m_llDisplayFrameNum;
    StatActualDisplayRate();
    if (m_pPlayWnd) KV_Display(m_hKarvex, m_nSubPort, m_pPlayWnd);
    return true;
}

void QCamera::ReportUnshownFrame(int nWidth, int nHeight)
{
    // Frames keep coming at the camera's rate: the user is told once, not for every frame.
    const unsigned long long llKey = (unsigned long long)(unsigned(m_enCurPixelType.load())) << 32 |
                                     (unsigned long long)(nWidth & 0xFFFF) << 16 | (unsigned long long)(nHeight & 0xFFFF);
    if (llKey == m_llUnshownKey) return;
    m_llUnshownKey = llKey;
    if (QFunction* pFunction = QFunction::Instance())
        pFunction->InsertMessageLog(_MESSAGE_LOG_LEVEL_(2), QStringLiteral("Lumo"),
                                    QCoreApplication::translate("QCamera", "The live view cannot show frames of %1 x %2 pixels in pixel format 0x%3; they are still received.")
                                        .arg(nWidth)
                                        .arg(nHeight)
                                        .arg(unsigned(m_enCurPixelType.load()), 8, 16, QLatin1Char('0')));
}

void QCamera::WarmRender()
{
    m_bRenderWarm = true;
    tagKVPixelFormat enFormat = KV_PIXEL_FORMAT_NONE;
    const int nWidth = m_nStartWidth;
    const int nHeight = m_nStartHeight;
    if (!m_hKarvex || !m_bKarvexReady || !GetKVPixelFormat(m_enRenderPixelType, enFormat)) return;
    if (nWidth <= 0 || nHeight <= 0) return;
    QMutexLocker lock(&m_mutexDisplayBuf);
    if (!m_pDisplayBuf) return;
    // A black frame of the expected size takes the one-time costs of the first frame's way to
    // the screen (the conversion and its buffers, the first upload and draw) before the camera's
    // first frame arrives. Zeros are not black in every raw format: a converted frame is made
    // black after the conversion.
    std::memset(m_pDisplayBuf, 0, m_nDisplayBufSize);
    unsigned int nBytes = 0;
    unsigned char* pShown = ChangeToDisplayFrame(nWidth, nHeight, nBytes);
    const size_t nRender = RenderBytes(enFormat, nWidth, nHeight);
    if (!pShown || nRender > nBytes) return;
    if (pShown != m_pDisplayBuf) std::memset(pShown, 0, nRender);
    KV_UpdateFrameData(m_hKarvex, pShown, unsigned(nWidth), unsigned(nHeight), nullptr);
    if (m_pPlayWnd) KV_Display(m_hKarvex, m_nSubPort, m_pPlayWnd);
}

unsigned char* QCamera::ChangeToDisplayFrame(int nWidth, int nHeight, unsigned int& nBytes)
{
    const LmGvspPixelType enType = m_enCurPixelType;
    _LM_PIXEL_TYPE_ enDst;
    unsigned int nSrcLen;
    tagKVPixelFormat enRender = KV_PIXEL_FORMAT_NONE;
    // The type read at the start: the camera locks its pixel format while it streams.
    if (!ConvertedForDisplay(enType)) {
        nBytes = m_nDisplayBufSize;
        return m_pDisplayBuf;  // shown as it came
    }
    if (QPixelFormatTable::IsBayer(enType)) {
        // As the render port was made for the type: four bytes a pixel or three.
        const bool bRgba = GetKVPixelFormat(m_enRenderPixelType, enRender) && enRender == KV_PIXEL_FORMAT_RGBA;
        enDst = bRgba ? LM_PIXEL_RGBA32 : LM_PIXEL_RGB24;
        nSrcLen = m_nGrabFrameSize;
    } else if (QPixelFormatTable::IsMonoHighBit(enType)) {
        enDst = LM_PIXEL_MONO8;
        nSrcLen = 0;  // the display buffer's capacity, below
    } else {  // YUV 4:2:2
        enDst = LM_PIXEL_RGB24;
        nSrcLen = 0;
    }
    // Converted from the display buffer into a buffer of its own: no copy of the frame first.
    if (!GrowBuffer(m_pConvertBuf, m_nConvertBufSize, m_nDisplayFrameSize, kConvertSlack)) return nullptr;
    // A display buffer made for a frame has the same slack beyond it.
    if (nSrcLen == 0 || nSrcLen > m_nDisplayBufSize)
        nSrcLen = m_nDisplayBufSize ? m_nDisplayBufSize + kConvertSlack : 0;
    _LM_PIXEL_CONVERT_PARAM_ stParam;
    std::memset(&stParam, 0, sizeof stParam);
    stParam.nWidth = uint16_t(nWidth);
    stParam.nHeight = uint16_t(nHeight);
    stParam.enSrcPixelType = GetConvertPixelFormat(m_enCurPixelType);
    stParam.pSrcData = m_pDisplayBuf;
    stParam.nSrcDataLen = nSrcLen;
    stParam.enDstPixelType = enDst;
    stParam.pDstBuffer = m_pConvertBuf;
    stParam.nDstBufferSize = m_nConvertBufSize + kConvertSlack;
    stParam.nCfaMethod = uint32_t(m_nBayerInterpolation);
    if (LM_MP_ConvertPixelType(m_hImageProcess, &stParam) != 0) return nullptr;  // nothing to show
    nBytes = m_nConvertBufSize;
    return m_pConvertBuf;
}

// ---------------------------------------------------------------- display-control thread

int QCamera::DisplayThreadControlFunc()
{
    QDisplayIntervalControl control;
    for (;;) {
        if (m_bStopDisplayControlThread) return 0;
        if (!m_bAcquiring) {
            SleepEx(500);
            continue;
        }
        m_mutexDisplayInterval.lock();
        m_nDisplayInterval = control.Next(m_nConfigDisplayRate, m_fFrameRate, m_fDisplayRate, m_nTriggerMode);
        m_mutexDisplayInterval.unlock();
        SleepEx(1000);
    }
}
