// Camera handles through the exported interface only: creation by transport type, the guard's
// answers for handles that are unknown or destroyed, the shared log's references, and destroy
// racing with frame waits that hold no handle mutex.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "HeapInUse.h"
#include "LmDeviceApi.h"
#include "LmRuntime.h"
#include "TestTempDir.h"

namespace {

std::atomic<bool> g_anyHandleMade{false};

_LM_CC_DEVICE_INFO_ DeviceOfType(uint32_t type) {
    _LM_CC_DEVICE_INFO_ device;
    std::memset(&device, 0, sizeof device);
    device.nTLayerType = type;
    if (type == LM_CC_GIGE_DEVICE) {
        device.SpecialInfo.stGigEInfo.nCurrentIp = 0x7F000002;
        device.SpecialInfo.stGigEInfo.nNetExport = 0x7F000001;
        std::strcpy(reinterpret_cast<char*>(device.SpecialInfo.stGigEInfo.chSerialNumber), "SIM0001");
    }
    return device;
}

void* MakeHandle(uint32_t type = LM_CC_GIGE_DEVICE, bool withLog = false) {
    _LM_CC_DEVICE_INFO_ device = DeviceOfType(type);
    void* handle = nullptr;
    int result = withLog ? LM_CC_CreateHandle(&handle, &device) : LM_CC_CreateHandleWithoutLog(&handle, &device);
    g_anyHandleMade = true;
    EXPECT_EQ(result, 0);
    EXPECT_NE(handle, nullptr);
    return handle;
}

// Every handle call of this build with harmless arguments; the result as an int code
// (GetTlProxy: 0 for null, 1 otherwise).
struct HandleCall {
    const char* name;
    int (*call)(void* handle);
};

unsigned char g_buffer[64];
_LM_FRAME_OUT_INFO_EX_ g_info;
unsigned int g_length;

const HandleCall kHandleCalls[] = {
    {"OpenDevice", [](void* h) { return LM_CC_OpenDevice(h, LM_CC_ACCESS_EXCLUSIVE, 0); }},
    {"OpenDeviceForUpgrade", [](void* h) { return LM_CC_OpenDeviceForUpgrade(h, LM_CC_ACCESS_EXCLUSIVE, 0); }},
    {"CloseDevice", [](void* h) { return LM_CC_CloseDevice(h); }},
    {"StopGrabbing", [](void* h) { return LM_CC_StopGrabbing(h); }},
    {"GetOneFrameTimeout",
     [](void* h) { return LM_CC_GetOneFrameTimeout(h, g_buffer, sizeof g_buffer, &g_info, 10); }},
    {"GetTlProxy", [](void* h) { return LM_CC_GetTlProxy(h) ? 1 : 0; }},
    {"SetBayerCvtQuality", [](void* h) { return LM_CC_SetBayerCvtQuality(h, 1); }},
    {"SetWaterMarkEnable", [](void* h) { return LM_CC_SetWaterMarkEnable(h, true); }},
    {"SetGevSCSP", [](void* h) { return LM_GIGE_SetGevSCSP(h, 5000); }},
    {"SetGevSCDA", [](void* h) { return LM_GIGE_SetGevSCDA(h, 0x0A000001); }},
    {"SetNetTransMode", [](void* h) { return LM_GIGE_SetNetTransMode(h, 1); }},
    {"ReadMemory", [](void* h) { return LM_CC_ReadMemory(h, g_buffer, 0, 4); }},
    {"WriteMemory", [](void* h) { return LM_CC_WriteMemory(h, g_buffer, 0, 4); }},
    {"GetGenICamXML", [](void* h) { return LM_XML_GetGenICamXML(h, g_buffer, sizeof g_buffer, &g_length); }},
    {"DestroyHandle", [](void* h) { return LM_CC_DestroyHandle(h); }},
};

int ExpectedForUnknown(const HandleCall& c) {
    return std::strcmp(c.name, "GetTlProxy") == 0 ? 0 : static_cast<int>(LM_E_HANDLE);
}

// Must run before any handle exists in this process; skipped when another test made one.
TEST(CamCtrlHandle, EveryCallBeforeAnyHandleIsRefused) {
    if (g_anyHandleMade) GTEST_SKIP() << "a handle was already made in this process";
    int notAHandle = 0;
    for (const HandleCall& c : kHandleCalls) EXPECT_EQ(c.call(&notAHandle), ExpectedForUnknown(c)) << c.name;
}

TEST(CamCtrlHandle, HandleFreeCalls) {
    EXPECT_EQ(LM_CC_GetSDKVersion(), 0x02020009u);
    EXPECT_EQ(LM_CC_EnumerateTls(), 5);
    EXPECT_EQ(static_cast<unsigned>(LM_CC_GetFrameSpecInfoAbility()), LM_E_SUPPORT);
    EXPECT_EQ(static_cast<unsigned>(LM_CC_SetFrameSpecInfoAbility()), LM_E_SUPPORT);
}

TEST(CamCtrlHandle, CreateByTransportType) {
    struct Case {
        uint32_t type;
        uint32_t expected;
    };
    const Case cases[] = {
        {LM_CC_GIGE_DEVICE, LM_OK},        {LM_CC_USB3_DEVICE, LM_OK},      {LM_CC_1394_DEVICE, LM_E_SUPPORT},
        {LM_CC_CL_DEVICE, LM_E_SUPPORT},   {0, LM_E_PARAMETER},             {3, LM_E_PARAMETER},
        {0x10, LM_E_PARAMETER},
    };
    for (const Case& c : cases) {
        for (bool withLog : {false, true}) {
            TestTempDir dir;  // the log folder, when one is made, goes here
            _LM_CC_DEVICE_INFO_ device = DeviceOfType(c.type);
            void* handle = reinterpret_cast<void*>(0x1);
            int result = withLog ? LM_CC_CreateHandle(&handle, &device) : LM_CC_CreateHandleWithoutLog(&handle, &device);
            g_anyHandleMade = true;
            EXPECT_EQ(static_cast<uint32_t>(result), c.expected) << "type " << c.type << " log " << withLog;
            if (c.expected == LM_OK) {
                ASSERT_NE(handle, reinterpret_cast<void*>(0x1));
                EXPECT_EQ(LM_CC_DestroyHandle(handle), 0);
            } else {
                EXPECT_EQ(handle, reinterpret_cast<void*>(0x1)) << "a failed create hands out nothing";
            }
        }
    }
}

TEST(CamCtrlHandle, CreateRefusesNullArguments) {
    _LM_CC_DEVICE_INFO_ device = DeviceOfType(LM_CC_GIGE_DEVICE);
    void* handle = nullptr;
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_CreateHandle(nullptr, &device)), LM_E_PARAMETER);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_CreateHandle(&handle, nullptr)), LM_E_PARAMETER);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_CreateHandleWithoutLog(nullptr, &device)), LM_E_PARAMETER);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_CreateHandleWithoutLog(&handle, nullptr)), LM_E_PARAMETER);
    EXPECT_EQ(handle, nullptr);
}

TEST(CamCtrlHandle, CreatedHandleBeforeOpen) {
    void* handle = MakeHandle();
    EXPECT_EQ(LM_CC_GetTlProxy(handle), nullptr);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_GetOneFrameTimeout(handle, g_buffer, sizeof g_buffer, &g_info, 10)),
              LM_E_CALLORDER);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_CloseDevice(handle)), LM_E_CALLORDER);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_StopGrabbing(handle)), LM_E_CALLORDER);
    EXPECT_EQ(static_cast<uint32_t>(LM_XML_GetGenICamXML(handle, g_buffer, sizeof g_buffer, nullptr)),
              LM_E_PARAMETER);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_SetBayerCvtQuality(handle, 0)), LM_E_SUPPORT);
    EXPECT_EQ(static_cast<uint32_t>(LM_GIGE_SetGevSCSP(handle, 0)), LM_E_SUPPORT);
    EXPECT_EQ(static_cast<uint32_t>(LM_GIGE_SetNetTransMode(handle, 1)), LM_E_SUPPORT);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_ReadMemory(handle, nullptr, 0, 4)), LM_E_PARAMETER);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_ReadMemory(handle, g_buffer, 0, 4)), LM_E_CALLORDER) << "not opened";
    EXPECT_EQ(LM_CC_SetWaterMarkEnable(handle, true), 0);
    EXPECT_EQ(LM_CC_DestroyHandle(handle), 0) << "destroying a never-opened handle succeeds";
}

TEST(CamCtrlHandle, EveryCallOnADestroyedHandleGivesHandleError) {
    for (const HandleCall& c : kHandleCalls) {
        void* handle = MakeHandle();
        ASSERT_EQ(LM_CC_DestroyHandle(handle), 0);
        EXPECT_EQ(c.call(handle), ExpectedForUnknown(c)) << c.name;
    }
    int notAHandle = 0;
    for (const HandleCall& c : kHandleCalls) EXPECT_EQ(c.call(&notAHandle), ExpectedForUnknown(c)) << c.name;
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_GetOneFrameTimeout(nullptr, g_buffer, sizeof g_buffer, &g_info, 10)),
              LM_E_CALLORDER);
}

TEST(CamCtrlHandle, HandlesAreIndependent) {
    void* first = MakeHandle(LM_CC_GIGE_DEVICE);
    void* second = MakeHandle(LM_CC_USB3_DEVICE);
    ASSERT_NE(first, second);
    EXPECT_EQ(LM_CC_DestroyHandle(first), 0);
    EXPECT_EQ(LM_CC_SetWaterMarkEnable(second, false), 0);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_SetWaterMarkEnable(first, false)), LM_E_HANDLE);
    EXPECT_EQ(LM_CC_DestroyHandle(second), 0);
}

// The log is open exactly while a handle made with log lives.
TEST(CamCtrlHandle, LogReferencesFollowHandlesMadeWithLog) {
    TestTempDir dir;
    const auto logFile = dir.path() / "LmSdkLog" / "CamCtrl_00.log";
    int marker = 0;
    auto logged = [&]() {
        std::string text = "marker-" + std::to_string(++marker);
        LmWriteLog(LM_TRACE_ERROR, __FILE__, __LINE__, "%s\r\n", text.c_str());
        return text;
    };
    auto appears = [&](const std::string& text) {
        return WaitUntil([&] { return ReadFile(logFile).find(text) != std::string::npos; });
    };

    void* withLogA = MakeHandle(LM_CC_GIGE_DEVICE, true);
    void* withLogB = MakeHandle(LM_CC_USB3_DEVICE, true);
    void* withoutLog = MakeHandle(LM_CC_GIGE_DEVICE, false);

    EXPECT_TRUE(appears(logged()));
    ASSERT_EQ(LM_CC_DestroyHandle(withoutLog), 0);
    EXPECT_TRUE(appears(logged())) << "a handle without log holds no reference";
    ASSERT_EQ(LM_CC_DestroyHandle(withLogA), 0);
    EXPECT_TRUE(appears(logged())) << "one with-log handle still holds the log";
    ASSERT_EQ(LM_CC_DestroyHandle(withLogB), 0);
    // The last reference closed the log and joined its writer, so the file is complete now.
    const std::string late = logged();
    EXPECT_EQ(ReadFile(logFile).find(late), std::string::npos) << "the log stays closed";
}

TEST(CamCtrlHandle, FailedCreateGivesItsLogReferenceBack) {
    TestTempDir dir;
    const auto logFile = dir.path() / "LmSdkLog" / "CamCtrl_00.log";
    _LM_CC_DEVICE_INFO_ unsupported = DeviceOfType(LM_CC_1394_DEVICE);
    void* handle = nullptr;
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_CreateHandle(&handle, &unsupported)), LM_E_SUPPORT);
    LmWriteLog(LM_TRACE_ERROR, __FILE__, __LINE__, "after failed create\r\n");
    EXPECT_EQ(ReadFile(logFile).find("after failed create"), std::string::npos);
}

// Destroy while other threads are inside LM_CC_GetOneFrameTimeout, which takes no handle
// mutex: every wait ends with a state or handle code, and nothing they use is freed under
// them (the sanitizer run checks the latter).
TEST(CamCtrlHandle, DestroyWhileFrameWaitsRun) {
    for (int round = 0; round < 20; ++round) {
        void* handle = MakeHandle(round % 2 ? LM_CC_USB3_DEVICE : LM_CC_GIGE_DEVICE);
        std::atomic<int> started{0};
        std::atomic<bool> unexpected{false};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 4; ++i) {
            waiters.emplace_back([&] {
                unsigned char buffer[16];
                _LM_FRAME_OUT_INFO_EX_ info;
                ++started;
                for (;;) {
                    uint32_t r = static_cast<uint32_t>(LM_CC_GetOneFrameTimeout(handle, buffer, sizeof buffer, &info, 50));
                    if (r == LM_E_HANDLE) break;
                    if (r != LM_E_CALLORDER) unexpected = true;
                }
            });
        }
        while (started < 4) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(LM_CC_DestroyHandle(handle), 0);
        for (auto& t : waiters) t.join();
        EXPECT_FALSE(unexpected);
    }
}

// Two threads destroy the same handle: one wins, the other finds it gone.
TEST(CamCtrlHandle, ConcurrentDestroyOneWins) {
    for (int round = 0; round < 50; ++round) {
        void* handle = MakeHandle();
        int results[2] = {-1, -1};
        std::thread a([&] { results[0] = LM_CC_DestroyHandle(handle); });
        std::thread b([&] { results[1] = LM_CC_DestroyHandle(handle); });
        a.join();
        b.join();
        std::multiset<uint32_t> got{static_cast<uint32_t>(results[0]), static_cast<uint32_t>(results[1])};
        EXPECT_EQ(got, (std::multiset<uint32_t>{LM_OK, LM_E_HANDLE}));
    }
}

// A thread that destroys a stale handle while this one creates: its object's storage is soon
// reused, and a create must never hand out (or free twice) a handle that destroy reached half
// made.
TEST(HandleLifecycle, CreateRacingAStaleDestroy) {
    void* stale = MakeHandle();
    ASSERT_EQ(LM_CC_DestroyHandle(stale), 0);
    std::atomic<bool> done{false};
    std::thread destroyer([&] {
        while (!done) LM_CC_DestroyHandle(stale);
    });
    for (int i = 0; i < 300; ++i) {
        void* handle = MakeHandle();
        const int d = LM_CC_DestroyHandle(handle);
        EXPECT_TRUE(d == 0 || (static_cast<uint32_t>(d) == LM_E_HANDLE && handle == stale)) << d;
    }
    done = true;
    destroyer.join();
}

// A service that reconnects a flapping camera makes and destroys a handle each time: what a
// destroyed handle leaves behind does not grow with their number, and a call on any of them,
// however long ago it was destroyed, still gives the handle error and reaches no handle made
// since.
TEST(HandleLifecycle, CreateDestroyCyclesKeepMemoryFlat) {
    constexpr int kCycles = 2000;
    for (uint32_t type : {LM_CC_GIGE_DEVICE, LM_CC_USB3_DEVICE}) {
        std::vector<void*> stale;
        stale.reserve(kCycles);
        // What the first handles make once (the exit list, the registry's pairs) is made here.
        for (int i = 0; i < 20; ++i) ASSERT_EQ(LM_CC_DestroyHandle(MakeHandle(type)), 0);
        const size_t before = HeapBytesInUse();
        for (int i = 0; i < kCycles; ++i) {
            stale.push_back(MakeHandle(type));
            ASSERT_EQ(LM_CC_DestroyHandle(stale.back()), 0);
        }
        const size_t after = HeapBytesInUse();
        // Kept objects would be some hundred bytes or more per destroyed handle.
        EXPECT_LT(after, before + kCycles * 32) << (after - before) << " bytes kept over " << kCycles
                                                << " destroyed handles";

        void* live = MakeHandle(type);
        EXPECT_EQ(std::set<void*>(stale.begin(), stale.end()).size(), stale.size()) << "a handle value came back";
        int refused = 0, alias = 0;
        for (void* handle : stale) {
            alias += handle == live;
            refused += static_cast<uint32_t>(LM_CC_SetWaterMarkEnable(handle, false)) == LM_E_HANDLE &&
                       static_cast<uint32_t>(LM_CC_DestroyHandle(handle)) == LM_E_HANDLE;
        }
        EXPECT_EQ(alias, 0) << "a destroyed handle's value was given to the live one";
        EXPECT_EQ(refused, kCycles);
        EXPECT_EQ(LM_CC_SetWaterMarkEnable(live, true), 0) << "a stale call reached the live handle";
        EXPECT_EQ(LM_CC_DestroyHandle(live), 0);
    }
}

}  // namespace
