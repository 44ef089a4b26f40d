// The exported interface: the handle guard, versions, and the control calls
// against a scripted camera on 127.0.0.1 (nothing is broadcast).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <GenApi/GenApi.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CGiGEVisionManager.h"
#include "CGigEVisionTranslayer.h"
#include "FakeGvcpCamera.h"
#include "GevResult.h"
#include "HeapInUse.h"
#include "LmGevLink.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// Runs first: before any create call there is no registry at all.
TEST(GevExports, AHandleBeforeAnyCreateIsRefused) {
    // A stack integer that the library never handed out stands in for a handle. The two version
    // getters take no handle, so they answer even here.
    int fake = 0;
    uint8_t buf[4];
    EXPECT_EQ(LM_GEV_ReadReg(&fake, buf, 0, 4), lmgev::kErrHandle);
    EXPECT_EQ(LM_GEV_DestroyHandle(&fake), lmgev::kErrHandle);
    EXPECT_EQ(LM_GEV_GetSDKVision(), 0x01040009u);
    EXPECT_EQ(LM_GEV_GetDriverVersion(), 0x01040001u);
}

TEST(GevExports, DestroyedAndForeignHandlesAreRefused) {
    void* h = nullptr;
    ASSERT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u);
    ASSERT_NE(h, nullptr);
    // Seeded with 7 so the next check can show that the progress is zeroed even when the call is
    // refused for its order.
    uint32_t percent = 7;
    EXPECT_EQ(LM_GEV_GetUpgradeProcess(h, &percent), lmgev::kErrCallOrder);
    EXPECT_EQ(percent, 0u);
    EXPECT_EQ(LM_GEV_GetUpgradeProcess(h, nullptr), lmgev::kErrParameter);
    // 10000 is accepted and 10001 refused, so the timeout's upper bound of 10000 is inclusive.
    EXPECT_EQ(LM_GEV_SetGvcpTimeout(h, 10000), 0u);
    EXPECT_EQ(LM_GEV_SetGvcpTimeout(h, 10001), lmgev::kErrParameter);
    EXPECT_EQ(LM_GEV_ConnectDevice(h, nullptr, 1, 0), lmgev::kErrParameter);
    EXPECT_EQ(LM_GEV_LocalUpgrade(h, nullptr), lmgev::kErrParameter);
    EXPECT_EQ(LM_GEV_LocalUpgrade(h, "/dev/null"), lmgev::kErrCallOrder) << "no device to upgrade";
    EXPECT_EQ(LM_GEV_DestroyHandle(h), 0u);

    // After the destroy, the same pointer value must be refused by every call. A second destroy
    // returns the handle error rather than freeing the manager again.
    uint8_t buf[4];
    EXPECT_EQ(LM_GEV_ReadReg(h, buf, 0, 4), lmgev::kErrHandle);
    EXPECT_EQ(LM_GEV_DestroyHandle(h), lmgev::kErrHandle);
    // A null handle and the address of a local integer are both caught by the handle check. A null
    // output pointer to create gives a parameter error instead.
    EXPECT_EQ(LM_GEV_SetGvcpTimeout(nullptr, 0), lmgev::kErrHandle);
    int foreign = 0;
    EXPECT_EQ(LM_GEV_WriteReg(&foreign, buf, 0, 4), lmgev::kErrHandle);
    EXPECT_EQ(LM_GEV_CreateHandle(nullptr), lmgev::kErrParameter);
}

// Calls the library does not support, and the stream calls before a connect.
TEST(GevExports, UnsupportedCallsAndStreamCallsBeforeAConnect) {
    void* h = nullptr;
    ASSERT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u);
    uint8_t buf[16];
    _LM_IMAGE_INFO_ info{};
    EXPECT_EQ(LM_GEV_RegisterImageCallBack(h, nullptr, nullptr), lmgev::kErrSupport);
    EXPECT_EQ(LM_GEV_RegisterCopyBuffer(h, buf, 16, &info), lmgev::kErrSupport);
    EXPECT_EQ(LM_GEV_GetOneFrame(h, buf, 16, &info), lmgev::kErrSupport);
    EXPECT_EQ(LM_GEV_StartAcquisitionByTimeout(h), lmgev::kErrSupport);
    // Seeded with 25 to show that the unsupported frame-rate call still zeroes its output.
    uint32_t rate = 25;
    EXPECT_EQ(LM_GEV_GetCurFrameRate(h, &rate), lmgev::kErrSupport);
    EXPECT_EQ(rate, 0u);
    EXPECT_EQ(LM_GEV_IsDriverWorking(h), 0u) << "no driver node on this host";
    _NET_TRANS_MODE_ mode = 0;
    EXPECT_EQ(LM_GEV_GetNetTransMode(h, &mode), lmgev::kErrCallOrder);
    EXPECT_EQ(LM_GEV_SetNetTransMode(h, 1), lmgev::kErrCallOrder);
    // An image node count of 31 is refused and 1 is accepted.
    EXPECT_EQ(LM_GEV_SetImageNodeNum(h, 31), lmgev::kErrParameter);
    EXPECT_EQ(LM_GEV_SetImageNodeNum(h, 1), 0u);
    // A throw-abnormal flag of 2 is refused. The hostile-sender tests set it to 1.
    EXPECT_EQ(LM_GEV_SetThrowAbnormalImage(h, 2), lmgev::kErrParameter);
    EXPECT_EQ(LM_GEV_GetOptimalPacketSize(h), 1500u) << "not connected: the cached size";
    EXPECT_EQ(LM_GEV_GetNetTransInfo(h, nullptr), lmgev::kErrParameter);
    EXPECT_EQ(LM_GEV_GetCurPixelFormat(h, &rate), lmgev::kErrGenICam) << "no node map loaded";
    // A 16-byte buffer is refused as too small even before a connect, so this size check comes
    // before any check of the connection.
    EXPECT_EQ(LM_GEV_GetOneFrameTimeout(h, buf, 16, &info, 10), LM_E_FRAMEBUF_SMALL);
    EXPECT_EQ(LM_GEV_DestroyHandle(h), 0u);
    // This call answers 0 whether or not the handle is live.
    EXPECT_EQ(LM_GEV_IsDriverWorking(h), 0u);
    EXPECT_EQ(LM_GEV_GetOneFrameTimeout(h, buf, 16, &info, 10), lmgev::kErrHandle);
    EXPECT_EQ(LM_GEV_RegisterImageCallBack(h, nullptr, nullptr), lmgev::kErrHandle);
}

TEST(GevExports, HandleWithLogOpensTheLibrarysLogFile) {
    // The library writes its log under the working directory, so the test moves into a fresh
    // temporary directory. It checks there for LmSdkLog/GigE_00.log and then returns to the saved
    // directory.
    char dir[] = "/tmp/lm_gev_logXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char home[4096];
    ASSERT_NE(getcwd(home, sizeof(home)), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    void* h = nullptr;
    EXPECT_EQ(LM_GEV_CreateHandle(&h), 0u);
    struct stat st;
    EXPECT_EQ(stat("LmSdkLog/GigE_00.log", &st), 0);
    EXPECT_EQ(LM_GEV_DestroyHandle(h), 0u);
    ASSERT_EQ(chdir(home), 0);
    // The temporary directory, log included, is removed with a shell command whose result is
    // ignored.
    std::string cleanup = std::string("rm -rf ") + dir;
    (void)!system(cleanup.c_str());
}

// Makes a handle without a log and connects it with access mode 3 to the scripted camera on the
// loopback address. The result is kept for each test to check itself.
struct Connected {
    Connected() {
        EXPECT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u);
        _LM_IP_INFO_ info{kLoopback, 0, 0, cam.Port(), kLoopback};
        result = LM_GEV_ConnectDevice(h, &info, 3, 0);
    }
    ~Connected() { LM_GEV_DestroyHandle(h); }
    // Declared before h, so the fake camera exists before the constructor body connects to it. It
    // is also destroyed only after ~Connected has destroyed the handle.
    FakeGvcpCamera cam;
    void* h = nullptr;
    uint32_t result = 0;
};

// A thread that destroys a stale handle while others create: its manager's
// storage is soon reused, and a create must never hand out (or free twice) a handle the
// stale destroy reached while it was being made.
TEST(GevExports, CreateRacingAStaleDestroy) {
    // The stale value is destroyed once and then hammered by another thread. If the library hands
    // the same value to a new create, the destroyer may take it first.
    void* stale = nullptr;
    ASSERT_EQ(LM_GEV_CreateHandleWithoutLog(&stale), 0u);
    ASSERT_EQ(LM_GEV_DestroyHandle(stale), 0u);
    std::atomic<bool> done{false};
    std::thread destroyer([&] {
        while (!done) LM_GEV_DestroyHandle(stale);
    });
    for (int i = 0; i < 300; ++i) {
        void* h = nullptr;
        ASSERT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u);
        // Either still ours or taken by the stale destroy; never anything else.
        const uint32_t d = LM_GEV_DestroyHandle(h);
        // A handle error is allowed only when the new handle equals the stale value. Any other
        // failure means a create returned something wrong.
        EXPECT_TRUE(d == 0u || (d == lmgev::kErrHandle && h == stale)) << d;
    }
    done = true;
    destroyer.join();
}

// A service that reconnects a flapping camera makes and destroys a handle each time: what a
// destroyed handle leaves behind does not grow with their number, and a call on any of them
// still gives the handle error and reaches no handle made since.
TEST(GevExports, CreateDestroyCyclesKeepMemoryFlat) {
    // 500 cycles against a limit of 32 bytes each, which is 16000 bytes of growth in all.
    constexpr int kCycles = 500;
    auto cycle = [] {
        void* h = nullptr;
        EXPECT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u);
        EXPECT_EQ(LM_GEV_DestroyHandle(h), 0u);
        return h;
    };
    std::vector<void*> stale;
    stale.reserve(kCycles);
    // Twenty cycles run before the baseline is taken, so one-time allocations made by the first
    // handles are not counted against later cycles.
    for (int i = 0; i < 20; ++i) cycle();  // what the first handles make once
    const size_t before = HeapBytesInUse();
    for (int i = 0; i < kCycles; ++i) stale.push_back(cycle());
    const size_t after = HeapBytesInUse();
    // Kept objects would be some hundred bytes or more per destroyed handle.
    EXPECT_LT(after, before + kCycles * 32) << (after - before) << " bytes kept over " << kCycles
                                            << " destroyed handles";

    void* live = nullptr;
    ASSERT_EQ(LM_GEV_CreateHandleWithoutLog(&live), 0u);
    // Every destroyed handle value must be distinct: a value that came back could let an old
    // pointer reach a new manager.
    EXPECT_EQ(std::set<void*>(stale.begin(), stale.end()).size(), stale.size()) << "a handle value came back";
    int refused = 0, alias = 0;
    for (void* h : stale) {
        alias += h == live;
        refused += LM_GEV_SetGvcpTimeout(h, 10001) == lmgev::kErrHandle && LM_GEV_DestroyHandle(h) == lmgev::kErrHandle;
    }
    EXPECT_EQ(alias, 0) << "a destroyed handle's value was given to the live one";
    EXPECT_EQ(refused, kCycles);
    EXPECT_EQ(LM_GEV_SetGvcpTimeout(live, 10001), lmgev::kErrParameter) << "the live handle answers for itself";
    EXPECT_EQ(LM_GEV_DestroyHandle(live), 0u);
}

// A frame call racing the destroy of its handle never reaches a freed manager.
TEST(GevExports, FrameCallRacingTheDestroy) {
    // Fifty rounds, each racing one destroy against a thread looping on the frame call with a 5 ms
    // timeout.
    for (int i = 0; i < 50; ++i) {
        void* h = nullptr;
        ASSERT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u);
        std::atomic<bool> started{false};
        std::thread caller([&] {
            std::vector<uint8_t> buf(64 * 1024);
            _LM_IMAGE_INFO_ info{};
            for (;;) {
                // Set before every call, so the main thread destroys only once the caller is
                // inside its loop. The join then returns only if the caller saw the handle error
                // and left.
                started = true;
                if (LM_GEV_GetOneFrameTimeout(h, buf.data(), uint32_t(buf.size()), &info, 5) == lmgev::kErrHandle)
                    return;
            }
        });
        while (!started) std::this_thread::yield();
        EXPECT_EQ(LM_GEV_DestroyHandle(h), 0u);
        caller.join();
    }
}

// Memory lengths outside 32 bits are refused before anything is sent or copied.
TEST(GevExports, MemoryLengthsOutside32BitsAreRefused) {
    Connected c;
    ASSERT_EQ(c.result, 0u);
    // The camera memory at this offset is filled with 0x5A and the buffer with 0xEE. Any read or
    // write that slipped through would change one of them.
    const uint32_t at = FakeGvcpCamera::kMemBase + 0x2000;
    c.cam.SetMem(0x2000, std::vector<uint8_t>(16, 0x5A));
    // 2^32 + 8 truncates to 8, a valid length, if cut to 32 bits, so it catches a length narrowed
    // before checking. -1 and INT64_MIN catch lengths treated as unsigned.
    for (int64_t length : {int64_t(-1), INT64_MIN, int64_t(1) << 32, (int64_t(1) << 32) + 8, INT64_MAX}) {
        SCOPED_TRACE(length);
        uint8_t buf[16];
        std::memset(buf, 0xEE, sizeof(buf));
        EXPECT_EQ(LM_GEV_ReadMem(c.h, buf, at, length), lmgev::kErrParameter);
        EXPECT_EQ(buf[0], 0xEE);
        EXPECT_EQ(LM_GEV_WriteMem(c.h, buf, at, length), lmgev::kErrParameter);
        EXPECT_EQ(c.cam.Mem(0x2000, 1)[0], 0x5A) << "nothing written";
    }
    uint8_t buf[8] = {};
    // A valid length of 8 succeeds on the same connection, so the refusals came from the length
    // alone.
    EXPECT_EQ(LM_GEV_ReadMem(c.h, buf, at, 8), 0u);
    EXPECT_EQ(buf[7], 0x5A);
}

// Net objects: a second destroy and a use after the destroy are refused, and
// the count of an enumeration starts from zero whatever the caller left there.
TEST(GevExports, NetObjectsAfterTheirDestroyAndTheCountsStart) {
    // The count starts at -5 and must read 0 even though the null net object is refused.
    int32_t count = -5;
    _LM_DEVICE_INFO_ records[2];
    EXPECT_EQ(LM_GEV_EnumDevice(nullptr, &count, records, 2), lmgev::kErrParameter);
    EXPECT_EQ(count, 0);
    // Destroying a null net object is not an error, unlike a second destroy of a real one.
    EXPECT_EQ(LM_GEV_DestroyNetObject(nullptr), 0u);
    void* net = LM_GEV_CreateNetObject();
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(LM_GEV_DestroyNetObject(net), 0u);
    EXPECT_EQ(LM_GEV_DestroyNetObject(net), lmgev::kErrHandle);
    count = 7;
    EXPECT_EQ(LM_GEV_EnumDevice(net, &count, records, 2), lmgev::kErrHandle);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(LM_GEV_GetDeviceInfo(net, kLoopback, records), lmgev::kErrHandle);
    int foreign = 0;
    EXPECT_EQ(LM_GEV_DestroyNetObject(&foreign), lmgev::kErrHandle);
}

TEST(GevExports, RegistersKeepHostOrderAndMemoryKeepsWireOrder) {
    Connected c;
    ASSERT_EQ(c.result, 0u);
    // The camera's register 0x0A00 reads 2 after a connect with mode 3.
    EXPECT_EQ(c.cam.Reg(0x0A00), 2u) << "control access taken";
    c.cam.SetReg(0x1000, 0x11223344);

    // ReadReg returns the register in host order. A 2-byte read gives the two least significant
    // bytes, 0x44 then 0x33.
    uint8_t buf[4] = {};
    ASSERT_EQ(LM_GEV_ReadReg(c.h, buf, 0x1000, 4), 0u);
    EXPECT_EQ(buf[0], 0x44) << "least significant byte first";
    EXPECT_EQ(buf[3], 0x11);
    uint8_t two[2] = {};
    ASSERT_EQ(LM_GEV_ReadReg(c.h, two, 0x1000, 2), 0u);
    EXPECT_EQ(two[0], 0x44);
    EXPECT_EQ(two[1], 0x33);
    EXPECT_EQ(LM_GEV_ReadReg(c.h, buf, 0x1000, 5), lmgev::kErrParameter);
    EXPECT_EQ(LM_GEV_ReadReg(c.h, nullptr, 0x1000, 4), lmgev::kErrParameter);

    // Unlike the read, a 2-byte write fills the register's top half: {0xAB, 0xCD} becomes
    // 0xABCD0000.
    const uint8_t wire[2] = {0xAB, 0xCD};
    ASSERT_EQ(LM_GEV_WriteReg(c.h, wire, 0x1004, 2), 0u);
    EXPECT_EQ(c.cam.Reg(0x1004), 0xABCD0000u) << "the first byte is the register's most significant";

    Bytes data(700);
    // Each byte is its index XOR 0x5A, so a shifted or repeated span would not match.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ 0x5A);
    ASSERT_EQ(LM_GEV_WriteMem(c.h, data.data(), FakeGvcpCamera::kMemBase, 700), 0u);
    EXPECT_EQ(c.cam.Mem(0, 700), data);
    Bytes back(700);
    ASSERT_EQ(LM_GEV_ReadMem(c.h, back.data(), FakeGvcpCamera::kMemBase, 700), 0u);
    EXPECT_EQ(back, data);

    const uint8_t cmd[] = {0x42, 0x01, 0x00, 0x80, 0x00, 0x04, 0x12, 0x34, 0x00, 0x00, 0x10, 0x00};
    uint8_t ack[64];
    uint32_t ackLength = 0;
    ASSERT_EQ(LM_GEV_CustomSendGVCPCommand(c.h, const_cast<uint8_t*>(cmd), sizeof(cmd), ack, sizeof(ack), &ackLength), 0u);
    // The ack's word at offset 8 must equal the value set at 0x1000, so the ack reaches the caller
    // in wire order without conversion.
    EXPECT_EQ(ackLength, 12u);
    EXPECT_EQ(gvcp::GetU32(ack + 8), 0x11223344u);

    EXPECT_EQ(LM_GEV_DisConnectDevice(c.h), 0u);
    EXPECT_EQ(c.cam.Reg(0x0A00), 0u) << "privilege released";
    // After the disconnect, a register read fails with the network error rather than the handle
    // error, because the handle itself is still live.
    EXPECT_EQ(LM_GEV_ReadReg(c.h, buf, 0x1000, 4), lmgev::kErrNetwork) << "the channel ended with the connection";
}

TEST(GevExports, RefusedPrivilegeFailsTheConnect) {
    FakeGvcpCamera cam;
    // The camera answers every request with access denied. The connect in mode 1 must pass that
    // status on, and mode 8 is refused as a parameter before that.
    cam.SetStatus(gvcp::kStatusAccessDenied);
    void* h = nullptr;
    ASSERT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u);
    _LM_IP_INFO_ info{kLoopback, 0, 0, cam.Port(), kLoopback};
    EXPECT_EQ(LM_GEV_ConnectDevice(h, &info, 1, 0), lmgev::kErrAccessDenied);
    EXPECT_EQ(LM_GEV_ConnectDevice(h, &info, 8, 0), lmgev::kErrParameter);
    EXPECT_EQ(LM_GEV_DestroyHandle(h), 0u);
}

// The node map's accesses: registers as wire-order bytes, memory above 4 bytes,
// failures leave the buffer alone.
TEST(GevPortCallbacks, NodeMapAccessesTravelInWireOrder) {
    FakeGvcpCamera cam;
    // The manager is driven directly, without an exported handle, to reach the port that a GenApi
    // node map calls back into.
    CGiGEVisionManager m;
    ASSERT_EQ(m.Init(0), 0u);
    _LM_IP_INFO_ info{kLoopback, 0, 0, cam.Port(), kLoopback};
    ASSERT_EQ(m.GiGEVision_ConnectDevice(&info, 7, 0), 0u);
    CGigEVisionTranslayer* port = m.GetPort();
    ASSERT_NE(port, nullptr);
    cam.SetReg(0x2000, 0x0A0B0C0D);

    // Unlike ReadReg, the port returns register bytes in wire order: 0x0A0B0C0D reads as 0A 0B 0C
    // 0D, and a 2-byte read gives the most significant pair.
    uint8_t four[4] = {};
    port->Read(four, 0x2000, 4);
    EXPECT_EQ(Bytes(four, four + 4), (Bytes{0x0A, 0x0B, 0x0C, 0x0D}));
    uint8_t two[2] = {};
    port->Read(two, 0x2000, 2);
    EXPECT_EQ(Bytes(two, two + 2), (Bytes{0x0A, 0x0B})) << "the register's most significant bytes";
    const uint8_t w[2] = {0x12, 0x34};
    port->Write(w, 0x2004, 2);
    EXPECT_EQ(cam.Reg(0x2004), 0x12340000u);

    cam.SetMem(0, {1, 2, 3, 4, 5, 6, 7, 8});
    uint8_t eight[8] = {};
    port->Read(eight, FakeGvcpCamera::kMemBase, 8);
    EXPECT_EQ(Bytes(eight, eight + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

    // With an error status, Read and Write must neither throw nor touch the buffer, which keeps
    // its 9s.
    cam.SetStatus(gvcp::kStatusInvalidAddress);
    uint8_t untouched[4] = {9, 9, 9, 9};
    EXPECT_NO_THROW(port->Read(untouched, 0x2000, 4));
    EXPECT_EQ(Bytes(untouched, untouched + 4), (Bytes{9, 9, 9, 9}));
    EXPECT_NO_THROW(port->Write(w, 0x2004, 2));
    cam.SetStatus(0);
    EXPECT_EQ(m.DeInit(), 0u);
}

// A node map built on the library's port reaches the camera over GVCP.
TEST(GevPortCallbacks, NodeMapFeaturesTravelOverGvcp) {
    FakeGvcpCamera cam;
    CGiGEVisionManager m;
    ASSERT_EQ(m.Init(0), 0u);
    _LM_IP_INFO_ info{kLoopback, 0, 0, cam.Port(), kLoopback};
    ASSERT_EQ(m.GiGEVision_ConnectDevice(&info, 3, 0), 0u);
    // Width is a big-endian 4-byte register at 0x2000, and Label is a 16-byte string register at
    // 0x10000. Both sit on the port named Device.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<RegisterDescription ModelName=\"T\" VendorName=\"Lumo\" SchemaMajorVersion=\"1\" "
        "SchemaMinorVersion=\"1\" xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n"
        "<IntReg Name=\"Width\"><Address>0x2000</Address><Length>4</Length><AccessMode>RW</AccessMode>"
        "<pPort>Device</pPort><Endianess>BigEndian</Endianess></IntReg>\n"
        "<StringReg Name=\"Label\"><Address>0x10000</Address><Length>16</Length><AccessMode>RW</AccessMode>"
        "<pPort>Device</pPort></StringReg>\n"
        "<Port Name=\"Device\"/>\n</RegisterDescription>\n";
    {
        // Scoped so the node map, which holds the manager's port, is gone before DeInit runs.
        GenApi::CNodeMapRef map;
        map._LoadXMLFromString(xml.c_str());
        ASSERT_TRUE(map._Connect(m.GetPort(), "Device"));
        auto* width = dynamic_cast<GenApi::IInteger*>(map._GetNode("Width"));
        auto* label = dynamic_cast<GenApi::IString*>(map._GetNode("Label"));
        ASSERT_NE(width, nullptr);
        ASSERT_NE(label, nullptr);
        cam.SetReg(0x2000, 640);
        EXPECT_EQ(width->GetValue(), 640);
        width->SetValue(1024);
        // A value set through GenApi must land in the camera's register as 1024, which shows the
        // write path crosses the port.
        EXPECT_EQ(cam.Reg(0x2000), 1024u);
        cam.SetMem(0, {'c', 'a', 'm', '-', '1', 0});
        // The string stops at the first zero byte, so the 16-byte register reads as "cam-1".
        EXPECT_EQ(std::string(label->GetValue().c_str()), "cam-1");
    }
    EXPECT_EQ(m.DeInit(), 0u);
}

}  // namespace
