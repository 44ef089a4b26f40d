/*
 * Runs the start-up the tools share: a per-user single-instance lock, then font, language, plug-in
 * path and the first window. RunTool fixes the order. The lock is taken before QApplication
 * exists, so a second instance leaves at once. The translation file name is stored before the
 * saved language is applied, and the command-line argument comes after the settings file so it
 * wins. The two translators live here for the whole process and are installed or removed only by
 * SetLanguageVersion.
 */
#include "ToolStartup.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QTranslator m_translator;        // the tool's own texts
QTranslator m_translatorSystem;  // Qt's texts
QString g_translationFile;

// A folder only this user can write, reached without a symbolic link.
bool IsPrivateDir(const QByteArray& path) {
    // Only an absolute path is accepted. lstat does not follow a link, so a link to a folder is
    // not seen as a directory and is refused.
    if (path.isEmpty() || path.at(0) != '/') return false;
    struct stat st {};
    if (lstat(path.constData(), &st) != 0) return false;
    // The folder must belong to the effective user and have no group or other write bit, so a
    // world-writable /tmp fails here.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

[[noreturn]] void LockFailed(const char* text) {
    printf("Open file failed, error : %s\n", text);
    fflush(stdout);
    exit(1);
}

}  // namespace

QString currentExeName() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer));
    // readlink writes no terminating zero and fills the whole buffer when the path may have been
    // cut. That case is treated as unreadable, the same as an error.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof(buffer))) return QString();
    const QString path = QString::fromLocal8Bit(buffer, static_cast<int>(n));
    const int slash = path.lastIndexOf('/');
    if (slash < 0) return QString();
    // Keeps only the part after the last slash: /opt/tool/Updater gives "Updater".
    return path.mid(slash + 1);
}

QString singleInstanceLockDir() {
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (IsPrivateDir(xdg)) return QString::fromLocal8Bit(xdg);
    const QByteArray userRun = "/run/user/" + QByteArray::number(geteuid());
    if (IsPrivateDir(userRun)) return QString::fromLocal8Bit(userRun);
    // root reaches /var/run only after both private runtime folders have failed.
    if (geteuid() == 0) {
        // Named by where it really is (/var/run is a link to /run), so the messages show that.
        const QString run = QFileInfo(QStringLiteral("/var/run")).canonicalFilePath();
        return run.isEmpty() ? QStringLiteral("/var/run") : run;
    }
    // Qt makes /tmp/runtime-<user> with mode 0700 when the session gives no runtime folder.
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Qt's folder is used only if it also passes the private-folder test. Otherwise the result is
    // empty and runSingleInstance stops.
    return IsPrivateDir(QFile::encodeName(fallback)) ? fallback : QString();
}

bool runSingleInstance() {
    const QString name = currentExeName();
    // Without a name no lock path can be built, so the process ends with 1 and prints nothing.
    if (name.isEmpty()) exit(1);
    const QString dir = singleInstanceLockDir();
    if (dir.isEmpty()) LockFailed("no private runtime folder");
    const QByteArray path = QFile::encodeName(dir + '/' + name + ".pid");

    // No planted link is followed and no FIFO or device blocks us; only this user can write it.
    const int fd = open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    // Under O_NOFOLLOW, opening a link fails, so the process ends with 1 instead of writing
    // through the link.
    if (fd < 0) LockFailed(strerror(errno));
    struct stat st {};
    // fstat checks the file actually opened. A FIFO or device opened without blocking, or a file
    // of another user, ends the process.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        LockFailed("not a regular file of this user");
    }
    // A file left with group or other bits from an earlier run is narrowed to 0600 before use.
    if ((st.st_mode & 0077) != 0) fchmod(fd, 0600);

    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // Length 0 locks the whole file, however long it grows. F_SETLK does not wait, so a lock
    // already held fails at once.
    lock.l_len = 0;
    // Only EAGAIN or EACCES count as another instance. These record locks belong to the process,
    // so a forked child does not share its parent's lock.
    if (fcntl(fd, F_SETLK, &lock) < 0 && (errno == EAGAIN || errno == EACCES)) {
        printf("%s already locked, error: %s\n", path.constData(), strerror(errno));
        fflush(stdout);
        close(fd);
        return false;
    }
    char pid[32];
    const int len = snprintf(pid, sizeof(pid), "%d", static_cast<int>(getpid()));
    // The file is emptied before the pid is written, so a longer pid from an earlier run leaves no
    // trailing digits. A short write ends the process.
    if (ftruncate(fd, 0) != 0 || write(fd, pid, static_cast<size_t>(len)) != len) {
        printf("Write file failed, file: %s, error: %s\n", path.constData(), strerror(errno));
        fflush(stdout);
        close(fd);
        exit(1);
    }
    return true;  // fd stays open: the lock lasts as long as the process
}

void SetToolTranslationFile(const QString& fileName) { g_translationFile = fileName; }

bool GetCurLanguageVersion(int& nLanguage) {
    try {
        // The settings are read from the application folder, not the working folder. A missing
        // file or key leaves the default 0 and still returns true.
        QSettings settings(QCoreApplication::applicationDirPath() + "/LangConfig.ini", QSettings::IniFormat);
        nLanguage = settings.value("Common/Language", 0).toInt();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool SetLanguageVersion(int nLanguage) {
    const QString dir = QCoreApplication::applicationDirPath();
    if (nLanguage == 1) {
        // If the tool's file fails to load, nothing is installed. If Qt's file fails afterwards,
        // the tool's translator stays installed and false is returned.
        if (!m_translator.load(dir + '/' + g_translationFile)) return false;
        QCoreApplication::installTranslator(&m_translator);
        if (!m_translatorSystem.load(dir + "/qt_zh_CN.qm")) return false;
        QCoreApplication::installTranslator(&m_translatorSystem);
        return true;
    }
    // Values other than 0 and 1 change nothing and return true.
    if (nLanguage == 0) {
        QCoreApplication::removeTranslator(&m_translator);
        QCoreApplication::removeTranslator(&m_translatorSystem);
    }
    return true;
}

void ApplyLanguageArgument(const QString& argument) {
    if (argument == QLatin1String("CH"))
        SetLanguageVersion(1);
    else if (argument == QLatin1String("ENG"))
        SetLanguageVersion(0);
}

void InitializeFont() {
    // -1 means the font file could not be added, for example because it is missing.
    const int id = QFontDatabase::addApplicationFont(QCoreApplication::applicationDirPath() + "/segoeui.ttf");
    if (id == -1) {
        qDebug() << "addApplicationFont failed";
        QFont font;
        font.setFamily("Fangsong Ti");
        QApplication::setFont(font);
        return;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // Only the first family of the file is used, at 13 points.
    if (!families.isEmpty()) QApplication::setFont(QFont(families.at(0), 13));
    qDebug() << "addApplicationFont success";
}

void InitializeCodec() { QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + "/plugins"); }

void CentreOnDesktop(QWidget* window) {
    const QRect desktop = QApplication::desktop()->geometry();
    // Centres on the whole desktop's geometry with integer halves: a 1920x1080 desktop and an
    // 800x600 window give position 560,240.
    window->move((desktop.width() - window->width()) / 2, (desktop.height() - window->height()) / 2);
}

int RunTool(int& argc, char** argv, const ToolStartupInfo& info,
            const std::function<std::unique_ptr<QWidget>()>& makeWindow) {
    if (!runSingleInstance()) {
        printf("Process is already running\n");
        fflush(stdout);
        return 1;
    }
    QApplication app(argc, argv);
    SetToolTranslationFile(info.translationFile);
    InitializeFont();
    int language = 0;
    // A failed read keeps language 0. The first argument may then override either value.
    if (GetCurLanguageVersion(language)) SetLanguageVersion(language);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1) ApplyLanguageArgument(arguments.at(1));
    InitializeCodec();
    QApplication::setWindowIcon(QIcon(info.windowIcon));
    std::unique_ptr<QWidget> window = makeWindow();
    // A factory that returns null ends the tool with 1 before the event loop starts.
    if (!window) return 1;
    CentreOnDesktop(window.get());
    window->show();
    return QApplication::exec();
}
