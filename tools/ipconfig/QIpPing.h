// Whether an IPv4 address answers: one echo request through the system's ping program.
#pragma once

#include <QString>
#include <QStringList>

class QIpPing {
public:
    // True when the address is valid and answered one echo request within a second. Runs "ping"
    // with an argument list (no shell) and judges it by its exit status; blocks the calling
    // thread up to a few seconds, so call it from a worker thread.
    static bool PingIPAddr(const QString& address);
    // The arguments handed to ping; empty for a text that is not an address.
    static QStringList PingArguments(const QString& address);
};
