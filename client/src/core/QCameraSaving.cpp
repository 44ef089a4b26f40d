// Saving of the camera object: the save thread, continuous capture to image files, snapshots,
// raw recording and the saved description file.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statfs.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "LmPeerLimits.h"
#include "QCamera.h"
#include "QFileNameSanitizer.h"
#include "QFrameBufManager.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "QPixelFormatTable.h"
#include "QTurnLock.h"
#include "SleepEx.h"

namespace {

constexpr unsigned long long kMinFreeMiB = 1000;
const LmGvspPixelType kNoPixelType = static_cast<LmGvspPixelType>(-1);

QString Tr(const char* text) { return QCoreApplication::translate("QCamera", text); }

QString OutputFolder()
{
    QLocalCfg* pCfg = QLocalCfg::Instance();
    return pCfg ? pCfg->GetDataOutputFolder() : QString();
}

// Writes all bytes and flushes; a failure removes the half-written file.
bool WriteWholeFile(QFile& file, const unsigned char* data, qint64 size)
{
    const bool bOk = file.write(reinterpret_cast<const char*>(data), size) == size && file.flush();
    file.close();
    if (bOk && file.error() == QFileDevice::NoError) return true;
    // Only a regular file of ours is removed, never a device or what a link points to.
    const QFileInfo info(file.fileName());
    if (info.isFile() && !info.isSymLink()) file.remove();
    return false;
}

}  // namespace

void* SaveImageThread(void* pCamera)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<QCamera*>(pCamera)->SaveImageThreadFunc()));
}

// ---------------------------------------------------------------- save thread

int QCamera::SaveImageThreadFunc()
{
    if (!m_pFrameBufManager) return 1;
    for (;;) {
        if (m_bStopSaveThread) return 0;
        if (!m_pFrameBufManager) return 1;
        // Whoever waits for the save buffer (a stop, a snapshot) goes before the next frame, so
        // a disk slower than the camera cannot keep it out.
        if (m_nSaveBufWaiters > 0) {
            SleepEx(1);
            continue;
        }
        // The frame stays under the save-buffer mutex from the queue to the file, so a
        // snapshot cannot replace it half-way.
        QMutexLocker lock(&m_mutexSaveBuf);
        if (!m_pSaveBuf || m_nSaveBufLen < m_nGrabFrameSize) {
            delete[] m_pSaveBuf;
            m_pSaveBuf = new (std::nothrow) unsigned char[size_t(m_nGrabFrameSize) + kFrameInfoSize];
            m_nSaveBufLen = m_pSaveBuf ? m_nGrabFrameSize.load() : 0u;
            if (!m_pSaveBuf) return -2;
        }
        if (!m_bCapturing && !m_bRecording) {
            // A short wait: the queue holds only a few frames, and a recording or capture that
            // starts while this thread sleeps would otherwise lose what arrives meanwhile.
            lock.unlock();
            SleepEx(10);
            continue;
        }
        if (!m_pFrameBufManager->GetOneFrame(m_pSaveBuf, m_nSaveBufLen + kFrameInfoSize)) {
            lock.unlock();
            SleepEx(1);
            continue;
        }
        SaveDequeuedFrame(~0ull);
    }
}

unsigned long long QCamera::SavedFrameSequence()
{
    return FrameSequence(m_pSaveBuf, std::min(m_nGrabFrameSize.load(), m_nSaveBufLen));
}

void QCamera::SaveDequeuedFrame(unsigned long long llRecordLast)
{
    const unsigned long long llSequence = SavedFrameSequence();
    if (m_bCapturing) SaveImages();
    // A frame queued for a capture before the recording began, or after its stop, is not the
    // recording's.
    if (!m_bRecording || llSequence <= m_llRecordedSequence || llSequence > llRecordLast) return;
    NoteRecordLoss(llSequence - 1);
    m_llRecordedSequence = llSequence;
    SaveRecord();
}

void QCamera::SaveQueuedFrames(unsigned long long llLastFrame)
{
    if (!m_pFrameBufManager || !m_pSaveBuf) return;
    while ((m_bCapturing || m_bRecording) && m_pFrameBufManager->GetOneFrame(m_pSaveBuf, m_nSaveBufLen + kFrameInfoSize)) {
        SaveDequeuedFrame(llLastFrame);
        // The first frame after the stop ends the draining (a running capture has had it).
        if (SavedFrameSequence() > llLastFrame) break;
    }
    // Frames up to the stop that are no longer queued were pushed off by later ones.
    if (m_bRecording) NoteRecordLoss(llLastFrame);
}

void QCamera::NoteRecordLoss(unsigned long long llLast)
{
    if (llLast <= m_llRecordedSequence) return;
    const unsigned long long llFirst = m_llRecordedSequence + 1;
    const unsigned long long llLost = llLast - m_llRecordedSequence;
    m_llRecordedSequence = llLast;
    // A full queue overwrote frames the recording needed: say which ones.
    m_llRecordDropped += (long long)llLost;
    if (QFunction* pFunction = QFunction::Instance())
        pFunction->InsertMessageLog(_MESSAGE_LOG_LEVEL_(2), QStringLiteral("Lumo"),
                                    Tr(QT_TRANSLATE_NOOP("QCamera", "Recording lost %1 frame(s) (%2 to %3): the save queue was full."))
                                        .arg(llLost)
                                        .arg(llFirst)
                                        .arg(llLast));
}

unsigned long long QCamera::LastQueuedSequence()
{
    // The grab thread counts a frame and queues it in one hold of this mutex.
    QMutexLocker lock(&m_mutexGrabBuf);
    return (unsigned long long)m_llRecvFrameNum;
}

// ---------------------------------------------------------------- continuous capture

void QCamera::SetImgSave()
{
    QTurnLock lock(m_mutexSaveBuf, m_nSaveBufWaiters);
    // A run reports only its own images, not a single snapshot taken before it.
    if (!m_bCapturing) m_bSavedOnce = false;
    m_bCapturing = !m_bCapturing;
    // Each run, however the one before ended, may ask the window once to stop it.
    m_bCaptureStopAsked = false;
    if (!m_bCapturing) {
        m_enLastSavePixelType = kNoPixelType;
        m_bSavedOnce = false;
        m_capturePolicy.Reset();
    }
}

bool QCamera::IsCapturing() { return m_bCapturing; }

bool QCamera::GetIsSaveImaged() { return m_bSavedOnce; }

QString QCamera::GetCameraFolderName()
{
    char szName[kNameBufferSize];
    std::memset(szName, 0, sizeof szName);
    QString strName;
    if (GetCameraName(szName, int(sizeof szName))) strName = QString::fromUtf8(szName);
    if (strName.trimmed().isEmpty()) strName = GetCameraModelName();
    return QFileNameSanitizer::PathComponent(strName);
}

int QCamera::SaveImages()
{
    // A run the window was asked to stop waits for it without saving or saying more: every
    // frame until then would fail again, and each request would reach the window.
    if (m_bCaptureStopAsked) return -26;
    const QCapturePolicy::Settings stSettings = QCapturePolicy::FromConfig();
    const QString strOutput = OutputFolder();
    const QString strCameraFolder = QStringLiteral("%1/%2").arg(strOutput, GetCameraFolderName());
    QCameraNotice* pWindow = m_pCentralWindow;
    if (strOutput.isEmpty() || !QFile::exists(strOutput)) {
        if (pWindow) {
            pWindow->OnShowMsg(Tr(QT_TRANSLATE_NOOP("QCamera", "Hint")), QFunction::GenerateCameraOperateError(-26), 0);
            pWindow->OnStopRecording();
            m_bCaptureStopAsked = true;
        }
        return -26;
    }
    const qint64 llNow = QDateTime::currentMSecsSinceEpoch();
    if (m_capturePolicy.Due(stSettings, llNow)) {
        const int nRet = SaveOneImage();
        if (nRet != 0) {
            // A full disk or a vanished path ends the run (SaveOneImage told the reason).
            if ((nRet == -25 || nRet == -26) && pWindow) {
                pWindow->OnStopRecording();
                m_bCaptureStopAsked = true;
            }
            return nRet;
        }
        m_capturePolicy.Saved(stSettings);
    }
    if (m_capturePolicy.Finished(stSettings, llNow)) {
        // A finished run starts afresh next time, like one switched off by the user.
        m_capturePolicy.Reset();
        m_bCapturing = false;
        if (pWindow) {
            pWindow->OnShowSaveMsg(Tr(QT_TRANSLATE_NOOP("QCamera", "Images captured.")), strCameraFolder);
            pWindow->UpdateCaptureBtnAndAction(false);
        }
    }
    return 0;
}

int QCamera::SaveOneImage()
{
    QLocalCfg* pCfg = QLocalCfg::Instance();
    if (!pCfg) return -4;
    QString strIndex;
    const int nIndexType = pCfg->GetImgSaveFileNameIndexType();
    if (nIndexType == 0)
        strIndex = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    else if (nIndexType == 1)
        strIndex = QString::number(m_capturePolicy.NextImageIndex());
    const int nFormat = pCfg->GetImgSaveFormat();
    const QString strExt = nFormat == 0 ? QStringLiteral(".bmp") : nFormat == 1 ? QStringLiteral(".jpg") : QStringLiteral(".raw");
    const QString strCameraFolder = QStringLiteral("%1/%2").arg(OutputFolder(), GetCameraFolderName());
    const QString strPrefix = pCfg->GetImgSavePreFileName();
    QString strPath = QStringLiteral("%1/%2%3%4").arg(strCameraFolder, strPrefix, strIndex, strExt);
    // Frames saved within one millisecond would share a time-stamped name: a later one gets a
    // number added instead of replacing the image before it.
    for (int n = 1; nIndexType == 0 && QFile::exists(strPath); ++n)
        strPath = QStringLiteral("%1/%2%3_%4%5").arg(strCameraFolder, strPrefix, strIndex, QString::number(n), strExt);

    int nRet = 0;
    if (strIndex.isEmpty()) {
        nRet = -26;
    } else if (!QDir(strCameraFolder).exists() && !QDir().mkpath(strCameraFolder)) {
        nRet = -27;
    } else {
        QByteArray path = QFile::encodeName(strPath);
        nRet = WriteSaveBufLocked(path.data(), nFormat);
    }
    QCameraNotice* pWindow = m_pCentralWindow;
    if (nRet != 0 && pWindow) {
        const QString strText = QFunction::GenerateCameraOperateError(nRet);
        pWindow->OnShowMsg(Tr(QT_TRANSLATE_NOOP("QCamera", "Hint")), strText, 0);
        if (QFunction* pFunction = QFunction::Instance())
            pFunction->InsertMessageLog(_MESSAGE_LOG_LEVEL_(1), QStringLiteral("Lumo"),
                                        Tr(QT_TRANSLATE_NOOP("QCamera", "Failed to save the captured image.(%1)")).arg(strText));
    }
    // A failed save is a failure whether or not a window listens.
    return nRet;
}

// ---------------------------------------------------------------- snapshots

int QCamera::SaveCurrentFrame()
{
    QTurnLock lockSave(m_mutexSaveBuf, m_nSaveBufWaiters);
    return SaveCurrentFrameLocked();
}

int QCamera::SnapLatestFrame(char* pPath, int nType)
{
    // Copied and written in one hold of the save buffer: a save thread behind a slow disk would
    // otherwise put an older queued frame there between the two.
    QTurnLock lock(m_mutexSaveBuf, m_nSaveBufWaiters);
    const int nRet = SaveCurrentFrameLocked();
    return nRet != 0 ? nRet : WriteSaveBufLocked(pPath, nType);
}

int QCamera::WriteSaveBufLocked(char* pPath, int nType)
{
    return nType == 0 || nType == 1 ? SnapPictureLocked(pPath, nType) : SnapRawDataLocked(pPath);
}

int QCamera::SaveCurrentFrameLocked()
{
    if (!m_pSaveBuf) return -4;
    if (m_nSaveBufLen < m_nGrabFrameSize) {
        // The frame has grown since the save thread sized the buffer.
        delete[] m_pSaveBuf;
        m_pSaveBuf = new (std::nothrow) unsigned char[size_t(m_nGrabFrameSize) + kFrameInfoSize];
        m_nSaveBufLen = m_pSaveBuf ? m_nGrabFrameSize.load() : 0u;
        if (!m_pSaveBuf) return -2;
    }
    std::memset(m_pSaveBuf, 0, size_t(m_nSaveBufLen) + kFrameInfoSize);
    QMutexLocker lockGrab(&m_mutexGrabBuf);
    if (!m_pGrabBuf) return -4;
    // Never more than either buffer holds; the frame information follows each frame.
    const unsigned int nGrab = std::min(m_nGrabFrameSize.load(), m_nGrabBufSize);
    const unsigned int nSave = std::min(m_nGrabFrameSize.load(), m_nSaveBufLen);
    std::memcpy(m_pSaveBuf, m_pGrabBuf, std::min(nGrab, nSave));
    std::memcpy(m_pSaveBuf + nSave, m_pGrabBuf + nGrab, kFrameInfoSize);
    return 0;
}

int QCamera::SnapPicture(char* pPath, int nType)
{
    QTurnLock lock(m_mutexSaveBuf, m_nSaveBufWaiters);
    return SnapPictureLocked(pPath, nType);
}

int QCamera::SnapRawData(char* pPath)
{
    QTurnLock lock(m_mutexSaveBuf, m_nSaveBufWaiters);
    return SnapRawDataLocked(pPath);
}

bool QCamera::HasRoomFor(const char* pPath)
{
    QByteArray folder = QFile::encodeName(OutputFolder());
    unsigned long long llFree = ~0ull;
    GetDiskLastSpace(folder.data(), &llFree);
    if (llFree == ~0ull && pPath) {
        // No output folder to ask: ask the target's own folder.
        QByteArray dir = QFile::encodeName(QFileInfo(QFile::decodeName(pPath)).absolutePath());
        GetDiskLastSpace(dir.data(), &llFree);
    }
    return llFree > kMinFreeMiB;
}

bool QCamera::TakeSavePixelType(LmGvspPixelType& enType)
{
    enType = m_enCurPixelType;
    if (enType == kNoPixelType) enType = m_enLastSavePixelType;
    if (enType == kNoPixelType) return false;
    m_enLastSavePixelType = enType;
    return true;
}

unsigned int QCamera::SavedFrameBytes(LmGvspPixelType enType)
{
    const unsigned int nFrame = std::min(m_nGrabFrameSize.load(), m_nSaveBufLen);
    if (enType != QPixelFormatTable::kJpegCode) return nFrame;
    _LM_FRAME_OUT_INFO_EX_ stInfo;
    std::memcpy(&stInfo, m_pSaveBuf + nFrame, sizeof stInfo);
    return std::min(stInfo.nFrameLen, nFrame);
}

int QCamera::SnapPictureLocked(char* pPath, int nType)
{
    if (!HasRoomFor(pPath)) return -25;
    if (!pPath || !m_pSaveBuf || !m_hImageProcess) return -24;
    LmGvspPixelType enType;
    if (!TakeSavePixelType(enType)) return -24;
    const QString strPath = QFile::decodeName(pPath);
    QFile file(strPath);
    if (enType == QPixelFormatTable::kJpegCode) {
        if (!file.open(QIODevice::WriteOnly)) return -1;
        return WriteWholeFile(file, m_pSaveBuf, SavedFrameBytes(enType)) ? 0 : -25;
    }

    const unsigned long long llNeed = 3ull * unsigned(std::max(0, int(m_nWidth))) * unsigned(std::max(0, int(m_nHeight))) + 1024;
    if (llNeed > LM_MAX_IMAGE_BYTES) return -2;  // a geometry the frame declares, not believed
    if (!m_pEncodeBuf || m_nEncodeBufSize < llNeed) {
        delete[] m_pEncodeBuf;
        m_pEncodeBuf = new (std::nothrow) unsigned char[size_t(llNeed)];
        m_nEncodeBufSize = m_pEncodeBuf ? unsigned(llNeed) : 0;
        if (!m_pEncodeBuf) return -2;
    }
    std::memset(m_pEncodeBuf, 0, m_nEncodeBufSize);
    QLocalCfg* pCfg = QLocalCfg::Instance();
    const float fQuality = float(pCfg ? pCfg->GetImgQuality() : 40);
    _LM_IMG_CONVERT_PARAM_ stParam;
    std::memset(&stParam, 0, sizeof stParam);
    stParam.enInputPixelType = GetConvertPixelFormat(enType);
    stParam.pInputData = m_pSaveBuf;
    stParam.nInputDataLen = SavedFrameBytes(enType);
    stParam.nWidth = uint16_t(m_nWidth);
    stParam.nHeight = uint16_t(m_nHeight);
    stParam.enImageType = uint32_t(nType);
    stParam.pOutputBuffer = m_pEncodeBuf;
    stParam.nOutputBufferSize = m_nEncodeBufSize;
    stParam.nJpgQuality = uint32_t(int(fQuality / 100.0f * 49.0f + 50.0f));
    const uint32_t nRet = LM_MP_SaveImage(m_hImageProcess, &stParam);
    if (nRet != 0) return int(nRet);

    const bool bOpened = file.open(QIODevice::WriteOnly);
    if (!QFile::exists(strPath)) return -26;
    if (!bOpened) return -25;
    if (!WriteWholeFile(file, m_pEncodeBuf, std::min(stParam.nOutputLen, m_nEncodeBufSize))) return -25;
    m_bSavedOnce = true;
    return 0;
}

int QCamera::SnapRawDataLocked(char* pPath)
{
    if (!pPath) return -24;
    LmGvspPixelType enType;
    if (!TakeSavePixelType(enType)) return -24;
    if (!HasRoomFor(pPath)) return -25;
    if (!m_pSaveBuf) return -24;
    const QString strPath = QFile::decodeName(pPath);
    QFile file(strPath);
    const bool bOpened = file.open(QIODevice::WriteOnly);
    if (!QFile::exists(strPath)) return -26;
    if (!bOpened) return -25;
    if (!WriteWholeFile(file, m_pSaveBuf, SavedFrameBytes(enType))) return -25;
    m_bSavedOnce = true;
    return 0;
}

// ---------------------------------------------------------------- raw recording

int QCamera::StartRecord(QString, int) { return 0; }

// Open from its start until it is stopped, also after its writing failed: the window stops it.
bool QCamera::IsRecord() { return m_nRecordMode == 2; }

bool QCamera::IsRecordedSuccess() { return m_bRecordedSuccess; }

void QCamera::GetRecordStats(long long& llWritten, long long& llDropped)
{
    llWritten = m_llRecordWritten;
    llDropped = m_llRecordDropped;
}

void QCamera::CloseRecordFile(bool bRemove)
{
    delete m_pRecordStream;
    m_pRecordStream = nullptr;
    if (m_pRecordFile) {
        m_pRecordFile->close();
        if (bRemove) m_pRecordFile->remove();
        delete m_pRecordFile;
        m_pRecordFile = nullptr;
    }
}

int QCamera::StartRecordRawData(char* pFileName, char* pFolder)
{
    if (!pFileName || !pFolder) return -4;
    QTurnLock lock(m_mutexSaveBuf, m_nSaveBufWaiters);
    std::memset(m_szRecordFolder, 0, sizeof m_szRecordFolder);
    std::strncpy(m_szRecordFolder, pFolder, sizeof m_szRecordFolder - 1);
    unsigned long long llFree = ~0ull;
    GetDiskLastSpace(m_szRecordFolder, &llFree);
    if (llFree <= kMinFreeMiB) return -25;
    CloseRecordFile(false);
    m_pRecordFile = new (std::nothrow) QFile(QFile::decodeName(pFileName));
    if (!m_pRecordFile) return -2;
    if (!m_pRecordFile->open(QIODevice::WriteOnly)) {
        delete m_pRecordFile;
        m_pRecordFile = nullptr;
        return -25;
    }
    m_pRecordStream = new (std::nothrow) QDataStream(m_pRecordFile);
    if (!m_pRecordStream) {
        CloseRecordFile(true);
        return -2;
    }
    m_nRecordMode = 2;
    m_llLastRecordWrite = 0;
    m_llRecordWritten = 0;
    m_llRecordDropped = 0;
    m_bRecordFailed = false;
    m_bRecordedSuccess = false;
    {
        // The recording's first frame is the next one received: the grab thread reads the flag
        // when it counts a frame, under this mutex, so it queues that one and anything lost
        // after it counts.
        QMutexLocker grab(&m_mutexGrabBuf);
        m_llRecordedSequence = (unsigned long long)m_llRecvFrameNum;
        m_bRecording = true;
    }
    return 0;
}

int QCamera::SaveRecord()
{
    if (!m_pRecordStream || !m_pRecordFile) return -4;
    unsigned long long llFree = ~0ull;
    GetDiskLastSpace(m_szRecordFolder, &llFree);
    int nWritten = -1;
    if (llFree > kMinFreeMiB) {
        if (m_nRecordMode != 2 || !m_pSaveBuf) return 0;
        const int nFrame = int(std::min(m_nGrabFrameSize.load(), m_nSaveBufLen));
        nWritten = m_pRecordStream->writeRawData(reinterpret_cast<const char*>(m_pSaveBuf), nFrame);
        if (nWritten == nFrame) {
            m_llLastRecordWrite = nWritten;
            ++m_llRecordWritten;
            m_bRecordedSuccess = true;
            return 0;
        }
    }
    // Low space or a failed write: the writing ends here and the window is asked to stop the
    // recording, which it reports as failed (StopRecord gives -25).
    CloseRecordFile(false);
    m_bRecording = false;
    m_bRecordFailed = true;
    m_bRecordedSuccess = false;
    if (QCameraNotice* pWindow = m_pCentralWindow) pWindow->OnStopRecording();
    return -25;
}

int QCamera::StopRecord()
{
    QTurnLock lock(m_mutexSaveBuf, m_nSaveBufWaiters);
    // Frames received before the stop and still queued belong to the recording (and to a
    // running capture, which gets them as from the save thread); a frame no longer queued is
    // counted lost. The grab thread keeps queueing meanwhile, so the draining ends at the first
    // frame that came after the stop; otherwise a stream faster than the disk would keep this
    // loop going for ever.
    if (m_bRecording) SaveQueuedFrames(LastQueuedSequence());
    m_bRecording = false;
    int nRet = 0;
    if (m_nRecordMode == 2) {
        delete m_pRecordStream;
        m_pRecordStream = nullptr;
        if (m_pRecordFile) {
            // Buffered bytes reach the disk only now; a failure here is a failed recording.
            const bool bFlushed = m_pRecordFile->flush();
            m_pRecordFile->close();
            if (!bFlushed || m_pRecordFile->error() != QFileDevice::NoError) nRet = -25;
            if (m_llRecordWritten == 0) m_pRecordFile->remove();
            delete m_pRecordFile;
            m_pRecordFile = nullptr;
        }
    }
    if (m_bRecordFailed) nRet = -25;
    m_bRecordFailed = false;
    m_nRecordMode = 3;
    m_enLastSavePixelType = kNoPixelType;
    m_bRecordedSuccess = false;
    m_llLastRecordWrite = 0;
    return nRet;
}

// ---------------------------------------------------------------- description file, disk space

bool QCamera::SaveGenIcamXml(QString strPath)
{
    QFile file(strPath);
    const bool bOpened = file.open(QIODevice::WriteOnly);
    if (!QFile::exists(strPath) || !bOpened) return false;
    if (!m_pXmlBuffer) {
        file.close();
        return false;
    }
    QDataStream stream(&file);
    // The document alone: the padding a camera reports with it is no XML.
    const int nLength = int(XmlTextLength());
    const bool bWritten = stream.writeRawData(reinterpret_cast<const char*>(m_pXmlBuffer), nLength) == nLength;
    const bool bFlushed = file.flush();
    file.close();
    return bWritten && bFlushed && file.error() == QFileDevice::NoError;
}

void QCamera::GetDiskLastSpace(char* pPath, unsigned long long* pFreeMiB)
{
    if (!pPath || !pFreeMiB) return;
    struct statfs stFs;
    // A path that cannot be asked counts as unlimited: opening the file then tells.
    if (statfs(pPath, &stFs) != 0) {
        *pFreeMiB = ~0ull;
        return;
    }
    *pFreeMiB = (static_cast<unsigned long long>(stFs.f_bsize) * stFs.f_bavail) >> 20;
}
