// The IP configurator's window and Modify-IP dialog driven as a user does, with simulated cameras
// in namespaces as the cameras; the checks are what the table shows and what the cameras hold.
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTranslator>

#include "IpTestBed.h"
#include "LmResources.h"
#include "MainWidget.h"
#include "QMessageBoxDlg.h"
#include "QSetIpAddrDlg.h"
#include "TextFitTest.h"

namespace {

using namespace iptest;
namespace sim = lm::gigesim;

// Closes every message box that opens (the save worker waits for that), keeping its text. The
// callback, asked on every tick while a box is open, may hold it open by returning false.
class MessageCloser : public QObject {
public:
    explicit MessageCloser(std::function<bool(const QString&)> closeNow = {}) : m_closeNow(std::move(closeNow)) {
        connect(&m_timer, &QTimer::timeout, this, [this] { CloseOpenBoxes(); });
        m_timer.start(20);
    }
    QStringList texts;

private:
    void CloseOpenBoxes() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBoxDlg*>(w);
            if (box == nullptr || !box->isVisible()) continue;
            QString text;
            for (QLabel* label : box->findChildren<QLabel*>())
                if (!label->text().isEmpty()) text += label->text() + QLatin1Char('\n');
            if (!m_seen.contains(box)) {
                m_seen << box;
                texts << text;
            }
            if (m_closeNow && !m_closeNow(text)) continue;
            m_seen.removeAll(box);
            box->accept();
        }
    }
    QTimer m_timer;
    QList<QWidget*> m_seen;
    std::function<bool(const QString&)> m_closeNow;
};

class IpWindowNetns : public IpBed {
protected:
    static void SetUpTestSuite() {
        IpBed::SetUpTestSuite();
        LmInitResources();
    }
    void OpenWindow(unsigned cameras) {
        m_window = std::make_unique<MainWidget>();
        ASSERT_TRUE(m_window->IsInitialised());
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        m_table = m_window->findChild<QTableWidget*>(QStringLiteral("deviceTable"));
        ASSERT_NE(m_table, nullptr);
        ASSERT_TRUE(WaitForList([&] { return m_table->rowCount() == int(cameras); }));
    }
    void TearDown() override {
        if (m_window) {
            // A save cut short by a failed check still waits on its messages: let it end first.
            MessageCloser closer;
            QPushButton* refresh = m_window->findChild<QPushButton*>(QStringLiteral("refreshButton"));
            WaitUntil([&] { return refresh == nullptr || refresh->isEnabled(); }, 60000);
        }
        m_window.reset();
        IpBed::TearDown();
    }
    template <class T>
    T* Child(const char* name) {
        T* w = m_window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Waits until the window is idle (Refresh enabled again) and the condition holds. A refresh
    // that missed a camera (discovery is UDP) is repeated, as a user would press Refresh again.
    bool WaitForList(const std::function<bool()>& done, int timeoutMs = 30000) {
        QPushButton* refresh = Child<QPushButton>("refreshButton");
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!WaitUntil([&] { return refresh->isEnabled(); }, timeoutMs)) return false;
            if (done()) return true;
            QTest::mouseClick(refresh, Qt::LeftButton);
        }
        return false;
    }
    int Row(unsigned k) const {
        for (int r = 0; r < m_table->rowCount(); ++r)
            if (m_table->item(r, 2)->text() == QStringLiteral("IPSIM%1").arg(k)) return r;
        return -1;
    }
    QString Cell(unsigned k, int column) const {
        const int r = Row(k);
        return r < 0 ? QString() : m_table->item(r, column)->text();
    }
    void ClickRow(unsigned k) {
        const int r = Row(k);
        ASSERT_GE(r, 0);
        QTest::mouseClick(m_table->viewport(), Qt::LeftButton, {}, m_table->visualItemRect(m_table->item(r, 0)).center());
        ASSERT_EQ(m_table->currentRow(), r);
    }
    // Camera k's row chosen and Modify IP clicked: the dialog it opened (null when none).
    QSetIpAddrDlg* OpenModifyIp(unsigned k) {
        ClickRow(k);
        QTest::mouseClick(Child<QPushButton>("modifyIpButton"), Qt::LeftButton);
        return qobject_cast<QSetIpAddrDlg*>(QApplication::activeModalWidget());
    }
    static void Type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Camera k's user-ID register, all 16 bytes as the camera holds them.
    std::string UserIdBytes(unsigned k) const {
        std::string bytes;
        for (uint32_t a = sim::kRegUserName; a < sim::kRegUserName + 16; a += 4) {
            const uint32_t word = m_cameras[k]->readRegister(a);
            for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char((word >> shift) & 0xFF));
        }
        return bytes;
    }
    // The tip a user gets by resting the mouse on the widget: the tip window, or null when none shows.
    static QWidget* HoverTip(QWidget* widget) {
        QToolTip::hideText();  // a tip goes a moment later
        WaitUntil([] { return !QToolTip::isVisible(); }, 10000);
        const QPoint at = widget->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &help);
        if (!QToolTip::isVisible()) return nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible()) return w;
        return nullptr;
    }
    void Screenshot(const QString& name) {
        m_window->grab().save(QDir(QStringLiteral(LM_IPCONFIG_SCREENSHOT_DIR)).filePath(name));
    }

    std::unique_ptr<MainWidget> m_window;
    QTableWidget* m_table = nullptr;
};

TEST_F(IpWindowNetns, TheListShowsEachCamerasConfiguration) {
    Start(2);
    m_cameras[1]->writeRegister(sim::kRegIpConfigCurrent, sim::kIpConfigDhcp | sim::kIpConfigLla);
    OpenWindow(2);
    const struct {
        unsigned k;
        QString config;
    } rows[] = {{0, QDevice::StaticIpText()}, {1, QDevice::DhcpText()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.k);
        EXPECT_EQ(Cell(row.k, 0), QStringLiteral("GigE Simulator"));
        EXPECT_EQ(Cell(row.k, 1), QStringLiteral("cam%1").arg(row.k));
        EXPECT_EQ(Cell(row.k, 4), QDevice::FreeText());
        EXPECT_EQ(Cell(row.k, 5), row.config);
        EXPECT_EQ(Cell(row.k, 6), QString::fromStdString(m_bed->cameraIp(row.k)));
        EXPECT_EQ(Cell(row.k, 7), QStringLiteral("255.255.255.0"));
    }
    // A DHCP camera offers its host network's first three parts to complete.
    ClickRow(1);
    const std::string host = m_bed->hostIp(1);
    const QString prefix = QString::fromStdString(host.substr(0, host.rfind('.') + 1));
    EXPECT_TRUE(Child<QRadioButton>("dhcpRadio")->isChecked());
    EXPECT_EQ(Child<QLineEdit>("ipEdit")->text(), prefix);
    EXPECT_EQ(Child<QLineEdit>("gatewayEdit")->text(), prefix + QStringLiteral("254"));
    EXPECT_FALSE(Child<QLineEdit>("ipEdit")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("saveButton")->isEnabled());
    ClickRow(0);
    EXPECT_TRUE(Child<QRadioButton>("staticIpRadio")->isChecked());
    EXPECT_EQ(Child<QLineEdit>("ipEdit")->text(), QString::fromStdString(m_bed->cameraIp(0)));
    EXPECT_TRUE(Child<QLineEdit>("ipEdit")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("saveButton")->isEnabled());
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/Lumo/Resources/use.png")));
    EXPECT_FALSE(m_table->item(Row(0), 4)->icon().isNull()) << "the status icon";
    Screenshot(QStringLiteral("ipconfig_list.png"));
    // The same window in Chinese, for the Chinese manual.
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(LM_IPCONFIG_QM_FILE)));
    QCoreApplication::installTranslator(&translator);
    ASSERT_TRUE(WaitForList([&] { return Cell(0, 4) == QString::fromUtf8("\xe7\xa9\xba\xe9\x97\xb2"); }));
    ClickRow(0);
    Screenshot(QStringLiteral("ipconfig_list_zh_CN.png"));
    QCoreApplication::removeTranslator(&translator);
}

TEST_F(IpWindowNetns, StaticOnAnotherSubnetDhcpAndUserNameSurviveTheReset) {
    Start(2);
    AddCameraSubnet(0, "192.168.77.2", "192.168.77.0/24");
    SilenceEcho(0);
    m_cameras[0]->writeRegister(sim::kRegIpConfigCurrent, sim::kIpConfigDhcp | sim::kIpConfigLla);
    OpenWindow(2);
    QPushButton* save = Child<QPushButton>("saveButton");
    QLineEdit* ip = Child<QLineEdit>("ipEdit");

    // Camera 0: DHCP to a static address on another subnet.
    auto closer = std::make_unique<MessageCloser>();
    ClickRow(0);
    QTest::mouseClick(Child<QRadioButton>("staticIpRadio"), Qt::LeftButton);
    EXPECT_FALSE(save->isEnabled()) << "the offered address is not complete";
    Type(ip, QStringLiteral("192.168.77.2"));
    Type(Child<QLineEdit>("gatewayEdit"), QStringLiteral("192.168.77.1"));
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(WaitForList([&] { return Cell(0, 6) == QStringLiteral("192.168.77.2"); }));
    EXPECT_EQ(closer->texts.size(), 1);
    EXPECT_TRUE(closer->texts.value(0).contains(QStringLiteral("Modified. The device will reboot automatically.")));
    EXPECT_EQ(Cell(0, 5), QDevice::StaticIpText());
    EXPECT_EQ(Cell(0, 4), QDevice::UnreachableText());
    EXPECT_EQ(m_cameras[0]->address(), iptest::Ip("192.168.77.2")) << "after the reset, on the persistent address";
    EXPECT_EQ(m_cameras[0]->readRegister(sim::kRegPersistentIp), iptest::Ip("192.168.77.2"));

    // Camera 1: static to DHCP with a new user ID; a second save meanwhile is refused aloud.
    closer.reset();
    bool secondTried = false;
    bool secondRefused = false;
    MessageCloser second([&](const QString& text) {
        if (text.contains(QStringLiteral("still running"))) secondRefused = true;
        if (!text.contains(QStringLiteral("reboot"))) return true;
        // While the worker waits on this message, the user tries another save.
        if (!secondTried) QTimer::singleShot(0, m_window.get(), [&] { m_window->OnBtnSave(); });
        secondTried = true;
        return secondRefused;
    });
    ClickRow(1);
    QTest::mouseClick(Child<QRadioButton>("dhcpRadio"), Qt::LeftButton);
    Type(Child<QLineEdit>("userIdEdit"), QStringLiteral("dhcp-camera-on-line-7"));
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(WaitForList([&] { return Cell(1, 5) == QDevice::DhcpText(); }));
    const QStringList all = second.texts;
    EXPECT_EQ(all.filter(QStringLiteral("A save is still running")).size(), 1) << all.join('|').toStdString();
    EXPECT_EQ(all.filter(QStringLiteral("reboot")).size(), 1);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("dhcp-camera-on-l")) << "cut to the camera's 16 bytes";
    EXPECT_EQ(UserName(1), "dhcp-camera-on-l");
    EXPECT_EQ(Cell(1, 6), QString::fromStdString(m_bed->cameraIp(1)));
    EXPECT_EQ(m_table->currentRow(), Row(1)) << "the saved camera is selected again";
    EXPECT_TRUE(save->isEnabled()) << "Save is offered again for the free camera";
    EXPECT_TRUE(Child<QPushButton>("modifyIpButton")->isEnabled());
    Screenshot(QStringLiteral("ipconfig_after_save.png"));
}

TEST_F(IpWindowNetns, InvalidInputIsRefusedBeforeAnythingIsSent) {
    Start(1);
    OpenWindow(1);
    MessageCloser closer;
    ClickRow(0);
    QLineEdit* ip = Child<QLineEdit>("ipEdit");
    QLineEdit* mask = Child<QLineEdit>("maskEdit");
    QPushButton* save = Child<QPushButton>("saveButton");
    QPushButton* refresh = Child<QPushButton>("refreshButton");
    const uint64_t before = m_cameras[0]->stats().gvcpCommands;
    const std::string camera = m_bed->cameraIp(0);
    const QString base = QString::fromStdString(camera.substr(0, camera.rfind('.') + 1));

    for (const QString& bad : {base + "300", base + "1x", QStringLiteral("127.0.0.1"), QStringLiteral("0.1.2.3"),
                               base, base + "99999999999"}) {
        SCOPED_TRACE(bad.toStdString());
        Type(ip, bad);
        EXPECT_EQ(ip->styleSheet(), QStringLiteral("color:red"));
        EXPECT_FALSE(save->isEnabled());
        ip->setFocus();
        QTest::keyClick(ip, Qt::Key_Return);  // Enter is refused like the button
        EXPECT_TRUE(refresh->isEnabled()) << "a save started";
    }
    Type(ip, base + "20");
    EXPECT_TRUE(save->isEnabled());
    // Any contiguous mask of a network with hosts is a camera's mask.
    for (const auto& m : {std::make_pair("255.255.255.128", true), std::make_pair("255.255.254.0", true),
                          std::make_pair("255.255.255.252", true), std::make_pair("255.255.255.254", false),
                          std::make_pair("255.0.255.0", false)}) {
        SCOPED_TRACE(m.first);
        Type(mask, QString::fromLatin1(m.first));
        EXPECT_EQ(mask->styleSheet() == QStringLiteral("color:red"), !m.second);
        EXPECT_EQ(save->isEnabled(), m.second);
    }
    Type(mask, QStringLiteral("255.255.255.0"));
    // A gateway is none or another host of the address's subnet; a change of the address or mask
    // judges it again.
    QLineEdit* gatewayEdit = Child<QLineEdit>("gatewayEdit");
    for (const auto& g : {std::make_pair(QStringLiteral("192.168.200.1"), false), std::make_pair(base + "0", false),
                          std::make_pair(base + "255", false), std::make_pair(base + "20", false),
                          std::make_pair(base + "020", false), std::make_pair(base + "1", true),
                          std::make_pair(QStringLiteral("0.0.0.0"), true)}) {
        SCOPED_TRACE(g.first.toStdString());
        Type(gatewayEdit, g.first);
        EXPECT_EQ(gatewayEdit->styleSheet() == QStringLiteral("color:red"), !g.second);
        EXPECT_EQ(save->isEnabled(), g.second);
    }
    Type(gatewayEdit, base + "1");
    Type(ip, QStringLiteral("192.168.200.5"));
    EXPECT_EQ(gatewayEdit->styleSheet(), QStringLiteral("color:red")) << "the gateway left behind in another subnet";
    EXPECT_FALSE(save->isEnabled());
    Type(ip, base + "20");
    EXPECT_TRUE(save->isEnabled());
    Type(gatewayEdit, QStringLiteral("0.0.0.0"));
    // Every text is valid on its own, but the address is the network itself.
    Type(ip, base + "0");
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(closer.texts.filter(QStringLiteral("not valid")).size(), 1);
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(m_cameras[0]->stats().gvcpCommands, before);

    // The Modify-IP dialog refuses the same way: OK stays off and Enter does nothing.
    QTest::mouseClick(Child<QPushButton>("modifyIpButton"), Qt::LeftButton);
    auto* dialog = qobject_cast<QSetIpAddrDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QSignalSpy accepted(dialog, &QSetIpAddrDlg::SigSetIpDlgOk);
    QLineEdit* dialogIp = dialog->findChild<QLineEdit*>(QStringLiteral("ipEdit"));
    QPushButton* ok = dialog->findChild<QPushButton*>(QStringLiteral("okButton"));
    for (const QString& bad : {QStringLiteral("192.abc.1.5"), QStringLiteral("0.1.2.3"), QStringLiteral("1.2.3.")}) {
        Type(dialogIp, bad);
        EXPECT_FALSE(ok->isEnabled()) << bad.toStdString();
        QTest::keyClick(dialogIp, Qt::Key_Return);
    }
    Type(dialog->findChild<QLineEdit*>(QStringLiteral("maskEdit")), QStringLiteral("1.2.3.4"));
    Type(dialogIp, base + "21");
    EXPECT_FALSE(ok->isEnabled()) << "1.2.3.4 is no mask";
    // A static camera's gateway in the dialog: none or another host of the address's subnet.
    Type(dialog->findChild<QLineEdit*>(QStringLiteral("maskEdit")), QStringLiteral("255.255.255.128"));
    QLineEdit* dialogGateway = dialog->findChild<QLineEdit*>(QStringLiteral("gatewayEdit"));
    ASSERT_TRUE(dialogGateway->isEnabled());
    for (const auto& g : {std::make_pair(QStringLiteral("192.168.200.1"), false), std::make_pair(base + "21", false),
                          std::make_pair(base + "127", false), std::make_pair(base + "200", false),
                          std::make_pair(base + "1", true), std::make_pair(QStringLiteral("0.0.0.0"), true)}) {
        Type(dialogGateway, g.first);
        EXPECT_EQ(ok->isEnabled(), g.second) << g.first.toStdString();
    }
    EXPECT_EQ(accepted.count(), 0);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(m_cameras[0]->stats().gvcpCommands, before);

    // Return in the gateway edit saves once the texts are sound (here: the camera's own values).
    ClickRow(0);
    QLineEdit* gateway = Child<QLineEdit>("gatewayEdit");
    gateway->setFocus();
    ASSERT_TRUE(save->isEnabled());
    QTest::keyClick(gateway, Qt::Key_Return);
    EXPECT_FALSE(refresh->isEnabled()) << "no save started";
    ASSERT_TRUE(WaitForList([] { return true; }));
    EXPECT_GT(m_cameras[0]->stats().gvcpCommands, before);
    EXPECT_EQ(m_cameras[0]->address(), iptest::Ip(camera));
}

TEST_F(IpWindowNetns, InChineseTheStatusAndTypeTextsStillDriveTheWindow) {
    Start(1);
    OpenWindow(1);
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(LM_IPCONFIG_QM_FILE)));
    QCoreApplication::installTranslator(&translator);  // the window refreshes on the language change
    ASSERT_TRUE(WaitForList([&] { return Cell(0, 4) == QString::fromUtf8("\xe7\xa9\xba\xe9\x97\xb2"); }));
    EXPECT_EQ(Cell(0, 5), QString::fromUtf8("\xe9\x9d\x99\xe6\x80\x81IP"));
    ClickRow(0);
    EXPECT_TRUE(Child<QRadioButton>("staticIpRadio")->isChecked()) << "the type was recognised";
    EXPECT_TRUE(Child<QPushButton>("saveButton")->isEnabled()) << "the status was recognised";
    EXPECT_TRUE(Child<QLineEdit>("ipEdit")->isEnabled());
    QCoreApplication::removeTranslator(&translator);
    ASSERT_TRUE(WaitForList([&] { return Cell(0, 4) == QStringLiteral("Free"); }));
}

// Cameras that fill their name fields (a 32-byte model name, 16-byte user name and serial), one
// of them on DHCP: every cell, like every other text of the window (the detail panel names the
// chosen camera), shows whole at the window's size, in English and in Chinese.
TEST_F(IpWindowNetns, EveryCellShowsItsTextWholeInBothLanguages) {
    Start(2, {}, [](unsigned k, sim::CameraOptions& o) {
        o.model = "LMC-A5000-20GC-NIR-Extended-Lens";
        o.userName = k ? "Line 3 Station 7" : "WWWWWWWWWWWWWWWW";
        o.serial = "IPSIM" + std::to_string(k) + "-K12345678A";
    });
    m_cameras[1]->writeRegister(sim::kRegIpConfigCurrent, sim::kIpConfigDhcp | sim::kIpConfigLla);
    OpenWindow(2);
    const auto status = [&] { return m_table->item(0, 4)->text(); };
    ASSERT_EQ(m_table->item(0, 0)->text(), QStringLiteral("LMC-A5000-20GC-NIR-Extended-Lens"));
    const auto expectTextsFit = [&](const char* language) {
        for (int row = 0; row < m_table->rowCount(); ++row) {
            m_table->selectRow(row);
            textfit::ExpectTextsFit(m_window.get(), QStringLiteral("[%1] IP configurator, %2 chosen")
                                                        .arg(QLatin1String(language), m_table->item(row, 1)->text()));
        }
    };
    expectTextsFit("English");
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(LM_IPCONFIG_QM_FILE)));
    QCoreApplication::installTranslator(&translator);  // the window refreshes on the language change
    ASSERT_TRUE(WaitForList([&] { return status() == QString::fromUtf8("\xe7\xa9\xba\xe9\x97\xb2"); }));
    expectTextsFit("Chinese");
    QCoreApplication::removeTranslator(&translator);
    ASSERT_TRUE(WaitForList([&] { return status() == QStringLiteral("Free"); }));
}

TEST_F(IpWindowNetns, ModifyIpPingsRefusesAnAnsweringAddressAndCancelCancels) {
    Start(2);
    const std::string camera = m_bed->cameraIp(0);
    std::string moved;
    ASSERT_NO_FATAL_FAILURE(AddMovedAddress(0, &moved));
    SilenceEcho(0);
    OpenWindow(2);
    MessageCloser closer;
    auto* dialog = OpenModifyIp(0);
    ASSERT_NE(dialog, nullptr);
    QSignalSpy accepted(dialog, &QSetIpAddrDlg::SigSetIpDlgOk);
    QLineEdit* ip = dialog->findChild<QLineEdit*>(QStringLiteral("ipEdit"));
    QPushButton* ok = dialog->findChild<QPushButton*>(QStringLiteral("okButton"));
    QPushButton* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"));

    // The host's own address answers ping.
    Type(ip, QString::fromStdString(m_bed->hostIp(0)));
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !closer.texts.isEmpty(); }, 20000));
    EXPECT_TRUE(closer.texts[0].contains(QStringLiteral("used by other devices")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(accepted.count(), 0);

    // Cancel while the ping of a silent address runs: its late end starts nothing. Meanwhile the
    // address pinged is the one the edit shows: typing is held off.
    Type(ip, QString::fromStdString(moved));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(ok->isEnabled());
    for (const char* name : {"ipEdit", "maskEdit", "gatewayEdit"})
        EXPECT_TRUE(dialog->findChild<QLineEdit*>(QLatin1String(name))->isReadOnly()) << name;
    QTest::keyClicks(ip, QStringLiteral("9"));
    EXPECT_EQ(ip->text(), QString::fromStdString(moved));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return ok->isEnabled(); }, 20000)) << "the ping never ended";
    EXPECT_FALSE(ip->isReadOnly());
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(Child<QPushButton>("refreshButton")->isEnabled()) << "a save started after Cancel";
    EXPECT_EQ(m_cameras[0]->address(), iptest::Ip(camera));

    // Escape closes the dialog like Cancel.
    QTest::mouseClick(Child<QPushButton>("modifyIpButton"), Qt::LeftButton);
    ASSERT_EQ(QApplication::activeModalWidget(), dialog);
    Type(ip, QString::fromStdString(moved));
    QTest::keyClick(ip, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(accepted.count(), 0);

    // Again without Cancel: the silent address is taken and the list follows.
    QTest::mouseClick(Child<QPushButton>("modifyIpButton"), Qt::LeftButton);
    ASSERT_EQ(QApplication::activeModalWidget(), dialog);
    Type(ip, QString::fromStdString(moved));
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return accepted.count() == 1; }, 20000));
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(WaitForList([&] { return Cell(0, 6) == QString::fromStdString(moved); }));
    EXPECT_EQ(m_cameras[0]->address(), iptest::Ip(moved));
    // A static camera keeps the address it was given across a restart.
    EXPECT_EQ(m_cameras[0]->readRegister(sim::kRegPersistentIp), iptest::Ip(moved));
}

// From the window: another camera's address written with a leading zero is refused as in use, and a
// force IP whose acknowledge is lost is told as possibly taken, with the list showing where the
// camera went.
TEST_F(IpWindowNetns, ALeadingZeroIsNoNewAddressAndALostAcknowledgeRefreshesTheList) {
    Start(2);
    std::string moved;
    ASSERT_NO_FATAL_FAILURE(AddMovedAddress(0, &moved));
    SilenceEcho(0);
    SilenceEcho(1);  // only the list tells that camera 1's address is taken
    OpenWindow(2);
    MessageCloser closer;
    ClickRow(0);
    QLineEdit* ip = Child<QLineEdit>("ipEdit");
    QPushButton* save = Child<QPushButton>("saveButton");
    QString taken = Cell(1, 6);
    taken.insert(taken.lastIndexOf('.') + 1, QLatin1Char('0'));
    const uint64_t before = m_cameras[0]->stats().gvcpCommands;
    Type(ip, taken);
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(WaitForList([] { return true; }));
    EXPECT_EQ(closer.texts.filter(QStringLiteral("used by other devices")).size(), 1) << closer.texts.join('|').toStdString();
    EXPECT_EQ(m_cameras[0]->stats().gvcpCommands, before);
    EXPECT_EQ(m_cameras[0]->address(), iptest::Ip(m_bed->cameraIp(0)));

    sim::Faults lost;
    lost.ackDropPermille = 1000;
    m_cameras[0]->setFaults(lost);
    ClickRow(0);
    Type(ip, QString::fromStdString(moved));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !closer.texts.filter(QStringLiteral("may have taken")).isEmpty(); }, 30000))
        << closer.texts.join('|').toStdString();
    m_cameras[0]->setFaults(sim::Faults());
    ASSERT_TRUE(WaitForList([&] { return Cell(0, 6) == QString::fromStdString(moved); }));
    EXPECT_EQ(m_cameras[0]->address(), iptest::Ip(moved));
}

// A camera whose user ID fills its 16 bytes: a save that leaves the ID alone keeps it whole, and a
// typed ID is written with as many of its bytes as the camera holds.
TEST_F(IpWindowNetns, AFullUserIdIsKeptAndOnlyATypedOneIsWritten) {
    Start(1, {}, [](unsigned, sim::CameraOptions& o) { o.userName = "Line 3 Station 7"; });
    OpenWindow(1);
    MessageCloser closer;
    ClickRow(0);
    QLineEdit* userId = Child<QLineEdit>("userIdEdit");
    QPushButton* save = Child<QPushButton>("saveButton");
    ASSERT_EQ(userId->text(), QStringLiteral("Line 3 Station 7"));
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(WaitForList([] { return true; }));
    EXPECT_EQ(UserName(0), "Line 3 Station 7");
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Line 3 Station 7"));

    ClickRow(0);
    Type(userId, QStringLiteral("Line 4 Station 12"));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(WaitForList([&] { return Cell(0, 1) == QStringLiteral("Line 4 Station 1"); }));
    EXPECT_EQ(UserName(0), "Line 4 Station 1");
    EXPECT_TRUE(closer.texts.isEmpty()) << closer.texts.join('|').toStdString();
}

// Without a usable ping (here: none on the search path) the user is told that an address could not
// be checked, decides in the dialog, and the save says so again; the camera still moves.
TEST_F(IpWindowNetns, WithoutAUsablePingTheUserIsToldThatTheCheckCouldNotRun) {
    Start(1);
    std::string moved;
    ASSERT_NO_FATAL_FAILURE(AddMovedAddress(0, &moved));
    OpenWindow(1);
    QTemporaryDir noPing;
    ASSERT_TRUE(noPing.isValid());
    // The search path comes back however the test ends: the bed's own commands need it.
    struct PathBack {
        QByteArray path = qgetenv("PATH");
        ~PathBack() { qputenv("PATH", path); }
    } pathBack;
    qputenv("PATH", noPing.path().toLocal8Bit());
    MessageCloser closer;
    auto* dialog = OpenModifyIp(0);
    ASSERT_NE(dialog, nullptr);
    QSignalSpy accepted(dialog, &QSetIpAddrDlg::SigSetIpDlgOk);
    Type(dialog->findChild<QLineEdit*>(QStringLiteral("ipEdit")), QString::fromStdString(moved));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return accepted.count() == 1; }, 20000));
    ASSERT_TRUE(WaitForList([&] { return Cell(0, 6) == QString::fromStdString(moved); }));
    EXPECT_EQ(m_cameras[0]->address(), iptest::Ip(moved));
    const QStringList told = closer.texts.filter(QStringLiteral("could not be checked"));
    ASSERT_EQ(told.size(), 2) << closer.texts.join('|').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("anyway?"))) << "the dialog asks";
}

// A camera whose user ID is not UTF-8 lists it with U+FFFD in place of the stray bytes; written
// back, that text would replace them. A save that leaves the ID alone (here: a new address) keeps
// every byte the camera holds.
TEST_F(IpWindowNetns, AnUntouchedUserIdKeepsItsBytesThoughTheyAreNoUtf8) {
    // 16 bytes, no terminator; as UTF-8 text with U+FFFD it would take 24.
    const std::string raw("Cam \xff\xfe\xc0\xaf Line 7!", 16);
    Start(1, {}, [&](unsigned, sim::CameraOptions& o) { o.userName = raw; });
    std::string moved;
    ASSERT_NO_FATAL_FAILURE(AddMovedAddress(0, &moved));
    SilenceEcho(0);
    ASSERT_EQ(UserIdBytes(0), raw);
    OpenWindow(1);
    MessageCloser closer;
    ClickRow(0);
    QLineEdit* userId = Child<QLineEdit>("userIdEdit");
    ASSERT_TRUE(userId->text().contains(QChar(QChar::ReplacementCharacter))) << "the stray bytes show as U+FFFD";
    Type(Child<QLineEdit>("ipEdit"), QString::fromStdString(moved));
    QPushButton* save = Child<QPushButton>("saveButton");
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(WaitForList([&] { return Cell(0, 6) == QString::fromStdString(moved); }));
    EXPECT_EQ(m_cameras[0]->address(), iptest::Ip(moved));
    EXPECT_EQ(UserIdBytes(0), raw) << "the user ID was written back as text";
    EXPECT_TRUE(closer.texts.isEmpty()) << closer.texts.join('|').toStdString();
}

// A static camera whose gateway lies outside its subnet opens with the gateway red and Save off:
// both say why when hovered (with the range the gateway must lie in), in English and in Chinese,
// each tip whole on the screen; a gateway of the subnet takes the reason away.
TEST_F(IpWindowNetns, AGatewayOutsideTheSubnetSaysWhySaveIsOff) {
    Start(1);
    m_cameras[0]->writeRegister(sim::kRegCurrentGateway, iptest::Ip("192.168.200.1"));
    OpenWindow(1);
    const std::string camera = m_bed->cameraIp(0);
    const QString base = QString::fromStdString(camera.substr(0, camera.rfind('.') + 1));
    QLineEdit* gateway = Child<QLineEdit>("gatewayEdit");
    QPushButton* save = Child<QPushButton>("saveButton");
    const QString english = QStringLiteral(
        "The default gateway must be another address of the IP address's subnet, from %1 to %2, or 0.0.0.0 for none.");
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(LM_IPCONFIG_QM_FILE)));
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        if (chinese) {
            QCoreApplication::installTranslator(&translator);  // the window refreshes on the language change
            ASSERT_TRUE(WaitForList([&] { return Cell(0, 4) == QString::fromUtf8("\xe7\xa9\xba\xe9\x97\xb2"); }));
        }
        const QString reason = QCoreApplication::translate("MainWidget", english.toUtf8().constData())
                                   .arg(base + QStringLiteral("1"), base + QStringLiteral("254"));
        if (chinese) {
            ASSERT_NE(reason.left(20), english.left(20)) << "no Chinese text for the reason";
        }
        ClickRow(0);
        ASSERT_TRUE(Child<QRadioButton>("staticIpRadio")->isChecked());
        ASSERT_EQ(gateway->text(), QStringLiteral("192.168.200.1"));
        EXPECT_EQ(gateway->styleSheet(), QStringLiteral("color:red"));
        EXPECT_FALSE(save->isEnabled());
        for (QWidget* hovered : std::initializer_list<QWidget*>{gateway, save}) {
            SCOPED_TRACE(hovered->objectName().toStdString());
            EXPECT_EQ(hovered->toolTip(), reason);
            QWidget* tip = HoverTip(hovered);
            ASSERT_NE(tip, nullptr) << "no tip shows";
            EXPECT_EQ(QToolTip::text(), reason);
            EXPECT_TRUE(tip->screen()->geometry().contains(tip->frameGeometry())) << "the tip runs off the screen";
            textfit::ExpectTextsFit(tip, QStringLiteral("gateway tip"));
        }
        // A gateway of the subnet: no reason left, Save is back.
        Type(gateway, base + QStringLiteral("1"));
        EXPECT_NE(gateway->styleSheet(), QStringLiteral("color:red"));
        EXPECT_TRUE(save->isEnabled());
        EXPECT_TRUE(gateway->toolTip().isEmpty()) << gateway->toolTip().toStdString();
        EXPECT_TRUE(save->toolTip().isEmpty()) << save->toolTip().toStdString();
        EXPECT_EQ(HoverTip(gateway), nullptr);
        // Text that is no address at all is told so.
        Type(gateway, base);
        EXPECT_FALSE(save->isEnabled());
        EXPECT_EQ(save->toolTip(), QCoreApplication::translate(
                                       "MainWidget", "The default gateway must be an IP address, or 0.0.0.0 for none."));
        EXPECT_EQ(gateway->toolTip(), save->toolTip());
    }
    QCoreApplication::removeTranslator(&translator);
    ASSERT_TRUE(WaitForList([&] { return Cell(0, 4) == QStringLiteral("Free"); }));
}

// The Modify-IP dialog takes the ping's answer for what its IP edit holds when the ping ends. Text
// that is no address there (ping tells nothing of it) is refused, not accepted as silent.
TEST_F(IpWindowNetns, APingAnswerIsNotTakenForTextThatIsNoAddress) {
    Start(1);
    std::string moved;
    ASSERT_NO_FATAL_FAILURE(AddMovedAddress(0, &moved));
    SilenceEcho(0);
    const std::string camera = m_bed->cameraIp(0);
    const QString base = QString::fromStdString(camera.substr(0, camera.rfind('.') + 1));
    OpenWindow(1);
    MessageCloser closer;
    auto* dialog = OpenModifyIp(0);
    ASSERT_NE(dialog, nullptr);
    QSignalSpy accepted(dialog, &QSetIpAddrDlg::SigSetIpDlgOk);
    QLineEdit* ip = dialog->findChild<QLineEdit*>(QStringLiteral("ipEdit"));
    QPushButton* ok = dialog->findChild<QPushButton*>(QStringLiteral("okButton"));
    for (const QString& unfinished : {base, QStringLiteral("10.1.1."), base + QStringLiteral("x")}) {
        SCOPED_TRACE(unfinished.toStdString());
        Type(ip, QString::fromStdString(moved));
        ASSERT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_FALSE(ok->isEnabled()) << "no ping started";
        // Before the ping's end can be handled (it comes through the event loop), the edit's text
        // changes in a way that its being read-only does not hold off.
        ip->setText(unfinished);
        ASSERT_TRUE(WaitUntil([&] { return !ip->isReadOnly(); }, 20000)) << "the ping never ended";
        EXPECT_EQ(accepted.count(), 0);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(ip->text(), unfinished);
        EXPECT_FALSE(ok->isEnabled());
    }
    EXPECT_TRUE(closer.texts.isEmpty()) << closer.texts.join('|').toStdString();
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    EXPECT_TRUE(Child<QPushButton>("refreshButton")->isEnabled()) << "a save started";
    EXPECT_EQ(m_cameras[0]->address(), iptest::Ip(camera));
}

}  // namespace
