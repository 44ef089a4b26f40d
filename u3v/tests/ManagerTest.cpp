// Handles, the exports' guard, the firmware upgrade and the description copy,
// through the library's exports against the simulated camera.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BasicComponent/Upgrade/CUpgradeProc.h"
#include "BasicComponent/U3vProtocol.h"
#include "StreamProcess/CStreamProcess.h"
#include "HeapInUse.h"
#include "U3vTestSupport.h"

using namespace u3vtest;

namespace {

// Fixture over CameraSession that adds firmware files, upgrade polling and a frame limit on the
// simulated camera. The tests below use h, cam, info and cwd from CameraSession as they stand.
class ManagerTest : public CameraSession {
protected:
    // Writes n bytes where byte i is i*31+7 cut to a char, so bytes 0..2 are 7, 38, 69. It writes
    // them to name in the current directory, keeps a copy in firmware and returns the path under
    // cwd.path(). A later call replaces firmware, so comparisons always check the most recent
    // file. n = 0 gives the empty file used by the failure cases.
    std::string WriteFirmware(size_t n, const char* name = "fw.bin") {
        std::vector<char> bytes(n);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<char>(i * 31 + 7);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path reaches LM_U3V_LocalUpgrade.
        std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(n));
        // Each char is converted to a uint8_t, which is what the camera's received image is
        // compared against.
        firmware.assign(bytes.begin(), bytes.end());
        return cwd.path() + "/" + name;
    }
    // Polls until 100 or a failure; returns the last result.
    uint32_t WaitUpgrade(uint32_t* progress, std::vector<uint32_t>* seen = nullptr) {
        // Polls until a finished upgrade (result 0 with exactly 100) or any error other than
        // LM_E_CALLORDER, which only means no upgrade is reported yet. If the 10000 limit passes
        // first, rc and *progress hold the last poll, and the caller's expectations fail.
        uint32_t rc = 0;
        WaitFor([&] {
            rc = LM_U3V_GetUpgradeProcess(h, progress);
            // Every poll is recorded, repeats included, so the caller can check that progress
            // never fell.
            if (seen)
                seen->push_back(*progress);
            return (rc == 0 && *progress == 100) || (rc != 0 && rc != LM_E_CALLORDER);
        }, 10000);
        return rc;
    }
    // The camera sends n more frames (0: no limit).
    void SendMore(uint32_t n) {
        // The frame limit is absolute: with 3 frames sent and n = 1 it becomes 4, so exactly one
        // more frame goes out. n = 0 stores 0, which lifts the limit.
        const uint32_t sent = cam->framesSent();
        std::lock_guard<std::mutex> lock(cam->mutex());
        cam->faults().frameLimit = n ? sent + n : 0;
    }
    // Shortens all three upgrade pauses to 5. The second one delays the final 100, as the conflict
    // test shows by setting it to 500.
    void FastPauses() { manager()->UpgradeProc()->SetPauses(5, 5, 5); }
    std::vector<uint8_t> firmware;
};

}  // namespace

// After destruction, each export must refuse both the stale pointer and null with LM_E_HANDLE
// before looking at its other arguments.
TEST_F(ManagerTest, EveryExportOnADestroyedHandleIsRefused) {
    Open();
    // The value is kept after destruction so it can be passed to every export.
    void* gone = h;
    ASSERT_EQ(LM_U3V_DestroyHandle(h), 0u);
    // h no longer names the destroyed handle.
    h = nullptr;
    uint8_t b[64] = {};
    uint32_t n = 0;
    U3V_FRAME_INFO_T fi{};
    _LM_U3V_TRANSFER_INFO_T ti{};
    // Each entry pairs a name, used in the failure message, with a call on the given handle.
    // Buffers and out-pointers are real, so only the handle decides the result.
    const std::vector<std::pair<const char*, std::function<uint32_t(void*)>>> calls = {
        {"DestroyHandle", [](void* x) { return LM_U3V_DestroyHandle(x); }},
        {"ConnectDevice", [&](void* x) { return LM_U3V_ConnectDevice(x, &info); }},
        {"ConnectDeviceForUpgrade", [&](void* x) { return LM_U3V_ConnectDeviceForUpgrade(x, &info); }},
        {"DisConnectDevice", [](void* x) { return LM_U3V_DisConnectDevice(x); }},
        {"ReadMem", [&](void* x) { return LM_U3V_ReadMem(x, b, 0, 4); }},
        {"WriteMem", [&](void* x) { return LM_U3V_WriteMem(x, b, 0x800000, 4); }},
        {"GetGenICamXML", [&](void* x) { return LM_U3V_GetGenICamXML(x, b, sizeof b, &n); }},
        {"GetGenICamZIP", [&](void* x) { return LM_U3V_GetGenICamZIP(x, b, sizeof b, &n); }},
        {"StartAcquisition", [](void* x) { return LM_U3V_StartAcquisition(x); }},
        {"StopAcquisition", [](void* x) { return LM_U3V_StopAcquisition(x); }},
        {"SetImageNodeNum", [](void* x) { return LM_U3V_SetImageNodeNum(x, 2); }},
        {"GetOneFrameTimeout", [&](void* x) { return LM_U3V_GetOneFrameTimeout(x, b, sizeof b, &fi, 0); }},
        {"GetOneFrameCopy", [&](void* x) { return LM_U3V_GetOneFrameCopy(x, b, sizeof b, &fi); }},
        {"RegisterExceptionCallBack", [](void* x) { return LM_U3V_RegisterExceptionCallBack(x, nullptr, nullptr); }},
        {"RegisterImageCallBack", [](void* x) { return LM_U3V_RegisterImageCallBack(x, nullptr, nullptr); }},
        {"RegisterImageCompleteCallback", [](void* x) { return LM_U3V_RegisterImageCompleteCallback(x, nullptr, nullptr); }},
        {"RegisterCopyCompleteCallback", [](void* x) { return LM_U3V_RegisterCopyCompleteCallback(x, nullptr, nullptr); }},
        {"RegisterRecieveBuffer", [&](void* x) { return LM_U3V_RegisterRecieveBuffer(x, b, sizeof b, &fi); }},
        {"RegisterCopyBuffer", [&](void* x) { return LM_U3V_RegisterCopyBuffer(x, b, sizeof b, &fi); }},
        {"SetDataCopyEnable", [](void* x) { return LM_U3V_SetDataCopyEnable(x, 1); }},
        {"GetU3VTranferInfo", [&](void* x) { return LM_U3V_GetU3VTranferInfo(x, &ti); }},
        {"ReadEP0Info", [&](void* x) { return static_cast<uint32_t>(LM_U3V_ReadEP0Info(x, 5, reinterpret_cast<char*>(b), 32)); }},
        {"WriteEP0Info", [&](void* x) { return static_cast<uint32_t>(LM_U3V_WriteEP0Info(x, 1, reinterpret_cast<char*>(b), 32)); }},
        {"LocalUpgrade", [](void* x) { return LM_U3V_LocalUpgrade(x, "fw.bin"); }},
        {"GetUpgradeProcess", [&](void* x) { return LM_U3V_GetUpgradeProcess(x, &n); }},
    };
    // Each export is tried twice: once with the destroyed value and once with null.
    for (const auto& call : calls) {
        EXPECT_EQ(call.second(gone), LM_E_HANDLE) << call.first << " on a destroyed handle";
        EXPECT_EQ(call.second(nullptr), LM_E_HANDLE) << call.first << " on null";
    }
    // A null out-pointer for the new handle is a parameter error, not a handle error.
    EXPECT_EQ(LM_U3V_CreateHandleEx(nullptr, 0), LM_E_PARAMETER);
    EXPECT_EQ(LM_U3V_GetSDKVersion(), 0x01020009u);
    EXPECT_EQ(LM_U3V_GetDriverVersion(), 0u);
}

TEST_F(ManagerTest, RegisterAccessAndStatisticsThroughTheHandle) {
    Open();
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t back[8] = {};
    // Writes 8 bytes to the simulated camera's scratch area and reads them back through the same
    // handle.
    ASSERT_EQ(LM_U3V_WriteMem(h, data, u3vsim::kScratchBase, 8), 0u);
    ASSERT_EQ(LM_U3V_ReadMem(h, back, u3vsim::kScratchBase, 8), 0u);
    EXPECT_EQ(std::memcmp(data, back, 8), 0);
    // A length of -1 is refused as a parameter error.
    EXPECT_EQ(LM_U3V_ReadMem(h, back, u3vsim::kScratchBase, -1), LM_E_PARAMETER);
    // The register traffic above is counted in the handle's statistics.
    EXPECT_GT(Stats().nRecvBytes, 0u);
    EXPECT_EQ(LM_U3V_GetU3VTranferInfo(h, nullptr), LM_E_PARAMETER);
    // progress starts at 7 to show that the refused call still writes 0.
    uint32_t progress = 7;
    EXPECT_EQ(LM_U3V_GetUpgradeProcess(h, &progress), LM_E_CALLORDER);  // no upgrade yet
    EXPECT_EQ(progress, 0u);
    EXPECT_EQ(LM_U3V_DisConnectDevice(h), 0u);
    // Disconnecting releases the camera's claim.
    EXPECT_FALSE(cam->claimed());
}

// On open, the library writes the camera's description to u3v.xml in the current directory. A link
// already at that path must be replaced, not written through.
TEST_F(ManagerTest, DescriptionCopyNeverFollowsALinkAndIsNotReadBack) {
    // Someone planted "u3v.xml" as a link to a file of theirs.
    { std::ofstream("victim.txt") << "keep me"; }
    // The link target is relative, so victim.txt sits next to it in the current directory.
    ASSERT_EQ(symlink("victim.txt", "u3v.xml"), 0);
    Open();
    std::ifstream victim("victim.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep me");
    struct stat st {};
    // lstat does not follow links, so S_ISREG shows the link itself was replaced by a regular
    // file.
    ASSERT_EQ(lstat("u3v.xml", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    std::ifstream copy("u3v.xml", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), cam->Description());
}

TEST_F(ManagerTest, UnwritableDescriptionCopyStillBuildsTheNodeMapFromMemory) {
    // A directory at the copy's path makes writing the copy fail. Open must still succeed.
    ASSERT_EQ(mkdir("u3v.xml", 0755), 0);  // cannot be replaced by a file
    Open();
    ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);  // runs through the node map's features
    EXPECT_TRUE(cam->acquiring());
    EXPECT_EQ(LM_U3V_StopAcquisition(h), 0u);
    EXPECT_FALSE(cam->acquiring());
}

// The first upgrade must finish at 100 with the exact image. The second must start its own
// progress from 0, not report the first one's 100.
TEST_F(ManagerTest, UpgradeCompletesAndASecondReportsItsOwnProgress) {
    Open();
    FastPauses();
    const std::string path = WriteFirmware(5000);
    ASSERT_EQ(LM_U3V_LocalUpgrade(h, path.c_str()), 0u);
    uint32_t progress = 0;
    EXPECT_EQ(WaitUpgrade(&progress), 0u);
    EXPECT_EQ(progress, 100u);
    EXPECT_EQ(cam->UpgradeImage(), firmware);
    const auto packets = cam->UpgradePackets();
    // These counts imply 992 data bytes per full packet (5 × 992 + 40 = 5000). The tail's length
    // adds 32 to its 40 data bytes.
    ASSERT_EQ(packets.size(), 6u);  // five full packets and a tail of 40 bytes
    EXPECT_EQ(packets.front().command, u3v::kUpgCmdHead);
    EXPECT_EQ(packets.back().command, u3v::kUpgCmdTail);
    EXPECT_EQ(packets.back().length, 40u + 32u);
    // The tail's count field equals the number of packets sent, head included.
    EXPECT_EQ(packets.back().count, 6u);

    {
        std::lock_guard<std::mutex> lock(cam->mutex());
        // Scripts the progress values the camera reports during the next upgrade, so its rise from
        // below 100 can be observed.
        cam->faults().upgradeProgress = {0, 0, 0, 20, 60};
    }
    const std::string second = WriteFirmware(700, "fw2.bin");
    ASSERT_EQ(LM_U3V_LocalUpgrade(h, second.c_str()), 0u);
    // progress is preset to 100 so a stale report would show. The first poll after the new start
    // must give 0.
    progress = 100;
    EXPECT_EQ(LM_U3V_GetUpgradeProcess(h, &progress), 0u);
    EXPECT_EQ(progress, 0u) << "the first upgrade's 100 was reported for the second";
    std::vector<uint32_t> seen;
    EXPECT_EQ(WaitUpgrade(&progress, &seen), 0u);
    EXPECT_EQ(progress, 100u);
    // firmware now holds the 700 bytes of fw2.bin.
    EXPECT_EQ(cam->UpgradeImage(), firmware);
    // The second upgrade's own progress: rising from below 100 to 100.
    ASSERT_FALSE(seen.empty());
    // The first recorded value is below 100 and the values never decrease.
    EXPECT_LT(seen.front(), 100u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(ManagerTest, UpgradeFailuresGiveTheirCodes) {
    // SIZE_MAX marks the case where no file is written and a path to a missing file is used.
    constexpr size_t kMissing = SIZE_MAX;  // no file at the path
    struct Case {
        const char* name;
        std::function<void(u3vsim::Faults&)> fault;
        size_t fileBytes;
        uint32_t expected;
    };
    // Each case arms camera faults, writes a file of fileBytes bytes (or none) and expects the
    // code that the upgrade's polling ends with.
    const Case cases[] = {
        {"unreadable file", [](u3vsim::Faults&) {}, kMissing, LM_E_RESOURCE},
        {"empty file", [](u3vsim::Faults&) {}, 0, LM_E_PARAMETER},
        {"busy three times", [](u3vsim::Faults& f) { f.upgradeBusy = 3; }, 3000, LM_E_UPG_INNER_ERR},
        {"wrong sequence three times", [](u3vsim::Faults& f) { f.upgradeWrongSeq = 3; }, 3000, LM_E_UPG_INNER_ERR},
        {"acknowledge missing three times", [](u3vsim::Faults& f) { f.upgradeShortAck = 3; }, 3000, LM_E_UPG_INNER_ERR},
        {"progress going backwards twice", [](u3vsim::Faults& f) { f.upgradeProgress = {40, 80, 60, 60}; },
         3000, LM_E_UPG_INNER_ERR},
        // Only exactly 100 is a finished upgrade.
        {"progress beyond 100", [](u3vsim::Faults& f) { f.upgradeProgress = {10, 111}; }, 3000,
         LM_E_UPG_INNER_ERR},
        {"progress all ones", [](u3vsim::Faults& f) { f.upgradeProgress = {0xFFFFFFFFu}; }, 3000,
         LM_E_UPG_INNER_ERR},
    };
    Open();
    FastPauses();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(cam->mutex());
            // Faults are changed under the camera's mutex, the same lock SendMore takes before
            // touching them.
            c.fault(cam->faults());
        }
        const std::string path = c.fileBytes != kMissing ? WriteFirmware(c.fileBytes) : cwd.path() + "/missing.bin";
        // Start is accepted even for a missing or empty file. The failure arrives later through
        // LM_U3V_GetUpgradeProcess.
        ASSERT_EQ(LM_U3V_LocalUpgrade(h, path.c_str()), 0u);
        uint32_t progress = 0;
        EXPECT_EQ(WaitUpgrade(&progress), c.expected);
        // A failed upgrade never reports 100.
        EXPECT_LT(progress, 100u);
        // The failed upgrade lets go of the handle: its threads end before the next case.
        ASSERT_TRUE(WaitFor([&] {
            return !manager()->UpgradeProc()->IsUpgrading() && !manager()->UpgradeThreadRunning();
        }));
        std::lock_guard<std::mutex> lock(cam->mutex());
        // Clears every fault so the next case starts from the camera's defaults.
        cam->faults() = u3vsim::Faults{};
    }
    // A busy answer within the attempts is waited out.
    {
        std::lock_guard<std::mutex> lock(cam->mutex());
        // Two busy answers, one fewer than the three that fail above, must be retried and still
        // succeed.
        cam->faults().upgradeBusy = 2;
    }
    ASSERT_EQ(LM_U3V_LocalUpgrade(h, WriteFirmware(100).c_str()), 0u);
    uint32_t progress = 0;
    EXPECT_EQ(WaitUpgrade(&progress), 0u);
    EXPECT_EQ(cam->UpgradeImage(), firmware);
}

TEST_F(ManagerTest, SecondUpgradeWhileOneRunsIsRefusedAndPathsAreBounded) {
    Open();
    // The 500 pause keeps the upgrade running long enough for the second start to meet it.
    manager()->UpgradeProc()->SetPauses(5, 500, 5);  // the 100 takes half a second to show
    ASSERT_EQ(LM_U3V_LocalUpgrade(h, WriteFirmware(2000).c_str()), 0u);
    // Waits until the upgrade has started, so the refusal below cannot race the first start.
    ASSERT_TRUE(WaitFor([&] { return manager()->UpgradeProc()->IsUpgrading(); }));
    // The conflict is reported before the path is used, so other.bin need not exist.
    EXPECT_EQ(LM_U3V_LocalUpgrade(h, "other.bin"), LM_E_UPG_CONFLICT);
    uint32_t progress = 0;
    EXPECT_EQ(WaitUpgrade(&progress), 0u);
    // A 300-character path is refused as a parameter error. The exact bound is not tested here.
    EXPECT_EQ(LM_U3V_LocalUpgrade(h, std::string(300, 'a').c_str()), LM_E_PARAMETER);
    EXPECT_EQ(LM_U3V_LocalUpgrade(h, nullptr), LM_E_PARAMETER);
}

// Two boot-loader cameras share the bus at addresses 2 and 5. The handle is opened on the second,
// and the first must receive no upgrade packet.
TEST_F(ManagerTest, UpgradeGoesToTheOpenedDeviceAmongSeveral) {
    u3vsim::CameraConfig first;
    first.bootLoader = true;
    first.address = 2;
    auto other = bus->Add(first);
    u3vsim::CameraConfig second;
    second.bootLoader = true;
    second.address = 5;
    Open(second, false);
    // Connects for upgrade to the device described by info.
    ASSERT_EQ(LM_U3V_ConnectDeviceForUpgrade(h, &info), 0u);
    FastPauses();
    ASSERT_EQ(LM_U3V_LocalUpgrade(h, WriteFirmware(1500).c_str()), 0u);
    uint32_t progress = 0;
    EXPECT_EQ(WaitUpgrade(&progress), 0u);
    EXPECT_EQ(cam->UpgradeImage(), firmware);
    EXPECT_TRUE(other->UpgradePackets().empty());
}

TEST_F(ManagerTest, HandlesWithLogShareTheLibrarysLogFile) {
    // LmSdkLog is created in the current directory. The log file's presence is then checked with
    // access.
    std::system("mkdir -p LmSdkLog");
    void* quiet = nullptr;
    ASSERT_EQ(LM_U3V_CreateHandleEx(&quiet, 0), 0u);
    // A handle made with 0 must not create the log file.
    EXPECT_NE(access("LmSdkLog/USB3_00.log", F_OK), 0) << "a handle without log opened it";
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(LM_U3V_CreateHandle(&a), 0u);
    ASSERT_EQ(LM_U3V_CreateHandleEx(&b, 1), 0u);
    // After a default handle and one made with 1, the log file exists.
    EXPECT_EQ(access("LmSdkLog/USB3_00.log", F_OK), 0);
    EXPECT_EQ(LM_U3V_DestroyHandle(a), 0u);
    EXPECT_EQ(LM_U3V_DestroyHandle(quiet), 0u);
    EXPECT_EQ(LM_U3V_DestroyHandle(b), 0u);
    // A second destroy of the same value is refused.
    EXPECT_EQ(LM_U3V_DestroyHandle(b), LM_E_HANDLE);
}

// A service that reconnects a flapping camera makes and destroys a handle each time: what a
// destroyed handle leaves behind does not grow with their number, and a call on any of them
// still gives the handle error and reaches no handle made since.
TEST_F(ManagerTest, CreateDestroyCyclesKeepMemoryFlat) {
    // Each handle makes two 1 MB frame rings, slow under the sanitizers: a few cycles do.
    constexpr int kCycles = 50;
    // Returns the destroyed handle's value so it can be checked later against live handles.
    auto cycle = [] {
        void* x = nullptr;
        EXPECT_EQ(LM_U3V_CreateHandleEx(&x, 0), 0u);
        EXPECT_EQ(LM_U3V_DestroyHandle(x), 0u);
        return x;
    };
    // Kept open throughout, as the other cameras of such a service are; it also keeps the USB
    // context that each first handle would make again.
    void* other = nullptr;
    // A handle kept alive for the whole test, which later must not share a value with any
    // destroyed one.
    ASSERT_EQ(LM_U3V_CreateHandleEx(&other, 0), 0u);
    std::vector<void*> stale;
    stale.reserve(kCycles);
    // Five cycles run before the first measurement, so allocations made once are not counted.
    for (int i = 0; i < 5; ++i)
        cycle();  // what the first handles make once
    const size_t before = HeapBytesInUse();
    for (int i = 0; i < kCycles; ++i)
        stale.push_back(cycle());
    const size_t after = HeapBytesInUse();
    // Kept objects would be some hundred bytes or more per destroyed handle.
    EXPECT_LT(after, before + kCycles * 32) << (after - before) << " bytes kept over " << kCycles
                                            << " destroyed handles";

    // A new handle made after all cycles must not reuse any destroyed value.
    ASSERT_EQ(LM_U3V_CreateHandleEx(&h, 0), 0u);
    EXPECT_EQ(std::set<void*>(stale.begin(), stale.end()).size(), stale.size()) << "a handle value came back";
    uint32_t progress = 0;
    int refused = 0, alias = 0;
    for (void* x : stale) {
        // A stale value counts as refused only if both the query and the destroy return
        // LM_E_HANDLE.
        alias += x == h || x == other;
        refused += LM_U3V_GetUpgradeProcess(x, &progress) == LM_E_HANDLE && LM_U3V_DestroyHandle(x) == LM_E_HANDLE;
    }
    EXPECT_EQ(alias, 0) << "a destroyed handle's value is a live one's";
    EXPECT_EQ(refused, kCycles);
    // The new handle has no upgrade, so it answers LM_E_CALLORDER, not LM_E_HANDLE.
    EXPECT_EQ(LM_U3V_GetUpgradeProcess(h, &progress), LM_E_CALLORDER) << "the live handle answers for itself";
    EXPECT_EQ(LM_U3V_DestroyHandle(other), 0u);
}

namespace {

// Threads waiting in LM_U3V_GetOneFrameTimeout on one handle. The state is shared so that
// a wait that never returns can be left behind without dangling.
class FrameWaiters {
public:
    // results is sized before any thread starts, so each thread writes only its own slot i. Each
    // lambda holds its own shared_ptr, so State outlives this object.
    FrameWaiters(void* handle, uint32_t timeoutMs, int count) : m_state(std::make_shared<State>()) {
        m_state->results.assign(count, 0);
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([state = m_state, handle, timeoutMs, i] {
                std::vector<uint8_t> frame(640 * 480);
                U3V_FRAME_INFO_T fi{};
                state->results[i] = LM_U3V_GetOneFrameTimeout(handle, frame.data(),
                                                              static_cast<uint32_t>(frame.size()), &fi, timeoutMs);
                // done is raised only after the result is stored, so a count equal to the thread
                // count means every result is written.
                ++state->done;
            });
    }
    // Threads still inside a wait are detached rather than joined. They keep State alive through
    // their own copy.
    ~FrameWaiters() {
        for (std::thread& t : m_threads)
            if (t.joinable())
                t.detach();
    }
    // Bounded: a wait nobody ends fails the test instead of hanging it.
    bool AllReturned(int ms = 5000) {
        // The join happens only after every thread has counted itself done, so it cannot block on
        // a wait that is still open.
        if (!WaitFor([&] { return m_state->done.load() == static_cast<int>(m_threads.size()); }, ms))
            return false;
        for (std::thread& t : m_threads)
            t.join();
        return true;
    }
    // Read only after AllReturned returned true; before that, threads may still be writing.
    const std::vector<uint32_t>& results() const { return m_state->results; }

private:
    struct State {
        std::atomic<int> done{0};
        std::vector<uint32_t> results;
    };
    std::shared_ptr<State> m_state;
    std::vector<std::thread> m_threads;
};

}  // namespace

TEST_F(ManagerTest, StopDisconnectAndDestroyEndFrameWaitsInsideTheHandle) {
    struct Case {
        const char* name;
        // The export whose call must end both waits. destroys is true when that call leaves h
        // unusable.
        uint32_t (*end)(void*);
        bool destroys;
    };
    const Case cases[] = {
        {"destroy", LM_U3V_DestroyHandle, true},
        {"disconnect", LM_U3V_DisConnectDevice, false},
        {"stop", LM_U3V_StopAcquisition, false},
    };
    Open();
    for (const Case& c : cases) {
        // Both time-outs are far beyond the bound in AllReturned, so only the ending call can make
        // the waits return in time.
        for (uint32_t timeoutMs : {60000u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::string(c.name) + " with time-out " + std::to_string(timeoutMs));
            // A destroying case leaves h null, so a new handle is made and connected.
            if (!h) {
                ASSERT_EQ(LM_U3V_CreateHandleEx(&h, 0), 0u);
                ASSERT_EQ(LM_U3V_ConnectDevice(h, &info), 0u);
            }
            // The stream runs but the camera has nothing more to send.
            SendMore(1);
            ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
            std::vector<uint8_t> frame(640 * 480);
            U3V_FRAME_INFO_T fi{};
            ASSERT_EQ(LM_U3V_GetOneFrameTimeout(h, frame.data(), static_cast<uint32_t>(frame.size()), &fi, 3000), 0u);

            // Two waits: the frame event wakes one wait per signal.
            FrameWaiters waiters(h, timeoutMs, 2);
            // Both threads must be inside the wait before it is ended. A thread arriving later
            // would test entry, not wake-up.
            ASSERT_TRUE(WaitFor([&] { return manager()->FrameWaitGate().Inside() == 2; }));
            EXPECT_EQ(c.end(h), 0u);
            ASSERT_TRUE(waiters.AllReturned()) << "a frame wait outlived " << c.name;
            for (uint32_t rc : waiters.results())
                EXPECT_EQ(rc, LM_E_NODATA);

            if (!c.destroys) {
                // Waits are let in again: a restarted stream hands out frames.
                if (!cam->claimed()) {
                    ASSERT_EQ(LM_U3V_ConnectDevice(h, &info), 0u);
                }
                // Lifts the frame limit so the restarted stream delivers.
                SendMore(0);
                ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
                EXPECT_EQ(LM_U3V_GetOneFrameTimeout(h, frame.data(), static_cast<uint32_t>(frame.size()), &fi, 3000), 0u);
                // Destroyed here too, so the refusals below hold after every case.
                ASSERT_EQ(LM_U3V_DestroyHandle(h), 0u);
            }
            EXPECT_EQ(LM_U3V_GetOneFrameTimeout(h, frame.data(), static_cast<uint32_t>(frame.size()), &fi, 0), LM_E_HANDLE);
            EXPECT_EQ(LM_U3V_StopAcquisition(h), LM_E_HANDLE);
            EXPECT_EQ(LM_U3V_DestroyHandle(h), LM_E_HANDLE);
            // Cleared so the next iteration makes a new handle.
            h = nullptr;
        }
    }
}

// A camera unplugged while streaming: disconnecting cannot switch its stream off, but the other
// steps run all the same (the stream stops, the device is let go) and the first failure is what
// the call returns. Once the camera is back, the same handle connects and streams again.
TEST_F(ManagerTest, DisconnectAfterAnUnplugRunsEveryStepAndTheHandleConnectsAgain) {
    Open();
    std::vector<uint8_t> frame(640 * 480);
    const uint32_t size = static_cast<uint32_t>(frame.size());
    U3V_FRAME_INFO_T fi{};
    ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
    ASSERT_EQ(LM_U3V_GetOneFrameTimeout(h, frame.data(), size, &fi, kWaitMs), 0u);
    cam->Unplug();
    // Disconnect returns the failed stream-off write. The stream is still stopped and the device
    // still released.
    EXPECT_EQ(LM_U3V_DisConnectDevice(h), LM_E_USB_WRITE);  // "stream off" cannot be written
    EXPECT_FALSE(manager()->StreamProcess()->IsRunning());
    EXPECT_FALSE(cam->claimed());

    cam->Replug();
    // The camera is found again through enumeration, and the handle connects with the new entry
    // instead of the stale info.
    U3V_DEV_INFO_LIST_T list{};
    ASSERT_EQ(LM_U3V_EnumDevice(&list), 0u);
    ASSERT_EQ(list.nDeviceNum, 1u);
    ASSERT_EQ(LM_U3V_ConnectDevice(h, &list.stDeviceInfo[0]), 0u);
    ASSERT_EQ(LM_U3V_StartAcquisition(h), 0u);
    EXPECT_EQ(LM_U3V_GetOneFrameTimeout(h, frame.data(), size, &fi, kWaitMs), 0u);
    EXPECT_EQ(LM_U3V_StopAcquisition(h), 0u);
    EXPECT_EQ(LM_U3V_DisConnectDevice(h), 0u);
}
