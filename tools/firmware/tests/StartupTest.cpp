// The updater as a program: one instance per user (a second prints "Process is already running"
// and ends with 1), and the package key read from its setting.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "FirmwareCodec.h"
#include "FirmwarePacker.h"
#include "PrivateNetwork.h"
#include "QFirmwareKeySetting.h"
#include "UiDriver.h"

using namespace fwtest;

TEST(UpdaterProgram, SecondInstanceEndsWithOneBeforeAnyWindow) {
    FW_REQUIRE_PRIVATE_NETWORK();  // the first instance lists cameras
    QTemporaryDir runtime;
    // Runtime folder private to this test and its owner only. The lock file is created there, and
    // the first process cannot see one from another run.
    chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path());

    QProcess first;
    first.setProcessEnvironment(env);
    // The program path comes from LM_UPDATER_PROGRAM; the first instance is started with the
    // argument "ENG".
    first.start(LM_UPDATER_PROGRAM, {"ENG"});
    ASSERT_TRUE(first.waitForStarted());
    const QString lock = runtime.path() + "/Lumo_Firmware_Update.pid";
    // Waits up to 60 seconds for the lock file to contain the first instance's pid.
    ASSERT_TRUE(WaitFor([&] {
        QFile f(lock);
        return f.open(QIODevice::ReadOnly) && f.readAll() == QByteArray::number(first.processId());
    }, 60000)) << "the first instance holds the lock with its pid";

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(LM_UPDATER_PROGRAM, QStringList());
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardOutput().contains("Process is already running"));

    // terminate() sends the close request. The third instance taking the lock shows that the lock
    // was released when the first process ended.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(60000));
    QProcess third;  // the lock went with the first process
    third.setProcessEnvironment(env);
    third.start(LM_UPDATER_PROGRAM, QStringList());
    ASSERT_TRUE(third.waitForStarted());
    EXPECT_TRUE(WaitFor([&] {
        QFile f(lock);
        return f.open(QIODevice::ReadOnly) && f.readAll() == QByteArray::number(third.processId());
    }, 60000)) << "a new instance takes the lock once the first is gone";
    third.terminate();
    third.waitForFinished(60000);
}

TEST(UpdaterKeySetting, EnvironmentThenIniFileElseNoKey) {
    const QString ini = QCoreApplication::applicationDirPath() + "/" + QFirmwareKeySetting::kFile;
    // Starts with no ini file, no environment variable and no loaded key.
    QFile::remove(ini);
    qunsetenv(QFirmwareKeySetting::kEnvironment);
    firm_clear_secret_key();
    QString why;
    EXPECT_FALSE(QFirmwareKeySetting::Load(&why));
    EXPECT_TRUE(why.contains(QFirmwareKeySetting::kEnvironment));
    EXPECT_FALSE(firm_has_secret_key());

    // The 32-byte test key as 64 hex characters.
    const QString hex = QString(QByteArray(reinterpret_cast<const char*>(TestKey()), 32).toHex());
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QFirmwareKeySetting::kIniKey, hex);
    }
    EXPECT_TRUE(QFirmwareKeySetting::Load(&why)) << why.toStdString();
    EXPECT_TRUE(firm_has_secret_key());

    // The environment is read before the file, so a malformed value there fails even though the
    // ini file holds a valid key.
    qputenv(QFirmwareKeySetting::kEnvironment, "not hex at all");
    firm_clear_secret_key();
    EXPECT_FALSE(QFirmwareKeySetting::Load(&why)) << "a malformed key in the environment is not overridden by the file";
    EXPECT_FALSE(firm_has_secret_key());
    qunsetenv(QFirmwareKeySetting::kEnvironment);
    QFile::remove(ini);

    EXPECT_EQ(QFirmwareKeySetting::Parse(hex).size(), 32);
    // 62 hex characters give only 31 bytes and are refused. Adding "zz" restores the length to 64
    // but is still refused.
    EXPECT_TRUE(QFirmwareKeySetting::Parse(hex.left(62)).isEmpty());
    EXPECT_TRUE(QFirmwareKeySetting::Parse(hex.left(62) + "zz").isEmpty());
    // Only ASCII hexadecimal digits: no other script's digits, no Latin-1 letters.
    for (const char* tail : {"\xd9\xa3\xd9\xa3", "\xc3\xa9\xc3\xa9", "\xef\xbc\x91\xef\xbc\x91"})
        EXPECT_TRUE(QFirmwareKeySetting::Parse(hex.left(62) + QString::fromUtf8(tail)).isEmpty()) << tail;
}
