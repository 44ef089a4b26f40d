// The settings files live beside the test programs, so test processes that CTest runs at the
// same time take turns on them through this lock.
#ifndef SETTINGSFILELOCK_H
#define SETTINGSFILELOCK_H

#include <QCoreApplication>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class SettingsFileLock {
public:
    SettingsFileLock() {
        const QByteArray path = (QCoreApplication::applicationDirPath() + "/.settings-files.lock").toLocal8Bit();
        m_fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) flock(m_fd, LOCK_EX);
    }
    ~SettingsFileLock() {
        if (m_fd >= 0) close(m_fd);  // closing releases the lock
    }
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

private:
    int m_fd = -1;
};

#endif
