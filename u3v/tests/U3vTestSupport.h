// Shared pieces of the tests that drive the library through its exports
// against the simulated camera.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "CMyHandleFactory.h"
#include "LmU3vLink.h"
#include "Manager/CManager.h"
#include "DeviceControl/CDeviceControl.h"
#include "U3vSimCamera.h"

namespace u3vtest {

// The plain description is written to the working directory: use a fresh one.
class TempWorkingDirectory {
public:
    TempWorkingDirectory() {
        char templ[] = "/tmp/u3v_test_XXXXXX";
        m_dir = mkdtemp(templ);
        m_old = getcwd(nullptr, 0);
        EXPECT_EQ(chdir(m_dir.c_str()), 0);
    }
    ~TempWorkingDirectory() {
        EXPECT_EQ(chdir(m_old), 0);
        std::free(m_old);
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    const std::string& path() const { return m_dir; }

private:
    std::string m_dir;
    char* m_old = nullptr;
};

// The longest a test waits for the camera or the stream. Instrumented builds on
// a busy machine take many times longer to make, carry and check frames of a few
// megabytes; only the bound grows there, a wait that is met ends as soon.
#ifdef LM_SANITIZED_BUILD
constexpr int kWaitMs = 30000;
#else
constexpr int kWaitMs = 3000;
#endif

inline bool WaitFor(const std::function<bool()>& done, int ms = kWaitMs) {
    for (int i = 0; i < ms / 2 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
}

// One camera on a simulated bus, opened through a handle.
class CameraSession : public ::testing::Test {
protected:
    void Open(u3vsim::CameraConfig config = {}, bool connect = true) { OpenOn(bus, config, connect); }
    // The same on a bus of the test's own (a fresh one per case).
    void OpenOn(u3vsim::ScopedBus& on, u3vsim::CameraConfig config = {}, bool connect = true) {
        cam = on->Add(config);
        U3V_DEV_INFO_LIST_T list{};
        ASSERT_EQ(LM_U3V_EnumDevice(&list), 0u);
        ASSERT_GE(list.nDeviceNum, 1u);
        info = list.stDeviceInfo[list.nDeviceNum - 1];
        ASSERT_EQ(LM_U3V_CreateHandleEx(&h, 0), 0u);
        if (connect) {
            ASSERT_EQ(LM_U3V_ConnectDevice(h, &info), 0u);
        }
    }
    void TearDown() override {
        if (h)
            LM_U3V_DestroyHandle(h);
    }
    // The handle's object, looked up without its mutex (an upgrade or a frame wait may hold it).
    u3v::CManager* manager() const {
        const CMyHandleFactory* factory = CMyHandleFactory::GetFactory();
        return factory ? static_cast<u3v::CManager*>(factory->GetHandleObject(factory->GetHandleMutex(h), h)) : nullptr;
    }
    uint32_t WriteReg(uint64_t address, uint32_t value) {
        uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        return LM_U3V_WriteMem(h, b, static_cast<int64_t>(address), 4);
    }
    _LM_U3V_TRANSFER_INFO_T Stats() {
        _LM_U3V_TRANSFER_INFO_T s{};
        EXPECT_EQ(LM_U3V_GetU3VTranferInfo(h, &s), 0u);
        return s;
    }

    TempWorkingDirectory cwd;
    u3vsim::ScopedBus bus;
    std::shared_ptr<u3vsim::Camera> cam;
    U3V_DEV_INFO_T info{};
    void* h = nullptr;
};

}  // namespace u3vtest
