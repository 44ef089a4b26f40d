/*
 * Parses and checks dotted IPv4 texts. ToValue splits on dots and folds four parts, each checked
 * by PartValue, into a 32-bit value with the first part most significant, and every other check
 * works on that value. Address checks look at the first octet, and mask checks test for one
 * contiguous run of ones. HostRange derives a network's usable addresses, which IsHostAddress and
 * IsGatewayFor build on.
 */
#include "QIpAddressText.h"

#include <QStringList>

namespace {

bool PartValue(const QString& part, quint32& value) {
    if (!QIpAddressText::CheckIsNumber(part)) return false;
    // Leading zeros aside, more than three digits is above 255 whatever the digits.
    int first = 0;
    while (first < part.size() - 1 && part.at(first) == QLatin1Char('0')) ++first;
    if (part.size() - first > 3) return false;
    const uint v = part.mid(first).toUInt();
    // Three digits can still exceed 255, e.g. "256".
    if (v > 255) return false;
    value = v;
    return true;
}

bool CheckDotted(const QString& text, bool firstMayBeZero) {
    quint32 value = 0;
    if (!QIpAddressText::ToValue(text, value)) return false;
    const quint32 first = value >> 24;
    // 127 is loopback, and first octets above 223 are the multicast and reserved ranges.
    if (first == 127 || first > 223) return false;
    return first != 0 || firstMayBeZero;
}

}  // namespace

bool QIpAddressText::CheckIsNumber(const QString& part) {
    if (part.isEmpty()) return false;
    for (const QChar c : part)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

bool QIpAddressText::ToValue(const QString& text, quint32& value) {
    // KeepEmptyParts turns "1..2.3" into four parts with an empty one that PartValue refuses, and
    // "1.2.3.4." into five parts.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4) return false;
    quint32 result = 0;
    for (const QString& part : parts) {
        quint32 v = 0;
        if (!PartValue(part, v)) return false;
        result = (result << 8) | v;
    }
    value = result;
    return true;
}

QString QIpAddressText::FromValue(quint32 value) {
    return QString::asprintf("%u.%u.%u.%u", (value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF,
                             value & 0xFF);
}

bool QIpAddressText::CheckIpAble(const QString& text) { return CheckDotted(text, false); }

bool QIpAddressText::CheckGatewayAble(const QString& text) { return CheckDotted(text, true); }

bool QIpAddressText::CheckSubnetMask(const QString& text) {
    quint32 mask = 0;
    // 0xFFFFFFFC is /30; /31 and /32 pass IsNetmask but are refused here.
    return ToValue(text, mask) && IsNetmask(mask) && mask <= 0xFFFFFFFCu;
}

bool QIpAddressText::IsNetmask(const QString& text) {
    quint32 mask = 0;
    return ToValue(text, mask) && IsNetmask(mask);
}

bool QIpAddressText::IsNetmask(quint32 mask) {
    // Zero must be refused explicitly: its hosts value is all ones, hosts + 1 wraps to 0, and the
    // test below would pass.
    if (mask == 0) return false;
    const quint32 hosts = ~mask;
    return (hosts & (hosts + 1)) == 0;  // the zeros form one run at the low end
}

bool QIpAddressText::HostRange(quint32 address, quint32 mask, quint32& first, quint32& last) {
    if (!IsNetmask(mask)) return false;
    const quint32 network = address & mask;
    const quint32 broadcast = network | ~mask;
    if (mask == 0xFFFFFFFFu) {
        first = last = address;
    } else if (mask == 0xFFFFFFFEu) {
        first = network;
        last = broadcast;
    } else {
        first = network + 1;
        last = broadcast - 1;
    }
    return true;
}

bool QIpAddressText::IsHostAddress(quint32 address, quint32 mask) {
    quint32 first = 0;
    quint32 last = 0;
    return HostRange(address, mask, first, last) && address >= first && address <= last;
}

bool QIpAddressText::IsGatewayFor(quint32 gateway, quint32 address, quint32 mask) {
    if (gateway == 0) return true;
    // A gateway of 0 passes whatever the mask. Any other gateway must differ from the address,
    // share its network bits and be one of its hosts.
    return gateway != address && (gateway & mask) == (address & mask) && IsHostAddress(gateway, mask);
}

bool QIpAddressText::CheckGatewayFor(const QString& gateway, const QString& address, const QString& mask) {
    quint32 g = 0;
    quint32 a = 0;
    quint32 m = 0;
    return ToValue(gateway, g) && ToValue(address, a) && ToValue(mask, m) && IsGatewayFor(g, a, m);
}

bool QIpAddressText::SameAddress(const QString& a, const QString& b) {
    quint32 x = 0;
    quint32 y = 0;
    return ToValue(a, x) && ToValue(b, y) && x == y;
}
