#include "QIpPing.h"

#include <QProcess>

#include "QIpAddressText.h"

namespace {
constexpr int kStartTimeoutMs = 30000;
// ping gives up after its own one-second wait; this only guards against a hung program.
constexpr int kFinishTimeoutMs = 5000;

// ping's exit status (0 a reply, 1 none, 2 an error of its own); -1 when it did not start, crashed
// or hung.
int RunPing(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ping"), arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(kStartTimeoutMs)) return -1;
    if (!process.waitForFinished(kFinishTimeoutMs)) {
        process.kill();
        process.waitForFinished(kFinishTimeoutMs);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
}  // namespace

QStringList QIpPing::PingArguments(const QString& address) {
    quint32 value = 0;
    if (!QIpAddressText::ToValue(address, value)) return {};
    // The canonical text: no leading zeros that ping could read as octal.
    return {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("1"),
            QIpAddressText::FromValue(value)};
}

QIpPing::Result QIpPing::Ping(const QString& address) {
    const QStringList arguments = PingArguments(address);
    if (arguments.isEmpty()) return Silent;
    const int status = RunPing(arguments);
    if (status == 0) return Answered;
    if (status == 1) return Silent;
    // An error: one of the address's own (no route) when ping still reaches the loopback address,
    // else ping itself cannot work here.
    return RunPing(PingArguments(QStringLiteral("127.0.0.1"))) == 0 ? Silent : CannotRun;
}
