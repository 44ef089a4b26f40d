// Dotted IPv4 texts as the IP configurator accepts them: parsing, the checks of its edits and the
// host range of a network. Every address that reaches a camera or a command passes through here.
#pragma once

#include <QString>

class QIpAddressText {
public:
    // Four parts separated by ".", each one to any number of the digits 0-9 with a value up to 255.
    static bool ToValue(const QString& text, quint32& value);
    static QString FromValue(quint32 value);

    // A non-empty part made of the digits 0-9 only.
    static bool CheckIsNumber(const QString& part);
    // An address a camera may take: first part 1 to 223, not 127.
    static bool CheckIpAble(const QString& text);
    // A gateway: as an address, except that the first part may be 0 (0.0.0.0: none).
    static bool CheckGatewayAble(const QString& text);
    // The main window's masks: "255.255.255.0", "255.255.0.0" or "255.0.0.0".
    static bool CheckSubnetMask(const QString& text);
    // Any netmask: ones followed by zeros, at least one leading one.
    static bool IsNetmask(const QString& text);
    static bool IsNetmask(quint32 mask);

    // The host addresses of the network of address/mask: network + 1 to broadcast - 1; both
    // addresses of a /31 (point-to-point); the address itself for a /32. False for a bad mask.
    static bool HostRange(quint32 address, quint32 mask, quint32& first, quint32& last);
    // The address is one of those host addresses.
    static bool IsHostAddress(quint32 address, quint32 mask);
};
