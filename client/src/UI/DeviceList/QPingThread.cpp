#include "QPingThread.h"

#include <QProcess>
#include <QStringList>

#include "QFunction.h"

namespace {
// ping gives up on the echo after this many seconds; the process gets a little longer.
constexpr int kReplyWaitSeconds = 1;
constexpr int kStartWaitMs = 30000;
constexpr int kFinishWaitMs = 3000;
}  // namespace

QPingThread::QPingThread() : QThread(nullptr) {}

void QPingThread::SetIPAddress(QString strIP) { m_strIP = strIP; }

bool QPingThread::GetPingResult() { return m_bResult; }

void QPingThread::ExitThread() {
    m_bRunning = false;
    emit SigEndThread();
}

void QPingThread::run() {
    if (m_bRunning.exchange(true)) return;
    m_bResult = PingIPAddr(m_strIP);
    ExitThread();
}

bool QPingThread::PingIPAddr(QString strIP) {
    QFunction* function = QFunction::Instance();
    if (!function || !function->CheckIPAddress(strIP)) return false;
    // The address goes to ping in its canonical dotted form, as one argument and never through a
    // shell, so no text of the user's reaches a command line.
    const QString address = QFunction::GetIP(function->GetIP(strIP));
    QProcess process;
    process.start("ping", {"-n", "-c", "1", "-W", QString::number(kReplyWaitSeconds), address}, QIODevice::ReadOnly);
    if (!process.waitForStarted(kStartWaitMs)) return false;
    if (!process.waitForFinished(kFinishWaitMs)) {
        process.kill();
        process.waitForFinished(kFinishWaitMs);
        return false;
    }
    // ping exits with 0 only when a reply came back.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
