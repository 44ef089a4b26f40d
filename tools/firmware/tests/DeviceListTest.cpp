// The updater's device list: a refresh pass over simulated USB3 cameras (the GigE half finds
// nothing in the test's own network namespace), statuses, and the list operations.
#include <gtest/gtest.h>

#include "PrivateNetwork.h"
#include "SimUsbBus.h"
#include "WorkerRun.h"

using namespace fwtest;

// The bus holds three cameras and one boot loader. Only SIM-C's claim fails, so it alone is
// expected as "In Use".
TEST(UpdaterDeviceList, PassReportsEveryCameraInLibraryOrderThenEnds) {
    FW_REQUIRE_PRIVATE_NETWORK();
    SimUsbBus bus;
    bus.AddCamera("SIM-B", 2, 0x200);
    bus.AddCamera("SIM-A", 3, 0x200);
    auto busy = bus.AddCamera("SIM-C", 4, 0x200);
    busy->faults().claimError = -6;  // LIBUSB_ERROR_BUSY: another program has claimed it
    bus.AddBootLoader(5, 0x200);

    QDeviceManager manager;
    QRefreshThread thread;
    const RefreshReport report = RunRefresh(thread, manager);
    // One row is expected per device, with no clear signal, because the list was not empty at the
    // end.
    ASSERT_EQ(report.rows.size(), 4);
    EXPECT_EQ(report.order.last(), QString("end"));
    EXPECT_EQ(report.clears, 0);
    QVector<QDevice> all;
    manager.GetAllDevices(all);
    ASSERT_EQ(all.size(), 4);
    // USB3 devices come sorted by serial number; the boot loader has none
    QStringList serials;
    for (const QDevice& d : all) serials << d.m_strSerialNumber;
    // Checking only the last three entries leaves the first slot to the boot loader, which has no
    // serial number.
    EXPECT_EQ(serials.mid(serials.size() - 3), QStringList({"SIM-A", "SIM-B", "SIM-C"}));
    for (int i = 0; i < all.size(); ++i) {
        const QDevice& d = all[i];
        EXPECT_EQ(report.rows[i]->m_strSerialNumber, d.m_strSerialNumber) << "rows come in list order";
        // USB3 devices carry no MAC or IP address, so both show "--".
        EXPECT_EQ(d.m_strMacAddress, QString("--"));
        EXPECT_EQ(d.m_strIPAddress, QString("--"));
        if (d.m_strSerialNumber == "SIM-C") {
            EXPECT_EQ(d.m_strStatus, QString("In Use"));
        } else {
            EXPECT_EQ(d.m_strStatus, QString("Free")) << d.m_strSerialNumber.toStdString();
        }
    }
    const auto boot = std::find_if(all.begin(), all.end(), [](const QDevice& d) { return QDevice::IsU3VUboot(d.DeviceInfo()); });
    ASSERT_NE(boot, all.end()) << "a boot-loader camera is listed";
    EXPECT_EQ(boot->m_strStatus, QString("Free")) << "and can be chosen for an upgrade";
}

// A stale entry stands for a camera from an earlier pass. A pass that finds nothing emits "clear"
// before "end" and leaves index 0 empty.
TEST(UpdaterDeviceList, PassWithoutCamerasClearsTheList) {
    FW_REQUIRE_PRIVATE_NETWORK();
    SimUsbBus bus;
    QDeviceManager manager;
    QDevice stale;
    manager.InitMyDeviceListEx(&stale);
    QRefreshThread thread;
    const RefreshReport report = RunRefresh(thread, manager);
    EXPECT_EQ(report.order, QStringList({"clear", "end"}));
    QDevice d;
    EXPECT_FALSE(manager.GetOneDevice(0, d));
}

TEST(UpdaterDeviceList, GetOneDeviceBounds) {
    QDeviceManager manager;
    QDevice a;
    a.m_strSerialNumber = "A";
    manager.InitMyDeviceListEx(&a);
    // A null device adds nothing: the list stays at one entry, which the failed lookup at index 1
    // shows.
    manager.InitMyDeviceListEx(nullptr);
    QDevice out;
    out.m_strSerialNumber = "untouched";
    // Both out-of-range indexes fail without writing into out.
    EXPECT_FALSE(manager.GetOneDevice(-1, out));
    EXPECT_FALSE(manager.GetOneDevice(1, out));
    EXPECT_EQ(out.m_strSerialNumber, QString("untouched"));
    ASSERT_TRUE(manager.GetOneDevice(0, out));
    EXPECT_EQ(out.m_strSerialNumber, QString("A"));
}

namespace {
// Builds an entry with a serial number, a status and a MAC address, which the filter and sort
// tests below compare.
QDevice Dev(const char* serial, const char* status, const char* mac = "00:00:00:00:00:00") {
    QDevice d;
    d.m_strSerialNumber = serial;
    d.m_strStatus = status;
    d.m_strMacAddress = mac;
    return d;
}
// Joins serial and status as "serial/status", so one comparison covers both order and the entry
// kept.
QStringList Serials(QDeviceManager& m) {
    QVector<QDevice> all;
    m.GetAllDevices(all);
    QStringList out;
    for (const QDevice& d : all) out << d.m_strSerialNumber + "/" + d.m_strStatus;
    return out;
}
}  // namespace

// Each case shows a different rule. An "Unreachable" S1 is replaced by the later "Free" S1 and
// keeps its first place. A reachable first entry beats a later unreachable one. "In Use" is kept
// over a later "Free".
TEST(UpdaterDeviceList, FilterKeepsOneEntryPerSerialPreferringReachable) {
    struct Case {
        std::vector<QDevice> in;
        QStringList out;
    } cases[] = {
        {{Dev("S1", "Unreachable"), Dev("S2", "Free"), Dev("S1", "Free")}, {"S1/Free", "S2/Free"}},
        {{Dev("S1", "Free"), Dev("S1", "Unreachable")}, {"S1/Free"}},
        {{Dev("S1", "In Use"), Dev("S1", "Free")}, {"S1/In Use"}},
    };
    for (Case& c : cases) {
        QDeviceManager m;
        for (QDevice& d : c.in) m.InitMyDeviceListEx(&d);
        m.FilterDevice();
        EXPECT_EQ(Serials(m), c.out);
    }
}

// The MACs compare as hex numbers, so ...AB sorts after ...56 and ...55, and 0A:00:... sorts last.
TEST(UpdaterDeviceList, QuickSortOrdersByHexadecimalMac) {
    QVector<QDevice> list = {Dev("c", "", "00:11:22:33:44:AB"), Dev("a", "", "00:11:22:33:44:55"),
                             Dev("u", "", "--"), Dev("d", "", "0A:00:00:00:00:00"),
                             Dev("b", "", "00:11:22:33:44:56")};
    QDeviceManager::QuickSort(list, 0, list.size() - 1);
    QStringList order;
    for (const QDevice& d : list) order << d.m_strSerialNumber;
    // "--" compares false both ways, so it keeps its place relative to the pivot partition
    QStringList macs;
    for (const QDevice& d : list)
        if (d.m_strMacAddress != "--") macs << d.m_strSerialNumber;
    EXPECT_EQ(macs, QStringList({"a", "b", "c", "d"})) << order.join(",").toStdString();
    QVector<QDevice> empty;
    // An empty range, from 0 to -1, must return without touching the vector.
    QDeviceManager::QuickSort(empty, 0, -1);
}
