// Device-list operations of enumeration and open, over hand-made records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "CDeviceList.h"

namespace {

// Hands out device records that are zeroed and typed by transport. A deque keeps each record at a
// fixed address as more are added, so pointers already placed in a list stay valid while this
// object lives.
class Devices {
public:
    // Copies the serial bytewise, up to the field's width, with no terminator of its own. A serial
    // as long as the field therefore ends only where the zeroed record happens to hold a zero. ip
    // and host hold the values a GigE record keeps as the camera's current address and its
    // interface address.
    _LM_CC_DEVICE_INFO_* GigE(const std::string& serial, const char* maker = "Lumo", uint32_t ip = 0x0A000002,
                              uint32_t host = 0x0A000001, const char* userName = "") {
        _LM_CC_DEVICE_INFO_& d = New(LM_CC_GIGE_DEVICE);
        auto& g = d.SpecialInfo.stGigEInfo;
        std::memcpy(g.chSerialNumber, serial.data(), std::min(serial.size(), sizeof g.chSerialNumber));
        std::strncpy(reinterpret_cast<char*>(g.chManufacturerName), maker, sizeof g.chManufacturerName);
        std::strncpy(reinterpret_cast<char*>(g.chUserDefinedName), userName, sizeof g.chUserDefinedName);
        g.nCurrentIp = ip;
        g.nNetExport = host;
        return &d;
    }
    // Uses strcpy, so the serial and maker must fit their fields with their terminators; the test
    // below uses 63 characters.
    _LM_CC_DEVICE_INFO_* Usb3(const char* serial, const char* maker = "Lumo") {
        _LM_CC_DEVICE_INFO_& d = New(LM_CC_USB3_DEVICE);
        std::strcpy(reinterpret_cast<char*>(d.SpecialInfo.stUsb3Info.chSerialNumber), serial);
        std::strcpy(reinterpret_cast<char*>(d.SpecialInfo.stUsb3Info.chManufacturerName), maker);
        return &d;
    }

private:
    // Zeroes every byte, so any string not set later reads as empty and any integer as 0. The
    // returned reference stays valid because emplace_back on a deque never moves existing
    // elements.
    _LM_CC_DEVICE_INFO_& New(uint32_t type) {
        m_records.emplace_back();
        _LM_CC_DEVICE_INFO_& d = m_records.back();
        std::memset(&d, 0, sizeof d);
        d.nTLayerType = type;
        return d;
    }
    std::deque<_LM_CC_DEVICE_INFO_> m_records;
};

// Places the pointers in the order given. The memset leaves the count at 0 and every unused slot
// null, which the tests check in the slot after the last entry.
_LM_CC_DEVICE_INFO_LIST_ ListOf(std::initializer_list<_LM_CC_DEVICE_INFO_*> devices) {
    _LM_CC_DEVICE_INFO_LIST_ list;
    std::memset(&list, 0, sizeof list);
    for (auto* d : devices) list.pDeviceInfo[list.nDeviceNum++] = d;
    return list;
}

// B2, C, A1, A1 must come out as A1, A1, B2, C. The two A1 records must keep their input order, so
// the sort is stable, and the slot after the last entry stays null.
TEST(CamCtrlDeviceList, SortsBySerialKeepingEqualOnesInOrder) {
    Devices d;
    auto* b2 = d.GigE("B2");
    auto* a1first = d.GigE("A1");
    auto* a1second = d.GigE("A1");
    auto* c = d.GigE("C");
    auto list = ListOf({b2, c, a1first, a1second});
    CDeviceList::SortBySerial(list);
    EXPECT_EQ(list.pDeviceInfo[0], a1first);
    EXPECT_EQ(list.pDeviceInfo[1], a1second);
    EXPECT_EQ(list.pDeviceInfo[2], b2);
    EXPECT_EQ(list.pDeviceInfo[3], c);
    EXPECT_EQ(list.pDeviceInfo[4], nullptr);
}

// The two records have the same 16-character serial and differ only in the user name, "b" before
// "a". The sort must still put "a" first, so the comparison does not stop at the serial field's
// width when that field has no terminator.
TEST(CamCtrlDeviceList, FullSerialRunsOnIntoTheUserName) {
    Devices d;
    const std::string full(16, 'S');
    auto* later = d.GigE(full, "Lumo", 1, 1, "b");
    auto* earlier = d.GigE(full, "Lumo", 1, 1, "a");
    auto list = ListOf({later, earlier});
    CDeviceList::SortBySerial(list);
    EXPECT_EQ(list.pDeviceInfo[0], earlier);

    // Nothing but the serial fields differ and both are full: the compare stays in the record.
    auto* u1 = d.Usb3(std::string(63, 'U').c_str());
    auto* u2 = d.Usb3(std::string(63, 'U').c_str());
    EXPECT_EQ(CDeviceList::CompareSerial(*u1, *u2), 0);
}

// Only records whose maker equals the argument exactly survive. "lumo" (different case) and "Lumo
// Inc" (same prefix) are dropped, while the USB3 record is kept. The survivors keep their relative
// order, and the freed slot after them is nulled.
TEST(CamCtrlDeviceList, KeepsOnlyTheExactManufacturer) {
    Devices d;
    auto* a = d.GigE("1", "Lumo");
    auto* b = d.GigE("2", "lumo");
    auto* c = d.Usb3("3", "Lumo");
    auto* e = d.GigE("4", "Lumo Inc");
    auto list = ListOf({a, b, c, e});
    CDeviceList::KeepManufacturer(list, "Lumo");
    ASSERT_EQ(list.nDeviceNum, 2u);
    EXPECT_EQ(list.pDeviceInfo[0], a);
    EXPECT_EQ(list.pDeviceInfo[1], c);
    EXPECT_EQ(list.pDeviceInfo[2], nullptr);

    // A name that no record carries empties the list: the count becomes 0 and the first slot null.
    CDeviceList::KeepManufacturer(list, "Nobody");
    EXPECT_EQ(list.nDeviceNum, 0u);
    EXPECT_EQ(list.pDeviceInfo[0], nullptr);
}

// 250 GigE entries plus 10 USB3 entries make 260, more than the 256 slots. Append takes only the
// first 6 USB3 entries, so usb[5] lands in slot 255 and usb[6] to usb[9] are dropped.
TEST(CamCtrlDeviceList, AppendStopsAt256) {
    Devices d;
    _LM_CC_DEVICE_INFO_LIST_ gige, usb;
    std::memset(&gige, 0, sizeof gige);
    std::memset(&usb, 0, sizeof usb);
    for (int i = 0; i < 250; ++i) gige.pDeviceInfo[gige.nDeviceNum++] = d.GigE(std::to_string(i));
    for (int i = 0; i < 10; ++i) usb.pDeviceInfo[usb.nDeviceNum++] = d.Usb3(std::to_string(i).c_str());
    CDeviceList::Append(gige, usb);
    EXPECT_EQ(gige.nDeviceNum, 256u);
    EXPECT_EQ(gige.pDeviceInfo[255], usb.pDeviceInfo[5]);
}

// A conflict needs another record with a different serial, the same current address and the same
// interface address. A record with the same serial counts as the same camera listed twice, and an
// empty list never conflicts.
TEST(CamCtrlDeviceList, IpConflictNeedsAnotherCameraOnTheSameInterface) {
    Devices d;
    auto* mine = d.GigE("SN1", "Lumo", 0x0A000002, 0x0A000001);
    struct Case {
        const char* what;
        _LM_CC_DEVICE_INFO_* other;
        bool conflict;
    } cases[] = {
        {"other camera, same address and interface", d.GigE("SN2", "Lumo", 0x0A000002, 0x0A000001), true},
        {"same camera listed again", d.GigE("SN1", "Lumo", 0x0A000002, 0x0A000001), false},
        {"other camera on another interface", d.GigE("SN2", "Lumo", 0x0A000002, 0x0B000001), false},
        {"other camera, other address", d.GigE("SN2", "Lumo", 0x0A000003, 0x0A000001), false},
    };
    // Each case is checked alone in a one-entry list, and its text is printed on failure.
    for (const Case& c : cases) EXPECT_EQ(CDeviceList::HasIpConflict(ListOf({c.other}), *mine), c.conflict) << c.what;
    EXPECT_FALSE(CDeviceList::HasIpConflict(ListOf({}), *mine));
}

}  // namespace
