// The updater's window against the GigE simulator in a namespace of its own: the camera is
// found through the host end of the bed and its row shows whole, an upgrade reaches 100 % with
// the bar following, and the upgrade service's failures show their texts.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../QUpdaterErrorText.h"
#include "FirmwarePacker.h"
#include "MainWidget.h"
#include "QLineEditEx.h"
#include "QPushButtonEx.h"
#include "TextFitTest.h"
#include "UiDriver.h"
#include "UpdaterWindowTest.h"
#include "gigesim/Camera.h"
#include "netns/NetnsBed.h"
#include "netns/ThreadInNamespace.h"

using namespace fwtest;

namespace {

// The simulator's description with the board's device type added.
std::string DescriptionWithBoardType(const std::string& dir, uint32_t type) {
    // Reads the simulator's description whole and inserts the board type before the last closing
    // RegisterDescription tag; if that tag is absent, rfind gives npos and std::string::insert
    // throws std::out_of_range.
    std::ifstream in(LM_GIGESIM_DESCRIPTION);
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    // std::to_string writes the type in decimal, so 0x101 goes in as "<Value>257</Value>".
    xml.insert(xml.rfind("</RegisterDescription>"),
               "<Integer Name=\"BoardDeviceType\" NameSpace=\"Custom\"><Value>" + std::to_string(type) + "</Value></Integer>\n");
    const std::string path = dir + "/camera.xml";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path) << xml;
    return path;
}

class UpdaterWindowGige : public UpdaterWindowTest {
protected:
    // Skips rather than fails where network namespaces are unavailable; every later step needs the
    // bed.
    void SetUp() override {
        std::string why;
        if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
        bed = std::make_unique<lm::netns::NetnsBed>();
        ASSERT_TRUE(bed->ok()) << bed->error();
        // The test key is installed before WritePackage runs, and every assertion here stops SetUp
        // at the first failure.
        ASSERT_TRUE(firm_set_secret_key(TestKey(), FIRM_KEY_LEN));
        WritePackage();

        // Model LM-A1 and board type 0x101 match the first section of TwoSectionTable, whose
        // dev_type line lists 0x101.
        lm::gigesim::CameraOptions o;
        o.interface = bed->cameraInterface(0);
        o.serial = "GIGE-A";
        o.model = "LM-A1";
        o.deviceVersion = "V 3.0";
        o.mac = std::vector<uint8_t>{0xDC, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD};  // wide letters
        o.descriptionFile = DescriptionWithBoardType(dir.path().toStdString(), 0x101);
        bool started = false;
        std::string error;
        // The camera is built and started inside the camera's namespace; started and error are
        // captured by reference and read only after runIn returns.
        bed->runIn(bed->camera(0), [&] {
            camera = std::make_unique<lm::gigesim::Camera>(o);
            started = camera->start(&error);
        });
        ASSERT_TRUE(started) << error;
        // Holds a thread in the host namespace for the whole test.
        inHost = std::make_unique<lm::netns::ThreadInNamespace>(bed->host());
        ASSERT_TRUE(inHost->ok());

        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_EQ(table->rowCount(), 1);
    }
    // Releases in the reverse of SetUp's order: the window first, the bed last, then the base
    // class.
    void TearDown() override {
        window.reset();
        inHost.reset();
        camera.reset();
        bed.reset();
        UpdaterWindowTest::TearDown();
    }
    void Upgrade() {
        // The count of message boxes before the upgrade lets UpgradeAndWait tell a new box from an
        // old one.
        const int before = driver.boxes().size();
        ASSERT_TRUE(WaitFor([&] { return refresh->isEnabled() && table->rowCount() == 1; }));
        table->selectRow(0);
        // On failure, prints column 4's status text, which shows why the button stays disabled.
        ASSERT_TRUE(upgrade->isEnabled()) << table->item(0, 4)->text().toStdString();
        file->setText(package);
        UpgradeAndWait(before);
    }

    std::unique_ptr<lm::netns::NetnsBed> bed;
    std::unique_ptr<lm::gigesim::Camera> camera;
    std::unique_ptr<lm::netns::ThreadInNamespace> inHost;
};

}  // namespace

// The GigE row's MAC and IP address, like every other text of the window, show whole.
TEST_F(UpdaterWindowGige, TheRowShowsItsTextsWhole) {
    // Column 3 holds the MAC and column 5 the camera's address in the bed.
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("DC:DD:DD:DD:DD:DD"));
    EXPECT_EQ(table->item(0, 5)->text(), QString::fromStdString(bed->cameraIp(0)));
    textfit::ExpectTextsFit(window.get(), QStringLiteral("updater with a GigE camera"));
}

TEST_F(UpdaterWindowGige, UpgradeReaches100WithTheBarFollowing) {
    EXPECT_EQ(table->item(0, 2)->text(), QString("GIGE-A"));
    EXPECT_EQ(table->item(0, 4)->text(), QString("Free"));
    EXPECT_EQ(table->item(0, 5)->text(), QString::fromStdString(bed->cameraIp(0)));
    // Records every value the bar takes and saves a screenshot beside the executable when it
    // reaches 100.
    QVector<int> shown;
    QObject::connect(progress, &QProgressBar::valueChanged, [&](int v) {
        shown.append(v);
        if (v == 100) window->grab().save(QCoreApplication::applicationDirPath() + "/updater_gige_100.png");
    });
    Upgrade();
    ASSERT_FALSE(driver.boxes().isEmpty());
    EXPECT_TRUE(driver.SawText("Upgrading completed.")) << driver.boxes().last().text.toStdString();
    ASSERT_TRUE(shown.contains(100));
    // The bar may never go down on its way to the first 100.
    for (int i = 1; i <= shown.indexOf(100); ++i) EXPECT_LE(shown[i - 1], shown[i]);
    // An index of at least 2 means two or more values were shown before 100.
    EXPECT_GE(shown.indexOf(100), 2) << "the bar showed the way up";
    // the camera got the one-model package of section A
    const QString repacked = QCoreApplication::applicationDirPath() + "/LM-A1V3.0.dav";
    ASSERT_TRUE(QFile::exists(repacked));
    const std::vector<uint8_t> image = camera->upgrade().image;
    // What the simulator received must equal the repacked file byte for byte.
    EXPECT_EQ(std::vector<unsigned char>(image.begin(), image.end()), ReadFile(repacked.toStdString()));
}

TEST_F(UpdaterWindowGige, ServiceFailuresShowTheirTexts) {
    struct Case {
        const char* name;
        lm::gigesim::Faults faults;
        unsigned code;
        const char* text;
    };
    std::vector<Case> cases;
    {
        lm::gigesim::Faults f;
        f.upgradeStatus = 4;  // check error
        f.upgradeStatusAt = 1;
        cases.push_back({"check error", f, 0x80000400u, "Firmware version mismatches during upgrading."});
    }
    {
        lm::gigesim::Faults f;
        f.upgradeFail = true;
        cases.push_back({"flashing fails", f, 0x80000403u, "Camera internal error during upgrading."});
    }
    {
        lm::gigesim::Faults f;
        f.upgradeNotReady = true;
        cases.push_back({"not ready", f, 0x80000204u, "Failed to connect the camera. Network error."});
    }
    // Each case sets its faults on the same camera, upgrades, and checks the newest box.
    for (const Case& c : cases) {
        camera->setFaults(c.faults);
        Upgrade();
        const SeenBox box = driver.boxes().last();
        EXPECT_EQ(box.title, QString("Error")) << c.name;
        // arg(code, 0, 16) prints lowercase hex without padding, so 0x80000400u becomes
        // "0x80000400"; either an "error:" or a "failed:" prefix is accepted.
        EXPECT_TRUE(box.text.contains(QString("error: 0x%1").arg(c.code, 0, 16)) ||
                    box.text.contains(QString("failed: 0x%1").arg(c.code, 0, 16)))
            << c.name << ": " << box.text.toStdString();
        EXPECT_EQ(box.details, QString(c.text)) << c.name;
    }
}
