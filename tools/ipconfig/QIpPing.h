// Whether an IPv4 address answers: one echo request through the system's ping program.
#pragma once

#include <QString>
#include <QStringList>

class QIpPing {
public:
    enum Result {
        Answered,   // an echo reply came back
        Silent,     // no reply (also when no route leads to the address)
        CannotRun,  // no usable ping: missing, or not allowed its socket; nothing is known
    };
    // One echo request, judged by ping's exit status; a text that is no address is Silent without
    // any process. Runs "ping" with an argument list (no shell) and blocks the calling thread up to
    // a few seconds, so call it from a worker thread.
    static Result Ping(const QString& address);
    static bool PingIPAddr(const QString& address) { return Ping(address) == Answered; }
    // The arguments handed to ping; empty for a text that is not an address.
    static QStringList PingArguments(const QString& address);
};
