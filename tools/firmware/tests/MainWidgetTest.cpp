// The updater's window with simulated USB3 cameras: rows and statuses, an upgrade from the window
// that reaches 100 % with the progress bar following, failures with their texts, refusals, and
// closing. Offscreen; the process sits in a network namespace of its own.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include "../QUpdaterErrorText.h"
#include "FirmwarePacker.h"
#include "MainWidget.h"
#include "PrivateNetwork.h"
#include "QLineEditEx.h"
#include "QPushButtonEx.h"
#include "SimUsbBus.h"
#include "UiDriver.h"
#include "UpdaterWindowTest.h"

using namespace fwtest;

namespace {

// Fixture that adds a simulated USB bus and row helpers to UpdaterWindowTest. The bus member is
// built with the fixture, so its constructor installs the simulated backend before any test body
// calls Open(), and its destructor removes that backend when the fixture goes away.
class UpdaterWindow : public UpdaterWindowTest {
protected:
    void SetUp() override {
        // Skips rather than fails when the process is outside its own network namespace.
        // GTEST_SKIP returns from SetUp, so neither the key nor the package is set up in that
        // case.
        FW_REQUIRE_PRIVATE_NETWORK();
        // Sets the package key before WritePackage runs. If the key is refused, the ASSERT ends
        // SetUp before any package is written.
        ASSERT_TRUE(firm_set_secret_key(TestKey(), FIRM_KEY_LEN));
        WritePackage();
    }
    // Looks for the serial in column 2 and returns -1 when no row matches, which ClickRow then
    // rejects with ASSERT_GE. The boot-loader camera is given no serial, so the tests find its row
    // with RowOf("").
    int RowOf(const QString& serial) const {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 2)->text() == serial) return r;
        return -1;
    }
    // Clicks the centre of the row's first cell inside the viewport. The selection then goes
    // through the table's own mouse handling, so the window reacts as it does to a user.
    void ClickRow(int row) {
        ASSERT_GE(row, 0);
        const QRect rect = table->visualItemRect(table->item(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Screenshots are written next to the test binary.
    QString ScreenshotPath(const char* name) const { return QCoreApplication::applicationDirPath() + "/" + name; }

    SimUsbBus bus;
};

}  // namespace

TEST_F(UpdaterWindow, RowsShowEveryCameraAndOnlyAFreeOneCanBeUpgraded) {
    // A free camera with a model and a version, which fill columns 0 and 6.
    bus.AddCamera("SIM-A", 2, 0x102, "LM-A2", "V 2.1");
    // A claimError of -6 makes this camera's claim fail, and the test expects its row to read "In
    // Use".
    bus.AddCamera("SIM-C", 3, 0x102)->faults().claimError = -6;
    // A boot loader at address 4 whose debug record carries the model type 0x200; BootRecordHandle
    // in SimUsbBus answers that request.
    bus.AddBootLoader(4, 0x200);
    Open();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 7);
    EXPECT_EQ(table->horizontalHeaderItem(4)->text(), QString("Status"));
    const int a = RowOf("SIM-A");
    const int c = RowOf("SIM-C");
    ASSERT_GE(a, 0);
    EXPECT_EQ(table->item(a, 0)->text(), QString("LM-A2"));
    EXPECT_EQ(table->item(a, 3)->text(), QString("--"));
    EXPECT_EQ(table->item(a, 4)->text(), QString("Free"));
    EXPECT_EQ(table->item(a, 6)->text(), QString("V 2.1"));
    EXPECT_EQ(table->item(c, 4)->text(), QString("In Use"));
    EXPECT_FALSE(table->item(a, 4)->icon().pixmap(16).isNull()) << "the status cell shows its icon";
    EXPECT_FALSE(table->item(c, 4)->icon().pixmap(16).isNull());
    // Every image the window's own style sheets name is in the resources.
    QRegularExpression url(QStringLiteral("url\\((:[^)]+)\\)"));
    int images = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{refresh, table, progress}) {
        auto it = url.globalMatch(w->styleSheet());
        while (it.hasNext()) {
            const QString image = it.next().captured(1);
            EXPECT_TRUE(QFile::exists(image)) << image.toStdString();
            ++images;
        }
    }
    // Stops the loop from passing without checking anything when no style sheet names an image.
    EXPECT_GT(images, 0);

    // Choosing the "In Use" row must disable the upgrade button, the browse button and the path
    // field together.
    ClickRow(c);
    EXPECT_FALSE(upgrade->isEnabled());
    EXPECT_FALSE(openButton->isEnabled());
    EXPECT_FALSE(file->isEnabled());
    ClickRow(a);
    EXPECT_TRUE(upgrade->isEnabled());
    EXPECT_TRUE(file->isEnabled());
    // The boot-loader row has an empty serial, and column 1 must read "UbootDevice".
    const int boot = RowOf("");
    ASSERT_GE(boot, 0);
    EXPECT_EQ(table->item(boot, 1)->text(), QString("UbootDevice"));
    ClickRow(boot);
    EXPECT_TRUE(upgrade->isEnabled()) << "a camera in boot-loader mode can be chosen for an upgrade";
    window->grab().save(ScreenshotPath("updater_rows.png"));
    // The window as it opens in Chinese, for the Chinese manual.
    QTranslator translator;
    // The translation file's path comes from the LM_UPDATER_QM macro. If it fails to load, the
    // test stops there.
    ASSERT_TRUE(translator.load(QStringLiteral(LM_UPDATER_QM)));
    QCoreApplication::installTranslator(&translator);
    // The window is opened again after the translator is installed, so its texts are looked up
    // through that translator for the Chinese screenshot.
    Open();
    ASSERT_EQ(table->rowCount(), 3);
    ClickRow(RowOf(""));
    window->grab().save(ScreenshotPath("updater_rows_zh_CN.png"));
    // Removed before the local translator is destroyed, so later tests in the same process see
    // English texts again.
    QCoreApplication::removeTranslator(&translator);
}

TEST_F(UpdaterWindow, UpgradeFromTheWindowReaches100WithTheBarFollowing) {
    // The camera handle is kept so the test can read the image it received at the end.
    auto cam = bus.AddCamera("SIM-A", 2, 0x102, "LM-A2", "V 2.1");
    Open();
    ClickRow(RowOf("SIM-A"));
    file->setText(package);
    QVector<int> shown;
    // Records every value the bar shows and saves a screenshot the moment the bar reaches 100.
    QObject::connect(progress, &QProgressBar::valueChanged, [&](int v) {
        shown.append(v);
        if (v == 100) window->grab().save(ScreenshotPath("updater_upgrade_100.png"));
    });
    bool disabledDuringRun = false;
    bool textShownDuringRun = false;
    // Each positive value overwrites both flags, so they end up describing the state at the last
    // positive update, not at every update.
    QObject::connect(progress, &QProgressBar::valueChanged, [&](int v) {
        if (v > 0) {
            disabledDuringRun = !table->isEnabled() && !upgrade->isEnabled() && !refresh->isEnabled();
            textShownDuringRun = progress->isTextVisible();
        }
    });
    // The argument is 0 because no box has been shown yet. The other tests pass the box count they
    // saw before clicking.
    UpgradeAndWait(0);
    ASSERT_EQ(driver.boxes().size(), 1);
    EXPECT_EQ(driver.boxes()[0].title, QString("Upgrade Information"));
    EXPECT_TRUE(driver.SawText("Upgrading completed."));
    ASSERT_TRUE(shown.contains(100)) << "the bar reached 100 %";
    // Only the values up to the first 100 must be non-decreasing. For example, 0, 40, 100 followed
    // by a reset to 0 passes, because the reset comes after index at100.
    const int at100 = shown.indexOf(100);
    for (int i = 1; i <= at100; ++i) EXPECT_LE(shown[i - 1], shown[i]) << "the bar only rises until 100";
    // at100 >= 1 means at least one value was shown before 100.
    EXPECT_GE(at100, 1) << "the bar showed values on the way";
    EXPECT_TRUE(disabledDuringRun);
    EXPECT_TRUE(textShownDuringRun);
    // After a completed run, the bar hides its text again and goes back to 0.
    EXPECT_FALSE(progress->isTextVisible());
    EXPECT_EQ(progress->value(), 0);
    EXPECT_FALSE(cam->UpgradeImage().empty());
    // A success starts a new refresh pass; that pass ends with refresh enabled and the single
    // camera listed.
    ASSERT_TRUE(WaitFor([&] { return refresh->isEnabled() && table->rowCount() == 1; })) << "a new pass after success";
}

TEST_F(UpdaterWindow, FailuresShowTheStepAndTheCodesText) {
    struct Case {
        const char* serial;
        uint32_t boardType;
        std::function<void(u3vsim::Camera&)> fault;
        const char* step;
    };
    // SIM-N's description lacks BoardDeviceType, so only the prefix "0x" is fixed for it. SIM-S
    // and SIM-W get transfer faults that must both end in "0x80000403".
    const Case cases[] = {
        {"SIM-N", SimUsbBus::kNoBoardType, nullptr, "Getting device type error: 0x"},
        {"SIM-S", 0x102, [](u3vsim::Camera& c) { c.faults().upgradeShortAck = 100000; }, "Getting upgrade progress failed: 0x80000403"},
        {"SIM-W", 0x102, [](u3vsim::Camera& c) { c.faults().upgradeWrongSeq = 100000; }, "Getting upgrade progress failed: 0x80000403"},
    };
    // Each camera gets its own address: 2, 3 and 4.
    uint8_t address = 2;
    for (const Case& c : cases) {
        auto cam = bus.AddCamera(c.serial, address++, c.boardType);
        if (c.fault) c.fault(*cam);
    }
    Open();
    for (const Case& c : cases) {
        // The box count is taken before each run, so last() below is the box from this run.
        const int before = driver.boxes().size();
        ClickRow(RowOf(c.serial));
        ASSERT_TRUE(upgrade->isEnabled()) << c.serial;
        file->setText(package);
        UpgradeAndWait(before);
        const SeenBox box = driver.boxes().last();
        EXPECT_EQ(box.title, QString("Error")) << c.serial;
        EXPECT_TRUE(box.text.contains(c.step)) << box.text.toStdString() << " / " << box.details.toStdString();
        // Parses the hex digits after the first "0x", up to the end of that line. For example,
        // "...failed: 0x80000403\n..." gives 0x80000403.
        const int at = box.text.indexOf("0x");
        bool ok = false;
        const unsigned code = box.text.mid(at + 2).section('\n', 0, 0).toUInt(&ok, 16);
        ASSERT_TRUE(ok) << box.text.toStdString();
        // The details must equal the text that the updater's own error functions build from that
        // code, so they are not hard-coded here.
        EXPECT_EQ(box.details,
                  QUpdaterErrorText::GenerateCameraOperateError(QUpdaterErrorText::GenerateLumoErrCode(int(code))))
            << c.serial;
        EXPECT_TRUE(upgrade->isEnabled()) << "controls come back after a failure";
    }
    // the transfer failures are the camera's internal error
    EXPECT_TRUE(driver.boxes()[1].details == "Camera internal error during upgrading.") << driver.boxes()[1].details.toStdString();
}

// While a pass runs, the rows and the list they stand for differ: no row is offered for an
// upgrade, and an upgrade asked for meanwhile starts nothing.
TEST_F(UpdaterWindow, NoRowCanBeUpgradedWhileAPassRuns) {
    // Two cameras, so that a refresh pass has more than one row to rebuild.
    auto a = bus.AddCamera("SIM-A", 2, 0x102, "LM-A2", "V 2.1");
    auto b = bus.AddCamera("SIM-B", 3, 0x200, "LM-B");
    Open();
    ClickRow(RowOf("SIM-A"));
    file->setText(package);
    ASSERT_TRUE(upgrade->isEnabled());
    bool offeredDuringPass = true;
    bool startedDuringPass = true;
    // Runs right after the window's own handler of the click, before the pass reports anything.
    const auto hook = QObject::connect(refresh, &QPushButton::clicked, [&] {
        offeredDuringPass = upgrade->isEnabled() || openButton->isEnabled() || file->isEnabled();
        // Asks for an upgrade in the middle of the pass. The table still being enabled afterwards
        // shows that nothing started.
        QMetaObject::invokeMethod(window.get(), "OnBtnUpgrade");
        startedDuringPass = !table->isEnabled();
    });
    QTest::mouseClick(refresh, Qt::LeftButton);
    QObject::disconnect(hook);
    EXPECT_FALSE(offeredDuringPass);
    EXPECT_FALSE(startedDuringPass);
    // Waits for the pass to end, which brings the refresh button back.
    ASSERT_TRUE(WaitFor([&] { return refresh->isEnabled(); }));
    EXPECT_TRUE(upgrade->isEnabled()) << "the free row chosen after the pass is offered again";
    EXPECT_FALSE(window->IsUpgrading());
    // Neither camera received any upgrade packets.
    EXPECT_TRUE(a->UpgradePackets().empty());
    EXPECT_TRUE(b->UpgradePackets().empty());
}

// A package cut short or with a byte of its entry table flipped, chosen in the window: the user
// reads that it is damaged, the camera gets nothing, and the controls come back.
TEST_F(UpdaterWindow, DamagedPackageIsRefusedFromTheWindow) {
    auto cam = bus.AddCamera("SIM-A", 2, 0x102, "LM-A2", "V 2.1");
    PackOptions cut;
    // Drops the last 1000 bytes of the built package.
    cut.tweakPackage = [](auto& p) { p.resize(p.size() - 1000); };
    PackOptions nameFlipped;  // the model table's entry loses its name
    // FIRM_HEADER_LEN + 3 falls inside the entry table that follows the header; XOR with 0xFF
    // flips every bit of that byte.
    nameFlipped.tweakPackage = [](auto& p) { p[FIRM_HEADER_LEN + 3] ^= 0xFF; };
    const struct {
        const char* name;
        PackOptions options;
    } cases[] = {{"cut 1000 bytes short", cut}, {"an entry's name flipped", nameFlipped}};
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same path, overwriting the previous package.
        const QString damaged = dir.path() + "/damaged.dav";
        WriteFile(damaged.toStdString(), BuildPackage(TwoSectionTable(), TwoSectionFiles(), c.options));
        const int before = driver.boxes().size();
        ClickRow(RowOf("SIM-A"));
        file->setText(damaged);
        UpgradeAndWait(before);
        // Each refused attempt must add exactly one box.
        ASSERT_EQ(driver.boxes().size(), before + 1);
        const SeenBox box = driver.boxes().last();
        EXPECT_EQ(box.title.toStdString(), "Error");
        EXPECT_TRUE(box.text.contains("The upgrade file is damaged.")) << box.text.toStdString();
        EXPECT_EQ(box.details.toStdString(), "Nothing was sent to the camera.");
        EXPECT_TRUE(cam->UpgradePackets().empty());
        EXPECT_TRUE(upgrade->isEnabled());
    }
}

TEST_F(UpdaterWindow, UpgradeWithoutAFileIsRefused) {
    bus.AddCamera("SIM-A", 2, 0x102);
    Open();
    ClickRow(RowOf("SIM-A"));
    // Three invalid paths: a folder, a file that does not exist, and an empty string.
    for (const QString& path : {dir.path(), dir.path() + "/missing.dav", QString()}) {
        const int before = driver.boxes().size();
        file->setText(path);
        QTest::mouseClick(upgrade, Qt::LeftButton);
        // The warning arrives through the event loop, so the test waits for a new box instead of
        // checking right after the click.
        ASSERT_TRUE(WaitFor([&] { return driver.boxes().size() > before; }));
        EXPECT_EQ(driver.boxes().last().title, QString("Warning"));
        EXPECT_TRUE(driver.boxes().last().text.contains("Invalid Path.")) << path.toStdString();
        EXPECT_FALSE(window->IsUpgrading());
        EXPECT_TRUE(table->isEnabled());
    }
}

TEST_F(UpdaterWindow, ClosingDuringAnUpgradeIsRefusedAndIdleClosingEndsTheLoopWithZero) {
    auto cam = bus.AddCamera("SIM-A", 2, 0x102);
    Open();
    ClickRow(RowOf("SIM-A"));
    file->setText(package);
    QTest::mouseClick(upgrade, Qt::LeftButton);
    // Closing is only tried once the window reports an upgrade in progress.
    ASSERT_TRUE(WaitFor([&] { return window->IsUpgrading(); }));
    bool visibleBehindBox = false;
    // Runs while the refusal box is showing and records whether the window behind it is still
    // visible. That shows the close was refused rather than the window being hidden first.
    driver.onBox = [&](QMessageBoxDlg*) { visibleBehindBox = window->isVisible(); };
    window->close();
    ASSERT_TRUE(WaitFor([&] { return driver.SawText("Failed to close the window."); }));
    EXPECT_EQ(driver.boxes()[0].title, QString("Warning"));
    EXPECT_EQ(driver.boxes()[0].details, QString("The camera is upgrading."));
    EXPECT_TRUE(visibleBehindBox);
    // Cleared so that the completion box does not overwrite the flag.
    driver.onBox = nullptr;
    // The upgrade continues after the refused close and still completes.
    ASSERT_TRUE(WaitFor([&] { return driver.SawText("Upgrading completed.") && !window->IsUpgrading(); }));
    EXPECT_TRUE(window->isVisible());

    // The zero-delay timer queues the close so it runs once exec() has entered the loop. exec()
    // returning 0 shows that an idle close ends the loop normally.
    QTimer::singleShot(0, window.get(), [&] { window->close(); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(UpdaterWindow, ProgressOutsideZeroToHundredIsIgnored) {
    Open();
    // 101 and -1 lie outside 0 to 100, so the bar must keep 37.
    for (int v : {37, 101, -1}) QMetaObject::invokeMethod(window.get(), "OnUpdateProgress", Q_ARG(int, v));
    EXPECT_EQ(progress->value(), 37);
}

TEST_F(UpdaterWindow, OldRowsStayUntilTheNextPassBringsItsFirstRow) {
    bus.AddCamera("SIM-A", 2, 0x102);
    bus.AddCamera("SIM-B", 3, 0x102);
    Open();
    ASSERT_EQ(table->rowCount(), 2);
    QDevice one;
    one.m_strSerialNumber = "NEW";
    // Ending a pass by itself keeps the old rows.
    QMetaObject::invokeMethod(window.get(), "OnEndRefreshThread");
    EXPECT_EQ(table->rowCount(), 2);
    // The first row of the next pass replaces both old rows.
    QMetaObject::invokeMethod(window.get(), "OnAddOneDeviceRow", Q_ARG(QDevice*, &one));
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 2)->text(), QString("NEW"));
    // A null device adds no row.
    QMetaObject::invokeMethod(window.get(), "OnAddOneDeviceRow", Q_ARG(QDevice*, nullptr));
    EXPECT_EQ(table->rowCount(), 1);
    // Clearing the list removes every row.
    QMetaObject::invokeMethod(window.get(), "OnClearListWidget");
    EXPECT_EQ(table->rowCount(), 0);
}
