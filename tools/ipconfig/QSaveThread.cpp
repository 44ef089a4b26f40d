#include "QSaveThread.h"

#include <GenApi/GenApi.h>

#include <QDebug>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CTransportLayer.h"
#include "QDeviceManager.h"
#include "QIpAddressText.h"
#include "QIpPing.h"

namespace {
constexpr unsigned long kWaitBeforeRefreshMs = 1000;
const char* const kPersistentIp = "GevCurrentIPConfigurationPersistentIP";
const char* const kDhcp = "GevCurrentIPConfigurationDHCP";
}  // namespace

QSaveThread::QSaveThread(QObject* parent)
    : QThread(parent), m_pXmlBuffer(new (std::nothrow) unsigned char[kXmlBufferSize]) {}

QSaveThread::~QSaveThread() {
    wait();
    ReleaseThread();
}

void QSaveThread::SetThreadInfo(QDeviceManager* pManager, QDevice* pCurDevice, QDevice* pModifiedDevice) {
    if (pManager == nullptr || pCurDevice == nullptr || pModifiedDevice == nullptr) return;
    m_pDevManager = pManager;
    m_CurDevice = *pCurDevice;
    m_ModifiedDevice = *pModifiedDevice;
    m_bHaveDevInfo = m_CurDevice.DeviceInfo() != nullptr;
    if (m_bHaveDevInfo) m_stDevInfo = *m_CurDevice.DeviceInfo();
}

void QSaveThread::ExitThread() {
    m_bRunning = false;
    emit SigEndThread();
}

bool QSaveThread::QStringToDword(const QString& text, unsigned long& value) {
    quint32 v = 0;
    if (!QIpAddressText::ToValue(text, v)) return false;
    value = v;
    return true;
}

namespace {
// A device's address, subnet mask and gateway as numbers; false when any of the three is no address.
bool AddressesOf(const QDevice& device, unsigned long& address, unsigned long& mask, unsigned long& gateway) {
    return QSaveThread::QStringToDword(device.m_strIPAddress, address) &&
           QSaveThread::QStringToDword(device.m_strSubnetMask, mask) &&
           QSaveThread::QStringToDword(device.m_strGateway, gateway);
}
}  // namespace

void QSaveThread::SetLastError(const char* format, ...) {
    std::memset(m_szLastError, 0, sizeof m_szLastError);
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_szLastError, sizeof m_szLastError, format, args);
    va_end(args);
}

void QSaveThread::run() {
    // Nothing reaches the camera unless all three texts are sound.
    if (!CheckInput()) {
        emit SigShowMsg(tr("Error"), tr("The IP address, subnet mask or default gateway is not valid."));
        ExitThread();
        return;
    }
    if (!CreateDevice()) {
        ExitThread();
        return;
    }
    if (m_bRunning.exchange(true)) {
        ReleaseThread();
        ExitThread();
        return;
    }
    if (!SetIPAddr()) {
        ReleaseThread();
        ExitThread();
        return;
    }
    unsigned long address = 0;
    QStringToDword(m_ModifiedDevice.m_strIPAddress, address);
    m_stDevInfo.SpecialInfo.stGigEInfo.nCurrentIp = static_cast<uint32_t>(address);

    LM_CC_DestroyHandle(m_hDevice);
    m_hDevice = nullptr;
    if (!CreateDevice()) {
        qDebug() << "!CreateDevice";
        ShowAfterForceIpFailure();
        ReleaseThread();
        msleep(kWaitBeforeRefreshMs);
        emit SigRefresh();
        ExitThread();
        return;
    }
    if (!LoadXMLFile()) {
        ShowAfterForceIpFailure();
        msleep(kWaitBeforeRefreshMs);
        emit SigRefresh();
        ReleaseThread();
        ExitThread();
        qDebug() << "!LoadXMLFile";
        return;
    }

    bool typeChanged = false;
    if (CheckPersistentIpWanted() && !SetPersistentIP()) {
        emit SigShowMsg(tr("Error"), tr("Failed to save the static IP address in the camera. "
                                        "The IP configuration type was not changed."));
    } else {
        typeChanged = SetDeviceIPType();
    }
    SetUserID();
    if (typeChanged) {
        emit SigShowMsg(tr("Information"), tr("Modified. The device will reboot automatically."));
        RestartDevice();
    }

    ReleaseThread();
    msleep(kWaitBeforeRefreshMs);
    emit SigRefresh();
    ExitThread();
}

bool QSaveThread::CheckInput() {
    quint32 address = 0;
    quint32 mask = 0;
    return QIpAddressText::CheckIpAble(m_ModifiedDevice.m_strIPAddress) &&
           QIpAddressText::IsNetmask(m_ModifiedDevice.m_strSubnetMask) &&
           QIpAddressText::CheckGatewayAble(m_ModifiedDevice.m_strGateway) &&
           QIpAddressText::ToValue(m_ModifiedDevice.m_strIPAddress, address) &&
           QIpAddressText::ToValue(m_ModifiedDevice.m_strSubnetMask, mask) &&
           QIpAddressText::IsHostAddress(address, mask);
}

bool QSaveThread::CreateDevice() {
    if (!m_bHaveDevInfo) return false;
    return LM_CC_CreateHandle(&m_hDevice, &m_stDevInfo) == 0 && m_hDevice != nullptr;
}

void QSaveThread::ReleaseThread() {
    // The node map reads through the handle's port: it goes first.
    delete m_pNodeMap;
    m_pNodeMap = nullptr;
    if (m_hDevice != nullptr) LM_CC_DestroyHandle(m_hDevice);
    m_hDevice = nullptr;
}

bool QSaveThread::CheckIpChanged() const { return m_CurDevice.m_strIPAddress != m_ModifiedDevice.m_strIPAddress; }

bool QSaveThread::CheckIPTypeChanged() const { return m_CurDevice.m_strIPConfig != m_ModifiedDevice.m_strIPConfig; }

bool QSaveThread::CheckUserIdChanged() const { return m_CurDevice.m_strUserName != m_ModifiedDevice.m_strUserName; }

bool QSaveThread::CheckPersistentIpWanted() const {
    if (m_ModifiedDevice.m_strIPConfig != QDevice::StaticIpText()) return false;
    return CheckIPTypeChanged() || CheckIpChanged() || m_CurDevice.m_strSubnetMask != m_ModifiedDevice.m_strSubnetMask ||
           m_CurDevice.m_strGateway != m_ModifiedDevice.m_strGateway;
}

bool QSaveThread::NeedsNodeMap() const {
    return CheckIPTypeChanged() || CheckUserIdChanged() || CheckPersistentIpWanted();
}

bool QSaveThread::CheckIpUsed() {
    if (m_pDevManager == nullptr) return false;
    QVector<QDevice> devices;
    m_pDevManager->GetAllDevices(devices);
    for (const QDevice& device : devices)
        if (device.m_strIPAddress == m_ModifiedDevice.m_strIPAddress) return true;
    return false;
}

bool QSaveThread::PingIPAddr(const QString& address) { return QIpPing::PingIPAddr(address); }

bool QSaveThread::SetIPAddr() {
    const bool ipChanged = CheckIpChanged();
    if (ipChanged && (CheckIpUsed() || PingIPAddr(m_ModifiedDevice.m_strIPAddress))) {
        emit SigShowMsg(tr("Information"), tr("The IP address has been used by other devices."));
        return false;
    }
    unsigned long address = 0;
    unsigned long mask = 0;
    unsigned long gateway = 0;
    if (!AddressesOf(m_ModifiedDevice, address, mask, gateway)) return false;
    if (LM_GIGE_ForceIpEx(m_hDevice, static_cast<unsigned int>(address), static_cast<unsigned int>(mask),
                          static_cast<unsigned int>(gateway)) == 0)
        return true;
    emit SigShowMsg(tr("Error"), ipChanged ? tr("Failed to modify the IP address.The camera may be in use at present.")
                                           : tr("Failed to modify."));
    return false;
}

void QSaveThread::ShowAfterForceIpFailure() {
    if (!NeedsNodeMap()) return;
    emit SigShowMsg(tr("Error"), tr("The IP address, subnet mask and default gateway have been sent, but the camera "
                                    "could not be opened afterwards: the other settings were not saved."));
}

bool QSaveThread::LoadXMLFile() {
    if (!m_pXmlBuffer) return false;
    if (LM_CC_OpenDevice(m_hDevice, LM_CC_ACCESS_EXCLUSIVE, 0) != 0) return false;
    std::memset(m_pXmlBuffer.get(), 0, kXmlBufferSize);
    unsigned int length = 0;
    if (LM_XML_GetGenICamXML(m_hDevice, m_pXmlBuffer.get(), kXmlBufferSize, &length) != 0 || length > kXmlBufferSize)
        return false;
    CTransportLayer* port = LM_CC_GetTlProxy(m_hDevice);
    if (port == nullptr) return false;
    try {
        m_pNodeMap = new GenApi::CNodeMapRef("Device");
        GenApi::CNodeMapFactory factory(GenApi::ContentType_Xml, m_pXmlBuffer.get(), length);
        m_pNodeMap->_LoadXMLFromFactory(factory);
        return m_pNodeMap->_Connect(static_cast<GenApi::IPort*>(port), "Device");
    } catch (...) {
        return false;
    }
}

// One node-map write. A failure leaves its text in the last-error buffer: prefix, then the GenICam
// description and source file, or codeText and the library's code thrown through the port.
// 1 written, 0 failed with such a text, -1 failed otherwise.
template <class Write>
int QSaveThread::TryWrite(const char* prefix, const char* codeText, Write&& write) {
    try {
        write();
        return 1;
    } catch (const GenICam::GenericException& e) {
        SetLastError("%swhat:%s SourceFileName:%s", prefix, e.GetDescription(), e.GetSourceFileName());
    } catch (int code) {
        SetLastError("%s%s0x%x", prefix, codeText, static_cast<unsigned>(code));
    } catch (...) {
        SetLastError("Unknow error.");
        return -1;
    }
    return 0;
}

bool QSaveThread::SetBooleanNodePropertyValue(const char* name, int value) {
    if (name == nullptr || m_pNodeMap == nullptr) return false;
    bool present = true;
    const int written = TryWrite("", "Error code:", [&] {
        GenApi::CBooleanPtr node = m_pNodeMap->_GetNode(name);
        present = node.IsValid();
        if (present) node->SetValue(value != 0, true);
    });
    return written == 1 && present;
}

bool QSaveThread::SetIntegerNodePropertyValue(const char* name, qint64 value) {
    if (name == nullptr || m_pNodeMap == nullptr) return false;
    bool present = true;
    const int written = TryWrite("", "Error code:", [&] {
        GenApi::CIntegerPtr node = m_pNodeMap->_GetNode(name);
        present = node.IsValid();
        if (present) node->SetValue(value, true);
    });
    return written == 1 && present;
}

bool QSaveThread::SetStaticIPEnabled(bool enable) { return SetBooleanNodePropertyValue(kPersistentIp, enable); }

bool QSaveThread::SetDHCPEnabled(bool enable) { return SetBooleanNodePropertyValue(kDhcp, enable); }

// The camera keeps a forced address only until it restarts; a static address lives in the
// persistent registers, which must hold it before persistent IP is switched on.
bool QSaveThread::SetPersistentIP() {
    unsigned long address = 0;
    unsigned long mask = 0;
    unsigned long gateway = 0;
    if (!AddressesOf(m_ModifiedDevice, address, mask, gateway)) return false;
    const bool ipOk = SetIntegerNodePropertyValue("GevPersistentIPAddress", static_cast<qint64>(address));
    const bool maskOk = SetIntegerNodePropertyValue("GevPersistentSubnetMask", static_cast<qint64>(mask));
    const bool gatewayOk = SetIntegerNodePropertyValue("GevPersistentDefaultGateway", static_cast<qint64>(gateway));
    return ipOk && maskOk && gatewayOk;
}

bool QSaveThread::SetDeviceIPType() {
    if (!CheckIPTypeChanged()) {
        qDebug() << "CheckIPTypeChanged false";
        return false;
    }
    const QString& type = m_ModifiedDevice.m_strIPConfig;
    bool ok = true;
    if (type == QDevice::StaticIpText()) {
        ok = SetStaticIPEnabled(true);
    } else if (type == QDevice::DhcpText()) {
        const bool staticOff = SetStaticIPEnabled(false);
        const bool dhcpOn = SetDHCPEnabled(true);
        ok = staticOff && dhcpOn;
    } else if (type == QDevice::LlaText()) {
        const bool staticOff = SetStaticIPEnabled(false);
        const bool dhcpOff = SetDHCPEnabled(false);
        ok = staticOff && dhcpOff;
    }
    if (!ok) emit SigShowMsg(tr("Information"), tr("Failed to change the IP configuration type."));
    return ok;
}

bool QSaveThread::SetUserID() {
    if (m_pNodeMap == nullptr || !CheckUserIdChanged()) return false;
    const int written = TryWrite("Set UserID Error: ", "code ", [&] {
        GenApi::CRegisterPtr reg = m_pNodeMap->_GetNode("DeviceUserID");
        if (!reg.IsValid()) throw 0;
        const int64_t length = reg->GetLength();
        if (length <= 0) throw 0;
        // The list reads names as UTF-8, so they are written as UTF-8.
        const QByteArray name = m_ModifiedDevice.m_strUserName.toUtf8();
        std::vector<uint8_t> bytes(static_cast<size_t>(length), 0);
        std::memcpy(bytes.data(), name.constData(), static_cast<size_t>(qMin<int64_t>(name.size(), length)));
        reg->Set(bytes.data(), length, true);
    });
    if (written == 0) emit SigShowMsg(tr("Error"), QString::fromLocal8Bit(m_szLastError));
    return written == 1;
}

bool QSaveThread::RestartDevice() {
    if (m_pNodeMap == nullptr) return false;
    const int written = TryWrite("Restart Device Error: ", "code ", [&] {
        GenApi::CCommandPtr command = m_pNodeMap->_GetNode("DeviceReset");
        if (!command.IsValid()) throw 0;
        command->Execute(true);
    });
    if (written == 0) emit SigShowMsg(tr("Error"), QString::fromLocal8Bit(m_szLastError));
    return written == 1;
}
