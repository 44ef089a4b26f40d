#include "QLumoToolProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include <csignal>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <vector>

extern char** environ;

namespace {
QMutex g_mutex;
// The tools started and not yet reaped: each id is still this process's child (running, or a
// zombie), so no other process can have taken it.
QMap<QString, QList<qint64>>& Started() {
    static QMap<QString, QList<qint64>> pids;
    return pids;
}

// A tool that ended by itself leaves nothing behind.
void ReapEnded() {
    for (auto& pids : Started())
        pids.erase(std::remove_if(pids.begin(), pids.end(),
                                  [](qint64 pid) { return waitpid(pid_t(pid), nullptr, WNOHANG) == pid_t(pid); }),
                   pids.end());
}
}  // namespace

QString QLumoToolProcess::ExecutablePath(const QString& strName) {
    return QCoreApplication::applicationDirPath() + "/" + strName;
}

// Spawned, not forked: the new process runs nothing of this many-threaded one's (nor of a
// runtime linked into it) before the tool's own code, and in a session of its own it outlives
// the client's terminal.
bool QLumoToolProcess::Start(const QString& strName, const QStringList& args) {
    const QByteArray exe = QFile::encodeName(ExecutablePath(strName));
    const QByteArray dir = QFile::encodeName(QCoreApplication::applicationDirPath());
    QList<QByteArray> words{exe};
    for (const QString& a : args) words.append(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, exe.constData(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (failed || pid <= 0) return false;
    QMutexLocker lock(&g_mutex);
    ReapEnded();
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
        const bool killed = RunsExecutable(pid, exe) && ::kill(pid_t(pid), SIGKILL) == 0;
        waitpid(pid_t(pid), nullptr, killed ? 0 : WNOHANG);
        ended = ended || killed;
    }
    return ended;
}

QList<qint64> QLumoToolProcess::Pids(const QString& strName) {
    QMutexLocker lock(&g_mutex);
    ReapEnded();
    return Started().value(strName);
}
