// The tools' start-up: the single-instance lock (also for a user who is not root, never through a
// planted link), the language from LangConfig.ini and the command line, font and plug-in path.
#include "ToolStartup.h"
#include "QDevice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One QApplication for the whole test binary, made on first use. The offscreen platform is set
// before it is built, so no display is needed.
QApplication& App() {
    static int argc = 1;
    static char name[] = "ToolCommonTest";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// A private runtime folder for this test, so parallel cases never share a lock.
struct RuntimeDir {
    QTemporaryDir dir;
    RuntimeDir() {
        // 0700 makes the folder pass IsPrivateDir whatever mode it was created with.
        chmod(QFile::encodeName(dir.path()).constData(), 0700);
        // singleInstanceLockDir reads XDG_RUNTIME_DIR first, so the lock lands in this folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    }
    // Built the way runSingleInstance builds it: folder, executable name, then ".pid".
    QString lockPath() const { return dir.path() + '/' + currentExeName() + ".pid"; }
};

// Runs fn in a child process and returns its exit status (-1 when it did not exit).
template <typename Fn>
int InChild(Fn fn) {
    // Buffered output is flushed before fork so the child does not print it a second time.
    fflush(stdout);
    const pid_t pid = fork();
    // _exit ends the child without running the copied parent's exit handlers or destructors. A
    // child that calls exit inside runSingleInstance still reports that status.
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ToolStartup, ExeNameIsTheRunningBinary) { EXPECT_EQ(currentExeName(), QString("ToolCommonTest")); }

TEST(ToolStartup, LockDirIsThePrivateRuntimeFolderNeverAWorldWritableOne) {
    RuntimeDir runtime;
    EXPECT_EQ(singleInstanceLockDir(), runtime.dir.path());
    qputenv("XDG_RUNTIME_DIR", "/tmp");
    // /tmp is writable by group and others, so it is passed over. A relative path fails the
    // leading-slash test.
    EXPECT_NE(singleInstanceLockDir(), QString("/tmp"));
    qputenv("XDG_RUNTIME_DIR", "relative/dir");
    EXPECT_NE(singleInstanceLockDir(), QString("relative/dir"));
    // With XDG rejected and no /run/user/0, root falls back to /var/run, named by its real path.
    if (geteuid() == 0 && !QFileInfo::exists("/run/user/0")) {
        // The real folder, as the refusal message names it (on Debian /var/run links to /run).
        EXPECT_EQ(singleInstanceLockDir(), QFileInfo("/var/run").canonicalFilePath());
    }
}

TEST(ToolStartup, SecondInstanceIsRefusedAndTheLockHoldsThePid) {
    RuntimeDir runtime;
    // The first call in this process takes the lock. Its descriptor stays open for the rest of the
    // test binary.
    ASSERT_TRUE(runSingleInstance());
    QFile file(runtime.lockPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray::number(getpid()));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(runtime.lockPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the lock file is no world-writable file";
    // The second try runs in a forked child. Record locks are held per process, so only another
    // process sees the lock as taken and gets false, reported as 3.
    EXPECT_EQ(InChild([] { return runSingleInstance() ? 0 : 3; }), 3);
}

TEST(ToolStartup, PlantedLinkOrFifoIsRefusedAndNotFollowed) {
    RuntimeDir runtime;
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.path() + "/victim";
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    // The lock path is made a link to a file elsewhere.
    ASSERT_TRUE(QFile::link(victim, runtime.lockPath()));
    // O_NOFOLLOW refuses the link, and the child ends with 1 inside runSingleInstance.
    EXPECT_EQ(InChild([] { return runSingleInstance() ? 0 : 3; }), 1);
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The target still holds its text, so nothing was written through the link.
    EXPECT_EQ(f.readAll(), QByteArray("keep"));

    ASSERT_TRUE(QFile::remove(runtime.lockPath()));
    ASSERT_EQ(mkfifo(QFile::encodeName(runtime.lockPath()).constData(), 0600), 0);
    // A FIFO opens without blocking but is not a regular file, so the child again ends with 1.
    EXPECT_EQ(InChild([] { return runSingleInstance() ? 0 : 3; }), 1);
}

TEST(ToolStartup, UserWhoIsNotRootTakesTheLockInTheirRuntimeFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    RuntimeDir runtime;
    const uid_t nobody = 65534;
    // The folder is handed to nobody so that, after the switch, it still passes the owner test in
    // the child.
    ASSERT_EQ(chown(QFile::encodeName(runtime.dir.path()).constData(), nobody, nobody), 0);
    const QString lock = runtime.lockPath();
    EXPECT_EQ(InChild([] {
                  // The group is dropped before the user, because after setuid the process can no
                  // longer change its group. Exit code 4 keeps that failure apart from a refused
                  // lock (3).
                  if (setgid(65534) != 0 || setuid(65534) != 0) return 4;
                  return runSingleInstance() ? 0 : 3;
              }),
              0);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(lock).constData(), &st), 0);
    // The lock file belongs to the user who created it.
    EXPECT_EQ(st.st_uid, nobody);
}

class ToolLanguage : public ::testing::Test {
protected:
    // Each case starts with no settings or translation files in the application folder and with
    // both translators removed.
    void SetUp() override {
        App();
        appDir = QCoreApplication::applicationDirPath();
        QFile::remove(appDir + "/LangConfig.ini");
        QFile::remove(appDir + "/test_tool_en.qm");
        QFile::remove(appDir + "/qt_zh_CN.qm");
        SetToolTranslationFile("test_tool_en.qm");
        SetLanguageVersion(0);
    }
    void TearDown() override {
        SetLanguageVersion(0);
        QFile::remove(appDir + "/LangConfig.ini");
        QFile::remove(appDir + "/test_tool_en.qm");
        QFile::remove(appDir + "/qt_zh_CN.qm");
    }
    void WriteLanguage(int value) {
        // Qt caches an ini file it read while its size and time stay: every write differs in size.
        static int writes = 0;
        QFile f(appDir + "/LangConfig.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The comment line grows by one "x" per write, so each file differs in size from the one
        // before.
        f.write(QByteArray("[Common]\nLanguage=") + QByteArray::number(value) + "\n; " + QByteArray(++writes, 'x') + "\n");
    }
    void InstallTranslations() {
        // One test translation file serves as both the tool's file and Qt's file, so
        // SetLanguageVersion(1) can load both.
        ASSERT_TRUE(QFile::copy(LM_TEST_QM_FILE, appDir + "/test_tool_en.qm"));
        ASSERT_TRUE(QFile::copy(LM_TEST_QM_FILE, appDir + "/qt_zh_CN.qm"));
    }
    // What start-up does: the file, then the first argument.
    void StartWith(const QString& argument) {
        int language = 0;
        ASSERT_TRUE(GetCurLanguageVersion(language));
        SetLanguageVersion(language);
        ApplyLanguageArgument(argument);
    }
    QString appDir;
};

TEST_F(ToolLanguage, MissingSettingFileGivesEnglish) {
    int language = 7;
    EXPECT_TRUE(GetCurLanguageVersion(language));
    // A missing settings file replaces the 7 with the default 0 and still reports success.
    EXPECT_EQ(language, 0);
}

TEST_F(ToolLanguage, ArgumentOverridesTheSettingFile) {
    InstallTranslations();
    struct Case {
        int file;
        const char* argument;
        const char* free;
    } cases[] = {
        {1, "ENG", "Free"},
        {0, "CH", "空闲"},
        {1, "EN", "空闲"},
        {0, "", "Free"},
    };
    // The rows check that the argument overrides the file in both directions. "EN" is not a known
    // argument, so the file's 1 stands. An empty argument leaves the file's 0.
    for (const Case& c : cases) {
        // Translators from the previous row are removed first.
        SetLanguageVersion(0);
        WriteLanguage(c.file);
        StartWith(QString::fromLatin1(c.argument));
        // FreeText goes through QObject::tr, so it shows whichever translation is installed at the
        // time of the call.
        EXPECT_EQ(QDevice::FreeText(), QString::fromUtf8(c.free)) << c.file << " " << c.argument;
    }
}

TEST_F(ToolLanguage, MissingTranslationLeavesEnglish) {
    // With no files in the application folder, the tool's file fails to load, nothing is
    // installed, and the text stays English.
    EXPECT_FALSE(SetLanguageVersion(1));
    EXPECT_EQ(QDevice::FreeText(), QString("Free"));
    // An unknown number is accepted and changes nothing.
    EXPECT_TRUE(SetLanguageVersion(5));
}

TEST(ToolStartupFont, FallbackWithoutFontFileAndFirstFamilyWithIt) {
    App();
    const QString fontFile = QCoreApplication::applicationDirPath() + "/segoeui.ttf";
    // Without the font file, addApplicationFont returns -1 and the fallback family is set.
    QFile::remove(fontFile);
    InitializeFont();
    EXPECT_EQ(QApplication::font().family(), QString("Fangsong Ti"));

    // The test font is copied under the name the code looks for. Its first family is then set at
    // 13 points.
    ASSERT_TRUE(QFile::copy(LM_TEST_FONT_FILE, fontFile));
    InitializeFont();
    EXPECT_EQ(QApplication::font().family(), QString("DejaVu Sans"));
    EXPECT_EQ(QApplication::font().pointSize(), 13);
    QFile::remove(fontFile);
}

TEST(ToolStartupPlugins, PluginPathIsTheApplicationFolderNotTheWorkingFolder) {
    App();
    // Qt adds only folders that exist: give both candidates one.
    QTemporaryDir cwd;
    // Both folders hold a plugins folder, so the check shows which one was added and not merely
    // which one existed.
    ASSERT_TRUE(QDir(cwd.path()).mkpath("plugins"));
    ASSERT_TRUE(QDir(QCoreApplication::applicationDirPath()).mkpath("plugins"));
    // The working folder is moved to the temporary one, so a relative or working-folder path would
    // point at its plugins folder.
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    InitializeCodec();
    const QStringList paths = QCoreApplication::libraryPaths();
    EXPECT_TRUE(paths.contains(QCoreApplication::applicationDirPath() + "/plugins"));
    EXPECT_FALSE(paths.contains(cwd.path() + "/plugins"));
    EXPECT_FALSE(paths.contains("./plugins"));
}
