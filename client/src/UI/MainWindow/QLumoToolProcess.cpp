#include "QLumoToolProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// A descriptor that becomes readable when the process ends; -1 where the kernel has none (before
// Linux 5.3). Taken while the process is this one's unreaped child, so it is that process's.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));  // close-on-exec by the kernel
#else
    (void)pid;
    return -1;
#endif
}

// Every tool this process started and has not yet reaped, and the one thread that reaps them.
// The thread waits on each tool's pidfd (and, where there is none, looks every 100 ms) and reaps
// only these process ids, one by one: children that other parts of the program start (QProcess)
// are never waited for. An id stays in the list until the thread has reaped it, and every
// reap happens under the mutex, so while an id is listed it is still this process's child
// (running, or a zombie) and no other process can have taken it: End may check and signal it
// under the same mutex. The object lives until the program exits; its destructor stops and joins
// the thread (a tool still running is left running; it is in a session of its own).
class ToolReaper {
public:
    static ToolReaper& Instance() {
        static ToolReaper reaper;
        return reaper;
    }

    // Runs the thread if it does not run yet; false when it cannot be started.
    bool Ready() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_thread.joinable()) return true;
        if (m_wake < 0) m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0) return false;
        // The thread takes no signal meant for the program: it starts with all of them blocked.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        try {
            m_thread = std::thread([this] { Run(); });
            m_owner = getpid();
        } catch (const std::system_error&) {
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return m_thread.joinable();
    }

    // A tool just spawned (still unreaped: only this thread reaps, and only listed ids).
    void Add(const QString& strName, pid_t pid) {
        const int pidfd = OpenPidFd(pid);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_children.push_back(Child{strName, pid, pidfd, false});
        }
        Wake();
    }

    QList<qint64> Pids(const QString& strName) {
        std::lock_guard<std::mutex> lock(m_mutex);
        QList<qint64> pids;
        for (const Child& c : m_children)
            if (!c.bForgotten && c.strName == strName) pids.append(c.pid);
        return pids;
    }

    // Forgets the tool's processes; kills those that still run its executable and returns once
    // they are reaped. True when one was killed.
    bool End(const QString& strName, const QString& strExecutable) {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::vector<pid_t> killed;
        for (Child& c : m_children) {
            if (c.bForgotten || c.strName != strName) continue;
            // A process that no longer runs the tool is not ended; it is still reaped when it ends.
            c.bForgotten = true;
            if (QLumoToolProcess::RunsExecutable(c.pid, strExecutable) && ::kill(c.pid, SIGKILL) == 0)
                killed.push_back(c.pid);
        }
        if (killed.empty()) return false;
        lock.unlock();
        Wake();  // without pidfds the thread would otherwise look only at its next turn
        lock.lock();
        m_reaped.wait(lock, [&] {
            return std::none_of(m_children.begin(), m_children.end(), [&](const Child& c) {
                return std::find(killed.begin(), killed.end(), c.pid) != killed.end();
            });
        });
        return true;
    }

    ~ToolReaper() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        Wake();
        // A forked copy of the program that exits normally has no such thread to wait for.
        if (m_thread.joinable()) {
            if (m_owner == getpid())
                m_thread.join();
            else
                m_thread.detach();
        }
        for (const Child& c : m_children)
            if (c.pidfd >= 0) ::close(c.pidfd);
        if (m_wake >= 0) ::close(m_wake);
    }

    ToolReaper(const ToolReaper&) = delete;
    ToolReaper& operator=(const ToolReaper&) = delete;

private:
    ToolReaper() = default;

    struct Child {
        QString strName;
        pid_t pid;
        int pidfd;         // -1: looked at in turn instead
        bool bForgotten;   // ended or given up by End: no longer listed as the tool's
    };

    void Wake() {
        if (m_wake < 0) return;
        const uint64_t one = 1;
        const ssize_t n = ::write(m_wake, &one, sizeof one);
        (void)n;  // a counter already at its limit wakes the thread just the same
    }

    void Run() {
        std::vector<pollfd> fds;
        for (;;) {
            bool bLooking = false;
            fds.assign(1, pollfd{m_wake, POLLIN, 0});
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_bStop) return;
                // Only this thread closes a pidfd, so none closes under the poll below.
                for (const Child& c : m_children) {
                    if (c.pidfd >= 0)
                        fds.push_back(pollfd{c.pidfd, POLLIN, 0});
                    else
                        bLooking = true;
                }
            }
            ::poll(fds.data(), nfds_t(fds.size()), bLooking ? 100 : -1);
            uint64_t count = 0;
            while (::read(m_wake, &count, sizeof count) > 0) {
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            ReapEndedLocked();
        }
    }

    // Reaps each listed process that has ended; waits on nothing else.
    void ReapEndedLocked() {
        bool bReaped = false;
        for (auto it = m_children.begin(); it != m_children.end();) {
            const pid_t r = waitpid(it->pid, nullptr, WNOHANG);
            if (r == it->pid || (r < 0 && errno == ECHILD)) {
                if (it->pidfd >= 0) ::close(it->pidfd);
                it = m_children.erase(it);
                bReaped = true;
            } else {
                ++it;
            }
        }
        if (bReaped) m_reaped.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_reaped;
    std::vector<Child> m_children;
    int m_wake = -1;  // eventfd: a tool added, one killed, or the end
    bool m_bStop = false;
    std::thread m_thread;
    pid_t m_owner = 0;  // the process the thread runs in
};

// Owns a spawn's attributes and file actions.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

QString QLumoToolProcess::ExecutablePath(const QString& strName) {
    return QCoreApplication::applicationDirPath() + "/" + strName;
}

// Spawned, not forked: the new process runs nothing of this many-threaded one's (nor of a
// runtime linked into it) before the tool's own code, and in a session of its own it outlives
// the client's terminal. It takes nothing of the client's along: no descriptor beyond standard
// input, output and error (sockets, files and devices the client opened without close-on-exec),
// no blocked signal and no signal the client ignores.
bool QLumoToolProcess::Start(const QString& strName, const QStringList& args) {
    ToolReaper& reaper = ToolReaper::Instance();
    if (!reaper.Ready()) return false;  // a tool nobody would reap is not started
    const QByteArray exe = QFile::encodeName(ExecutablePath(strName));
    const QByteArray dir = QFile::encodeName(QCoreApplication::applicationDirPath());
    QList<QByteArray> words{exe};
    for (const QString& a : args) words.append(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    SpawnSetup setup;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (posix_spawn_file_actions_addchdir_np(&setup.actions, dir.constData()) != 0 ||
        posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1) != 0 ||
        posix_spawnattr_setsigmask(&setup.attr, &none) != 0 ||
        posix_spawnattr_setsigdefault(&setup.attr, &all) != 0 ||
        posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) != 0)
        return false;
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, exe.constData(), &setup.actions, &setup.attr, argv.data(), environ);
    if (failed || pid <= 0) return false;
    reaper.Add(strName, pid);
    return true;
}

bool QLumoToolProcess::RunsExecutable(qint64 nPid, const QString& strExecutable) {
    const QString exe = QFileInfo(QString("/proc/%1/exe").arg(nPid)).symLinkTarget();
    const QString expected = QFileInfo(strExecutable).canonicalFilePath();
    return !exe.isEmpty() && !expected.isEmpty() && exe == expected;
}

bool QLumoToolProcess::End(const QString& strName) {
    return ToolReaper::Instance().End(strName, ExecutablePath(strName));
}

QList<qint64> QLumoToolProcess::Pids(const QString& strName) {
    return ToolReaper::Instance().Pids(strName);
}
