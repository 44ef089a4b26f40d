// The upgrade worker against simulated USB3 cameras: the one-model package reaches the camera,
// the boot-loader path, every failing step's message, and the file name built from camera text.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FirmwarePacker.h"
#include "PrivateNetwork.h"
#include "SimUsbBus.h"
#include "WorkerRun.h"
#include "../QUpdaterErrorText.h"

using namespace fwtest;

namespace {

// Each test gets its own simulated bus, device manager and refresh thread, plus the two-section
// package written into a fresh temporary folder.
class UpgradeWorker : public ::testing::Test {
protected:
    void SetUp() override {
        FW_REQUIRE_PRIVATE_NETWORK();
        // The test key is set before the package is built, as the package builder requires; if it
        // cannot be set the test stops here.
        ASSERT_TRUE(firm_set_secret_key(TestKey(), FIRM_KEY_LEN));
        ASSERT_TRUE(dir.isValid());
        package = dir.path() + "/multi.dav";
        WriteFile(package.toStdString(), BuildPackage(TwoSectionTable(), TwoSectionFiles()));
    }
    // The worker leaves its one-model packages in the application folder, as the success test
    // checks. Removing every .dav there keeps one test's leftover file out of the next test.
    void TearDown() override {
        for (const QString& f : QDir(QCoreApplication::applicationDirPath()).entryList({"*.dav"}))
            QFile::remove(QCoreApplication::applicationDirPath() + "/" + f);
    }
    // The listed device with this serial number (by one refresh pass).
    bool Find(const char* serial, QDevice& out) {
        const RefreshReport r = RunRefresh(thread, manager);
        for (QDevice* d : r.rows)
            if (d->m_strSerialNumber == serial) {
                // The copy lets the caller keep this device while later passes make new rows.
                out = *d;
                return true;
            }
        return false;
    }
    // Uses the same pass as Find, but takes the first row that QDevice::IsU3VUboot accepts by its
    // device info; the serial number plays no part.
    bool FindBootLoader(QDevice& out) {
        const RefreshReport r = RunRefresh(thread, manager);
        for (QDevice* d : r.rows)
            if (QDevice::IsU3VUboot(d->DeviceInfo())) {
                out = *d;
                return true;
            }
        return false;
    }
    QTemporaryDir dir;
    QString package;
    SimUsbBus bus;
    QDeviceManager manager;
    QRefreshThread thread;
};

// Turns the simulator's bytes into the element type that ReadFile's result is compared as, so
// EXPECT_EQ can compare the two vectors.
std::vector<unsigned char> ToVector(const std::vector<uint8_t>& v) { return std::vector<unsigned char>(v.begin(), v.end()); }

}  // namespace

// An empty path is refused before any camera is looked up. The device is default-constructed and
// the bus is empty, yet the run still ends once and reports progress 0.
TEST_F(UpgradeWorker, EmptyPathIsRefusedAndTheRunEnds) {
    QDevice device;
    QUpgradeThread worker;
    UpgradeReport r = RunUpgrade(&device, QString());
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].title, QString("Error"));
    EXPECT_EQ(r.messages[0].content, QString("Please select the upgrade file."));
    EXPECT_EQ(r.messages[0].detail, QString());
    EXPECT_EQ(r.ends, 1);
    EXPECT_EQ(r.progress, QVector<int>({0}));
}

TEST_F(UpgradeWorker, CameraReceivesTheOneModelPackageAndProgressReaches100) {
    // With model "LM-A2" and version "V 2.1 build 3", the repacked name checked below is the model
    // followed by the version with its spaces dropped: "LM-A2" + "V2.1build3" + ".dav".
    auto cam = bus.AddCamera("SIM-A", 2, 0x102, "LM-A2", "V 2.1 build 3");
    QDevice device;
    ASSERT_TRUE(Find("SIM-A", device));
    const UpgradeReport r = RunUpgrade(&device, package);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].title, QString("Upgrade Information"));
    EXPECT_EQ(r.messages[0].content, QString("Upgrading completed."));
    // On success the end of the run comes first, then the message, then the request for a refresh.
    EXPECT_EQ(r.order, QStringList({"end", "msg", "refresh"}));
    ASSERT_GE(r.progress.size(), 2);
    // The last value is the 0 that closes every run, so 100 must be the one just before it.
    EXPECT_EQ(r.progress[r.progress.size() - 2], 100);
    EXPECT_EQ(r.progress.last(), 0) << "every run ends with progress 0";
    // Every value before the closing 0 is at least the one before it.
    for (int i = 1; i + 1 < r.progress.size(); ++i) EXPECT_LE(r.progress[i - 1], r.progress[i]);

    const QString repacked = QCoreApplication::applicationDirPath() + "/LM-A2V2.1build3.dav";
    ASSERT_TRUE(QFile::exists(repacked)) << "the one-model package stays in the application folder";
    const std::vector<unsigned char> sent = ToVector(cam->UpgradeImage());
    // The camera received exactly the repacked file. That file is smaller than the two-section
    // package because only one section was kept.
    EXPECT_EQ(sent, ReadFile(repacked.toStdString()));
    EXPECT_LT(sent.size(), ReadFile(package.toStdString()).size());
}

TEST_F(UpgradeWorker, TypeNoSectionListsSendsTheWholePackage) {
    // Type 0x777 matches no section of the package, so the camera must receive the package byte
    // for byte.
    auto cam = bus.AddCamera("SIM-A", 2, 0x777);
    QDevice device;
    ASSERT_TRUE(Find("SIM-A", device));
    const UpgradeReport r = RunUpgrade(&device, package);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].content, QString("Upgrading completed."));
    EXPECT_EQ(ToVector(cam->UpgradeImage()), ReadFile(package.toStdString()));
}

// A row kept from one pass while further passes free the library's records and make new ones:
// the upgrade still goes to the camera of that row, cut for its type.
TEST_F(UpgradeWorker, AKeptRowStillUpgradesItsOwnCameraAfterFurtherPasses) {
    // A has type 0x102 and B has type 0x200, so the type field in the header sent tells the two
    // cameras apart.
    auto a = bus.AddCamera("SIM-A", 2, 0x102, "LM-A2", "V 2.1");
    auto b = bus.AddCamera("SIM-B", 3, 0x200, "LM-B", "V 3.0");
    QDevice kept;
    ASSERT_TRUE(Find("SIM-A", kept));
    // Each loop pass runs Find for SIM-B, which is a further refresh pass, while kept still holds
    // the copy from the first pass.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        QDevice other;
        ASSERT_TRUE(Find("SIM-B", other));
        const UpgradeReport r = RunUpgrade(&kept, package);
        ASSERT_EQ(r.messages.size(), 1);
        EXPECT_EQ(r.messages[0].content, QString("Upgrading completed."));
        EXPECT_TRUE(b->UpgradePackets().empty()) << "the other camera was upgraded";
        const std::vector<unsigned char> sent = ToVector(a->UpgradeImage());
        // The header must be whole before PlainHead and the field read below are used.
        ASSERT_GE(sent.size(), size_t(FIRM_HEADER_LEN));
        // The field at FIRM_OFF_DEV_TYPES + 4 must hold A's type 0x102, not B's 0x200.
        EXPECT_EQ(U32(&PlainHead(sent)[FIRM_OFF_DEV_TYPES + 4]), 0x102u) << "the package cut for the chosen camera's type";
    }
}

// A package the codec finds damaged reaches no camera: only a file that is no multi-model package
// or has no section for the type is sent whole.
TEST_F(UpgradeWorker, DamagedPackageIsRefusedAndNothingIsSent) {
    auto cam = bus.AddCamera("SIM-A", 2, 0x102);
    QDevice device;
    ASSERT_TRUE(Find("SIM-A", device));
    PackOptions flipped;
    // The tenth byte from the end is XORed with 0x01.
    flipped.tweakPackage = [](auto& p) { p[p.size() - 10] ^= 0x01; };  // one byte of a_app.bin
    PackOptions cut;
    // The last 1000 bytes are dropped.
    cut.tweakPackage = [](auto& p) { p.resize(p.size() - 1000); };
    PackOptions nameFlipped;  // the model table's entry loses its name: no model table is found
    nameFlipped.tweakPackage = [](auto& p) { p[FIRM_HEADER_LEN + 3] ^= 0xFF; };
    const struct {
        const char* name;
        PackOptions options;
    } cases[] = {{"a file's byte flipped", flipped}, {"cut 1000 bytes short", cut}, {"an entry's name flipped", nameFlipped}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes damaged.dav again before the run, so every case runs on its own damage
        // alone.
        const QString damaged = dir.path() + "/damaged.dav";
        WriteFile(damaged.toStdString(), BuildPackage(TwoSectionTable(), TwoSectionFiles(), c.options));
        const UpgradeReport r = RunUpgrade(&device, damaged);
        ASSERT_EQ(r.messages.size(), 1);
        EXPECT_EQ(r.messages[0].title.toStdString(), "Error");
        EXPECT_EQ(r.messages[0].content.toStdString(), "The upgrade file is damaged.");
        EXPECT_EQ(r.messages[0].detail.toStdString(), "Nothing was sent to the camera.");
        // A refused file ends with the message followed by the end of the run, and no refresh.
        EXPECT_EQ(r.order.join(' ').toStdString(), "msg end") << "no refresh";
        EXPECT_TRUE(cam->UpgradePackets().empty()) << "bytes reached the camera";
    }
}

TEST_F(UpgradeWorker, ProgressThatStopsRisingEndsWithTheTimeout) {
    auto cam = bus.AddCamera("SIM-A", 2, 0x102);
    // After the rise to 10 the progress stays there, dips once and stays again, for 40 queries,
    // each at least one polling pause apart: far longer than the 1 s limit set here.
    std::vector<uint32_t> progress = {0, 10};
    // The sequence is 0, 10, twenty more 10s, one 5 and twenty more 5s: 43 values in all, and none
    // of them is 100.
    progress.insert(progress.end(), 20, 10);
    progress.push_back(5);
    progress.insert(progress.end(), 20, 5);
    cam->faults().upgradeProgress = progress;
    QDevice device;
    ASSERT_TRUE(Find("SIM-A", device));
    // The third argument sets a progress timeout of 1 second through SetProgressTimeout.
    const UpgradeReport r = RunUpgrade(&device, package, 1);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].title, QString("Error"));
    EXPECT_EQ(r.messages[0].content, QString("Getting progress timeout."));
    EXPECT_EQ(r.messages[0].detail, QString());
    EXPECT_EQ(r.order, QStringList({"msg", "end"})) << "no refresh after a failed upgrade";
    EXPECT_FALSE(r.progress.contains(100));
    // The camera's 10 was forwarded before the timeout, so progress reporting ran and only the
    // rise stopped.
    EXPECT_TRUE(r.progress.contains(10));
    EXPECT_EQ(r.progress.last(), 0);
}

TEST_F(UpgradeWorker, BootLoaderCameraIsOpenedForUpgradeAndTypedByItsRecord) {
    auto cam = bus.AddBootLoader(3, 0x200);
    QDevice device;
    ASSERT_TRUE(FindBootLoader(device));
    // A boot loader found by the refresh is listed with the status text "Free".
    EXPECT_EQ(device.m_strStatus, QString("Free"));
    const UpgradeReport r = RunUpgrade(&device, package);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].content, QString("Upgrading completed."));
    // type 0x200 is section LM-B: one file, so the camera got header plus b_app.bin
    const std::vector<unsigned char> sent = ToVector(cam->UpgradeImage());
    // The total is 1289 bytes, the sum written out.
    ASSERT_EQ(sent.size(), 384u + 128u + 777u);
    const std::vector<unsigned char> head = PlainHead(sent);
    // The type 0x200, taken from the boot loader's record, is what the header sent carries.
    EXPECT_EQ(U32(&head[24]), 0x200u);
}

TEST_F(UpgradeWorker, CameraThatIsGoneEndsWithTheOpeningError) {
    bus.AddCamera("SIM-X", 9, 1);
    QDevice device;
    ASSERT_TRUE(Find("SIM-X", device));
    _LM_CC_DEVICE_INFO_ gone = *device.DeviceInfo();
    // The copied device info is changed so that it points at no camera on the simulated bus, which
    // makes opening the camera fail.
    gone.SpecialInfo.stUsb3Info.nDeviceNumber = 0x00FF00FF;  // no such bus and address
    device.SetDeviceInfo(gone);
    const UpgradeReport r = RunUpgrade(&device, package);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].title, QString("Error"));
    // Only the prefix is fixed; the code after it comes from the library.
    EXPECT_TRUE(r.messages[0].content.startsWith("Opening handle error: 0x8")) << r.messages[0].content.toStdString();
    EXPECT_FALSE(r.messages[0].detail.isEmpty());
    EXPECT_EQ(r.order, QStringList({"msg", "end"})) << "the message comes before the end of the run";
    EXPECT_EQ(r.progress.last(), 0);
}

TEST_F(UpgradeWorker, CameraWithoutDeviceTypeEndsWithTheTypeError) {
    auto cam = bus.AddCamera("SIM-N", 2, SimUsbBus::kNoBoardType);
    QDevice device;
    ASSERT_TRUE(Find("SIM-N", device));
    const UpgradeReport r = RunUpgrade(&device, package);
    ASSERT_EQ(r.messages.size(), 1);
    const QString content = r.messages[0].content;
    EXPECT_TRUE(content.startsWith("Getting device type error: 0x8")) << content.toStdString();
    // the detail is the text of the code the content carries
    bool ok = false;
    // The text after "0x" is read as hexadecimal. ok stays false unless the content ends with that
    // code, so nothing may follow it.
    const int code = int(content.mid(content.indexOf("0x") + 2).toUInt(&ok, 16));
    ASSERT_TRUE(ok);
    // The detail must be the text that QUpdaterErrorText makes from the same code.
    EXPECT_EQ(r.messages[0].detail,
              QUpdaterErrorText::GenerateCameraOperateError(QUpdaterErrorText::GenerateLumoErrCode(code)));
    // The failure comes before the transfer, so the camera got no packets.
    EXPECT_TRUE(cam->UpgradePackets().empty()) << "nothing was sent";
}

TEST_F(UpgradeWorker, RepackedFileNameIsSanitisedIntoTheApplicationFolder) {
    QDevice d;
    d.m_strModelName = "../../etc/LM X";
    d.m_strFirmwareVersion = "V 1/2";
    // The model text holds "../" parts and the version holds "/". The path must still lie directly
    // in the application folder, and the file name must contain no slash.
    const QString path = QUpgradeThread::RepackedFilePath(d);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QCoreApplication::applicationDirPath());
    EXPECT_FALSE(QFileInfo(path).fileName().contains('/'));
    EXPECT_TRUE(path.endsWith(".dav"));
    d.m_strModelName = "C7";
    d.m_strFirmwareVersion = "V 2.1";
    // Spaces are dropped and the parts are joined: "C7" + "V2.1" + ".dav".
    EXPECT_EQ(QFileInfo(QUpgradeThread::RepackedFilePath(d)).fileName(), QString("C7V2.1.dav"));
}
