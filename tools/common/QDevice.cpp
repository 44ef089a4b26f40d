/*
 * Turns one record of the camera-control library into display texts and a status, and provides the
 * list operations the tools run over such entries. The constructor fills the host's IPv4
 * addresses. InitDeviceInfo copies the record, fills the texts by transport type, then asks
 * GetDeviceState: for GigE it first checks reachability against those host addresses, and for USB3
 * it tries an exclusive open. KeepOnePer compares stored status texts against UnreachableText() at
 * call time, so entries must be built and compared under the same language. GetMacValue parses the
 * stored MAC text back into a number for MacSortsAfter and SortByMac.
 */
#include "QDevice.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QObject>
#include <QStringList>

#include <cstring>

namespace {

// Text of a fixed-width field up to its first zero byte.
template <size_t N>
QString FieldText(const unsigned char (&field)[N]) {
    const char* text = reinterpret_cast<const char*>(field);
    // strnlen stops at N, so a field filled to its full width with no zero byte still yields
    // exactly N characters and reads nothing past the array.
    return QString::fromUtf8(text, static_cast<int>(strnlen(text, N)));
}

QString DottedText(quint32 address) {
    return QString::asprintf("%d.%d.%d.%d", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                             address & 0xFF);
}

}  // namespace

// The firmware text starts as the failure text, so an entry whose record is never read shows it.
// The host list is filled here, so IsReachable has masks without a further call.
QDevice::QDevice() : m_strFirmwareVersion(QObject::tr("Getting failed!")) { InitHostVector(); }

QString QDevice::FreeText() { return QObject::tr("Free"); }
QString QDevice::InUseText() { return QObject::tr("In Use"); }
QString QDevice::UnreachableText() { return QObject::tr("Unreachable"); }
QString QDevice::StaticIpText() { return QObject::tr("Static IP"); }
QString QDevice::DhcpText() { return QObject::tr("DHCP"); }
QString QDevice::LlaText() { return QObject::tr("LLA"); }

void QDevice::InitHostVector() {
    // Cleared first, so calling again (also through InitHostAdapterVector) replaces the list
    // instead of growing it.
    m_vecHostIP.clear();
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
            if (entry.broadcast().isNull()) continue;
            const quint32 ip = entry.ip().toIPv4Address();
            // Addresses 127.x are dropped even when they carry a broadcast address.
            if ((ip >> 24) == 127) continue;
            _HOST_IP_INFO info;
            info.nIP = ip;
            // The mask is stored with the address so IsReachable can use the subnet of the host
            // address that heard the camera.
            info.nNetMask = entry.netmask().toIPv4Address();
            m_vecHostIP.append(info);
        }
    }
}

void QDevice::InitDeviceInfo(_LM_CC_DEVICE_INFO_* pDeviceInfo) {
    if (pDeviceInfo == nullptr) return;
    // The record is copied before the type test. An entry of any other transport therefore still
    // returns its record and type, while its texts stay unchanged and no status is set.
    SetDeviceInfo(*pDeviceInfo);
    if (pDeviceInfo->nTLayerType == LM_CC_GIGE_DEVICE) {
        const _LM_CC_GIGE_DEVICE_INFO_& gige = pDeviceInfo->SpecialInfo.stGigEInfo;
        m_strModelName = FieldText(gige.chModelName);
        m_strUserName = FieldText(gige.chUserDefinedName);
        m_strSerialNumber = FieldText(gige.chSerialNumber);
        m_strFirmwareVersion = FieldText(gige.chDeviceVersion);
        const quint32 high = pDeviceInfo->nMacAddrHigh;
        const quint32 low = pDeviceInfo->nMacAddrLow;
        // The 48-bit MAC is the low 16 bits of nMacAddrHigh followed by the 32 bits of
        // nMacAddrLow. High 0x00001A2B and low 0x3C4D5EAF give 1A:2B:3C:4D:5E:AF, upper-cased
        // after formatting.
        m_strMacAddress = QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", (high >> 8) & 0xFF, high & 0xFF,
                                            (low >> 24) & 0xFF, (low >> 16) & 0xFF, (low >> 8) & 0xFF, low & 0xFF)
                              .toUpper();
        m_strIPAddress = DottedText(gige.nCurrentIp);
        m_strSubnetMask = DottedText(gige.nCurrentSubNetMask);
        m_strGateway = DottedText(gige.nDefultGateWay);
        m_nNetExport = gige.nNetExport;
        // Bit 0 (static) wins over bit 1 (DHCP). A value with neither bit, such as 0, is shown as
        // LLA.
        if (gige.nIpCfgCurrent & 0x1)
            m_strIPConfig = StaticIpText();
        else if (gige.nIpCfgCurrent & 0x2)
            m_strIPConfig = DhcpText();
        else
            m_strIPConfig = LlaText();
    } else if (pDeviceInfo->nTLayerType == LM_CC_USB3_DEVICE) {
        const _LM_CC_USB3_DEVICE_INFO_& usb = pDeviceInfo->SpecialInfo.stUsb3Info;
        m_strModelName = FieldText(usb.chModelName);
        m_strUserName = FieldText(usb.chUserDefinedName);
        m_strSerialNumber = FieldText(usb.chSerialNumber);
        m_strFirmwareVersion = FieldText(usb.chDeviceVersion);
        // USB3 has no network address. The "--" text makes GetMacValue fail, so such entries take
        // no MAC order. Subnet, gateway and IP configuration keep whatever they held before.
        m_strMacAddress = QStringLiteral("--");
        m_strIPAddress = QStringLiteral("--");
    } else {
        return;
    }
    // The state is asked from the passed record, not from the stored copy. Any value other than
    // the three handled leaves the status text as it was.
    switch (GetDeviceState(pDeviceInfo)) {
    case STATE_FREE: m_strStatus = FreeText(); break;
    case STATE_IN_USE: m_strStatus = InUseText(); break;
    case STATE_UNREACHABLE: m_strStatus = UnreachableText(); break;
    default: break;
    }
}

void QDevice::SetDeviceInfo(const _LM_CC_DEVICE_INFO_& info) {
    m_stDeviceInfo = info;
    m_bHasDeviceInfo = true;
}

// Returns 0 before any record has been set.
unsigned int QDevice::GetDeviceType() const { return m_bHasDeviceInfo ? m_stDeviceInfo.nTLayerType : 0; }

int QDevice::GetDeviceState(_LM_CC_DEVICE_INFO_* pDeviceInfo) {
    if (pDeviceInfo == nullptr) return STATE_UNKNOWN;
    switch (pDeviceInfo->nTLayerType) {
    case LM_CC_GIGE_DEVICE: return GetGigeDeviceState(pDeviceInfo);
    case LM_CC_USB3_DEVICE: return GetUSBDeviceState(pDeviceInfo);
    default: return STATE_UNKNOWN;
    }
}

int QDevice::GetGigeDeviceState(_LM_CC_DEVICE_INFO_* pDeviceInfo) {
    if (pDeviceInfo == nullptr) return STATE_IN_USE;
    // Reachability is checked first, so a camera outside the host's subnet is marked unreachable
    // without asking the library. Only after that is exclusive access queried.
    if (!IsReachable(pDeviceInfo)) return STATE_UNREACHABLE;
    return LM_CC_IsDeviceAccessible(pDeviceInfo, LM_CC_ACCESS_EXCLUSIVE) ? STATE_FREE : STATE_IN_USE;
}

int QDevice::GetUSBDeviceState(_LM_CC_DEVICE_INFO_* pDeviceInfo) {
    void* handle = nullptr;
    // A handle that cannot be created counts as in use, the same as an open that fails.
    if (pDeviceInfo == nullptr || LM_CC_CreateHandle(&handle, pDeviceInfo) != 0 || handle == nullptr)
        return STATE_IN_USE;
    // A camera in boot-loader mode answers only the upgrade connection; it is free when that opens.
    const int ret = IsU3VUboot(pDeviceInfo) ? LM_CC_OpenDeviceForUpgrade(handle, LM_CC_ACCESS_EXCLUSIVE, 0)
                                            : LM_CC_OpenDevice(handle, LM_CC_ACCESS_EXCLUSIVE, 0);
    LM_CC_DestroyHandle(handle);  // closes the device when it opened
    // Any non-zero return from the open, whatever its cause, is reported as in use.
    return ret == 0 ? STATE_FREE : STATE_IN_USE;
}

bool QDevice::IsReachable(const _LM_CC_DEVICE_INFO_* pDeviceInfo) const {
    if (pDeviceInfo == nullptr) return false;
    // nNetExport is the host address that received the camera's answer. Its mask is looked up in
    // the host list; without a match, /24 is assumed.
    const quint32 hostAddress = pDeviceInfo->SpecialInfo.stGigEInfo.nNetExport;
    quint32 mask = 0xFFFFFF00u;
    for (const _HOST_IP_INFO& host : m_vecHostIP)
        if (host.nIP == hostAddress) mask = host.nNetMask;
    return ((pDeviceInfo->SpecialInfo.stGigEInfo.nCurrentIp ^ hostAddress) & mask) == 0;
}

bool QDevice::IsU3VUboot(const _LM_CC_DEVICE_INFO_* pDeviceInfo) {
    // The USB3 field is read whatever the record's type, so the type test comes first. A GigE
    // record with zero bytes there is not taken for a boot loader.
    return pDeviceInfo != nullptr && pDeviceInfo->nTLayerType == LM_CC_USB3_DEVICE &&
           pDeviceInfo->SpecialInfo.stUsb3Info.CrtlInEndPoint == 0;
}

// Returns all ones before any record has been set. m_nNetExport itself is written only for GigE
// records.
quint32 QDevice::GetNetExport() const { return m_bHasDeviceInfo ? m_nNetExport : 0xFFFFFFFFu; }

void QDevice::GetNetWorkVector(QVector<_NETWORK_INFO>& vec) const { vec = m_vecHostIP; }

bool QDevice::GetMacValue(quint64& value) const {
    const QStringList parts = m_strMacAddress.split(':');
    // A text without exactly six parts, such as "--", gives false and leaves value untouched.
    if (parts.size() != 6) return false;
    quint64 result = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint byte = part.toUInt(&ok, 16);
        // Each part must be exactly two hexadecimal digits, shifted in from the left, so
        // "00:11:22:33:44:AB" gives 0x0011223344AB.
        if (!ok || part.size() != 2 || byte > 0xFF) return false;
        result = (result << 8) | byte;
    }
    value = result;
    return true;
}

bool QDevice::MacSortsAfter(const QDevice& a, const QDevice& b) {
    quint64 keyA = 0;
    quint64 keyB = 0;
    // An entry without a parseable MAC sorts neither after nor before any other, so the sort
    // treats it as equal to everything.
    if (!a.GetMacValue(keyA) || !b.GetMacValue(keyB)) return false;
    return keyA > keyB;
}

// key is a pointer to a QString member, so one function removes duplicates by MAC, serial or any
// other text field. Each entry is compared with every kept one, so the work grows with the square
// of the list size.
QVector<QDevice> QDevice::KeepOnePer(const QVector<QDevice>& devices, QString QDevice::*key) {
    const QString unreachable = UnreachableText();
    QVector<QDevice> result;
    for (const QDevice& device : devices) {
        bool matched = false;
        for (QDevice& kept : result) {
            if (kept.*key != device.*key) continue;
            matched = true;
            // A later reachable entry replaces an unreachable kept one in its place, so positions
            // follow first appearance: [A unreachable, B, A free] gives [A free, B]. Between two
            // reachable duplicates, the first is kept.
            if (device.m_strStatus != unreachable && kept.m_strStatus == unreachable) kept = device;
            break;
        }
        if (!matched) result.append(device);
    }
    return result;
}

void QDevice::SortByMac(QVector<QDevice>& list, int low, int high) {
    // Bounds outside the list return without sorting, so callers pass 0 and size()-1. An empty or
    // one-entry list also ends here.
    if (low >= high || low < 0 || high >= list.size()) return;
    // The pivot is copied out, leaving a hole at low. The two scans fill that hole alternately
    // from the right end and the left end.
    const QDevice pivot = list[low];
    int i = low;
    int j = high;
    while (i < j) {
        while (i < j && MacSortsAfter(list[j], pivot)) --j;
        list[i] = list[j];
        while (i < j && !MacSortsAfter(list[i], pivot)) ++i;
        list[j] = list[i];
    }
    // i and j meet at the pivot's final place. Entries left of it do not sort after the pivot;
    // entries right of it do.
    list[i] = pivot;
    SortByMac(list, low, i - 1);
    SortByMac(list, i + 1, high);
}
