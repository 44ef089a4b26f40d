// Simulated USB3 cameras plugged into the USB3 library's own seam, reached only through the
// exported camera-control calls: enumeration by serial number and handles that the fixture
// destroys at the end.
#ifndef CAMCTRL_TESTS_USB3FIXTURE_H
#define CAMCTRL_TESTS_USB3FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "LmDeviceApi.h"
#include "LmU3vLinkTest.h"
#include "U3vSimCamera.h"

namespace camctrltest {

// The simulated camera's image of one frame number.
inline std::vector<unsigned char> Usb3Pattern(uint32_t block, size_t bytes) {
    std::vector<unsigned char> image(bytes);
    u3vsim::Camera::FillImage(block, image.data(), image.size());
    return image;
}

class Usb3Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Two cameras listed out of serial order, so the sort shows.
        m_second = AddCamera("SIMU3V-B", 2);
        m_first = AddCamera("SIMU3V-A", 3);
        LM_U3V_TestSetUsbBackend(static_cast<u3v::IUsbBackend*>(&m_bus));
    }
    void TearDown() override {
        for (void* h : m_handles) LM_CC_DestroyHandle(h);
        LM_U3V_TestSetUsbBackend(nullptr);
    }

    std::shared_ptr<u3vsim::Camera> AddCamera(const char* serial, uint8_t address) {
        u3vsim::CameraConfig config;
        config.serial = serial;
        config.address = address;
        return m_bus.Add(config);
    }

    // Enumerates USB3 alone and returns the record with the given serial number.
    _LM_CC_DEVICE_INFO_ Find(const char* serial) {
        _LM_CC_DEVICE_INFO_LIST_ list;
        std::memset(&list, 0, sizeof list);
        EXPECT_EQ(LM_CC_EnumDevices(LM_CC_USB3_DEVICE, &list), 0);
        for (uint32_t i = 0; i < list.nDeviceNum; ++i) {
            const _LM_CC_DEVICE_INFO_* d = list.pDeviceInfo[i];
            if (std::strcmp(reinterpret_cast<const char*>(d->SpecialInfo.stUsb3Info.chSerialNumber), serial) == 0)
                return *d;
        }
        ADD_FAILURE() << "no camera " << serial;
        _LM_CC_DEVICE_INFO_ none;
        std::memset(&none, 0, sizeof none);
        return none;
    }

    void* Handle(const _LM_CC_DEVICE_INFO_& device) {
        void* handle = nullptr;
        EXPECT_EQ(LM_CC_CreateHandleWithoutLog(&handle, &device), 0);
        if (handle) m_handles.push_back(handle);
        return handle;
    }

    void* OpenedHandle(const char* serial = "SIMU3V-A") {
        void* handle = Handle(Find(serial));
        EXPECT_EQ(LM_CC_OpenDevice(handle, LM_CC_ACCESS_EXCLUSIVE, 0), 0);
        return handle;
    }

    void SetSize(void* h, uint32_t width, uint32_t height, uint32_t pixelFormat) {
        ASSERT_EQ(LM_CC_SetIntValue(h, "Width", width), 0);
        ASSERT_EQ(LM_CC_SetIntValue(h, "Height", height), 0);
        ASSERT_EQ(LM_CC_SetEnumValue(h, "PixelFormat", pixelFormat), 0);
    }

    // The camera sends `more` frames from now on and then nothing, as in trigger mode.
    static void LimitFrames(u3vsim::Camera& camera, uint32_t more) {
        const uint32_t sent = camera.framesSent();
        std::lock_guard<std::mutex> lock(camera.mutex());
        camera.faults().frameLimit = sent + more;
    }

    // Starts grabbing from the first camera sending one frame and then nothing, and takes it.
    void GrabTheOnlyFrame(void* h) {
        LimitFrames(*m_first, 1);
        ASSERT_EQ(LM_CC_StartGrabbing(h), 0);
        std::vector<unsigned char> buffer(640 * 480);
        _LM_FRAME_OUT_INFO_EX_ info{};
        ASSERT_EQ(LM_CC_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &info, 5000), 0);
    }

    void Forget(void* handle) { m_handles.erase(std::find(m_handles.begin(), m_handles.end(), handle)); }

    u3vsim::Bus m_bus;
    std::shared_ptr<u3vsim::Camera> m_first, m_second;
    std::vector<void*> m_handles;
};

}  // namespace camctrltest

#endif
