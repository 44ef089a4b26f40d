// The force-IP, add-camera, about and file-access dialogs, the ping check and the embedded panel's
// texts, without a camera or a network: every address given here is refused before anything
// could be sent, or reaches only a stand-in ping program that sends nothing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <limits>
#include <memory>

#include "DevListTestSupport.h"
#include "QAboutDlg.h"
#include "QAddCameraWidget.h"
#include "QEmbededdedImgInfoWidget.h"
#include "QFieldLinesDelegate.h"
#include "QFileAccessDlg.h"
#include "QForceIPWidget.h"
#include "QLocalCfg.h"
#include "QPingThread.h"
#include "QPropertyComboBox.h"
#include "QTreeWidgetEx.h"

using namespace devlisttest;

namespace {

// A camera object known to the registry by its address only (never opened).
struct RegistryCamera {
    explicit RegistryCamera(unsigned int ip) {
        camera = QCamera::NewInstance();
        camera->AddRef();
        id = QFunction::GetCameraIDIndex();
        camera->SetCameraID(id);
        _LM_CC_DEVICE_INFO_ info;
        std::memset(&info, 0, sizeof info);
        info.nTLayerType = 1;
        info.SpecialInfo.stGigEInfo.nCurrentIp = ip;
        camera->SetLMCCDevInfo(info);
        QCameraContainer::Instance()->AddCamera(camera);
    }
    ~RegistryCamera() {
        QCameraContainer::Instance()->DelCameraByID(id);
        camera->ReleaseRef();
    }
    QCamera* camera = nullptr;
    long id = -1;
};

// A ping program of the test's own, alone on the search path while this lives: the script's
// text, or no ping at all for null. No real ping can run, so no address is ever sent to.
struct StandInPing {
    explicit StandInPing(const char* script) : path(qgetenv("PATH")) {
        if (!dir.isValid()) return;
        if (script) {
            QFile file(dir.filePath("ping"));
            if (!file.open(QIODevice::WriteOnly)) return;
            file.write(QByteArray("#!/bin/sh\n") + script + "\n");
            file.close();
            if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) return;
        }
        qputenv("PATH", dir.path().toLocal8Bit());
        ready = true;
    }
    ~StandInPing() { qputenv("PATH", path); }
    QTemporaryDir dir;
    QByteArray path;
    bool ready = false;
};

}  // namespace

TEST(AboutBox, BuildDateBecomesEightDigits) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Dec 15 2017", "20171215"}, {"Dec  5 2017", "20171205"}, {"Jan 01 2020", "20200101"},
        {"Sep 30 1999", "19990930"}, {"Foo 3 2020", "2020Foo03"},  {"Dec 2017", ""},
        {"", ""},                    {"a b c d e", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(QAboutDlg::ConvertDateFormat(c.in), QString(c.out)) << c.in;

    QAboutDlg dialog(nullptr, 0);
    const QString version = QString("V1.0.0 build%1").arg(QAboutDlg::GetSoftwareBuildDate());
    EXPECT_EQ(QAboutDlg::GetSoftwareBuildDate().size(), 8);
    QStringList texts;
    for (QLabel* l : dialog.findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(version)) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Lumo(Linux)"));
    EXPECT_EQ(dialog.height(), 180);
}

TEST(PingCheck, RefusesAnythingButAPlainUnicastAddress) {
    // None of these may reach a command line: each is refused before a process starts.
    for (const char* text : {"", "1.2.3", "1.2.3.4.5", "1.2.3.4; touch /tmp/lumo-pwned", "$(reboot)", "-f",
                             "127.0.0.1", "224.0.0.1", "0.1.2.3", "255.255.255.255", "1.2.3.256", " 1.2.3.4"}) {
        EXPECT_EQ(QPingThread::PingIPAddr(text), QPingThread::Result::Silent) << text;
    }
    EXPECT_FALSE(QFile::exists("/tmp/lumo-pwned"));

    QPingThread thread;
    QSignalSpy ended(&thread, &QPingThread::SigEndThread);
    thread.SetIPAddress("not an address");
    thread.start();
    // It may end before the wait begins: a wait sees only signals after it.
    ASSERT_TRUE(!ended.isEmpty() || ended.wait(10000));
    thread.wait();
    EXPECT_EQ(thread.GetPingResult(), QPingThread::Result::Silent);
}

// The thread's result from stand-in ping programs (the only ping on the search path), so nothing
// is sent: a reply, none, an error of the address's own, and a ping that cannot work here.
TEST(PingCheck, NoUsablePingIsToldApartFromASilentAddress) {
    using R = QPingThread::Result;
    const struct {
        const char* name;
        const char* script;  // null: no ping at all
        R expect;
    } cases[] = {
        {"a reply", "exit 0", R::Answered},
        {"no reply", "exit 1", R::Silent},
        {"no route, loopback answers", "for a; do last=$a; done; [ \"$last\" = 127.0.0.1 ] && exit 0; exit 2", R::Silent},
        {"not allowed its socket", "echo 'ping: socket: Operation not permitted' >&2; exit 2", R::CannotRun},
        {"killed", "kill -9 $$", R::CannotRun},
        {"missing", nullptr, R::CannotRun},
    };
    for (const auto& c : cases) {
        StandInPing ping(c.script);
        ASSERT_TRUE(ping.ready) << c.name;
        QPingThread thread;
        QSignalSpy ended(&thread, &QPingThread::SigEndThread);
        thread.SetIPAddress("10.0.9.7");
        thread.start();
        ASSERT_TRUE(!ended.isEmpty() || ended.wait(30000)) << c.name;
        thread.wait();
        EXPECT_EQ(int(thread.GetPingResult()), int(c.expect)) << c.name;
    }
}

TEST(ForceIpDialog, RefusesInvalidAddressesAndKeepsTheCurrentOne) {
    QForceIPWidget dialog(nullptr, 2);
    ASSERT_TRUE(dialog.InitWidget());
    dialog.SetCurDeviceIP(0xC0A80114);  // 192.168.1.20
    EXPECT_EQ(dialog.IPEdit()->text(), "192.168.1.20");
    EXPECT_EQ(dialog.GetEditIP(), 0xC0A80114u);
    EXPECT_EQ(dialog.size(), QSize(374, 206));

    ModalDriver driver;
    QStringList addresses{"0.1.2.3", "127.0.0.1", "224.0.0.1", "192.168.1"};
    int sent = 0;
    driver.dialogClass = "QForceIPWidget";
    driver.onDialog = [&](QDialog* d) {
        auto* w = static_cast<QForceIPWidget*>(d);
        if (driver.messages.size() < sent) return;  // the previous address has not had its answer yet
        if (addresses.isEmpty()) {
            w->reject();
            return;
        }
        w->IPEdit()->setText(addresses.takeFirst());
        ++sent;
        QTest::mouseClick(w->GetOKBtn(), Qt::LeftButton);
    };
    EXPECT_EQ(dialog.exec(false), 0);
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(driver.messages.size(), 4) << driver.messages.join("\n").toStdString();
    for (const QString& m : driver.messages) EXPECT_TRUE(m.contains("Please make sure the IP address is valid."));

    // OK on the unchanged address does nothing: no message, no ping, OK stays enabled.
    driver.onDialog = nullptr;
    dialog.IPEdit()->setText("192.168.1.20");
    dialog.GetOKBtn()->click();
    QTest::qWait(100);
    EXPECT_EQ(driver.messages.size(), 4);
    EXPECT_TRUE(dialog.GetOKBtn()->isEnabled());

    // Parts too long for an integer are refused, not read as 0 (192.168.1.0, 192.168.0.7); OK's
    // check of them is QFunction::CheckIPAddress's (tested with the text utilities), so they are
    // never clicked here, where a wrong answer would ping them from the host's network.
    for (const char* text : {"10.0.0", "192.168.1.99999999999", "192.168.4294967296.7"}) {
        dialog.IPEdit()->setText(text);
        EXPECT_EQ(dialog.GetEditIP(), 0u) << text;
    }
}

TEST(ForceIpDialog, AnAddressAnotherCameraHasIsUsed) {
    RegistryCamera other(0x0A000905);  // 10.0.9.5
    QForceIPWidget dialog(nullptr, 2);
    ASSERT_TRUE(dialog.InitWidget());
    EXPECT_TRUE(dialog.IsOtherDeviceUsed(0x0A000905));
    EXPECT_FALSE(dialog.IsOtherDeviceUsed(0x0A000906));
    dialog.SetCurDeviceIP(0x0A000906);
    EXPECT_FALSE(dialog.IsIPAddrChanged(0x0A000906));
    EXPECT_TRUE(dialog.IsIPAddrChanged(0x0A000905));
}

// OK on a new address with stand-in ping programs: one that answers or that another listed camera
// has is refused, a silent one is taken, and without a usable ping the user is asked first; Cancel
// there keeps the dialog for another try.
TEST(ForceIpDialog, NoUsablePingAsksBeforeTakingTheAddress) {
    const struct {
        const char* name;
        const char* script;  // null: no ping at all
        bool otherCamera;    // another listed camera has the address
        int clicks;          // on OK
        QList<int> answers;  // to the question, in turn (1 OK)
        int questions;
        bool refused;  // told the address is used
        int result;    // the dialog's
    } cases[] = {
        {"answers", "exit 0", false, 1, {}, 0, true, 0},
        {"silent", "exit 1", false, 1, {}, 0, false, 1},
        {"ping missing, taken", nullptr, false, 1, {1}, 1, false, 1},
        {"not allowed its socket, taken", "exit 2", false, 1, {1}, 1, false, 1},
        {"ping missing, Cancel then taken", nullptr, false, 2, {0, 1}, 2, false, 1},
        {"ping missing, Cancel", nullptr, false, 1, {0}, 1, false, 0},
        {"ping missing, another camera has it", nullptr, true, 1, {1}, 0, true, 0},
    };
    for (const auto& c : cases) {
        StandInPing ping(c.script);
        ASSERT_TRUE(ping.ready) << c.name;
        std::unique_ptr<RegistryCamera> other;
        if (c.otherCamera) other = std::make_unique<RegistryCamera>(0x0A000907);
        QForceIPWidget dialog(nullptr, 2);
        ASSERT_TRUE(dialog.InitWidget());
        dialog.SetCurDeviceIP(0x0A000906);  // 10.0.9.6
        dialog.IPEdit()->setText("10.0.9.7");
        ModalDriver driver;
        driver.answers = c.answers;
        driver.dialogClass = "QForceIPWidget";
        int clicks = 0;
        driver.onDialog = [&](QDialog* d) {
            auto* w = static_cast<QForceIPWidget*>(d);
            if (!w->GetOKBtn()->isEnabled()) return;  // pinging
            if (driver.questions.size() + driver.messages.size() < clicks) return;  // no outcome yet
            if (clicks < c.clicks) {
                ++clicks;
                QTest::mouseClick(w->GetOKBtn(), Qt::LeftButton);
            } else {
                w->reject();
            }
        };
        EXPECT_EQ(dialog.exec(false), c.result) << c.name;
        EXPECT_FALSE(driver.timedOut) << c.name;
        EXPECT_EQ(clicks, c.clicks) << c.name;
        EXPECT_EQ(driver.questions.size(), c.questions) << c.name << ": " << driver.questions.join("\n").toStdString();
        for (const QString& q : driver.questions)
            EXPECT_TRUE(q.contains("Could not check whether the IP address is free:\nping cannot run here. Use it anyway?"))
                << q.toStdString();
        EXPECT_EQ(MessageSeen(driver.messages, "The IP address is used by other device."), c.refused) << c.name;
        EXPECT_EQ(driver.messages.size(), c.refused ? 1 : 0) << c.name << ": " << driver.messages.join("\n").toStdString();
    }
}

TEST(AddCameraDialog, StoresTheLastAddressAndReusesAKnownCamera) {
    QLocalCfg* cfg = QLocalCfg::Instance();
    ASSERT_TRUE(cfg);
    cfg->SetRemoteCamIP("10.1.2.3");
    CentralStandIn central;
    {
        QAddCameraWidget dialog(&central, 2);
        ASSERT_TRUE(dialog.InitWidget());
        EXPECT_EQ(dialog.GetCameraIP(), "10.1.2.3");
        EXPECT_EQ(dialog.size(), QSize(372, 169));
        dialog.IPEdit()->setText("10.1.2.");
        ModalDriver driver;
        driver.dialogClass = "QAddCameraWidget";
        int step = 0;
        driver.onDialog = [&](QDialog* d) {
            if (step++ == 0)
                QTest::mouseClick(static_cast<QAddCameraWidget*>(d)->GetOKBtn(), Qt::LeftButton);
            else
                d->reject();  // Cancel: the typed text is still stored
        };
        EXPECT_EQ(dialog.exec(false), 0);
        EXPECT_FALSE(driver.timedOut);
        EXPECT_TRUE(MessageSeen(driver.messages, "Please make sure the IP address is valid."));
    }
    EXPECT_EQ(cfg->GetRemoteCamIP(), "10.1.2.");
    EXPECT_EQ(central.calls, 0);

    // A camera the registry has by that address is reused; nothing is made.
    RegistryCamera known(0x0A010204);  // 10.1.2.4
    QAddCameraWidget dialog(&central, 2);
    ASSERT_TRUE(dialog.InitWidget());
    dialog.IPEdit()->setText("10.1.2.4");
    ModalDriver driver;
    driver.dialogClass = "QAddCameraWidget";
    driver.onDialog = [&](QDialog* d) { QTest::mouseClick(static_cast<QAddCameraWidget*>(d)->GetOKBtn(), Qt::LeftButton); };
    EXPECT_EQ(dialog.exec(false), 1);
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(dialog.GetCameraID(), known.id);
    EXPECT_EQ(central.calls, 0);
    EXPECT_TRUE(driver.messages.isEmpty());
}

// The central window answers -1 for a silent device and 0 when it could make no camera object;
// neither is a camera, so both are told as a failure and the dialog stays for another try.
TEST(AddCameraDialog, NoCameraMadeIsAFailure) {
    for (long answer : {-1L, 0L}) {
        CentralStandIn central;
        central.answerSet = true;
        central.answer = answer;
        QAddCameraWidget dialog(&central, 2);
        ASSERT_TRUE(dialog.InitWidget());
        dialog.IPEdit()->setText("10.9.8.7");
        ModalDriver driver;
        driver.dialogClass = "QAddCameraWidget";
        driver.onDialog = [&](QDialog* d) {
            if (central.calls == 0)
                QTest::mouseClick(static_cast<QAddCameraWidget*>(d)->GetOKBtn(), Qt::LeftButton);
            else
                d->reject();
        };
        EXPECT_EQ(dialog.exec(false), 0) << answer;
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(central.calls, 1);
        ASSERT_EQ(driver.messages.size(), 1) << answer;
        EXPECT_TRUE(driver.messages[0].contains("Failed to add the camera. Please make sure the\ncamera has been connected to the network."));
    }
}

TEST(EmbeddedPanel, ValueTexts) {
    _EMBEDDED_IMAGE_INFO_ info{};
    info.nTimeStampSecondCount = 3;
    info.nTimeStampCycleCount = 4;
    info.nTimeStampCycleOffset = 5;
    info.fGain = 2.5f;
    info.fExposure = 100.0f;
    info.fExposureFactor = 1.5f;
    info.nBrightness = 77;
    info.nWbRed = 1;
    info.nWbGreen = 2;
    info.nWbBlue = 3;
    info.nFrameNumber = 4000000000u;
    info.nTriggerCount = 9;
    info.nAlarmInput = 5;
    info.nAlarmOutput = 0;
    info.nRoiOffsetX = 8;
    info.nRoiOffsetY = 16;
    info.nRoiWidth = 640;
    info.nRoiHeight = 480;
    const QStringList all = QEmbededdedImgInfoWidget::FormatValues(0x1FF, info);
    const QStringList expected{"Second_count: 3  Cycle_count: 4  Cycle_offset: 5",
                               "2.500000",
                               "150.000000",
                               "77",
                               "R: 1  G: 2  B: 3",
                               "4000000000",
                               "9",
                               "Input: 00000101  Output: 00000000",
                               "OffsetX: 8 OffsetY: 16  Width: 640 Height: 480"};
    EXPECT_EQ(all, expected);

    // Clear bits give the empty forms; negative or NaN products and negative alarms give "--".
    const QStringList none = QEmbededdedImgInfoWidget::FormatValues(0, info);
    for (int k = 0; k < QEmbededdedImgInfoWidget::kRowCount; ++k) EXPECT_EQ(none[k], QEmbededdedImgInfoWidget::EmptyValue(k));
    info.fGain = -1.0f;
    info.fExposure = std::numeric_limits<float>::quiet_NaN();
    info.nAlarmOutput = 0xFFFFFFFFu;
    const QStringList odd = QEmbededdedImgInfoWidget::FormatValues(0x1FF, info);
    EXPECT_EQ(odd[1], "--");
    EXPECT_EQ(odd[2], "--");
    EXPECT_EQ(odd[7], "Input: --  Output: --");
}

TEST(EmbeddedPanel, WithoutACameraShowsEmptyFormsAndNoTimer) {
    QEmbededdedImgInfoWidget panel;
    QTreeWidget* tree = panel.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), QEmbededdedImgInfoWidget::kRowCount);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Timestamp");
    EXPECT_EQ(tree->topLevelItem(8)->text(0), "ROI");
    for (int k = 0; k < QEmbededdedImgInfoWidget::kRowCount; ++k)
        EXPECT_EQ(tree->topLevelItem(k)->child(0)->text(0), QEmbededdedImgInfoWidget::EmptyValue(k));
    panel.OnCameraOpen(123456);  // no such camera
    EXPECT_FALSE(panel.Timer()->isActive());
    EXPECT_EQ(panel.GetEmbeddedSlector(), 0);
    EXPECT_FALSE(panel.SetEmbeddedSlector(1));
    panel.OnEmbeddedTimer();
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), "--");
}

// A text too wide for its room breaks between its groups first, then between the fields of a group,
// then at a space; a word wider than the room keeps its line.
TEST(EmbeddedPanel, ValuesTooWideGoOntoFurtherLinesGroupsFirst) {
    const QFont font = QTreeWidgetEx().font();
    const QFontMetricsF metrics(font);
    const auto width = [&](const char* text) { return int(std::ceil(metrics.horizontalAdvance(QString(text)))); };
    const struct {
        const char* text;
        int width;
        QStringList lines;
    } cases[] = {
        {"R: 1  G: 2  B: 3", width("R: 1  G: 2  B: 3"), {"R: 1  G: 2  B: 3"}},
        {"R: 1  G: 2  B: 3", width("R: 1  G: 2"), {"R: 1  G: 2", "B: 3"}},
        {"OffsetX: -- OffsetY: --  Width: -- Height: --", width("OffsetX: -- OffsetY: --  Width:"),
         {"OffsetX: -- OffsetY: --", "Width: -- Height: --"}},
        {"OffsetX: 4294967295 OffsetY: 4294967295  Width: 1 Height: 2", width("OffsetX: 4294967295 OffsetY:"),
         {"OffsetX: 4294967295", "OffsetY: 4294967295", "Width: 1 Height: 2"}},
        {"Second_count: 4294967295  Cycle_count: 1", width("Second_count: 4294967"), {"Second_count:", "4294967295", "Cycle_count: 1"}},
        {"4294967296.000000", width("4294967296"), {"4294967296.000000"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QFieldLinesDelegate::FitLines(c.text, font, c.width).split(QChar::LineSeparator), c.lines)
            << c.text << " in " << c.width << " px";
}

// In a narrow dock the timestamp's value takes three lines, in a wide one one line; the rows follow
// the dock's width.
TEST(EmbeddedPanel, RowsFollowTheDocksWidth) {
    QEmbededdedImgInfoWidget panel;
    QTreeWidget* tree = panel.Tree();
    QTreeWidgetItem* timestamp = tree->topLevelItem(0)->child(0);
    QTreeWidgetItem* gain = tree->topLevelItem(1)->child(0);
    const int line = QFontMetrics(tree->font()).lineSpacing();
    panel.resize(1000, 800);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->visualItemRect(timestamp).height() == tree->visualItemRect(gain).height(); }));
    panel.resize(tree->indentation() * 2 + QFontMetrics(tree->font()).horizontalAdvance("Second_count: --") + 40, 800);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return tree->visualItemRect(timestamp).height() == tree->visualItemRect(gain).height() + 2 * line;
    })) << tree->visualItemRect(timestamp).height() << " vs " << tree->visualItemRect(gain).height();
}

TEST(FileAccessDialog, WithoutACameraTheBoxIsEmpty) {
    QFileAccessDlg dialog(nullptr, 0);
    dialog.SetCurCameraID(123456);
    EXPECT_EQ(dialog.FileBox()->count(), 0);
    // 300 x 150, wider where its texts need it.
    EXPECT_EQ(dialog.height(), 150);
    EXPECT_GE(dialog.width(), 300);
}
