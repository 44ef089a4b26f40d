// The USB3 path through the exported interface only, against simulated USB3 cameras plugged
// into the USB3 library's own copy of its USB seam: enumeration, open, features by name,
// registers and memory, the description, a caller's own node map, close and reopen, destroyed
// handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CallerNodeMap.h"
#include "LmDeviceApi.h"
#include "Usb3Fixture.h"

namespace {

constexpr uint32_t kMono8 = 0x01080001;

using Usb3EndToEnd = camctrltest::Usb3Fixture;

// The fixture plugs in SIMU3V-B before SIMU3V-A, so A at index 0 shows the list is sorted by
// serial rather than kept in plug order, and a count of exactly 2 shows nothing but the simulated
// cameras turns up when only USB3 is enumerated.
TEST_F(Usb3EndToEnd, EnumeratesOnlyTheSimulatedCamerasSortedBySerial) {
    _LM_CC_DEVICE_INFO_LIST_ list;
    std::memset(&list, 0, sizeof list);
    ASSERT_EQ(LM_CC_EnumDevices(LM_CC_USB3_DEVICE, &list), 0);
    ASSERT_EQ(list.nDeviceNum, 2u);
    const char* expected[] = {"SIMU3V-A", "SIMU3V-B"};
    for (uint32_t i = 0; i < 2; ++i) {
        const _LM_CC_DEVICE_INFO_& d = *list.pDeviceInfo[i];
        EXPECT_EQ(d.nTLayerType, LM_CC_USB3_DEVICE);
        EXPECT_STREQ(reinterpret_cast<const char*>(d.SpecialInfo.stUsb3Info.chSerialNumber), expected[i]);
        EXPECT_STREQ(reinterpret_cast<const char*>(d.SpecialInfo.stUsb3Info.chModelName), "U3V-Sim");
        // With no handle open, each record reports 1 for exclusive access; the claimed() check
        // after the loop shows that asking did not leave the camera held.
        EXPECT_EQ(LM_CC_IsDeviceAccessible(list.pDeviceInfo[i], LM_CC_ACCESS_EXCLUSIVE), 1);
    }
    EXPECT_FALSE(m_first->claimed()) << "the accessibility probe gives the camera back";
}

// Both handles come from the same record, so they compete for one camera: only the first open
// wins, and the second can open only after the first closes.
TEST_F(Usb3EndToEnd, OpenIsExclusiveAndClosingGivesTheCameraBack) {
    const _LM_CC_DEVICE_INFO_ device = Find("SIMU3V-A");
    void* first = Handle(device);
    void* second = Handle(device);
    ASSERT_EQ(LM_CC_OpenDevice(first, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
    EXPECT_TRUE(m_first->claimed());
    // A non-null transport proxy marks a handle with a live connection; the handle whose open was
    // refused gets none.
    EXPECT_NE(LM_CC_GetTlProxy(first), nullptr);
    EXPECT_NE(LM_CC_OpenDevice(second, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
    EXPECT_EQ(LM_CC_GetTlProxy(second), nullptr);
    _LM_CC_DEVICE_INFO_ copy = device;
    // While the first handle holds the camera, the probe on the same record answers 0, not
    // accessible.
    EXPECT_EQ(LM_CC_IsDeviceAccessible(&copy, LM_CC_ACCESS_EXCLUSIVE), 0);
    // A second open of the opened handle is refused and the first connection stays.
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_OpenDevice(first, LM_CC_ACCESS_EXCLUSIVE, 0)), LM_E_CALLORDER);
    _LMCC_INTVALUE_T width;
    // This Width read succeeds only if the refused second open left the first connection working.
    EXPECT_EQ(LM_CC_GetIntValue(first, "Width", &width), 0);

    // Closing must release the claim and drop the proxy, which is what lets the handle refused
    // earlier open now.
    ASSERT_EQ(LM_CC_CloseDevice(first), 0);
    EXPECT_FALSE(m_first->claimed());
    EXPECT_EQ(LM_CC_GetTlProxy(first), nullptr);
    EXPECT_EQ(LM_CC_OpenDevice(second, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
}

// Width starts at 640 with a range of 8 to 4096 in steps of 8; 1280 is in range and a multiple of
// 8, so it reaches the camera's register and reads back through LM_CC_GetWidth as well.
TEST_F(Usb3EndToEnd, TypedFeaturesByName) {
    void* h = OpenedHandle();
    _LMCC_INTVALUE_T width;
    ASSERT_EQ(LM_CC_GetIntValue(h, "Width", &width), 0);
    EXPECT_EQ(width.nCurValue, 640u);
    EXPECT_EQ(width.nMin, 8u);
    EXPECT_EQ(width.nMax, 4096u);
    EXPECT_EQ(width.nInc, 8u);
    ASSERT_EQ(LM_CC_SetIntValue(h, "Width", 1280), 0);
    EXPECT_EQ(m_first->ReadRegister(u3vsim::kRegWidth), 1280u);
    EXPECT_EQ(LM_CC_GetWidth(h, &width), 0);
    EXPECT_EQ(width.nCurValue, 1280u);

    // Each result is taken while the array is initialised, so all four writes run before any is
    // checked: 8192 is above the 4096 maximum, 1283 is not a multiple of 8, PayloadSize is
    // read-only and the last name has no node.
    struct Refusal {
        const char* what;
        int result;
    } refusals[] = {
        {"above the maximum", LM_CC_SetIntValue(h, "Width", 8192)},
        {"off the increment", LM_CC_SetIntValue(h, "Width", 1283)},
        {"read-only", LM_CC_SetIntValue(h, "PayloadSize", 4)},
        {"missing name", LM_CC_SetIntValue(h, "NoSuchFeature", 1)},
    };
    for (const Refusal& r : refusals) EXPECT_NE(r.result, 0) << r.what;
    EXPECT_EQ(m_first->ReadRegister(u3vsim::kRegWidth), 1280u) << "refused writes leave the camera alone";

    _LMCC_ENUMVALUE_T format;
    ASSERT_EQ(LM_CC_GetEnumValue(h, "PixelFormat", &format), 0);
    EXPECT_EQ(format.nCurValue, kMono8);
    // The enumeration must offer at least one entry, the one it currently reports.
    EXPECT_GE(format.nSupportedNum, 1u);

    _LMCC_STRINGVALUE_T user;
    // DeviceUserID can be written and reads back; the serial number reads as the enumerated serial
    // and refuses writes.
    ASSERT_EQ(LM_CC_SetStringValue(h, "DeviceUserID", "line 3"), 0);
    ASSERT_EQ(LM_CC_GetStringValue(h, "DeviceUserID", &user), 0);
    EXPECT_STREQ(user.chCurValue, "line 3");
    ASSERT_EQ(LM_CC_GetStringValue(h, "DeviceSerialNumber", &user), 0);
    EXPECT_STREQ(user.chCurValue, "SIMU3V-A");
    EXPECT_NE(LM_CC_SetStringValue(h, "DeviceSerialNumber", "X"), 0);

    // Commands run by name; AcquisitionStop succeeds here even though the handle is not grabbing.
    EXPECT_EQ(LM_CC_SetCommandValue(h, "AcquisitionStop"), 0);
}

TEST_F(Usb3EndToEnd, RegistersMemoryAndDescription) {
    void* h = OpenedHandle();
    // USB3 registers are little-endian on the wire and reach the caller as they are.
    unsigned char reg[4] = {};
    ASSERT_EQ(LM_CC_ReadMemory(h, reg, static_cast<long long>(u3vsim::kRegHeight), 4), 0);
    // Assembled low byte first, the four bytes give the camera's default height of 480.
    EXPECT_EQ(reg[0] | reg[1] << 8 | reg[2] << 16 | reg[3] << 24, 480);
    // Low byte first, 0x00 then 0x02 makes 0x0200.
    const unsigned char height[4] = {0x00, 0x02, 0x00, 0x00};  // 512
    ASSERT_EQ(LM_CC_WriteMemory(h, height, static_cast<long long>(u3vsim::kRegHeight), 4), 0);
    EXPECT_EQ(m_first->ReadRegister(u3vsim::kRegHeight), 512u);

    std::vector<unsigned char> block(3000), back(3000);
    // Because 7 and 256 share no factor, i × 7 cut to a byte repeats only every 256 bytes, so a
    // misplaced or shifted stretch of the 3000-byte block would not compare equal.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(LM_CC_WriteMemory(h, block.data(), static_cast<long long>(u3vsim::kScratchBase), 3000), 0);
    ASSERT_EQ(LM_CC_ReadMemory(h, back.data(), static_cast<long long>(u3vsim::kScratchBase), 3000), 0);
    EXPECT_EQ(back, block);

    unsigned int length = 0;
    unsigned char small[100];
    // A 100-byte buffer is too small for the description, so the call fails, yet it still sets
    // length to the size needed; the next lines check that size against the simulator's text and
    // use it for the buffer.
    EXPECT_EQ(static_cast<uint32_t>(LM_XML_GetGenICamXML(h, small, sizeof small, &length)), LM_E_PARAMETER);
    const std::string text = m_first->Description();
    ASSERT_EQ(length, text.size());
    std::vector<unsigned char> xml(length);
    ASSERT_EQ(LM_XML_GetGenICamXML(h, xml.data(), length, &length), 0);
    EXPECT_EQ(std::string(xml.begin(), xml.end()), text);
}

TEST_F(Usb3EndToEnd, CallersNodeMapOverTheHandlesPortAgreesWithTheTypedCalls) {
    void* h = OpenedHandle();
    // The caller builds its own GenApi node map over the handle's port, and values read through it
    // must match what the typed calls report.
    std::unique_ptr<GenApi::CNodeMapRef> map = camctrltest::CallerNodeMap(h);
    ASSERT_NE(map, nullptr);
    GenApi::CIntegerPtr width(map->_GetNode("Width"));
    GenApi::CIntegerPtr gain(map->_GetNode("Gain"));
    GenApi::CEnumerationPtr format(map->_GetNode("PixelFormat"));
    GenApi::CStringPtr user(map->_GetNode("DeviceUserID"));
    GenApi::CStringPtr serial(map->_GetNode("DeviceSerialNumber"));
    // All five nodes must exist before any is used, since each pointer is dereferenced below.
    ASSERT_TRUE(width && gain && format && user && serial);

    _LMCC_INTVALUE_T integer;
    ASSERT_EQ(LM_CC_GetIntValue(h, "Width", &integer), 0);
    EXPECT_EQ(width->GetValue(), integer.nCurValue);
    EXPECT_EQ(width->GetMin(), integer.nMin);
    EXPECT_EQ(width->GetMax(), integer.nMax);
    EXPECT_EQ(width->GetInc(), integer.nInc);
    _LMCC_ENUMVALUE_T enumeration;
    ASSERT_EQ(LM_CC_GetEnumValue(h, "PixelFormat", &enumeration), 0);
    EXPECT_EQ(format->GetIntValue(), enumeration.nCurValue);
    EXPECT_STREQ(format->ToString().c_str(), "Mono8");
    _LMCC_STRINGVALUE_T text;
    ASSERT_EQ(LM_CC_GetStringValue(h, "DeviceSerialNumber", &text), 0);
    EXPECT_STREQ(serial->GetValue().c_str(), text.chCurValue);

    // Written by the library, read through the caller's map. Each map keeps what it last read or
    // wrote of a write-through register, so the caller drops its cache to see another writer.
    ASSERT_EQ(LM_CC_SetIntValue(h, "Width", 320), 0);
    ASSERT_EQ(LM_CC_SetIntValue(h, "Gain", 7), 0);
    ASSERT_EQ(LM_CC_SetEnumValue(h, "PixelFormat", 0x01100007), 0);
    ASSERT_EQ(LM_CC_SetStringValue(h, "DeviceUserID", "from library"), 0);
    // Without this the caller's map would keep serving what it last read itself, not the library's
    // writes.
    map->_InvalidateNodes();
    EXPECT_EQ(width->GetValue(), 320);
    EXPECT_EQ(gain->GetValue(), 7);
    EXPECT_STREQ(format->ToString().c_str(), "Mono16");
    EXPECT_STREQ(user->GetValue().c_str(), "from library");

    // Written through the caller's map: the camera and the handle's register reads see it.
    width->SetValue(1024);
    format->FromString("RGB8");
    user->SetValue("from caller");
    EXPECT_EQ(m_first->ReadRegister(u3vsim::kRegWidth), 1024u);
    EXPECT_EQ(m_first->ReadRegister(u3vsim::kRegPixelFormat), 0x02180014u);
    unsigned char reg[4] = {};
    // A raw read through the handle sees the width written through the caller's map, assembled low
    // byte first as above.
    ASSERT_EQ(LM_CC_ReadMemory(h, reg, static_cast<long long>(u3vsim::kRegWidth), 4), 0);
    EXPECT_EQ(reg[0] | reg[1] << 8 | reg[2] << 16 | reg[3] << 24, 1024);
    // The library's typed calls read with its own cache allowed: a feature it has not cached yet
    // comes from the camera.
    GenApi::CIntegerPtr exposure(map->_GetNode("ExposureTime"));
    ASSERT_TRUE(exposure);
    exposure->SetValue(5000);
    ASSERT_EQ(LM_CC_GetIntValue(h, "ExposureTime", &integer), 0);
    EXPECT_EQ(integer.nCurValue, 5000u);

    // 1283 is not a multiple of 8, so GenApi throws instead of writing, and the register keeps
    // 1024.
    EXPECT_THROW(width->SetValue(1283), GenICam::OutOfRangeException);
    EXPECT_EQ(m_first->ReadRegister(u3vsim::kRegWidth), 1024u) << "a refused write leaves the camera alone";

    map.reset();  // before the close: the port goes with the open handle
    ASSERT_EQ(LM_CC_CloseDevice(h), 0);
    // A closed handle has no transport proxy.
    EXPECT_EQ(LM_CC_GetTlProxy(h), nullptr);
}

// The width is set to 1024, the handle is closed and 2048 is then written straight into the
// camera; a closed handle must refuse the read, and after reopening it must report 2048, not the
// 1024 it wrote before.
TEST_F(Usb3EndToEnd, ReopenReadsTheCameraAfresh) {
    void* h = OpenedHandle();
    ASSERT_EQ(LM_CC_SetIntValue(h, "Width", 1024), 0);
    ASSERT_EQ(LM_CC_CloseDevice(h), 0);
    // Changed behind the closed handle's back: nothing cached may be served.
    m_first->WriteRegister(u3vsim::kRegWidth, 2048);
    _LMCC_INTVALUE_T width;
    EXPECT_NE(LM_CC_GetIntValue(h, "Width", &width), 0) << "closed";
    ASSERT_EQ(LM_CC_OpenDevice(h, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
    ASSERT_EQ(LM_CC_GetIntValue(h, "Width", &width), 0);
    EXPECT_EQ(width.nCurValue, 2048u);
}

TEST_F(Usb3EndToEnd, LostCameraReachesTheExceptionCallback) {
    void* h = OpenedHandle();
    std::atomic<uint32_t> code{0};
    ASSERT_EQ(LM_CC_RegisterExceptionCallBack(
                  h, [](unsigned int c, void* user) { static_cast<std::atomic<uint32_t>*>(user)->store(c); }, &code),
              0);
    // Both calls are made while the camera is still there: a GigE-only call on a USB3 handle
    // answers LM_E_SUPPORT, and ReadDebugInfo with a null buffer answers LM_E_PARAMETER.
    EXPECT_EQ(static_cast<uint32_t>(LM_GIGE_SetGvcpTimeout(h, 100)), LM_E_SUPPORT);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_ReadDebugInfo(h, 5, nullptr, 4)), LM_E_PARAMETER);
    m_first->Unplug();
    // The USB3 library's heartbeat notices within its period (a second).
    for (int i = 0; i < 500 && code.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop polls up to 500 times at 10 ms, about five seconds, so a missed report fails here
    // rather than hanging the test.
    EXPECT_EQ(code.load(), 0x8001u);
    // Once the camera is gone, a memory read through the handle fails.
    EXPECT_NE(LM_CC_ReadMemory(h, &code, static_cast<long long>(u3vsim::kRegWidth), 4), 0);
}

TEST_F(Usb3EndToEnd, DestroyedHandleAnswersHandleError) {
    void* h = OpenedHandle();
    ASSERT_EQ(LM_CC_DestroyHandle(h), 0);
    // Forget drops the handle from the fixture's list, so TearDown does not destroy it a second
    // time.
    Forget(h);
    EXPECT_FALSE(m_first->claimed()) << "destroy closes the camera";
    _LMCC_INTVALUE_T width;
    unsigned char reg[4];
    unsigned int length = 0;
    // Every call runs while the array is initialised, in order, on the destroyed handle, including
    // a second destroy; the XML and callback calls pass null arguments, yet each must still answer
    // LM_E_HANDLE rather than a parameter error.
    const int results[] = {
        LM_CC_OpenDevice(h, LM_CC_ACCESS_EXCLUSIVE, 0),
        LM_CC_CloseDevice(h),
        LM_CC_GetIntValue(h, "Width", &width),
        LM_CC_SetIntValue(h, "Width", 64),
        LM_CC_ReadMemory(h, reg, static_cast<long long>(u3vsim::kRegWidth), 4),
        LM_CC_WriteMemory(h, reg, static_cast<long long>(u3vsim::kRegWidth), 4),
        LM_XML_GetGenICamXML(h, nullptr, 0, &length),
        LM_CC_RegisterExceptionCallBack(h, nullptr, nullptr),
        LM_CC_DestroyHandle(h),
    };
    for (int r : results) EXPECT_EQ(static_cast<uint32_t>(r), LM_E_HANDLE);
    // A destroyed handle gives no transport proxy either.
    EXPECT_EQ(LM_CC_GetTlProxy(h), nullptr);
}

}  // namespace
