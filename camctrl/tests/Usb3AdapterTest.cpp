// The USB3 adapter on its own over the USB3 library and a simulated camera: state rules,
// acquisition, and the frame record as the camera-control frame information.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CUsb3Device.h"
#include "LmU3vLinkTest.h"
#include "U3vSimCamera.h"

namespace {

// Puts one simulated 1280 x 1024 camera on a simulated bus, makes that bus the USB backend,
// enumerates, and wraps the single device found in a device record.
class Usb3Adapter : public ::testing::Test {
protected:
    void SetUp() override {
        u3vsim::CameraConfig config;
        config.width = 1280;
        config.height = 1024;
        m_cam = m_bus.Add(config);
        // The backend has to be set before LM_U3V_EnumDevice, and TearDown clears it again.
        LM_U3V_TestSetUsbBackend(static_cast<u3v::IUsbBackend*>(&m_bus));
        U3V_DEV_INFO_LIST_T found;
        std::memset(&found, 0, sizeof found);
        ASSERT_EQ(LM_U3V_EnumDevice(&found), 0u);
        ASSERT_EQ(found.nDeviceNum, 1u);
        std::memset(&m_device, 0, sizeof m_device);
        m_device.nTLayerType = LM_CC_USB3_DEVICE;
        // Only the USB3 part of SpecialInfo is filled, with exactly the size of one enumerated
        // entry.
        std::memcpy(&m_device.SpecialInfo.stUsb3Info, &found.stDeviceInfo[0], sizeof found.stDeviceInfo[0]);
    }
    void TearDown() override { LM_U3V_TestSetUsbBackend(nullptr); }

    u3vsim::Bus m_bus;
    std::shared_ptr<u3vsim::Camera> m_cam;
    _LM_CC_DEVICE_INFO_ m_device;
};

TEST_F(Usb3Adapter, RefusalsByState) {
    CUsb3Device adapter;
    _LM_FRAME_OUT_INFO_EX_ info;
    unsigned char byte = 0;
    _LM_U3V_TRANSFER_INFO_T transfer[2];
    // The match record carries its type, a pointer to the transfer array and the size 24, the only
    // size accepted below.
    _LM_ALL_MATCH_INFO_ match = {LM_CC_MATCH_TYPE_USB_DETECT, transfer, 24};
    EXPECT_EQ(adapter.GetOptimalPacketSize(), LM_E_CALLORDER);
    EXPECT_EQ(adapter.CloseDevice(), LM_E_CALLORDER);
    EXPECT_EQ(adapter.StartGrabbing(), LM_E_CALLORDER);
    EXPECT_EQ(adapter.StopGrabbing(), LM_E_CALLORDER);
    // Unlike the other calls, a frame request before opening fails with LM_E_RESOURCE, not
    // LM_E_CALLORDER.
    EXPECT_EQ(adapter.GetOneFrameTimeout(&byte, 1, &info, 0), LM_E_RESOURCE);
    EXPECT_EQ(adapter.ReadMemory(&byte, 0, 1), LM_E_CALLORDER);
    EXPECT_EQ(adapter.GetAllMatchInfo(&match), LM_E_CALLORDER);
    EXPECT_EQ(adapter.SetImageNodeNum(2), LM_E_CALLORDER);
    // Refused whatever the state.
    EXPECT_EQ(adapter.RegisterEventCallBack(), LM_E_SUPPORT);

    ASSERT_EQ(adapter.OpenDevice(&m_device, 0), 0u);
    EXPECT_EQ(adapter.OpenDevice(&m_device, 0), LM_E_CALLORDER) << "the first connection stays";
    EXPECT_TRUE(m_cam->claimed());
    // Still refused after the device is open.
    EXPECT_EQ(adapter.GetOptimalPacketSize(), LM_E_CALLORDER);
    match.nInfoSize = 23;
    EXPECT_EQ(adapter.GetAllMatchInfo(&match), LM_E_PARAMETER);
    match.nInfoSize = 24;
    EXPECT_EQ(adapter.GetAllMatchInfo(&match), 0u) << "answered while not grabbing";
    match.nType = LM_CC_MATCH_TYPE_NET_DETECT;
    // A network match type is refused by this USB3 adapter.
    EXPECT_EQ(adapter.GetAllMatchInfo(&match), LM_E_PARAMETER);
    EXPECT_EQ(adapter.CloseDevice(), 0u);
    EXPECT_FALSE(m_cam->claimed());
    EXPECT_EQ(adapter.CloseDevice(), LM_E_CALLORDER);
}

TEST_F(Usb3Adapter, FrameRecordMapsOntoTheFrameInformation) {
    CUsb3Device adapter;
    ASSERT_EQ(adapter.OpenDevice(&m_device, 0), 0u);
    ASSERT_EQ(adapter.StartGrabbing(), 0u);
    EXPECT_EQ(adapter.StartGrabbing(), LM_E_CALLORDER);
    EXPECT_TRUE(m_cam->acquiring());
    // One byte per pixel at 1280 x 1024.
    std::vector<unsigned char> frame(1280 * 1024);
    _LM_FRAME_OUT_INFO_EX_ info;
    // Filled with 0xA5 so that any field the adapter leaves unwritten would show.
    std::memset(&info, 0xA5, sizeof info);
    ASSERT_EQ(adapter.GetOneFrameTimeout(frame.data(), static_cast<uint32_t>(frame.size()), &info, 5000), 0u);
    EXPECT_EQ(info.nWidth, 1280);
    EXPECT_EQ(info.nHeight, 1024);
    // Compared as 64 bits, so the 0xA5 filler must not survive in the high half.
    EXPECT_EQ(static_cast<uint64_t>(info.enPixelType), 0x01080001ull) << "zero high half";
    EXPECT_GE(info.nFrameNum, 1u);
    std::vector<unsigned char> expected(frame.size());
    // FillImage regenerates the image from the frame number, so the received frame must match it
    // byte for byte.
    u3vsim::Camera::FillImage(info.nFrameNum, expected.data(), expected.size());
    EXPECT_EQ(frame, expected);

    // Closing while grabbing stops the stream and gives the camera back.
    EXPECT_EQ(adapter.CloseDevice(), 0u);
    EXPECT_FALSE(adapter.IsGrabbing());
    EXPECT_FALSE(m_cam->acquiring());
    EXPECT_FALSE(m_cam->claimed());
    // And it can be opened and started again.
    ASSERT_EQ(adapter.OpenDevice(&m_device, 0), 0u);
    EXPECT_EQ(adapter.StartGrabbing(), 0u);
    EXPECT_EQ(adapter.StopGrabbing(), 0u);
    // A second stop finds the adapter no longer grabbing.
    EXPECT_EQ(adapter.StopGrabbing(), LM_E_CALLORDER);
}

TEST(Usb3FrameMap, WordsLandInTheirFields) {
    // The words are, in order: width, height, pixel type, frame number, timestamp high and low,
    // then the two transport words.
    U3V_FRAME_INFO_T frame = {0x12345678, 0x0000ABCD, 0x02180014, 77, 0xAAAA0001, 0xBBBB0002, {0xC0DE, 0xF00D}};
    _LM_FRAME_OUT_INFO_EX_ info;
    std::memset(&info, 0xFF, sizeof info);
    CUsb3Device::MapFrameInfo(frame, &info);
    // 0x12345678 keeps only its low 16 bits, 0x5678.
    EXPECT_EQ(info.nWidth, 0x5678) << "cut to 16 bits";
    EXPECT_EQ(info.nHeight, 0xABCD);
    EXPECT_EQ(static_cast<uint64_t>(info.enPixelType), 0x02180014ull);
    EXPECT_EQ(info.nFrameNum, 77u);
    EXPECT_EQ(info.nDevTimeStampHigh, 0xAAAA0001u);
    EXPECT_EQ(info.nDevTimeStampLow, 0xBBBB0002u);
    EXPECT_EQ(info.nTransWord[0], 0xC0DEu);
    EXPECT_EQ(info.nTransWord[1], 0xF00Du);
    // MapFrameInfo does not write nFrameLen or nReserved0, so the 0xFF fill stays.
    EXPECT_EQ(info.nFrameLen, 0xFFFFFFFFu) << "left to the camera handle";
    EXPECT_EQ(info.nReserved0, 0xFFFFFFFFu);
}

}  // namespace
