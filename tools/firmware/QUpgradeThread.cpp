/*
 * Runs one firmware upgrade on a worker thread. run() creates a library handle for the copied
 * device and opens it, using the upgrade-open call for a USB3 boot-loader camera. It then reads
 * the model type, lets repack_ex cut a one-model package beside the application, and hands either
 * that cut file or the chosen package to the library, polling progress until it reaches 100. On
 * every failure it reports through SigShowMsg; ReleaseThread then closes and destroys the handle
 * and calls ExitThread, while a failure before any handle exists calls ExitThread alone.
 * SetThreadInfo has to run before start, because run refuses to work without a path and a copied
 * device.
 */
#include "QUpgradeThread.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstring>

#include "FirmwareCodec.h"
#include "QDevice.h"
#include "QFileNameSanitizer.h"
#include "QUpdaterErrorText.h"

namespace {
// Request of the boot loader's debug record: "ZPQT", a zero word, the model type at 32.
constexpr int kBootRecordRequest = 6;
// The byte count LM_CC_ReadDebugInfo must return for the record to be read. Any other return
// value, such as 12, goes back to the caller unchanged as the error code.
constexpr int kBootRecordLength = 36;
// Larger than the record and zero-filled, so bytes the call leaves unwritten read as zero.
constexpr int kBootRecordBuffer = 128;
// The type is stored little-endian in bytes 32 to 35 of the record.
constexpr int kBootRecordTypeOffset = 32;
}  // namespace

QUpgradeThread::QUpgradeThread() = default;

QUpgradeThread::~QUpgradeThread() {
    wait();
    terminate();
}

// A null device or an empty path changes nothing, so any earlier device and path stay in place.
void QUpgradeThread::SetThreadInfo(QDevice* pDevice, QString strPath) {
    if (pDevice == nullptr || strPath.isEmpty()) return;
    m_device = *pDevice;
    m_bHaveDevice = true;
    m_strPath = strPath;
}

// Every exit from run passes through here, directly or through ReleaseThread. Clearing the busy
// flag lets the thread be started again, and the zero progress resets the bar.
void QUpgradeThread::ExitThread() {
    m_bBusy = false;
    emit SigEndUpgrade();
    emit SigUpdateProgress(0);
}

bool QUpgradeThread::IsU3VUboot(const _LM_CC_DEVICE_INFO_* pDeviceInfo) { return QDevice::IsU3VUboot(pDeviceInfo); }

// Both calls ask for exclusive access. A null argument gives -1 without calling the library.
int QUpgradeThread::OpenDevice(const _LM_CC_DEVICE_INFO_* pDeviceInfo, void* handle) {
    if (pDeviceInfo == nullptr || handle == nullptr) return -1;
    if (IsU3VUboot(pDeviceInfo)) return LM_CC_OpenDeviceForUpgrade(handle, LM_CC_ACCESS_EXCLUSIVE, 0);
    return LM_CC_OpenDevice(handle, LM_CC_ACCESS_EXCLUSIVE, 0);
}

// Succeeds with 0 and sets nType. For a boot-loader camera the type comes from the debug record;
// for any other camera it comes from LM_CC_GetBoardDeviceType.
int QUpgradeThread::GetModelType(const _LM_CC_DEVICE_INFO_* pDeviceInfo, void* handle, int& nType) {
    if (pDeviceInfo == nullptr || handle == nullptr) return -1;
    if (IsU3VUboot(pDeviceInfo)) {
        char buffer[kBootRecordBuffer];
        memset(buffer, 0, sizeof(buffer));
        const int ret = LM_CC_ReadDebugInfo(handle, kBootRecordRequest, buffer, sizeof(buffer));
        // Any return other than 36 is passed up, so a short record of 12 bytes becomes the error
        // code 12.
        if (ret != kBootRecordLength) return ret;
        uint32_t zero = 0;
        uint32_t type = 0;
        memcpy(&zero, buffer + 4, 4);
        const auto* b = reinterpret_cast<const unsigned char*>(buffer) + kBootRecordTypeOffset;
        // The type is assembled byte by byte, so the host's byte order does not matter. For
        // example, bytes 00 02 00 00 give 0x200.
        type = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        // A record with the wrong magic or a non-zero second word still succeeds, with type 0.
        nType = (memcmp(buffer, "ZPQT", 4) == 0 && zero == 0) ? int(type) : 0;
        return 0;
    }
    _LMCC_INTVALUE_T value;
    memset(&value, 0, sizeof(value));
    const int ret = LM_CC_GetBoardDeviceType(handle, &value);
    if (ret != 0) return ret;
    nType = int(value.nCurValue);
    return 0;
}

// For example, model "LM-B" and version "V1 .2" give the component built from "LM-BV1.2", with
// ".dav" appended.
QString QUpgradeThread::RepackedFilePath(const QDevice& device) {
    QString version = device.m_strFirmwareVersion;
    version.remove(' ');
    // Camera texts are outside input: one harmless path component in our own folder.
    const QString name = QFileNameSanitizer::PathComponent(device.m_strModelName + version, "Camera");
    return QCoreApplication::applicationDirPath() + '/' + name + ".dav";
}

// A null handle returns without ExitThread, so the busy flag stays set. run only calls this once a
// handle exists.
void QUpgradeThread::ReleaseThread(void* handle) {
    if (handle == nullptr) return;
    LM_CC_CloseDevice(handle);
    LM_CC_DestroyHandle(handle);
    ExitThread();
}

// Only these three results stop the upgrade. Every other result, FIRM_REPACK_DONE among them,
// gives an empty string and the upgrade goes on.
QString QUpgradeThread::RepackRefusal(int nRepackResult) {
    switch (nRepackResult) {
    case FIRM_REPACK_DAMAGED: return tr("The upgrade file is damaged.");
    case FIRM_REPACK_UNREADABLE: return tr("The upgrade file cannot be read.");
    case FIRM_REPACK_NOT_WRITTEN: return tr("The upgrade file for this camera cannot be written.");
    default: return QString();  // cut, or sent as it is
    }
}

// The format goes through tr() with "%x" still in it, and the code is filled in afterwards.
void QUpgradeThread::ShowError(const QString& format, int nCode) {
    QString content = format;
    // The cast makes a negative code print as eight hex digits, so 0x80000203 reads "80000203" and
    // -1 reads "ffffffff".
    content.replace(QLatin1String("%x"), QString::number(static_cast<unsigned int>(nCode), 16));
    emit SigShowMsg(tr("Error"), content,
                    QUpdaterErrorText::GenerateCameraOperateError(QUpdaterErrorText::GenerateLumoErrCode(nCode)));
}

void QUpgradeThread::run() {
    // A second start while a run is busy also lands here and gets the same message.
    if (m_strPath.isEmpty() || m_bBusy || !m_bHaveDevice) {
        emit SigShowMsg(tr("Error"), tr("Please select the upgrade file."), QString());
        ExitThread();
        return;
    }
    m_bBusy = true;
    // These UTF-8 byte arrays hold the C strings alive for the library and codec calls below.
    const QByteArray packagePath = m_strPath.toUtf8();
    const QByteArray repackedPath = RepackedFilePath(m_device).toUtf8();
    const _LM_CC_DEVICE_INFO_* info = m_device.DeviceInfo();

    void* handle = nullptr;
    int ret = LM_CC_CreateHandle(&handle, info);
    if (ret != 0 || handle == nullptr) {
        ShowError(tr("Creating handle error: 0x%x"), ret);
        ExitThread();
        return;
    }
    ret = OpenDevice(info, handle);
    if (ret != 0) {
        ShowError(tr("Opening handle error: 0x%x"), ret);
        ReleaseThread(handle);
        return;
    }
    int type = 0;
    ret = GetModelType(info, handle, type);
    if (ret != 0) {
        ShowError(tr("Getting device type error: 0x%x"), ret);
        ReleaseThread(handle);
        return;
    }
    // Only a file that is no multi-model package, or one without a section for this type, goes to
    // the camera whole; a package that does not hold together reaches no camera.
    const int repacked = repack_ex(packagePath.constData(), static_cast<unsigned int>(type), repackedPath.constData());
    const QString refusal = RepackRefusal(repacked);
    if (!refusal.isEmpty()) {
        emit SigShowMsg(tr("Error"), refusal, tr("Nothing was sent to the camera."));
        ReleaseThread(handle);
        return;
    }
    // FIRM_REPACK_DONE sends the one-model file. The remaining non-refused results send the chosen
    // package unchanged.
    ret = LM_CC_LocalUpgrade(handle, repacked == FIRM_REPACK_DONE ? repackedPath.constData() : packagePath.constData());
    if (ret != 0) {
        ShowError(tr("Loading upgrade file error: 0x%x"), ret);
        ReleaseThread(handle);
        return;
    }

    unsigned int percent = 0;
    unsigned int last = 0;
    // start marks the last time progress rose. A reading that stays put lets the time since start
    // grow toward the limit.
    QDateTime start = QDateTime::currentDateTime();
    while (percent != 100) {
        ret = LM_CC_GetUpgradeProcess(handle, &percent);
        if (ret != 0) {
            ShowError(tr("Getting upgrade progress failed: 0x%x"), ret);
            ReleaseThread(handle);
            return;
        }
        // On the first pass both last and percent are 0, so the time counts from before the loop.
        if (last < percent) start = QDateTime::currentDateTime();
        emit SigUpdateProgress(int(percent));
        // The test is strictly greater than the limit. With the default of 200 seconds, a value
        // stuck at 40 ends the run on the first poll after 201 seconds.
        if (last == percent && start.secsTo(QDateTime::currentDateTime()) > m_nProgressTimeoutSeconds) {
            emit SigShowMsg(tr("Error"), tr("Getting progress timeout."), QString());
            ReleaseThread(handle);
            return;
        }
        last = percent;
        if (percent != 100) msleep(kProgressPollMs);  // the camera needs no busy loop of queries
    }
    // ExitThread's end and zero-progress signals go out before the completion message and the
    // refresh.
    ReleaseThread(handle);
    emit SigShowMsg(tr("Upgrade Information"), tr("Upgrading completed."), QString());
    emit SigRefresh();
}
