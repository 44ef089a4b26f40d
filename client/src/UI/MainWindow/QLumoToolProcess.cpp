#include "QLumoToolProcess.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

namespace {
QMutex g_mutex;
QMap<QString, QList<qint64>>& Started() {
    static QMap<QString, QList<qint64>> pids;
    return pids;
}
}  // namespace

QString QLumoToolProcess::ExecutablePath(const QString& strName) {
    return QCoreApplication::applicationDirPath() + "/" + strName;
}

bool QLumoToolProcess::Start(const QString& strName, const QStringList& args) {
    qint64 pid = 0;
    if (!QProcess::startDetached(ExecutablePath(strName), args, QCoreApplication::applicationDirPath(), &pid) ||
        pid <= 0)
        return false;
    QMutexLocker lock(&g_mutex);
    Started()[strName].append(pid);
    return true;
}

bool QLumoToolProcess::RunsExecutable(qint64 nPid, const QString& strExecutable) {
    const QString exe = QFileInfo(QString("/proc/%1/exe").arg(nPid)).symLinkTarget();
    const QString expected = QFileInfo(strExecutable).canonicalFilePath();
    return !exe.isEmpty() && !expected.isEmpty() && exe == expected;
}

bool QLumoToolProcess::End(const QString& strName) {
    QList<qint64> pids;
    {
        QMutexLocker lock(&g_mutex);
        pids = Started().take(strName);
    }
    bool ended = false;
    const QString exe = ExecutablePath(strName);
    for (qint64 pid : pids) {
        // A process id may have been reused since the start: end it only while it runs the tool.
        if (RunsExecutable(pid, exe) && ::kill(pid_t(pid), SIGKILL) == 0) ended = true;
    }
    return ended;
}

QList<qint64> QLumoToolProcess::Pids(const QString& strName) {
    QMutexLocker lock(&g_mutex);
    return Started().value(strName);
}
