/*
 * Saves one camera's edited network settings on a worker thread. SetThreadInfo copies the listed
 * and edited records before start; run checks the texts, opens a handle from the copied device
 * info and sends force IP. It then reopens the handle at the new address, loads the camera's
 * GenICam XML into a node map and writes the persistent address, IP configuration type and user
 * name, resetting the camera only when the type was written. Once a handle is open, each exit from
 * run releases the node map and handle and emits SigEndThread; exits after a force IP the camera
 * may have taken also wait a second and emit SigRefresh.
 */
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
// The pause between releasing the camera and asking the list for a refresh.
constexpr unsigned long kWaitBeforeRefreshMs = 1000;
// GenICam boolean nodes that switch persistent (static) IP and DHCP on or off; SetDeviceIPType
// writes them.
const char* const kPersistentIp = "GevCurrentIPConfigurationPersistentIP";
const char* const kDhcp = "GevCurrentIPConfigurationDHCP";
}  // namespace

// A failed allocation leaves the buffer null, which makes LoadXMLFile fail.
QSaveThread::QSaveThread(QObject* parent)
    : QThread(parent), m_pXmlBuffer(new (std::nothrow) unsigned char[kXmlBufferSize]) {}

// Waits for run to return first, so the node map and handle are not released while run still uses
// them.
QSaveThread::~QSaveThread() {
    wait();
    ReleaseThread();
}

// Copies both records and the device info, so later changes to the originals or a list refresh do
// not reach a save in progress. Without device info CreateDevice fails and run ends without a
// message.
void QSaveThread::SetThreadInfo(QDeviceManager* pManager, QDevice* pCurDevice, QDevice* pModifiedDevice) {
    if (pManager == nullptr || pCurDevice == nullptr || pModifiedDevice == nullptr) return;
    m_pDevManager = pManager;
    m_CurDevice = *pCurDevice;
    m_ModifiedDevice = *pModifiedDevice;
    m_bHaveDevInfo = m_CurDevice.DeviceInfo() != nullptr;
    if (m_bHaveDevInfo) m_stDevInfo = *m_CurDevice.DeviceInfo();
}

// Clears the running flag for the next start and tells the listener the save ended.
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

// The buffer is zeroed and then formatted; vsnprintf cuts a longer text to 511 characters plus the
// terminator.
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
    // The flag is set only after the checks. A run that finds it already set releases the handle
    // it just made and ends.
    if (m_bRunning.exchange(true)) {
        ReleaseThread();
        ExitThread();
        return;
    }
    const ForceIpOutcome forced = SetIPAddr();
    if (forced == ForceIpUnanswered) {
        // The camera may be at its new address already: the list shows where it is.
        ReleaseThread();
        msleep(kWaitBeforeRefreshMs);
        emit SigRefresh();
        ExitThread();
        return;
    }
    // Refused or failed: the camera is as it was, so no refresh is asked for.
    if (forced != ForceIpDone) {
        ReleaseThread();
        ExitThread();
        return;
    }
    // CheckInput has already accepted this text, so the conversion succeeds. The copied device
    // info now names the new address, and the handle opened at the old one is replaced by one
    // created from it.
    unsigned long address = 0;
    QStringToDword(m_ModifiedDevice.m_strIPAddress, address);
    m_stDevInfo.SpecialInfo.stGigEInfo.nCurrentIp = static_cast<uint32_t>(address);

    LM_CC_DestroyHandle(m_hDevice);
    m_hDevice = nullptr;
    if (!CreateDevice()) {
        qDebug() << "!CreateDevice";
        // The force IP has already gone through, so the user is told the remaining settings were
        // lost, if there were any.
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

    // When a static address is wanted and its persistent registers cannot be written, the type is
    // left alone and no reset follows. The user name is written in either case.
    bool typeChanged = false;
    if (CheckPersistentIpWanted() && !SetPersistentIP()) {
        emit SigShowMsg(tr("Error"), tr("Failed to save the static IP address in the camera. "
                                        "The IP configuration type was not changed."));
    } else {
        typeChanged = SetDeviceIPType();
    }
    SetUserID();
    // The reset comes after both the type and the user name are written, so both reach the camera
    // before it restarts.
    if (typeChanged) {
        emit SigShowMsg(tr("Information"), tr("Modified. The device will reboot automatically."));
        RestartDevice();
    }

    ReleaseThread();
    msleep(kWaitBeforeRefreshMs);
    emit SigRefresh();
    ExitThread();
}

// All texts must parse, and the address must be a host of its subnet under the mask. The gateway
// must only be usable in general, unless a static address is being set: then it has to fit the
// address and mask.
bool QSaveThread::CheckInput() {
    quint32 address = 0;
    quint32 mask = 0;
    return QIpAddressText::CheckIpAble(m_ModifiedDevice.m_strIPAddress) &&
           QIpAddressText::IsNetmask(m_ModifiedDevice.m_strSubnetMask) &&
           QIpAddressText::CheckGatewayAble(m_ModifiedDevice.m_strGateway) &&
           QIpAddressText::ToValue(m_ModifiedDevice.m_strIPAddress, address) &&
           QIpAddressText::ToValue(m_ModifiedDevice.m_strSubnetMask, mask) &&
           QIpAddressText::IsHostAddress(address, mask) &&
           // A static address set is kept by the camera: its gateway must be one it can use.
           (!CheckPersistentIpWanted() ||
            QIpAddressText::CheckGatewayFor(m_ModifiedDevice.m_strGateway, m_ModifiedDevice.m_strIPAddress,
                                            m_ModifiedDevice.m_strSubnetMask));
}

// A nonzero return and a null handle both count as failure.
bool QSaveThread::CreateDevice() {
    if (!m_bHaveDevInfo) return false;
    return LM_CC_CreateHandle(&m_hDevice, &m_stDevInfo) == 0 && m_hDevice != nullptr;
}

// Nulling both pointers makes later calls, such as the destructor's, do nothing.
void QSaveThread::ReleaseThread() {
    // The node map reads through the handle's port: it goes first.
    delete m_pNodeMap;
    m_pNodeMap = nullptr;
    if (m_hDevice != nullptr) LM_CC_DestroyHandle(m_hDevice);
    m_hDevice = nullptr;
}

// Addresses compare by value: "10.1.2.02" is no new address for a camera at 10.1.2.2.
bool QSaveThread::CheckIpChanged() const {
    return !QIpAddressText::SameAddress(m_CurDevice.m_strIPAddress, m_ModifiedDevice.m_strIPAddress);
}

// Plain text comparison, unlike the address checks.
bool QSaveThread::CheckIPTypeChanged() const { return m_CurDevice.m_strIPConfig != m_ModifiedDevice.m_strIPConfig; }

bool QSaveThread::CheckUserIdChanged() const { return m_CurDevice.m_strUserName != m_ModifiedDevice.m_strUserName; }

bool QSaveThread::CheckPersistentIpWanted() const {
    if (m_ModifiedDevice.m_strIPConfig != QDevice::StaticIpText()) return false;
    return CheckIPTypeChanged() || CheckIpChanged() ||
           !QIpAddressText::SameAddress(m_CurDevice.m_strSubnetMask, m_ModifiedDevice.m_strSubnetMask) ||
           !QIpAddressText::SameAddress(m_CurDevice.m_strGateway, m_ModifiedDevice.m_strGateway);
}

// True when a setting beyond the force IP needs the node map; this decides whether
// ShowAfterForceIpFailure shows anything.
bool QSaveThread::NeedsNodeMap() const {
    return CheckIPTypeChanged() || CheckUserIdChanged() || CheckPersistentIpWanted();
}

// Checks the manager's current list; without a manager the address counts as free.
bool QSaveThread::CheckIpUsed() {
    if (m_pDevManager == nullptr) return false;
    QVector<QDevice> devices;
    m_pDevManager->GetAllDevices(devices);
    for (const QDevice& device : devices)
        if (QIpAddressText::SameAddress(device.m_strIPAddress, m_ModifiedDevice.m_strIPAddress)) return true;
    return false;
}


QSaveThread::ForceIpOutcome QSaveThread::SetIPAddr() {
    // The conflict check runs only for a new address. Edits to the mask or gateway alone still
    // send force IP, with the unchanged address.
    const bool ipChanged = CheckIpChanged();
    if (ipChanged) {
        // A listed camera at the address counts as an answer, so no ping is sent.
        const QIpPing::Result ping =
            CheckIpUsed() ? QIpPing::Answered : QIpPing::Ping(m_ModifiedDevice.m_strIPAddress);
        if (ping == QIpPing::Answered) {
            emit SigShowMsg(tr("Information"), tr("The IP address has been used by other devices."));
            return ForceIpFailed;
        }
        // When ping cannot run, the user is told and the save goes on.
        if (ping == QIpPing::CannotRun)
            emit SigShowMsg(tr("Information"), tr("Whether another device answers at the IP address could not be "
                                                  "checked: ping is missing or not allowed to run. Only the "
                                                  "cameras in the list were checked."));
    }
    unsigned long address = 0;
    unsigned long mask = 0;
    unsigned long gateway = 0;
    // Fails without a message when a text is no address, which CheckInput has already ruled out.
    if (!AddressesOf(m_ModifiedDevice, address, mask, gateway)) return ForceIpFailed;
    const int result = LM_GIGE_ForceIpEx(m_hDevice, static_cast<unsigned int>(address),
                                         static_cast<unsigned int>(mask), static_cast<unsigned int>(gateway));
    if (result == 0) return ForceIpDone;
    if (static_cast<unsigned int>(result) == LM_E_GIGE_BUSY) {
        // Busy or no acknowledge: the command went out and may have been carried out.
        emit SigShowMsg(tr("Error"), tr("The camera did not answer the force IP command. It may have taken the "
                                        "new IP address: the list is refreshed."));
        return ForceIpUnanswered;
    }
    // The message depends on whether the address was being changed.
    emit SigShowMsg(tr("Error"), ipChanged ? tr("Failed to modify the IP address.The camera may be in use at present.")
                                           : tr("Failed to modify."));
    return ForceIpFailed;
}

void QSaveThread::ShowAfterForceIpFailure() {
    if (!NeedsNodeMap()) return;
    emit SigShowMsg(tr("Error"), tr("The IP address, subnet mask and default gateway have been sent, but the camera "
                                    "could not be opened afterwards: the other settings were not saved."));
}

// Opens the camera exclusively and reads its GenICam XML into the zeroed buffer; a reported length
// beyond the buffer is refused. A node map is built from the XML on the handle's transport-layer
// port. Any exception counts as failure, and a half-built node map is freed later by
// ReleaseThread.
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
        // The result of connecting to the port is the result of the load.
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
        // Other exceptions get a fixed text, and -1 keeps callers that show a message only on 0
        // silent.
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
    // A node missing from the map raises no exception: TryWrite reports 1, and present turns the
    // result false.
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
    // All three registers are attempted even when one fails; the result is true only if all three
    // were written.
    const bool ipOk = SetIntegerNodePropertyValue("GevPersistentIPAddress", static_cast<qint64>(address));
    const bool maskOk = SetIntegerNodePropertyValue("GevPersistentSubnetMask", static_cast<qint64>(mask));
    const bool gatewayOk = SetIntegerNodePropertyValue("GevPersistentDefaultGateway", static_cast<qint64>(gateway));
    return ipOk && maskOk && gatewayOk;
}

// Writes nothing when the type is unchanged. Static switches persistent IP on and leaves DHCP as
// it is; DHCP and LLA switch persistent IP off and set DHCP on or off. A type text that matches
// none of the three writes nothing and returns true.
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

// Writes the name only when it changed. Its UTF-8 bytes are copied into a zeroed buffer of the
// register's length: shorter names are padded with zeros, longer ones are cut to the length.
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
    // Only a failure that left a text is shown; a missing register or a non-positive length
    // arrives here as code 0x0.
    if (written == 0) emit SigShowMsg(tr("Error"), QString::fromLocal8Bit(m_szLastError));
    return written == 1;
}

// Executes DeviceReset. A missing command node is thrown as 0 and shown like any other write
// error.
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
