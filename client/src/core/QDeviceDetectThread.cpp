/*
 * Runs one detection pass on a worker thread. It collects the host's IPv4 interfaces, enumerates
 * and filters GigE and USB3 devices, and reconciles them with the shared camera registry. A
 * registered camera is refreshed when found again, queued for removal when gone, or renamed from a
 * direct query when it was added remotely. Devices that match no registered camera are then added
 * under new IDs. Each outcome is announced by a signal for the receiver to apply.
 */
#include "QDeviceDetectThread.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QStringList>

#include <cstring>

#include "QCamera.h"
#include "QCameraContainer.h"
#include "QFunction.h"

namespace {

constexpr unsigned int kAccessDenied = 0x80000203u;

QString Utf8Field(const unsigned char* pField, size_t nSize) {
    const char* p = reinterpret_cast<const char*>(pField);
    // strnlen stops at the first NUL or at the field size, so a field filled to its end without a
    // terminator is read only up to its size.
    return QString::fromUtf8(p, static_cast<int>(strnlen(p, nSize)));
}

// Dotted text to a host-order value; false unless exactly four parts.
bool DottedValue(const QString& strText, unsigned int& nValue) {
    const QStringList parts = strText.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4) return false;
    nValue = 0;
    for (const QString& part : parts) nValue = nValue << 8 | (part.toUInt() & 0xFF);
    return true;
}

}  // namespace

QDeviceDetectThread::QDeviceDetectThread() : QThread(nullptr), m_bStop(false) {
    std::memset(&m_stDevList, 0, sizeof m_stDevList);
    // Made here, on the GUI thread that owns it: a pass only holds the registry it fills.
    QCameraContainer::Instance();
}

QDeviceDetectThread::~QDeviceDetectThread() {
    // wait blocks destruction until run has returned.
    quit();
    wait();
}

void QDeviceDetectThread::ExitThread() { m_bStop = true; }

void QDeviceDetectThread::run() {
    InitHostVector();

    // Each pass starts from an empty list.
    std::memset(&m_stDevList, 0, sizeof m_stDevList);
    if (LM_CC_EnumDevices(LM_CC_GIGE_DEVICE | LM_CC_USB3_DEVICE, &m_stDevList) != 0) {
        // Error 2 marks a failed enumeration; error 1, below, marks a missing registry or a camera
        // that vanished mid-pass.
        emit SigErrorMsg(2);
        return;
    }
    FliterDevices(m_stDevList);

    // Held for the whole pass: a release meanwhile cannot free it under the pass.
    const std::shared_ptr<QCameraContainer> registry = QCameraContainer::Hold();
    QCameraContainer* pContainer = registry.get();
    if (!pContainer) {
        emit SigErrorMsg(1);
        return;
    }

    // Known cameras: found again, gone, or (added by IP address) renamed.
    QVector<long> gone;
    for (int i = 0; i < pContainer->GetTotalCameraNum(); ++i) {
        _LM_CC_DEVICE_INFO_ stInfo;
        QCamera* pCamera = ListedCamera(pContainer, i, stInfo);
        // Returning here skips the removal and addition steps and SigDetectDevFinished.
        if (!pCamera) return;
        bool bFound = false;
        for (const _LM_CC_DEVICE_INFO_& stDevice : m_vecDevices) {
            // GigE devices match by MAC address and network port, USB3 devices by serial number.
            if (IsDeviceExited(stInfo, stDevice)) {
                pCamera->SetLMCCDevInfo(stDevice);
                emit SigUpdateCameraInfo(pCamera->GetCameraID(), true);
                bFound = true;
                break;
            }
        }
        // Only a camera not added by address counts as gone; a remote camera that was not
        // enumerated is queried directly instead.
        if (!bFound && !pCamera->GetRemoteCamera()) {
            gone.append(pCamera->GetCameraID());
        } else if (!bFound) {
            // A camera that does not answer is skipped; the pass goes on with the next one.
            void* handle = nullptr;
            if (LM_CC_CreateHandleWithoutLog(&handle, &stInfo) == 0 && handle) {
                if (LM_CC_GetDeviceInfo(handle, &stInfo) == 0)
                    emit SigUpdateCamName(RemoteCameraName(stInfo), pCamera->GetCameraID());
                LM_CC_DestroyHandle(handle);
            }
        }
        // Gives back the reference ListedCamera took.
        pCamera->ReleaseRef();
    }

    // Gone cameras, except the current one: the central window deals with its loss.
    for (long lId : gone) {
        // The current camera stays registered even when its device is gone.
        if (lId == pContainer->GetCurrentCameraID()) continue;
        pContainer->DelCameraByID(lId);
        emit SigDeleteCamera(lId);
    }

    // New devices.
    for (int d = 0; d < m_vecDevices.size(); ++d) {
        bool bListed = false;
        // The registry is scanned again for each device, so a camera added earlier in this loop
        // also counts as listed.
        for (int i = 0; i < pContainer->GetTotalCameraNum() && !bListed; ++i) {
            _LM_CC_DEVICE_INFO_ stInfo;
            QCamera* pCamera = ListedCamera(pContainer, i, stInfo);
            if (!pCamera) return;
            bListed = IsDeviceExited(stInfo, m_vecDevices.at(d));
            pCamera->ReleaseRef();
        }
        if (bListed) continue;
        const long lId = AddCamera(m_vecDevices[d]);
        // An ID of 0 means AddCamera made no camera, so nothing is announced.
        if (lId != 0) emit SigNewCamera(lId, true);
    }

    emit SigDetectDevFinished();
}

QCamera* QDeviceDetectThread::ListedCamera(QCameraContainer* pContainer, int nIndex, _LM_CC_DEVICE_INFO_& stInfo) {
    QCamera* pCamera = pContainer->GetCameraByIndex(nIndex);  // with a reference
    if (!pCamera) {
        // The list shrank between the count and the lookup.
        emit SigErrorMsg(1);
        return nullptr;
    }
    pCamera->GetLMCCDevInfo(stInfo);
    return pCamera;
}

void QDeviceDetectThread::InitHostVector() {
    m_vecHostInfo.clear();
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            // Entries without a broadcast address are skipped, and loopback addresses are dropped
            // by their 127 prefix below.
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.broadcast().isNull()) continue;
            _HOST_IP_INFO_STRU info;
            info.strIP = entry.ip().toString();
            info.strMask = entry.netmask().toString();
            if (info.strIP.left(3) == QLatin1String("127")) continue;
            m_vecHostInfo.append(info);
        }
    }
}

void QDeviceDetectThread::FliterDevices(_LM_CC_DEVICE_INFO_LIST_& stList) {
    m_vecDevices.clear();
    // The reported count is clamped to LM_CC_MAX_DEVICE_NUM; null entries and Uboot devices are
    // left out.
    const unsigned int count = qMin(stList.nDeviceNum, static_cast<unsigned int>(LM_CC_MAX_DEVICE_NUM));
    for (unsigned int i = 0; i < count; ++i) {
        _LM_CC_DEVICE_INFO_* pInfo = stList.pDeviceInfo[i];
        if (!pInfo || IsUbootDevice(*pInfo)) continue;
        m_vecDevices.append(*pInfo);
    }
}

bool QDeviceDetectThread::IsUbootDevice(_LM_CC_DEVICE_INFO_& stInfo) {
    // A USB3 device whose CrtlInEndPoint is 0 counts as a Uboot device.
    return stInfo.nTLayerType == LM_CC_USB3_DEVICE && stInfo.SpecialInfo.stUsb3Info.CrtlInEndPoint == 0;
}

bool QDeviceDetectThread::IsDeviceExited(_LM_CC_DEVICE_INFO_& stFirst, _LM_CC_DEVICE_INFO_ const& stSecond) {
    if (stFirst.nTLayerType != stSecond.nTLayerType) return false;
    if (stFirst.nTLayerType == LM_CC_GIGE_DEVICE) {
        // The IP address is not compared, so a camera whose address changed still matches.
        return stFirst.nMacAddrHigh == stSecond.nMacAddrHigh && stFirst.nMacAddrLow == stSecond.nMacAddrLow &&
               stFirst.SpecialInfo.stGigEInfo.nNetExport == stSecond.SpecialInfo.stGigEInfo.nNetExport;
    }
    if (stFirst.nTLayerType == LM_CC_USB3_DEVICE) {
        const auto& a = stFirst.SpecialInfo.stUsb3Info.chSerialNumber;
        const auto& b = stSecond.SpecialInfo.stUsb3Info.chSerialNumber;
        // Compared up to the first NUL or the field length, whichever comes first.
        return std::strncmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), sizeof a) == 0;
    }
    return false;
}

long QDeviceDetectThread::AddCamera(_LM_CC_DEVICE_INFO_& stInfo) {
    const std::shared_ptr<QCameraContainer> pContainer = QCameraContainer::Hold();
    // Any failure returns 0, which run reads as nothing added.
    if (!QFunction::Instance() || !pContainer) return 0;
    const long lId = QFunction::GetCameraIDIndex();
    QCamera* pCamera = QCamera::NewInstance();
    if (!pCamera) return 0;
    // The extra reference keeps the camera alive while it is set up and handed to the container,
    // and is released after the hand-off.
    pCamera->AddRef();
    pCamera->SetCameraID(lId);
    pCamera->SetLMCCDevInfo(stInfo);
    pContainer->AddCamera(pCamera);
    pCamera->ReleaseRef();
    return lId;
}

QString QDeviceDetectThread::RemoteCameraName(const _LM_CC_DEVICE_INFO_& stInfo) {
    const auto& g = stInfo.SpecialInfo.stGigEInfo;
    QString base = Utf8Field(g.chUserDefinedName, sizeof g.chUserDefinedName);
    if (base.isEmpty())
        base = QString("%1 %2").arg(Utf8Field(g.chManufacturerName, sizeof g.chManufacturerName),
                                    Utf8Field(g.chModelName, sizeof g.chModelName));
    // With no user-defined name, manufacturer M, model X and serial S give "M X (S)".
    return QString("%1 (%2)").arg(base, Utf8Field(g.chSerialNumber, sizeof g.chSerialNumber));
}

bool QDeviceDetectThread::CheckdwIPAble(long long llIP) {
    // Only the low 32 bits are used, as a host-order IPv4 value.
    const unsigned int nIP = static_cast<unsigned int>(llIP & 0xFFFFFFFFu);
    for (const _HOST_IP_INFO_STRU& info : m_vecHostInfo) {
        unsigned int nHost = 0, nMask = 0;
        // An entry that does not parse returns false at once, without trying later interfaces.
        if (!DottedValue(info.strIP, nHost) || !DottedValue(info.strMask, nMask)) return false;
        if ((nMask & (nHost ^ nIP)) == 0 && (nIP & 0xFF) <= 253 && nIP != nHost) return true;
    }
    return false;
}

bool QDeviceDetectThread::OpenForCamState(_LM_CC_DEVICE_INFO_* pInfo, unsigned long nIP) {
    if (!pInfo) return false;
    void* handle = nullptr;
    if (LM_CC_CreateHandle(&handle, pInfo) != 0 || !handle) return false;
    const bool bAccessible = LM_CC_IsDeviceAccessible(pInfo, LM_CC_ACCESS_EXCLUSIVE) != 0;
    const bool bInSubnet = CheckdwIPAble(static_cast<long long>(nIP));
    bool bResult = false;
    // An accessible device needs only the subnet check. Otherwise the result is true only when the
    // address is in a host subnet and an exclusive open is refused with kAccessDenied.
    if (bAccessible)
        bResult = bInSubnet;
    else if (bInSubnet)
        bResult = static_cast<unsigned int>(LM_CC_OpenDevice(handle, LM_CC_ACCESS_EXCLUSIVE, 0)) == kAccessDenied;
    // The handle is destroyed on every path that created it.
    LM_CC_DestroyHandle(handle);
    return bResult;
}
