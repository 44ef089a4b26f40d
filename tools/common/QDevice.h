// One camera of a tool's list: display texts over its own copy of the camera-control library's record.
#pragma once

#include <QString>
#include <QVector>

#include "LmDeviceApi.h"

// One IPv4 address of the host, host byte order.
struct _HOST_IP_INFO {
    quint32 nIP = 0;
    quint32 nNetMask = 0;
};
using _NETWORK_INFO = _HOST_IP_INFO;

class QDevice {
public:
    // Values of GetDeviceState.
    enum { STATE_FREE = 0, STATE_IN_USE = 1, STATE_UNREACHABLE = 2, STATE_UNKNOWN = -1 };

    QDevice();

    // The host's IPv4 addresses (with a broadcast address, not 127.x).
    void InitHostVector();
    void InitHostAdapterVector() { InitHostVector(); }
    // Texts and status from a library record, which is copied; null is ignored.
    void InitDeviceInfo(_LM_CC_DEVICE_INFO_* pDeviceInfo);
    // The record this entry was made from; null before InitDeviceInfo. The library frees its own
    // records at its next enumeration, so an entry never points into them: whatever the list
    // does meanwhile, the entry still names the camera it was listed for.
    const _LM_CC_DEVICE_INFO_* DeviceInfo() const { return m_bHasDeviceInfo ? &m_stDeviceInfo : nullptr; }
    void SetDeviceInfo(const _LM_CC_DEVICE_INFO_& info);

    unsigned int GetDeviceType() const;
    int GetDeviceState(_LM_CC_DEVICE_INFO_* pDeviceInfo);
    int GetGigeDeviceState(_LM_CC_DEVICE_INFO_* pDeviceInfo);
    int GetUSBDeviceState(_LM_CC_DEVICE_INFO_* pDeviceInfo);
    // The camera's address lies in the subnet of the host address that heard its answer.
    bool IsReachable(const _LM_CC_DEVICE_INFO_* pDeviceInfo) const;
    // A USB3 camera in boot-loader mode (no control endpoint).
    static bool IsU3VUboot(const _LM_CC_DEVICE_INFO_* pDeviceInfo);

    quint32 GetNetExport() const;
    void GetNetWorkVector(QVector<_NETWORK_INFO>& vec) const;
    // The MAC text as a 48-bit number (six hexadecimal parts); false for "--" and other texts.
    bool GetMacValue(quint64& value) const;
    // Orders two entries by MAC number: true when a sorts after b; false when either has none.
    static bool MacSortsAfter(const QDevice& a, const QDevice& b);
    // Sorts list[low..high] in MAC order (quick sort, so entries of one MAC keep no set order).
    static void SortByMac(QVector<QDevice>& list, int low, int high);
    // One entry per value of key: the first keeps its place, and an unreachable entry gives way to
    // a later reachable one of the same value.
    static QVector<QDevice> KeepOnePer(const QVector<QDevice>& devices, QString QDevice::*key);

    // Translated status and configuration texts, one source for every class that compares them.
    static QString FreeText();
    static QString InUseText();
    static QString UnreachableText();
    static QString StaticIpText();
    static QString DhcpText();
    static QString LlaText();

    QString m_strModelName;
    QString m_strUserName;
    QString m_strSerialNumber;
    QString m_strMacAddress;
    QString m_strStatus;
    QString m_strIPAddress;
    QString m_strFirmwareVersion;
    QString m_strIPConfig;    // GigE: tr("Static IP"), tr("DHCP") or tr("LLA")
    QString m_strSubnetMask;  // GigE
    QString m_strGateway;     // GigE
    quint32 m_nNetExport = 0; // GigE: host address that received the discovery answer
    QVector<_HOST_IP_INFO> m_vecHostIP;

private:
    _LM_CC_DEVICE_INFO_ m_stDeviceInfo{};
    bool m_bHasDeviceInfo = false;
};
