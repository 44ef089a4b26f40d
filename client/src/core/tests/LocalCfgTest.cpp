// Settings files written and read back: a lost key or default changes how every camera opens,
// captures and records.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <atomic>
#include <memory>
#include <thread>

#include "QLocalCfg.h"
#include "SettingsFileLock.h"

namespace {

// Each test runs under a SettingsFileLock, taken before the first removal and dropped after the
// last. Each test starts and ends with no instance, no ini files and no Data folder.
class ClientSettings : public ::testing::Test {
protected:
    void SetUp() override {
        m_lock = std::make_unique<SettingsFileLock>();
        Clean();
    }
    void TearDown() override {
        QLocalCfg::ReleaseInstance();
        Clean();
        // The lock goes last, once the files are gone.
        m_lock.reset();
    }
    static void Clean() {
        // Released first because releasing writes both ini files, as the first test shows; files
        // written after the removal would reach the next test.
        QLocalCfg::ReleaseInstance();
        QFile::remove(QLocalCfg::LocalConfigPath());
        QFile::remove(QLocalCfg::LangConfigPath());
        QDir(QCoreApplication::applicationDirPath() + "/Data").removeRecursively();
    }
    std::unique_ptr<SettingsFileLock> m_lock;
};

// Compared through toString on both sides, so 25.0 is expected as the text "25".
struct Key {
    const char* key;
    QVariant value;
};

// Every key of LocalConfig.ini with the value a first save writes.
const Key kDefaults[] = {
    {"AddCamera/IP", "0.0.0.0"},
    {"General/UserLevel", 0},
    {"General/AutoScanNewDev", false},
    {"Recording/SaveMode", 0},
    {"Recording/RecdingVedioFormat", 0},
    {"Recording/VideoQualityType", 0},
    {"Recording/VideoQuality", 40},
    {"Recording/EnableSetFixedPlaybackSpeed", false},
    {"Recording/FixedPlaybackSpeed", 25.0},
    {"Recording/ImgFormat", 1},
    {"Recording/ImgQualityType", 0},
    {"Recording/ImgQuality", 40},
    {"Recording/ImgSaveMode", 0},
    {"Recording/ImgSaveSpanFrames", 1},
    {"Recording/ImgSaveFixedFrames", false},
    {"Recording/ImgSaveFixedFramesNum", 1000},
    {"Recording/ImgSaveSpanTime", 1},
    {"Recording/ImgSaveSpanTimeUnit", 1},
    {"Recording/ImgSaveFixedTime", false},
    {"Recording/ImgSaveFixedTimeNum", 5},
    {"Recording/ImgSaveFixedTimeUnit", 2},
    {"Recording/ImgSavePreFileName", "Image_"},
    {"Recording/ImgSaveFileNameIndex", 0},
    {"NetWorkCfg/AutoCheckNetwork", true},
    {"NetWorkCfg/AutoLostPacketConfig", true},
    {"Buffers/SDKBufferSize", 6},
    {"Buffers/ImgSaveBufferSize", 3},
    {"View/ViewShowFlage", 7},
    {"View/StatusShowFlage", 79},
    {"Common/FirstStartClient", false},
    {"Common/RenderEngine", 0},
};

// prefix is a parameter because a file without Recording/ImgSavePreFileName leaves the prefix
// empty, while every other getter falls back to its default.
void ExpectGettersAreDefaults(QLocalCfg* c, const QString& prefix) {
    EXPECT_EQ(c->GetRemoteCamIP(), QString("0.0.0.0"));
    EXPECT_EQ(c->GetUserLevel(), 0);
    EXPECT_FALSE(c->GetAutoScanNewDev());
    EXPECT_EQ(c->GetSaveMode(), 0);
    EXPECT_EQ(c->GetDataOutputFolder(), QCoreApplication::applicationDirPath() + "/Data");
    EXPECT_EQ(c->GetRecdingVideoFormat(), 0);
    EXPECT_EQ(c->GetVideoQualityType(), 0);
    EXPECT_EQ(c->GetVideoQuality(), 40);
    EXPECT_FALSE(c->GetIsEnableFixedPlaybackSpeed());
    EXPECT_EQ(c->GetFixedPlaybackSpeed(), 25);
    EXPECT_EQ(c->GetImgSaveFormat(), 1);
    EXPECT_EQ(c->GetImgQualityType(), 0);
    EXPECT_EQ(c->GetImgQuality(), 40);
    EXPECT_EQ(c->GetImgSaveMode(), 0);
    EXPECT_EQ(c->GetImgSaveSpanFrames(), 1);
    EXPECT_FALSE(c->GetCheckImgSaveFixedFrames());
    EXPECT_EQ(c->GetImgSaveFixedFramesNum(), 1000);
    EXPECT_EQ(c->GetImgSaveSpanTime(), 1);
    EXPECT_EQ(c->GetImgSaveSpanTimeUnit(), 1);
    EXPECT_FALSE(c->GetCheckImgSaveFixedTimes());
    EXPECT_EQ(c->GetImgSaveFixedTimeNum(), 5);
    EXPECT_EQ(c->GetImgSaveFixedTimeUnit(), 2);
    EXPECT_EQ(c->GetImgSavePreFileName(), prefix);
    EXPECT_EQ(c->GetImgSaveFileNameIndexType(), 0);
    EXPECT_TRUE(c->GetAutoCheckNetwork());
    EXPECT_TRUE(c->GetAutoCheckThrowFrame());
    EXPECT_EQ(c->GetSDKBufferSize(), 6);
    EXPECT_EQ(c->GetImgSaveBufferSize(), 3);
    EXPECT_EQ(c->GetViewShowFlage(), 7);
    EXPECT_EQ(c->GetStatusShowFlage(), 79);
    EXPECT_EQ(c->GetRenderEngine(), 0);
    EXPECT_EQ(c->GetLanguageVersion(), 0);
}

// A fresh instance uses the defaults and creates the Data folder, but writes no ini file until
// ReleaseInstance, which writes both.
TEST_F(ClientSettings, NoFilesGivesDefaultsAndTheFirstSaveWritesEveryKey) {
    QLocalCfg* c = QLocalCfg::Instance();
    ASSERT_NE(c, nullptr);
    ExpectGettersAreDefaults(c, "Image_");
    EXPECT_TRUE(c->IsFirstStartClient());
    EXPECT_TRUE(QDir(QCoreApplication::applicationDirPath() + "/Data").exists());
    EXPECT_FALSE(QFile::exists(QLocalCfg::LocalConfigPath()));
    QLocalCfg::ReleaseInstance();

    ASSERT_TRUE(QFile::exists(QLocalCfg::LocalConfigPath()));
    ASSERT_TRUE(QFile::exists(QLocalCfg::LangConfigPath()));
    // Read through QSettings directly, not QLocalCfg, so the check is of what is on disk.
    QSettings ini(QLocalCfg::LocalConfigPath(), QSettings::IniFormat);
    for (const Key& k : kDefaults) {
        ASSERT_TRUE(ini.contains(k.key)) << k.key;
        EXPECT_EQ(ini.value(k.key).toString(), k.value.toString()) << k.key;
    }
    EXPECT_EQ(ini.value("Recording/OutputFolder").toString(), QCoreApplication::applicationDirPath() + "/Data");
    // The count is kDefaults plus Recording/OutputFolder, which is left out of the table because
    // its value depends on the application's folder. A key added to the save without a row here
    // fails this count.
    EXPECT_EQ(ini.allKeys().size(), static_cast<int>(sizeof kDefaults / sizeof kDefaults[0]) + 1);
    QSettings lang(QLocalCfg::LangConfigPath(), QSettings::IniFormat);
    EXPECT_EQ(lang.allKeys(), QStringList{"Common/Language"});
    EXPECT_EQ(lang.value("Common/Language").toInt(), 0);

    // Read back: the same values, no longer a first start.
    QLocalCfg* again = QLocalCfg::Instance();
    ASSERT_NE(again, nullptr);
    ExpectGettersAreDefaults(again, "Image_");
    EXPECT_FALSE(again->IsFirstStartClient());
}

// Values set and saved with SaveDataToIniFile survive ReleaseInstance and come back from a new
// instance.
TEST_F(ClientSettings, ChangedValuesRoundTrip) {
    QLocalCfg* c = QLocalCfg::Instance();
    ASSERT_NE(c, nullptr);
    c->SetRemoteCamIP("10.1.2.3");
    c->SetUserLevel(2);
    c->SetAutoScanNewDev(true);
    c->SetDataOutputFolder("/nonexistent/out");
    c->SetFixedPlaybackSpeed(30);
    c->SetImgSavePreFileName("Shot_");
    c->SetImgSaveFormat(2);
    c->SetSDKBufferSize(12);
    c->SetStatusShowFlage(8191);
    c->SetRenderEngine(1);
    c->SaveDataToIniFile();
    QLocalCfg::ReleaseInstance();

    // c now points at a new instance; the old pointer is not used after ReleaseInstance.
    c = QLocalCfg::Instance();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetRemoteCamIP(), QString("10.1.2.3"));
    EXPECT_EQ(c->GetUserLevel(), 2);
    EXPECT_TRUE(c->GetAutoScanNewDev());
    EXPECT_EQ(c->GetDataOutputFolder(), QString("/nonexistent/out"));
    EXPECT_FALSE(QDir("/nonexistent/out").exists()) << "a set folder is neither tested nor created";
    EXPECT_EQ(c->GetFixedPlaybackSpeed(), 30);
    EXPECT_EQ(c->GetImgSavePreFileName(), QString("Shot_"));
    EXPECT_EQ(c->GetImgSaveFormat(), 2);
    EXPECT_EQ(c->GetSDKBufferSize(), 12);
    EXPECT_EQ(c->GetStatusShowFlage(), 8191);
    EXPECT_EQ(c->GetRenderEngine(), 1);
}

// Keys missing from the file take their defaults, except the image prefix, which comes back empty.
// With no Common/FirstStartClient, the instance still counts as a first start.
TEST_F(ClientSettings, PartialFileKeepsDefaultsButAnEmptyPrefix) {
    {
        // Written in its own scope so that QSettings' destructor flushes the file before QLocalCfg
        // reads it.
        QSettings ini(QLocalCfg::LocalConfigPath(), QSettings::IniFormat);
        ini.setValue("General/UserLevel", 2);
        ini.setValue("Recording/FixedPlaybackSpeed", 12.7);
    }
    QLocalCfg* c = QLocalCfg::Instance();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetUserLevel(), 2);
    // 12.7 is read as 12: the fraction is cut, not rounded.
    EXPECT_EQ(c->GetFixedPlaybackSpeed(), 12);
    EXPECT_EQ(c->GetImgSavePreFileName(), QString());
    EXPECT_TRUE(c->IsFirstStartClient());
    // Putting back the two values read from the file leaves every getter at its default, with the
    // empty prefix.
    c->SetUserLevel(0);
    c->SetFixedPlaybackSpeed(25);
    ExpectGettersAreDefaults(c, QString());
}

TEST_F(ClientSettings, LanguageIsWrittenAtOnce) {
    QLocalCfg* c = QLocalCfg::Instance();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(QFile::exists(QLocalCfg::LangConfigPath()));
    c->SetLanguageVersion(1);
    QSettings lang(QLocalCfg::LangConfigPath(), QSettings::IniFormat);
    EXPECT_EQ(lang.value("Common/Language").toInt(), 1);
    EXPECT_FALSE(QFile::exists(QLocalCfg::LocalConfigPath()));
}

// A camera thread reading the output folder and prefix while the GUI thread replaces them sees
// one whole value or the other, never a string in the middle of being replaced.
TEST_F(ClientSettings, StringsReadWhileReplacedAreWhole) {
    // The two strings are set in opposite phases so that each step changes both. A value read
    // part-way through a replacement would match neither the 300-character string nor "/b".
    QLocalCfg* c = QLocalCfg::Instance();
    ASSERT_NE(c, nullptr);
    const QString a(300, QLatin1Char('a')), b("/b");
    c->SetDataOutputFolder(a);
    c->SetImgSavePreFileName(a);
    // Atomics, as both are shared between the reader and this thread.
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            const QString folder = c->GetDataOutputFolder();
            const QString prefix = c->GetImgSavePreFileName();
            // Each read is checked on its own; the folder and prefix need not come from the same
            // step.
            if ((folder != a && folder != b) || (prefix != a && prefix != b)) ++bad;
        }
    });
    // 20000 replacements of each string give the reader many chances to overlap a write.
    for (int i = 0; i < 20000; ++i) {
        c->SetDataOutputFolder(i % 2 ? a : b);
        c->SetImgSavePreFileName(i % 2 ? b : a);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
