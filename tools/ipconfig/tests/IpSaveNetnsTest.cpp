// The save worker against simulated cameras: what reaches the camera, what the user is told, and
// what the camera is after its reset.
#include <QStringList>
#include <QTemporaryDir>

#include <fstream>

#include "IpTestBed.h"
#include "QDeviceManager.h"
#include "QSaveThread.h"
#include "gigesim/Description.h"

namespace {

using namespace iptest;
namespace sim = lm::gigesim;

// Everything one save reports: the message texts in order, how many refreshes it asked for, and
// whether it signalled its end.
struct SaveOutcome {
    QStringList messages;
    int refreshes = 0;
    bool ended = false;
};

class IpSaveNetns : public IpBed {
protected:
    // Every camera of the bed, asking again when discovery (UDP) missed one.
    QVector<QDevice> Enumerate() {
        QVector<QDevice> devices;
        // At most five rounds, stopping once as many entries as started cameras are listed. The
        // result may still be short, and Find then yields an empty QDevice.
        for (int attempt = 0; attempt < 5 && devices.size() < int(m_cameras.size()); ++attempt) {
            m_manager.EnumGigEDevices();
            m_manager.GetAllDevices(devices);
        }
        return devices;
    }
    // One save, as the main window starts it; messages are taken without blocking the worker.
    SaveOutcome Save(QDevice listed, QDevice edited) {
        SaveOutcome out;
        QSaveThread worker;
        // These lambdas are connected without a context object, so Qt calls them directly on the
        // worker's thread while this thread waits. out is written there and read only after wait()
        // returns.
        QObject::connect(&worker, &QSaveThread::SigShowMsg, [&](const QString&, const QString& text) {
            out.messages << text;
        });
        QObject::connect(&worker, &QSaveThread::SigRefresh, [&] { ++out.refreshes; });
        QObject::connect(&worker, &QSaveThread::SigEndThread, [&] { out.ended = true; });
        // The worker gets pointers to this function's own copies. They outlive it because wait()
        // returns before Save does.
        worker.SetThreadInfo(&m_manager, &listed, &edited);
        worker.start();
        worker.wait();
        return out;
    }

    QDeviceManager m_manager;
};

TEST_F(IpSaveNetns, UserNameOnlyIsWrittenWithoutResetOrMessage) {
    Start(1);
    const QDevice listed = Find(Enumerate(), 0);
    ASSERT_EQ(listed.m_strStatus, QDevice::FreeText());
    ASSERT_EQ(listed.m_strIPConfig, QDevice::StaticIpText());
    // The configuration register is read before the save. An unchanged value afterwards, with the
    // same address, shows that no reset or reconfiguration ran.
    const uint32_t config = m_cameras[0]->readRegister(sim::kRegIpConfigCurrent);
    QDevice edited = listed;
    edited.m_strUserName = QStringLiteral("Line 4 left");
    const SaveOutcome out = Save(listed, edited);
    EXPECT_TRUE(out.ended);
    EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join('|').toStdString();
    // Even a name-only save asks for one refresh of the list.
    EXPECT_EQ(out.refreshes, 1);
    EXPECT_EQ(UserName(0), "Line 4 left");
    EXPECT_EQ(m_cameras[0]->readRegister(sim::kRegIpConfigCurrent), config);
    EXPECT_EQ(m_cameras[0]->address(), Ip(m_bed->cameraIp(0)));
    EXPECT_EQ(Find(Enumerate(), 0).m_strUserName, QStringLiteral("Line 4 left"));
}

TEST_F(IpSaveNetns, DhcpAndTheUserNameSurviveTheReset) {
    Start(1);
    // A gateway the DHCP lease does not give: its disappearance shows that the reset ran.
    m_cameras[0]->writeRegister(sim::kRegCurrentGateway, Ip(m_bed->hostIp(0)));
    const QDevice listed = Find(Enumerate(), 0);
    ASSERT_EQ(listed.m_strGateway, QString::fromStdString(m_bed->hostIp(0)));
    QDevice edited = listed;
    edited.m_strIPConfig = QDevice::DhcpText();
    edited.m_strUserName = QStringLiteral("dhcp cam");
    const SaveOutcome out = Save(listed, edited);
    EXPECT_EQ(out.messages, QStringList{QSaveThread::tr("Modified. The device will reboot automatically.")});
    EXPECT_EQ(out.refreshes, 1);
    const uint32_t config = m_cameras[0]->readRegister(sim::kRegIpConfigCurrent);
    // After the save the persistent bit is cleared and the DHCP bit set.
    EXPECT_FALSE(config & sim::kIpConfigPersistent);
    EXPECT_TRUE(config & sim::kIpConfigDhcp);
    EXPECT_EQ(m_cameras[0]->readRegister(sim::kRegCurrentGateway), 0u) << "the camera was not reset";

    const QDevice after = Find(Enumerate(), 0);
    // Enumerated again, the camera is free, uses DHCP at its bed address and keeps the new name.
    EXPECT_EQ(after.m_strIPConfig, QDevice::DhcpText());
    EXPECT_EQ(after.m_strIPAddress, QString::fromStdString(m_bed->cameraIp(0)));
    EXPECT_EQ(after.m_strUserName, QStringLiteral("dhcp cam"));
    EXPECT_EQ(after.m_strStatus, QDevice::FreeText());
}

TEST_F(IpSaveNetns, StaticAddressOnAnotherSubnetIsPersistentAcrossTheReset) {
    Start(1);
    AddCameraSubnet(0, "192.168.77.2", "192.168.77.0/24");
    SilenceEcho(0);
    // With DHCP and LLA in the current configuration, the listed entry reads as DHCP, so the save
    // changes the type as well as the address.
    m_cameras[0]->writeRegister(sim::kRegIpConfigCurrent, sim::kIpConfigDhcp | sim::kIpConfigLla);
    const QDevice listed = Find(Enumerate(), 0);
    ASSERT_EQ(listed.m_strIPConfig, QDevice::DhcpText());
    QDevice edited = listed;
    edited.m_strIPConfig = QDevice::StaticIpText();
    edited.m_strIPAddress = QStringLiteral("192.168.77.2");
    edited.m_strSubnetMask = QStringLiteral("255.255.255.0");
    edited.m_strGateway = QStringLiteral("192.168.77.1");
    const SaveOutcome out = Save(listed, edited);
    EXPECT_EQ(out.messages, QStringList{QSaveThread::tr("Modified. The device will reboot automatically.")});
    // The persistent registers hold the new address, the /24 mask (0xFFFFFF00) and the gateway,
    // and the persistent bit is set.
    EXPECT_EQ(m_cameras[0]->readRegister(sim::kRegPersistentIp), Ip("192.168.77.2"));
    EXPECT_EQ(m_cameras[0]->readRegister(sim::kRegPersistentSubnet), 0xFFFFFF00u);
    EXPECT_EQ(m_cameras[0]->readRegister(sim::kRegPersistentGateway), Ip("192.168.77.1"));
    EXPECT_TRUE(m_cameras[0]->readRegister(sim::kRegIpConfigCurrent) & sim::kIpConfigPersistent);
    // After its reset the camera took the persistent address (without it, it would be back on
    // its old persistent one).
    EXPECT_EQ(m_cameras[0]->address(), Ip("192.168.77.2"));
    EXPECT_EQ(m_cameras[0]->readRegister(sim::kRegCurrentGateway), Ip("192.168.77.1"));

    const QDevice after = Find(Enumerate(), 0);
    EXPECT_EQ(after.m_strIPAddress, QStringLiteral("192.168.77.2"));
    EXPECT_EQ(after.m_strIPConfig, QDevice::StaticIpText());
    // The route lets discovery see the camera, but it is still on another subnet than the host's
    // addresses, so it lists as unreachable.
    EXPECT_EQ(after.m_strStatus, QDevice::UnreachableText()) << "another subnet than the host's";
}

TEST_F(IpSaveNetns, InvalidInputIsRefusedBeforeAnythingIsSent) {
    Start(1);
    const QDevice listed = Find(Enumerate(), 0);
    ASSERT_FALSE(listed.m_strIPAddress.isEmpty());
    // base is the camera address without its last part, so each case stays in the camera's own /24
    // unless it says otherwise.
    const std::string base = m_bed->cameraIp(0).substr(0, m_bed->cameraIp(0).rfind('.'));
    struct Case {
        std::string ip, mask, gateway;
    };
    const Case cases[] = {
        {base + ".256", "255.255.255.0", "0.0.0.0"},
        {base + ".abc", "255.255.255.0", "0.0.0.0"},
        {base + ".0", "255.255.255.0", "0.0.0.0"},    // the network itself
        {base + ".255", "255.255.255.0", "0.0.0.0"},  // its broadcast address
        {"127.0.0.5", "255.0.0.0", "0.0.0.0"},
        {base + ".9", "255.0.255.0", "0.0.0.0"},
        {base + ".9", "255.255.255.0", "224.0.0.1"},
        {base + ".9", "255.255.255.0", ""},
        // A static address set keeps a gateway only of its own subnet, not the subnet's network or
        // broadcast address, nor the camera's own address.
        {base + ".9", "255.255.255.0", "192.168.200.1"},
        {base + ".9", "255.255.255.0", base + ".0"},
        {base + ".9", "255.255.255.0", base + ".255"},
        {base + ".9", "255.255.255.0", base + ".9"},
        {base + ".9", "255.255.255.0", base + ".009"},
        {base + ".9", "255.255.255.128", base + ".200"},
    };
    // Counting GVCP commands over every case shows that no refused case sent anything to the
    // camera.
    const uint64_t before = m_cameras[0]->stats().gvcpCommands;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ip + " " + c.mask + " " + c.gateway);
        QDevice edited = listed;
        edited.m_strIPAddress = QString::fromStdString(c.ip);
        edited.m_strSubnetMask = QString::fromStdString(c.mask);
        edited.m_strGateway = QString::fromStdString(c.gateway);
        const SaveOutcome out = Save(listed, edited);
        EXPECT_TRUE(out.ended);
        EXPECT_EQ(out.messages,
                  QStringList{QSaveThread::tr("The IP address, subnet mask or default gateway is not valid.")});
        // A refused save asks for no refresh.
        EXPECT_EQ(out.refreshes, 0);
    }
    EXPECT_EQ(m_cameras[0]->stats().gvcpCommands, before) << "the camera heard from the save";
}

TEST_F(IpSaveNetns, AnAddressInUseIsRefusedAndTheCameraIsNotTouched) {
    Start(2);
    // With camera 1 silent, ping cannot report its address as taken; only the listed entry of
    // camera 1 does.
    SilenceEcho(1);  // the list alone tells that its address is taken
    const QVector<QDevice> devices = Enumerate();
    const QDevice listed = Find(devices, 0);
    const QDevice other = Find(devices, 1);
    ASSERT_FALSE(other.m_strIPAddress.isEmpty());
    const uint64_t before = m_cameras[0]->stats().gvcpCommands;
    const QString used = QSaveThread::tr("The IP address has been used by other devices.");
    // Another listed camera's address, also written with a leading zero, and the host's own,
    // which answers ping.
    QString zero = other.m_strIPAddress;
    // A 0 goes in after the last dot, so x.y.z.5 becomes x.y.z.05. Refusing it shows that
    // addresses are compared by value.
    zero.insert(zero.lastIndexOf('.') + 1, QLatin1Char('0'));
    for (const QString& address : {other.m_strIPAddress, zero, QString::fromStdString(m_bed->hostIp(0))}) {
        SCOPED_TRACE(address.toStdString());
        QDevice edited = listed;
        edited.m_strIPAddress = address;
        const SaveOutcome out = Save(listed, edited);
        EXPECT_EQ(out.messages, QStringList{used});
        EXPECT_EQ(out.refreshes, 0);
    }
    EXPECT_EQ(m_cameras[0]->stats().gvcpCommands, before);
    EXPECT_EQ(m_cameras[0]->address(), Ip(m_bed->cameraIp(0)));
}

// The force IP reaches the camera but its acknowledge is lost: the user reads that the camera may
// have taken the address, and the list is enumerated again to show where it is.
TEST_F(IpSaveNetns, AForceIpWithoutAcknowledgeIsReportedAsMaybeTakenAndRefreshed) {
    Start(1);
    std::string moved;
    // The moved address is on the camera's own interface and subnet, so the host can still reach
    // the camera after the force IP.
    ASSERT_NO_FATAL_FAILURE(AddMovedAddress(0, &moved));
    // Silenced, the camera's namespace does not answer the ping check for the moved address it
    // already holds.
    SilenceEcho(0);
    const QDevice listed = Find(Enumerate(), 0);
    ASSERT_FALSE(listed.m_strIPAddress.isEmpty());
    sim::Faults lost;
    // 1000 per mille drops every acknowledge. The faults are cleared right after the save so the
    // later enumeration gets answers.
    lost.ackDropPermille = 1000;
    m_cameras[0]->setFaults(lost);
    QDevice edited = listed;
    edited.m_strIPAddress = QString::fromStdString(moved);
    const SaveOutcome out = Save(listed, edited);
    m_cameras[0]->setFaults(sim::Faults());
    EXPECT_TRUE(out.ended);
    ASSERT_EQ(out.messages.size(), 1) << out.messages.join('|').toStdString();
    EXPECT_TRUE(out.messages[0].contains(QStringLiteral("may have taken"))) << out.messages[0].toStdString();
    EXPECT_EQ(out.refreshes, 1);
    // The camera did move, and the one refresh lets the list show it at the new address.
    EXPECT_EQ(m_cameras[0]->address(), Ip(moved));
    EXPECT_EQ(Find(Enumerate(), 0).m_strIPAddress, QString::fromStdString(moved));
}

TEST_F(IpSaveNetns, ACameraThatCannotBeOpenedAfterTheForceIpIsReported) {
    Start(1);
    // Moved to a subnet the host has no route to: the force IP succeeds, the open cannot.
    ASSERT_EQ(m_bed->runCommandIn(m_bed->camera(0), {"ip", "addr", "add", "192.168.78.2/24", "dev",
                                                     m_bed->cameraInterface(0)}),
              0);
    SilenceEcho(0);
    const QDevice listed = Find(Enumerate(), 0);
    QDevice edited = listed;
    edited.m_strIPAddress = QStringLiteral("192.168.78.2");
    // The new name is not written, because the camera cannot be opened after the move; the
    // register still holds "cam0".
    edited.m_strUserName = QStringLiteral("unsaved");
    const SaveOutcome out = Save(listed, edited);
    ASSERT_EQ(out.messages.size(), 1);
    EXPECT_TRUE(out.messages[0].contains(QStringLiteral("could not be opened"))) << out.messages[0].toStdString();
    EXPECT_EQ(out.refreshes, 1);
    EXPECT_EQ(m_cameras[0]->address(), Ip("192.168.78.2"));
    EXPECT_EQ(UserName(0), "cam0");
}

TEST_F(IpSaveNetns, MissingUserIdAndResetFeaturesAreReportedAndTheSaveGoesOn) {
    // The simulator's description with both features under other names.
    const std::vector<uint8_t> builtin = sim::builtinDescription();
    std::string xml(builtin.begin(), builtin.end());
    auto rename = [&](const std::string& from, const std::string& to) {
        // The search goes on after the inserted text, so a replacement that contains the searched
        // text is not found again.
        for (size_t at = xml.find(from); at != std::string::npos; at = xml.find(from, at + to.size()))
            xml.replace(at, from.size(), to);
    };
    rename("DeviceUserID", "DeviceUserLabel");
    rename(">DeviceReset<", ">DeviceRestart<");
    // Only the exact element text and Name attribute are renamed, not every "DeviceReset"
    // substring.
    rename("Name=\"DeviceReset\"", "Name=\"DeviceRestart\"");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("description.xml")).toStdString();
    // The temporary stream is flushed and closed at the end of the statement, before Start reads
    // the file.
    std::ofstream(path) << xml;
    Start(1, path);
    const QDevice listed = Find(Enumerate(), 0);
    QDevice edited = listed;
    edited.m_strIPConfig = QDevice::LlaText();
    edited.m_strUserName = QStringLiteral("renamed");
    const SaveOutcome out = Save(listed, edited);
    // Expected order: the user ID error, then the message that the IP settings were written, then
    // the reset error. A missing feature is reported and the save goes on.
    EXPECT_EQ(out.messages, (QStringList{QStringLiteral("Set UserID Error: code 0x0"),
                                         QSaveThread::tr("Modified. The device will reboot automatically."),
                                         QStringLiteral("Restart Device Error: code 0x0")}));
    EXPECT_EQ(out.refreshes, 1);
    // The LLA type is still written even though neither renamed feature could be used, and the
    // name stays "cam0".
    EXPECT_EQ(m_cameras[0]->readRegister(sim::kRegIpConfigCurrent), sim::kIpConfigLla) << "the type was written";
    EXPECT_EQ(UserName(0), "cam0");
}

}  // namespace
