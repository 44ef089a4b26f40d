// The IP configurator's list rules: one entry per MAC, MAC order, the operated entry found again.
#include <gtest/gtest.h>

#include <QStringList>

#include "QDeviceManager.h"

namespace {

// Only the MAC, status and serial are set; the serial names each entry, so a whole list can be
// checked as one string list.
QDevice Entry(const char* mac, const QString& status, const char* serial = "") {
    QDevice d;
    d.m_strMacAddress = QString::fromLatin1(mac);
    d.m_strStatus = status;
    d.m_strSerialNumber = QString::fromLatin1(serial);
    return d;
}

// Serials in list order, so one comparison checks both which entries are kept and where they
// stand.
QStringList Serials(const QVector<QDevice>& devices) {
    QStringList s;
    for (const QDevice& d : devices) s << d.m_strSerialNumber;
    return s;
}

TEST(IpDeviceList, OneEntryPerMacAndAnUnreachableOneGivesWay) {
    // Trace: MAC …02 is first seen as unreachable A, so free C takes A's first slot. D finds free
    // B already there and is dropped. E, in use, does not push C out. The result keeps first-seen
    // order (…02 before …01), not MAC order.
    const QVector<QDevice> in = {
        Entry("00:00:00:00:00:02", QDevice::UnreachableText(), "A"),
        Entry("00:00:00:00:00:01", QDevice::FreeText(), "B"),
        Entry("00:00:00:00:00:02", QDevice::FreeText(), "C"),  // replaces A in A's place
        Entry("00:00:00:00:00:01", QDevice::FreeText(), "D"),  // B stays
        Entry("00:00:00:00:00:02", QDevice::InUseText(), "E"),
    };
    EXPECT_EQ(Serials(QDeviceManager::FilterDevices(in)), (QStringList{"C", "B"}));
    EXPECT_TRUE(QDeviceManager::FilterDevices({}).isEmpty());
}

TEST(IpDeviceList, SortedByMacAndTheOperatedEntryIsFoundAgain) {
    QVector<QDevice> list = {Entry("00:1A:00:00:00:05", QDevice::FreeText(), "5"),
                             Entry("00:1A:00:00:00:01", QDevice::FreeText(), "1"),
                             Entry("FF:00:00:00:00:00", QDevice::FreeText(), "F"),
                             Entry("00:1A:00:00:00:03", QDevice::FreeText(), "3")};
    // QuickSort takes inclusive bounds, hence the last index is size() - 1.
    QDeviceManager::QuickSort(list, 0, list.size() - 1);
    EXPECT_EQ(Serials(list), (QStringList{"1", "3", "5", "F"}));

    QDeviceManager manager;
    manager.SetDevices(list);
    QDevice picked;
    ASSERT_TRUE(manager.GetOneDevice(2, picked));
    EXPECT_EQ(picked.m_strSerialNumber, QStringLiteral("5"));
    // After the swap, "5", the entry fetched at index 2, sits at index 0, and SetDevices finds it
    // there again.
    std::swap(list[0], list[2]);
    manager.SetDevices(list);
    EXPECT_EQ(manager.GetTheOperaDevice(), 0);
    QDevice untouched = Entry("x", QString(), "keep");
    // Index 4 is one past the end and -1 is before the start. Both fail and leave the output
    // QDevice as it was.
    EXPECT_FALSE(manager.GetOneDevice(4, untouched));
    EXPECT_FALSE(manager.GetOneDevice(-1, untouched));
    EXPECT_EQ(untouched.m_strSerialNumber, QStringLiteral("keep"));
    EXPECT_EQ(manager.GetTheOperaDevice(), 0) << "a failed fetch leaves the operated entry";

    // With an empty list, every fetch fails and the operated index still reads 0.
    manager.SetDevices({});
    EXPECT_FALSE(manager.GetOneDevice(0, untouched));
    EXPECT_EQ(manager.GetTheOperaDevice(), 0);
}

}  // namespace
