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
    // A mask a camera can be given: contiguous, /1 to /30 (a network with hosts besides itself).
    static bool CheckSubnetMask(const QString& text);
    // Any netmask: ones followed by zeros, at least one leading one.
    static bool IsNetmask(const QString& text);
    static bool IsNetmask(quint32 mask);

    // The host addresses of the network of address/mask: network + 1 to broadcast - 1; both
    // addresses of a /31 (point-to-point); the address itself for a /32. False for a bad mask.
    static bool HostRange(quint32 address, quint32 mask, quint32& first, quint32& last);
    // The address is one of those host addresses.
    static bool IsHostAddress(quint32 address, quint32 mask);
    // A gateway for a camera at address/mask: none (0.0.0.0), or another host of its own subnet.
    static bool IsGatewayFor(quint32 gateway, quint32 address, quint32 mask);
    // The same, for the three texts; false when any of them is no address.
    static bool CheckGatewayFor(const QString& gateway, const QString& address, const QString& mask);
    // Both texts are addresses and name the same one ("10.1.2.02" is "10.1.2.2").
    static bool SameAddress(const QString& a, const QString& b);
};
