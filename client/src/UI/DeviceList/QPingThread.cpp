#include "QPingThread.h"

#include <QProcess>
#include <QStringList>

#include "QFunction.h"

namespace {
// ping gives up on the echo after this many seconds; the process gets a little longer.
constexpr int kReplyWaitSeconds = 1;
constexpr int kStartWaitMs = 30000;
constexpr int kFinishWaitMs = 3000;

// ping's exit code: 0 a reply, 1 none, 2 an error of its own; -1 when it did not start, crashed or
// hung. The address is one argument, never through a shell.
int RunPing(const QString& address) {
    QProcess process;
    process.start("ping", {"-n", "-c", "1", "-W", QString::number(kReplyWaitSeconds), address}, QIODevice::ReadOnly);
    if (!process.waitForStarted(kStartWaitMs)) return -1;
    if (!process.waitForFinished(kFinishWaitMs)) {
        process.kill();
        process.waitForFinished(kFinishWaitMs);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
}  // namespace

QPingThread::QPingThread() : QThread(nullptr) {}

void QPingThread::SetIPAddress(QString strIP) { m_strIP = strIP; }

QPingThread::Result QPingThread::GetPingResult() { return m_result; }

void QPingThread::ExitThread() {
    m_bRunning = false;
    emit SigEndThread();
}

void QPingThread::run() {
    if (m_bRunning.exchange(true)) return;
    m_result = PingIPAddr(m_strIP);
    ExitThread();
}

QPingThread::Result QPingThread::PingIPAddr(QString strIP) {
    QFunction* function = QFunction::Instance();
    if (!function || !function->CheckIPAddress(strIP)) return Result::Silent;
    // The canonical dotted form, so no text of the user's reaches the command line.
    const int code = RunPing(QFunction::GetIP(function->GetIP(strIP)));
    if (code == 0) return Result::Answered;
    if (code == 1) return Result::Silent;
    // An error is the address's own (no route to it) only while ping still reaches the loopback
    // address; otherwise ping itself cannot work here and nothing is known of the address.
    return RunPing("127.0.0.1") == 0 ? Result::Silent : Result::CannotRun;
}
