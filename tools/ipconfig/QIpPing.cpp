#include "QIpPing.h"

#include <QProcess>

#include "QIpAddressText.h"

namespace {
constexpr int kStartTimeoutMs = 30000;
// ping gives up after its own one-second wait; this only guards against a hung program.
constexpr int kFinishTimeoutMs = 5000;
}  // namespace

QStringList QIpPing::PingArguments(const QString& address) {
    quint32 value = 0;
    if (!QIpAddressText::ToValue(address, value)) return {};
    // The canonical text: no leading zeros that ping could read as octal.
    return {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("1"),
            QIpAddressText::FromValue(value)};
}

bool QIpPing::PingIPAddr(const QString& address) {
    const QStringList arguments = PingArguments(address);
    if (arguments.isEmpty()) return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ping"), arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(kStartTimeoutMs)) return false;
    if (!process.waitForFinished(kFinishTimeoutMs)) {
        process.kill();
        process.waitForFinished(kFinishTimeoutMs);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
