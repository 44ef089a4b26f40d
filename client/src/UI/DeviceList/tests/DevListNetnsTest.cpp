// The Device dock, its dialogs and the embedded-information panel against two simulated GigE
// cameras, each behind its own interface of the bed's host namespace, in which this whole
// program runs (its threads and the ping processes inherit it). Camera 0 sits in its host
// interface's subnet; camera 1 answers from another subnet until its address is forced.
// Screenshots go to shots/ beside the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>

#include <arpa/inet.h>

#include <memory>
#include <string>
#include <vector>

#include "QKitStyle.h"
#include "UntouchedFolder.h"
#include "DevListTestSupport.h"
#include "HangReport.h"
#include "QAddCameraWidget.h"
#include "QCameraNotice.h"
#include "QCameraRef.h"
#include "QCheckBoxEx.h"
#include "QDeviceDetectThread.h"
#include "QImageButton.h"
#include <QClipboard>
#include "QDevListWidget.h"
#include "QEmbededdedImgInfoWidget.h"
#include "QFileAccessDlg.h"
#include "QForceIPWidget.h"
#include "QPropertyComboBox.h"
#include <QPushButton>
#include "QLocalCfg.h"
#include "QPingThread.h"
#include "QTreeWidgetEx.h"
#include "gigesim/Camera.h"
#include "gigesim/Description.h"
#include "gigesim/Protocol.h"
#include "gigesim/TestPattern.h"
#include "netns/NetnsBed.h"
#include "netns/ThreadInNamespace.h"

using namespace devlisttest;
namespace sim = lm::gigesim;

namespace {

QString AppDir() { return QCoreApplication::applicationDirPath(); }

unsigned int Ip(const std::string& text) {
    in_addr a{};
    inet_pton(AF_INET, text.c_str(), &a);
    return ntohl(a.s_addr);
}

void Shot(QWidget* w, const QString& name) {
    QDir().mkpath(AppDir() + "/shots");
    w->grab().save(AppDir() + "/shots/" + name + ".png");
}

// The window the camera reports to; what it is told does not matter here.
class PanelShown : public QCameraNotice {
public:
    void OnShowMsg(QString, QString, int) override {}
    void OnShowSaveMsg(QString, QString) override {}
    void UpdateCaptureBtnAndAction(bool) override {}
    void OnStopRecording() override {}
};

// The simulator's description with its embedded-information features in scratch memory instead:
// the layout word "FrameSpecInfo_Reg" and a selector that offers the items 0 to 7 only.
constexpr uint32_t kLayoutReg = sim::kDevScratchBase;
constexpr uint32_t kSelectorReg = sim::kDevScratchBase + 4;

std::string IntReg(const char* name, uint32_t address) {
    return std::string("<IntReg Name=\"") + name + "\" NameSpace=\"Custom\"><Address>" +
           QString("0x%1").arg(address, 0, 16).toStdString() +
           "</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable>"
           "<Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n";
}

QString WriteEmbeddedDescription() {
    const std::vector<uint8_t> builtin =
        sim::builtinDescriptionWithout({"FrameSpecInfoSelector", "FrameSpecInfoSelectorReg", "FrameSpecInfo_Reg"});
    std::string xml(builtin.begin(), builtin.end());
    std::string extra = "<Enumeration Name=\"FrameSpecInfoSelector\" NameSpace=\"Custom\">\n";
    for (int k = 0; k < 8; ++k)
        extra += "<EnumEntry Name=\"Item" + std::to_string(k) + "\"><Value>" + std::to_string(k) + "</Value></EnumEntry>\n";
    extra += "<pValue>FrameSpecInfoSelectorReg</pValue></Enumeration>\n";
    extra += IntReg("FrameSpecInfoSelectorReg", kSelectorReg);
    extra += IntReg("FrameSpecInfo_Reg", kLayoutReg);
    const std::size_t at = xml.find("<Port Name=\"Device\"");
    if (at == std::string::npos) return QString();
    xml.insert(at, extra);
    const QString path = AppDir() + "/embedded-sim.xml";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    file.write(xml.data(), qint64(xml.size()));
    return path;
}

int KindOf(QTreeWidgetItem* item) { return item ? item->data(0, Qt::UserRole).toSize().width() : 0; }
long IdOf(QTreeWidgetItem* item) { return item ? item->data(0, Qt::UserRole).toSize().height() : -1; }

class DevListNetns : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
        bed_ = std::make_unique<lm::netns::NetnsBed>(lm::netns::BedOptions{2, 1500});
        ASSERT_TRUE(bed_->ok()) << bed_->error();
        const QString description = WriteEmbeddedDescription();
        ASSERT_FALSE(description.isEmpty());
        // Camera 1 answers from 192.168.77.2, a subnet the host has a route to but no address in;
        // its bed address 10.x.2.2 stays on its interface for the force IP to move to.
        ASSERT_EQ(bed_->runCommandIn(bed_->camera(1), {"ip", "addr", "add", "192.168.77.2/24", "dev",
                                                        bed_->cameraInterface(1)}),
                  0);
        ASSERT_EQ(bed_->runCommandIn(bed_->host(), {"ip", "route", "add", "192.168.77.0/24", "dev",
                                                     bed_->hostInterface(1)}),
                  0);
        // Only the host answers ping: a camera's address counts as taken through the registry alone.
        for (unsigned k = 0; k < 2; ++k)
            ASSERT_EQ(bed_->runCommandIn(bed_->camera(k), {"sysctl", "-qw", "net.ipv4.icmp_echo_ignore_all=1"}), 0);
        // The first interface has a default gateway (in its own subnet, nobody answers there).
        gateway_ = bed_->hostIp(0).substr(0, bed_->hostIp(0).rfind('.')) + ".254";
        ASSERT_EQ(bed_->runCommandIn(bed_->host(), {"ip", "route", "add", "default", "via", gateway_, "dev",
                                                     bed_->hostInterface(0)}),
                  0);
        for (unsigned k = 0; k < 2; ++k) {
            sim::CameraOptions o;
            o.interface = k == 0 ? bed_->cameraInterface(0) : std::string("192.168.77.2");
            o.serial = "DEVLIST" + std::to_string(k);
            o.userName = k == 0 ? (userName_.empty() ? "left" : userName_) : "";
            if (k == 1 && !model_.empty()) o.model = model_;
            o.width = 64;
            o.height = 48;
            o.frameRate = 25;
            o.descriptionFile = description.toStdString();
            std::string error;
            bool ok = false;
            bed_->runIn(bed_->camera(k), [&] {
                sims_.push_back(std::make_unique<sim::Camera>(o));
                ok = sims_.back()->start(&error);
            });
            ASSERT_TRUE(ok) << error;
        }
        host_ = std::make_unique<lm::netns::ThreadInNamespace>(bed_->host());
        ASSERT_TRUE(host_->ok());
        QLocalCfg* cfg = QLocalCfg::Instance();
        ASSERT_TRUE(cfg);
        cfg->SetAutoScanNewDev(false);
    }

    void TearDown() override {
        if (host_) {
            // Every camera object goes while we are still in the namespace its sockets live in.
            if (QCameraContainer* registry = QCameraContainer::Instance()) {
                std::vector<long> ids;
                for (int i = 0; i < registry->GetTotalCameraNum(); ++i) {
                    QCamera* camera = registry->GetCameraByIndex(i);
                    if (!camera) break;
                    ids.push_back(camera->GetCameraID());
                    camera->ReleaseRef();
                }
                for (long id : ids) {
                    {
                        QCameraRef camera(id);
                        if (camera && camera->IsConnect()) {
                            camera->m_pCentralWindow = nullptr;
                            camera->CloseCamera();
                        }
                    }
                    registry->DelCameraByID(id);
                }
            }
        }
        host_.reset();
        sims_.clear();
        bed_.reset();
    }

    // The list just made shown, once a pass has listed both cameras (listedBy: every pass).
    static void ShowUntilBothListed(QDevListWidget& list, QMap<QString, int>* listedBy = nullptr) {
        ASSERT_TRUE(PassesUntilListed(list, {"DEVLIST0", "DEVLIST1"}, listedBy));
        list.resize(420, 520);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    // Detection passes until one ends with every camera named listed. A pass ends 100 ms after
    // the last answer it had, so a camera whose answer a loaded machine holds back longer is
    // missing from it: the next pass is then asked for, as a user asks with the refresh button.
    // One is asked for only once the last has ended (a refresh starts none while one runs), so
    // none runs when this returns. listedBy counts, per camera, the passes that ended listing it
    // from the call on (every pass, when no event was handled since the list was made): after
    // more than one, its item shows what a pass that finds a camera again shows.
    static ::testing::AssertionResult PassesUntilListed(QDevListWidget& list, const QStringList& serials,
                                                        QMap<QString, int>* listedBy = nullptr) {
        auto listed = [&] {
            for (const QString& serial : serials)
                if (!CameraItem(list, serial)) return false;
            return true;
        };
        int passes = 0;
        QMap<QString, int> counts;
        const QMetaObject::Connection counting = QObject::connect(&list, &QDevListWidget::SigUpdatePreTitle, [&] {
            ++passes;
            for (const QString& serial : serials)
                if (CameraItem(list, serial)) ++counts[serial];
        });
        QThread* detection = list.DetectThread();
        const bool done = WaitFor([&] {
            if (detection->isRunning()) return false;
            // What the pass that ended sent reaches the tree before it is read.
            QCoreApplication::sendPostedEvents(&list, QEvent::MetaCall);
            if (listed()) return true;
            QMetaObject::invokeMethod(&list, "OnBtnRefresh");
            return false;
        });
        QObject::disconnect(counting);
        if (listedBy) *listedBy = counts;
        if (done) return ::testing::AssertionSuccess();
        QStringList items;
        for (QTreeWidgetItemIterator it(list.Tree()); *it; ++it) items << (*it)->text(0);
        return ::testing::AssertionFailure() << "waited for a pass to list " << serials.join(" and ").toStdString()
                                             << ": " << passes << " passes ended, the tree holds "
                                             << items.join(" | ").toStdString();
    }
    // The camera item whose label carries this serial, or null.
    static QTreeWidgetItem* CameraItem(QDevListWidget& list, const QString& serial) {
        for (QTreeWidgetItemIterator it(list.Tree()); *it; ++it)
            if (KindOf(*it) == DEV_ITEM_GIGE_CAMERA && (*it)->text(0).contains(serial)) return *it;
        return nullptr;
    }
    static QTreeWidgetItem* InterfaceItem(QDevListWidget& list, const std::string& address) {
        for (QTreeWidgetItemIterator it(list.Tree()); *it; ++it)
            if (KindOf(*it) == DEV_ITEM_NETWORK && unsigned(IdOf(*it)) == Ip(address)) return *it;
        return nullptr;
    }
    // A double click as the tree reports it (the synthetic click pair of QTest does not reach
    // the view's double-click handling on every platform).
    static void DoubleClick(QTreeWidgetItem* item) {
        QTreeWidget* tree = item->treeWidget();
        tree->scrollToItem(item);
        tree->setCurrentItem(item);
        emit tree->itemDoubleClicked(item, 0);
    }
    // A refresh starts no pass while one still runs, so the waits ask again until it holds.
    static bool RefreshedUntil(QDevListWidget& list, const std::function<bool()>& done) {
        if (done()) return true;
        QMetaObject::invokeMethod(&list, "OnBtnRefresh");
        return false;
    }
    static QColor Colour(QTreeWidgetItem* item) { return item->data(0, Qt::ForegroundRole).value<QBrush>().color(); }
    std::string Subnet(unsigned k, int host) const {
        const std::string a = bed_->hostIp(k);
        return a.substr(0, a.rfind('.') + 1) + std::to_string(host);
    }

    std::unique_ptr<lm::netns::NetnsBed> bed_;
    std::vector<std::unique_ptr<sim::Camera>> sims_;
    std::unique_ptr<lm::netns::ThreadInNamespace> host_;
    std::string gateway_;
    // Camera 0's user name and camera 1's model name, when a test sets them before SetUp.
    std::string userName_;
    std::string model_;
};

// Cameras whose names look like markup: the device list shows them as they stand, in the items
// and their tool tips, and never opens the file an `<img src=...>` names.
class DevListMarkupNames : public DevListNetns {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Ok());
        userName_ = "<b>cam</b>";
        model_ = QStringLiteral("<img src=%1>").arg(folder_.Image()).toStdString();
        ASSERT_LT(model_.size(), 32u);  // the model field's size
        DevListNetns::SetUp();
    }
    UntouchedFolder folder_;
};

TEST_F(DevListMarkupNames, NamesAreShownAsTheyStandAndNoFileIsOpened) {
    QDevListWidget list;
    ASSERT_NO_FATAL_FAILURE(ShowUntilBothListed(list));
    QTreeWidgetItem* named = CameraItem(list, "DEVLIST0");
    QTreeWidgetItem* model = CameraItem(list, "DEVLIST1");
    const QString user = QString::fromStdString(userName_);
    const QString img = QString::fromStdString(model_);
    EXPECT_EQ(named->text(0), user + "(DEVLIST0)");
    EXPECT_TRUE(model->text(0).contains(img + "(DEVLIST1)")) << model->text(0).toStdString();
    (void)list.grab();
    for (QTreeWidgetItem* item : {named, model}) {
        list.Tree()->scrollToItem(item);
        list.Tree()->setCurrentItem(item);
        const QString tip = HoverToolTip(list.Tree(), list.Tree()->currentIndex());
        EXPECT_TRUE(tip.contains(item->text(0).left(item->text(0).indexOf("(DEVLIST")))) << tip.toStdString();
        EXPECT_TRUE(tip.contains("Serial Number:")) << tip.toStdString();
    }
    EXPECT_FALSE(folder_.Opened());
}

TEST_F(DevListNetns, InterfacesReachabilityForceIpAddByAddressAndAutoRefresh) {
    QDevListWidget list;
    // Each camera under the interface it answered on; camera 1 is outside that interface's subnet.
    QMap<QString, int> listedBy;
    ASSERT_NO_FATAL_FAILURE(ShowUntilBothListed(list, &listedBy));
    QTreeWidgetItem* left = CameraItem(list, "DEVLIST0");
    QTreeWidgetItem* right = CameraItem(list, "DEVLIST1");
    QTreeWidgetItem* if0 = InterfaceItem(list, bed_->hostIp(0));
    QTreeWidgetItem* if1 = InterfaceItem(list, bed_->hostIp(1));
    ASSERT_TRUE(if0 && if1);
    EXPECT_EQ(if0->text(0), QString::fromStdString(bed_->hostInterface(0) + "[" + bed_->hostIp(0) + "]"));
    EXPECT_EQ(left->parent(), if0);
    EXPECT_EQ(right->parent(), if1);
    // Neither loopback nor the IPv6 addresses of the links make an item.
    EXPECT_EQ(list.Tree()->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(left->text(0), "left(DEVLIST0)");
    EXPECT_EQ(right->text(0), "Lumo TestGigE Simulator(DEVLIST1)(Unreachable)");
    // Grey as a new camera's item; a shade lighter once a later pass found it again.
    EXPECT_EQ(Colour(right), listedBy.value("DEVLIST1") == 1 ? QColor(169, 169, 169) : QColor(196, 196, 196));
    EXPECT_TRUE(right->data(0, QDevListWidget::kInfoRole).toString().contains("IP Address:         192.168.77.2"));
    // The gateway line shows the interface's gateway; an interface without one shows none (and
    // never its broadcast address).
    const QString tip0 = if0->data(0, QDevListWidget::kInfoRole).toString();
    const QString tip1 = if1->data(0, QDevListWidget::kInfoRole).toString();
    EXPECT_TRUE(tip0.endsWith("Default Gateway:  " + QString::fromStdString(gateway_))) << tip0.toStdString();
    EXPECT_TRUE(tip1.endsWith("Default Gateway:  ")) << tip1.toStdString();
    EXPECT_FALSE(tip1.contains(QString::fromStdString(Subnet(1, 255))));
    Shot(&list, "devlist-01-interfaces");

    // Double-clicking the unreachable camera opens "Edit IP Address" instead of the camera. The
    // host's own address answers ping; camera 0's does not, but camera 0 has it; camera 1's
    // spare bed address is free and is forced onto it. Camera 1 is the current camera from here
    // on, as the camera the user goes on to open: a pass that misses it (on a loaded machine)
    // keeps it, so it keeps its id and item.
    QSignalSpy opened(&list, &QDevListWidget::SigOnOpenCamera);
    const long rightId = IdOf(right);
    QCameraContainer::Instance()->SetCurrentCameraID(rightId);
    const QStringList tries{QString::fromStdString(bed_->hostIp(1)), QString::fromStdString(bed_->cameraIp(0)),
                            QString::fromStdString(bed_->cameraIp(1))};
    {
    ModalDriver driver;
    driver.dialogClass = "QForceIPWidget";
    int sent = 0;
    bool okDisabledWhilePinging = false;
    QString firstShown;
    driver.onDialog = [&](QDialog* d) {
        auto* w = static_cast<QForceIPWidget*>(d);
        if (sent == 0) firstShown = w->IPEdit()->text();
        if (!w->GetOKBtn()->isEnabled()) {
            okDisabledWhilePinging = true;
            return;
        }
        if (driver.messages.size() < sent || sent >= tries.size()) return;
        if (sent == 2) Shot(w, "devlist-02-force-ip");
        w->IPEdit()->setText(tries[sent++]);
        QTest::mouseClick(w->GetOKBtn(), Qt::LeftButton);
        if (!w->GetOKBtn()->isEnabled()) okDisabledWhilePinging = true;
    };
    DoubleClick(right);
    driver.onDialog = nullptr;
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(firstShown, "192.168.77.2");
    EXPECT_TRUE(okDisabledWhilePinging);
    ASSERT_EQ(driver.messages.size(), 2) << driver.messages.join("\n").toStdString();
    for (const QString& m : driver.messages) EXPECT_TRUE(m.contains("The IP address is used by other device."));
    }  // the driver goes: message boxes from here on belong to the next one
    ASSERT_TRUE(WaitFor([&] { return sims_[1]->address() == Ip(bed_->cameraIp(1)); }));
    // The refresh after the force (or the next, after a pass that missed it) finds it reachable:
    // same camera, same item, new colour.
    ASSERT_TRUE(WaitFor([&] {
        return RefreshedUntil(list, [&] {
            QTreeWidgetItem* item = CameraItem(list, "DEVLIST1");
            return item && !item->text(0).contains("(Unreachable)") && Colour(item) == QColor(0, 0, 102);
        });
    }));
    EXPECT_EQ(IdOf(CameraItem(list, "DEVLIST1")), rightId);
    EXPECT_EQ(sims_[0]->address(), Ip(bed_->cameraIp(0))) << "camera 0 was never touched";
    DoubleClick(CameraItem(list, "DEVLIST1"));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toLongLong(), rightId);

    // Auto-refresh: the box starts the 30 s timer and stores the setting; the test then lets it
    // tick faster and watches camera 0 leave and come back on the timer alone.
    QCheckBoxEx* autoRefresh = list.findChild<QCheckBoxEx*>();
    ASSERT_TRUE(autoRefresh);
    autoRefresh->click();
    QTimer* timer = nullptr;
    for (QTimer* t : list.findChildren<QTimer*>())
        if (t->isActive() && t->interval() == 30000) timer = t;
    ASSERT_TRUE(timer) << "no 30 s auto-refresh timer";
    EXPECT_TRUE(QLocalCfg::Instance()->GetAutoScanNewDev());
    timer->setInterval(300);
    sims_[0]->setSilent(true);
    ASSERT_TRUE(WaitFor([&] { return !CameraItem(list, "DEVLIST0"); }));
    sims_[0]->setSilent(false);
    ASSERT_TRUE(WaitFor([&] { return CameraItem(list, "DEVLIST0") != nullptr; }));
    EXPECT_EQ(CameraItem(list, "DEVLIST0")->parent(), InterfaceItem(list, bed_->hostIp(0)));

    // Camera 0 stops answering discovery (it still answers its address): the next passes drop
    // it, and it comes back only by address, as a remote camera under its interface.
    ASSERT_EQ(bed_->runCommandIn(bed_->camera(0), {"nft", "add", "table", "inet", "lmdevlist"}), 0);
    ASSERT_EQ(bed_->runCommandIn(bed_->camera(0), {"nft", "add", "chain", "inet", "lmdevlist", "in", "{", "type",
                                                    "filter", "hook", "input", "priority", "0", ";", "policy",
                                                    "accept", ";", "}"}),
              0);
    ASSERT_EQ(bed_->runCommandIn(bed_->camera(0), {"nft", "add", "rule", "inet", "lmdevlist", "in", "udp", "dport",
                                                    "3956", "meta", "pkttype", "broadcast", "drop"}),
              0);
    ASSERT_TRUE(WaitFor([&] { return !CameraItem(list, "DEVLIST0"); }));

    CentralStandIn central;
    central.nHostInterface = Ip(bed_->hostIp(0));
    long added = -1;
    {
        QAddCameraWidget dialog(&central, 2);
        ASSERT_TRUE(dialog.InitWidget());
        ModalDriver addDriver;
        addDriver.dialogClass = "QAddCameraWidget";
        const QStringList addresses{QString::fromStdString(Subnet(0, 77)), QString::fromStdString(bed_->cameraIp(0))};
        int step = 0;
        addDriver.onDialog = [&](QDialog* d) {
            auto* w = static_cast<QAddCameraWidget*>(d);
            if (addDriver.messages.size() < step || step >= addresses.size()) return;
            w->IPEdit()->setText(addresses[step++]);
            QTest::mouseClick(w->GetOKBtn(), Qt::LeftButton);
        };
        const int result = dialog.exec(false);
        ASSERT_EQ(result, 1) << addDriver.messages.join("\n").toStdString() << " after " << central.calls << " calls";
        EXPECT_FALSE(addDriver.timedOut);
        // Nobody at .77: the failure is told and the dialog stays for the next try.
        ASSERT_EQ(addDriver.messages.size(), 1);
        EXPECT_TRUE(addDriver.messages[0].contains("Failed to add the camera."));
        EXPECT_EQ(central.calls, 2);
        EXPECT_EQ(dialog.GetCameraIP(), QString::fromStdString(bed_->cameraIp(0)));
        added = dialog.GetCameraID();
    }
    ASSERT_GT(added, 0);
    list.OnAddRemoteCamera(added);
    QTreeWidgetItem* remote = nullptr;
    for (QTreeWidgetItemIterator it(list.Tree()); *it; ++it)
        if (KindOf(*it) == DEV_ITEM_GIGE_CAMERA && IdOf(*it) == added) remote = *it;
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->parent(), InterfaceItem(list, bed_->hostIp(0)));
    EXPECT_EQ(list.Tree()->currentItem(), remote);
    // Every pass end reads the remote camera's name again; the passes never drop it.
    ASSERT_TRUE(WaitFor([&] { return remote->text(0) == "left (DEVLIST0)"; }));
    QSignalSpy passes(&list, &QDevListWidget::SigUpdatePreTitle);
    ASSERT_TRUE(WaitFor([&] { return passes.count() >= 2; }));
    EXPECT_EQ(CameraItem(list, "DEVLIST0"), remote);
    {
        QCameraRef camera(added);
        ASSERT_TRUE(camera);
        EXPECT_TRUE(camera->GetRemoteCamera());
    }
    Shot(&list, "devlist-03-remote-and-reachable");

    // Adding an address the client already has reuses that camera and makes nothing.
    {
        QAddCameraWidget dialog(&central, 2);
        ASSERT_TRUE(dialog.InitWidget());
        dialog.IPEdit()->setText(QString::fromStdString(bed_->cameraIp(1)));
        ModalDriver again;
        again.dialogClass = "QAddCameraWidget";
        again.onDialog = [&](QDialog* d) { QTest::mouseClick(static_cast<QAddCameraWidget*>(d)->GetOKBtn(), Qt::LeftButton); };
        ASSERT_EQ(dialog.exec(false), 1);
        EXPECT_EQ(dialog.GetCameraID(), rightId);
        EXPECT_EQ(central.calls, 2);
    }
    // The tree then selects that camera and places nothing new.
    int items = 0;
    for (QTreeWidgetItemIterator it(list.Tree()); *it; ++it) ++items;
    list.OnAddRemoteCamera(rightId);
    EXPECT_EQ(list.Tree()->currentItem(), CameraItem(list, "DEVLIST1"));
    int itemsAfter = 0;
    for (QTreeWidgetItemIterator it(list.Tree()); *it; ++it) ++itemsAfter;
    EXPECT_EQ(itemsAfter, items);
    autoRefresh->click();
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(QLocalCfg::Instance()->GetAutoScanNewDev());
    QCameraContainer::Instance()->SetCurrentCameraID(-1);
}

// A second address on the host's interface puts camera 1 in reach; the interface stays one
// item, labelled with its first address at start and with its last after a refresh.
TEST_F(DevListNetns, AnInterfaceWithTwoAddressesIsOneItemAndReachesBothSubnets) {
    ASSERT_EQ(bed_->runCommandIn(bed_->host(), {"ip", "addr", "add", "192.168.77.1/24", "dev", bed_->hostInterface(1)}), 0);
    QDevListWidget list;
    QTreeWidgetItem* iface = InterfaceItem(list, bed_->hostIp(1));
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->text(0), QString::fromStdString(bed_->hostInterface(1) + "[" + bed_->hostIp(1) + "]"));
    // (A pass that misses the camera is followed by a refresh, which labels the item anew.)
    ASSERT_TRUE(PassesUntilListed(list, {"DEVLIST1"}));
    QTreeWidgetItem* item = CameraItem(list, "DEVLIST1");
    EXPECT_EQ(item->parent(), iface);
    EXPECT_EQ(list.Tree()->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(item->text(0), "Lumo TestGigE Simulator(DEVLIST1)") << "in the subnet of the second address";
    QMetaObject::invokeMethod(&list, "OnBtnRefresh");
    EXPECT_EQ(iface->text(0), QString::fromStdString(bed_->hostInterface(1) + "[192.168.77.1]"));
    EXPECT_EQ(unsigned(IdOf(iface)), Ip("192.168.77.1"));
    EXPECT_EQ(list.Tree()->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(CameraItem(list, "DEVLIST1")->parent(), iface);
}

TEST_F(DevListNetns, AnInterfaceThatComesBackShowsItsCamerasAgain) {
    QDevListWidget list;
    QSignalSpy passes(&list, &QDevListWidget::SigUpdatePreTitle);
    list.show();
    ASSERT_TRUE(PassesUntilListed(list, {"DEVLIST0"}));
    passes.clear();
    const long id = IdOf(CameraItem(list, "DEVLIST0"));
    // The open camera is the current one: a pass that misses it keeps it (its loss is the
    // central window's business), so when its interface returns it is found again, not new.
    QCameraContainer::Instance()->SetCurrentCameraID(id);
    const std::string address = bed_->hostIp(0) + "/24";
    ASSERT_EQ(bed_->runCommandIn(bed_->host(), {"ip", "addr", "del", address, "dev", bed_->hostInterface(0)}), 0);
    QMetaObject::invokeMethod(&list, "OnBtnRefresh");
    EXPECT_FALSE(InterfaceItem(list, bed_->hostIp(0)));
    EXPECT_FALSE(CameraItem(list, "DEVLIST0")) << "the camera item left with its interface";
    ASSERT_TRUE(WaitFor([&] { return passes.count() >= 1; }));
    EXPECT_TRUE(QCameraRef(id)) << "the current camera stays known";

    ASSERT_EQ(bed_->runCommandIn(bed_->host(), {"ip", "addr", "add", address, "dev", bed_->hostInterface(0)}), 0);
    QMetaObject::invokeMethod(&list, "OnBtnRefresh");
    EXPECT_TRUE(InterfaceItem(list, bed_->hostIp(0)));
    ASSERT_TRUE(WaitFor([&] { return RefreshedUntil(list, [&] { return CameraItem(list, "DEVLIST0") != nullptr; }); }));
    EXPECT_EQ(IdOf(CameraItem(list, "DEVLIST0")), id);
    EXPECT_EQ(CameraItem(list, "DEVLIST0")->parent(), InterfaceItem(list, bed_->hostIp(0)));
    QCameraContainer::Instance()->SetCurrentCameraID(-1);
}

TEST_F(DevListNetns, ContextMenuCopyAndDelete) {
    QDevListWidget list;
    list.resize(420, 520);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Camera 0 alone takes part: waited for alone, its item is a new camera's, whose information
    // text is checked below.
    ASSERT_TRUE(PassesUntilListed(list, {"DEVLIST0"}));
    QTreeWidget* tree = list.Tree();
    QTreeWidgetItem* gige = tree->topLevelItem(0);
    QTreeWidgetItem* if0 = InterfaceItem(list, bed_->hostIp(0));
    QTreeWidgetItem* cam0 = CameraItem(list, "DEVLIST0");
    const long id0 = IdOf(cam0);
    ModalDriver driver;
    auto rightClick = [&](QTreeWidgetItem* item, const QString& choice) {
        driver.menuChoice = choice;
        driver.lastMenu.clear();
        const int before = driver.menus;
        tree->setCurrentItem(item);
        emit tree->customContextMenuRequested(tree->visualItemRect(item).center());
        return driver.menus > before;
    };

    EXPECT_FALSE(rightClick(gige, QString())) << "no menu on a transport's top item";
    EXPECT_FALSE(rightClick(tree->topLevelItem(1), QString()));

    QSignalSpy addAsked(&list, &QDevListWidget::SigAddRemoteCamera);
    ASSERT_TRUE(rightClick(if0, "Copy Information"));
    EXPECT_EQ(driver.lastMenu, QStringList({"Delete(disabled)", "Add Remote Camera", "Copy Information"}));
    ASSERT_TRUE(WaitFor([&] { return QApplication::clipboard()->text() == if0->data(0, QDevListWidget::kInfoRole).toString(); }));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QString::fromStdString("IP Address:          " + bed_->hostIp(0))));
    ASSERT_TRUE(rightClick(if0, "Add Remote Camera"));
    ASSERT_TRUE(WaitFor([&] { return addAsked.count() == 1; }));

    ASSERT_TRUE(rightClick(cam0, "Copy Information"));
    EXPECT_EQ(driver.lastMenu, QStringList({"Delete", "Add Remote Camera(disabled)", "Copy Information"}));
    ASSERT_TRUE(WaitFor([&] { return QApplication::clipboard()->text() == cam0->data(0, QDevListWidget::kInfoRole).toString(); }));
    const QString info = QApplication::clipboard()->text();
    // The tool tip shows the same text escaped: camera strings may look like markup.
    EXPECT_EQ(cam0->data(0, Qt::ToolTipRole).toString(), QKitStyle::PlainTip(info));
    EXPECT_TRUE(info.startsWith("left(DEVLIST0)\r\n\r\nModel:            GigE Simulator\r\n")) << info.toStdString();
    EXPECT_TRUE(info.contains(QString::fromStdString("IP Address:         " + bed_->cameraIp(0))));

    // The open camera is not deleted; once closed it is, from the tree and the registry, and
    // the next pass lists the device again as a new camera.
    QImageButton* deleteButton = nullptr;
    for (QImageButton* b : list.findChildren<QImageButton*>())
        if (b->toolTip() == "Delete") deleteButton = b;
    ASSERT_TRUE(deleteButton);
    list.OnCameraOpen(id0);
    tree->setCurrentItem(cam0);
    EXPECT_TRUE(deleteButton->isEnabled());
    deleteButton->click();
    ASSERT_TRUE(WaitFor([&] { return driver.messages.size() == 1; }));
    EXPECT_TRUE(driver.messages[0].contains("Please disconnect the camera before deleting it."));
    EXPECT_EQ(CameraItem(list, "DEVLIST0"), cam0);
    list.OnCameraClose(id0);
    // Right after the message box closed, the window system may close the menu before the
    // driver sees it (nothing is chosen then): open it again until it is seen.
    ASSERT_TRUE(WaitFor([&] { return rightClick(cam0, "Delete"); }));
    ASSERT_TRUE(WaitFor([&] { return CameraItem(list, "DEVLIST0") == nullptr; }));
    EXPECT_FALSE(QCameraRef(id0));
    EXPECT_EQ(driver.messages.size(), 1);
    ASSERT_TRUE(WaitFor([&] { return RefreshedUntil(list, [&] { return CameraItem(list, "DEVLIST0") != nullptr; }); }));
    EXPECT_NE(IdOf(CameraItem(list, "DEVLIST0")), id0);
    EXPECT_FALSE(driver.timedOut);
}

// A ping that ends after its dialog was cancelled or destroyed acts on nothing; a destroyed
// dialog's running ping thread lives until its run ends.
TEST_F(DevListNetns, ALatePingNeitherAcceptsNorWarnsAndOutlivesItsDialog) {
    const QString silent = QString::fromStdString(Subnet(0, 77));  // nobody answers: ping waits for its reply
    ModalDriver driver;
    {
        QForceIPWidget dialog(nullptr, 2);
        ASSERT_TRUE(dialog.InitWidget());
        dialog.SetCurDeviceIP(Ip(bed_->cameraIp(0)));
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.show();
        dialog.IPEdit()->setText(silent);
        QTest::mouseClick(dialog.GetOKBtn(), Qt::LeftButton);
        EXPECT_FALSE(dialog.GetOKBtn()->isEnabled());
        EXPECT_TRUE(dialog.IPEdit()->isReadOnly()) << "the address pinged is the address accepted";
        ASSERT_TRUE(dialog.PingThread()->isRunning());
        dialog.reject();
        EXPECT_FALSE(dialog.isVisible());
        ASSERT_TRUE(WaitFor([&] { return dialog.GetOKBtn()->isEnabled(); })) << "the ping never ended";
        QTest::qWait(100);
        EXPECT_EQ(accepted.count(), 0);
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
        EXPECT_FALSE(dialog.IPEdit()->isReadOnly());
        EXPECT_TRUE(driver.messages.isEmpty());
    }
    auto* dialog = new QForceIPWidget(nullptr, 2);
    ASSERT_TRUE(dialog->InitWidget());
    dialog->SetCurDeviceIP(Ip(bed_->cameraIp(0)));
    dialog->show();
    dialog->IPEdit()->setText(silent);
    QTest::mouseClick(dialog->GetOKBtn(), Qt::LeftButton);
    QPointer<QPingThread> thread = dialog->PingThread();
    ASSERT_TRUE(thread && thread->isRunning());
    delete dialog;
    EXPECT_TRUE(thread && thread->isRunning()) << "the running thread was destroyed with its dialog";
    ASSERT_TRUE(WaitFor([&] { return thread.isNull(); })) << "the thread never went after its run";
    EXPECT_TRUE(driver.messages.isEmpty());

    // The host's own address answers, by ping's exit status.
    EXPECT_EQ(QPingThread::PingIPAddr(QString::fromStdString(bed_->hostIp(1))), QPingThread::Result::Answered);
    EXPECT_EQ(QPingThread::PingIPAddr(silent), QPingThread::Result::Silent);
}

TEST_F(DevListNetns, EmbeddedPanelShowsTheFramesInformation) {
    QDevListWidget list;
    ASSERT_TRUE(PassesUntilListed(list, {"DEVLIST0"}));
    const long id = IdOf(CameraItem(list, "DEVLIST0"));
    sims_[0]->writeRegister(kLayoutReg, 0x1FF);  // every item embedded
    sims_[0]->writeRegister(kSelectorReg, 3);

    QEmbededdedImgInfoWidget panel;
    panel.resize(420, 420);
    panel.show();
    QTreeWidget* tree = panel.Tree();
    auto value = [&](int k) { return tree->topLevelItem(k)->child(0)->text(0); };
    PanelShown shown;
    {
        QCameraRef camera(id);
        ASSERT_TRUE(camera);
        ASSERT_EQ(camera->OpenCamera(), 0);
        camera->m_pCentralWindow = &shown;
        camera->SetEmbedInfoShown(true);  // as the window does while its panel is shown
    }
    list.OnCameraOpen(id);
    panel.OnCameraOpen(id);
    EXPECT_TRUE(panel.Timer()->isActive());
    // The camera offers the items 0 to 7: the ROI row is hidden; the probe left the selector as it was.
    for (int k = 0; k < 8; ++k) EXPECT_FALSE(tree->topLevelItem(k)->isHidden()) << k;
    EXPECT_TRUE(tree->topLevelItem(8)->isHidden());
    EXPECT_EQ(sims_[0]->readRegister(kSelectorReg), 3u);
    EXPECT_TRUE(CameraItem(list, "DEVLIST0")->data(0, Qt::FontRole).value<QFont>().bold());
    // Open and no frame yet: the empty forms.
    QTest::qWait(300);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(value(k), QEmbededdedImgInfoWidget::EmptyValue(k)) << k;

    // Live: the rows show what leads the latest frame, which is the simulator's pattern of some block.
    {
        QCameraRef camera(id);
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
    }
    auto shownTexts = [&] {
        QStringList texts;
        for (int k = 0; k < 9; ++k) texts << value(k);
        return texts;
    };
    auto patternTexts = [&](const QStringList& texts) {
        QCameraRef camera(id);
        if (!camera) return false;
        std::vector<unsigned char> head(64);
        for (std::size_t phase = 0; phase < sim::kTestPatternPeriod; ++phase) {
            for (std::size_t i = 0; i < head.size(); ++i) head[i] = sim::testPatternByte(0, phase + i);
            _EMBEDDED_IMAGE_INFO_ info{};
            camera->ParseEmbeddedImageInfoByBitType(head.data(), info);
            if (QEmbededdedImgInfoWidget::FormatValues(0x1FF, info) == texts) return true;
        }
        return false;
    };
    ASSERT_TRUE(WaitFor([&] {
        const QStringList texts = shownTexts();
        return texts[5] != "--" && patternTexts(texts);
    })) << shownTexts().join(" | ").toStdString();
    Shot(&panel, "devlist-04-embedded");

    // Stopped: the last frame's values stay on display.
    {
        QCameraRef camera(id);
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    }
    QTest::qWait(300);
    const QStringList last = shownTexts();
    QTest::qWait(300);
    EXPECT_EQ(shownTexts(), last);
    EXPECT_TRUE(patternTexts(last));

    // The camera-file dialog lists the camera's files and writes the one chosen; Upload and
    // Download do nothing.
    {
        QFileAccessDlg dialog(nullptr, 0);
        dialog.SetCurCameraID(id);
        QPropertyComboBox* box = dialog.FileBox();
        ASSERT_EQ(box->count(), 3);
        EXPECT_EQ(box->itemText(0), "UserSet1");
        const uint32_t before = sims_[0]->readRegister(0x20100);
        EXPECT_EQ(box->currentData().toInt(), int(before));
        const int other = before == 2 ? 0 : 1;  // an entry other than the current one
        box->setCurrentIndex(other);
        EXPECT_EQ(sims_[0]->readRegister(0x20100), uint32_t(box->itemData(other).toInt()));
        EXPECT_EQ(box->currentIndex(), other);
        sims_[0]->takeWriteLog();
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "Upload" || b->text() == "Download") b->click();
        EXPECT_TRUE(sims_[0]->takeWriteLog().empty());
        EXPECT_EQ(box->currentIndex(), other);
    }

    // Closed: the empty forms, the timer stopped, the rows as they were.
    {
        QCameraRef camera(id);
        camera->m_pCentralWindow = nullptr;
        camera->CloseCamera();
    }
    panel.OnCameraClose(id);
    list.OnCameraClose(id);
    EXPECT_FALSE(panel.Timer()->isActive());
    for (int k = 0; k < 9; ++k) EXPECT_EQ(value(k), QEmbededdedImgInfoWidget::EmptyValue(k)) << k;
    EXPECT_TRUE(tree->topLevelItem(8)->isHidden());
    EXPECT_FALSE(CameraItem(list, "DEVLIST0")->data(0, Qt::FontRole).value<QFont>().bold());
}

}  // namespace

// Real windows when the test runs under its own X server, the offscreen platform otherwise.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A case takes well under a minute, on a loaded machine too.
    ::testing::UnitTest::GetInstance()->listeners().Append(new HangReport(std::chrono::seconds(120)));
    return RUN_ALL_TESTS();
}
