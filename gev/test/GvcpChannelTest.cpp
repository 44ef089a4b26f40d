// The GVCP channel against a scripted device on 127.0.0.1: exchanges, retries,
// request ids, status codes, memory transfers, privilege and keep-alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CGigEVisionGVCP.h"
#include "CNetUdp.h"
#include "FakeGvcpCamera.h"
#include "GevResult.h"

namespace {

using namespace std::chrono;
constexpr uint32_t kLoopback = 0x7F000001;

// A channel paired with a device on the loopback port.
struct Channel {
    explicit Channel(uint16_t port) {
        EXPECT_EQ(net.UDP_InitSocket(0, 0), 0);
        EXPECT_EQ(net.SetConnect(kLoopback, 0, kLoopback, port), 0);
        _LM_IP_INFO_ info{kLoopback, 0, 0, port, kLoopback};
        gvcp.GVCP_SetDeviceIpInfo(&info);
        gvcp.GVCP_SetNetObject(&net);
    }
    CNetUdp net;
    CGigEVisionGVCP gvcp;
};

uint16_t IdOf(const Bytes& d) { return gvcp::GetU16(&d[6]); }

double Seconds(steady_clock::time_point t0) { return duration<double>(steady_clock::now() - t0).count(); }

TEST(GvcpChannel, RegistersRoundTripInHostOrder) {
    FakeGvcpCamera cam;
    Channel ch(cam.Port());
    EXPECT_EQ(ch.gvcp.GVCP_WriteReg(0x1234, 0xA1B2C3D4), 0u);
    EXPECT_EQ(cam.Reg(0x1234), 0xA1B2C3D4u);
    uint32_t v = 0;
    EXPECT_EQ(ch.gvcp.GVCP_ReadReg(0x1234, &v), 0u);
    EXPECT_EQ(v, 0xA1B2C3D4u);
    EXPECT_EQ(ch.gvcp.GVCP_ReadReg(0x1234, nullptr), lmgev::kErrParameter);
}

TEST(GvcpChannel, MemoryTransfersSplitIntoChunksOf536) {
    FakeGvcpCamera cam;
    Channel ch(cam.Port());
    Bytes pattern(1000);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + 3);
    cam.SetMem(0, pattern);

    Bytes got(1000);
    uint32_t read = 0;
    ASSERT_EQ(ch.gvcp.GVCP_ReadMem(FakeGvcpCamera::kMemBase, 1000, got.data(), 1000, &read), 0u);
    EXPECT_EQ(read, 1000u);
    EXPECT_EQ(got, pattern);
    auto sent = cam.Peer().Received();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(gvcp::GetU16(&sent[0][14]), 536);
    EXPECT_EQ(gvcp::GetU32(&sent[1][8]), FakeGvcpCamera::kMemBase + 536);
    EXPECT_EQ(gvcp::GetU16(&sent[1][14]), 464);

    // 6 bytes: asked as 8, only 6 land in the caller's buffer.
    Bytes small(6 + 2, 0xEE);
    read = 0;
    ASSERT_EQ(ch.gvcp.GVCP_ReadMem(FakeGvcpCamera::kMemBase, 6, small.data(), 6, &read), 0u);
    EXPECT_EQ(read, 6u);
    EXPECT_EQ(Bytes(small.begin(), small.begin() + 6), Bytes(pattern.begin(), pattern.begin() + 6));
    EXPECT_EQ(small[6], 0xEE);
    EXPECT_EQ(gvcp::GetU16(&cam.Peer().Received().back()[14]), 8);

    Bytes data(1200);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(255 - i);
    uint16_t written = 0;
    ASSERT_EQ(ch.gvcp.GVCP_WriteMem(FakeGvcpCamera::kMemBase + 100, data.data(), 1200, &written), 0u);
    EXPECT_EQ(written, 1200);
    EXPECT_EQ(cam.Mem(100, 1200), data);
}

TEST(GvcpChannel, WriteMemOfSixBytesSendsOnePaddedCommand) {
    FakeGvcpCamera cam;
    Channel ch(cam.Port());
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    uint16_t written = 0;
    ASSERT_EQ(ch.gvcp.GVCP_WriteMem(FakeGvcpCamera::kMemBase, data, 6, &written), 0u);
    Bytes cmd = cam.Peer().Received().at(0);
    ASSERT_EQ(cmd.size(), 20u);
    EXPECT_EQ(gvcp::GetU16(&cmd[4]), 12);
    EXPECT_EQ(cmd[18], 0);
    EXPECT_EQ(cmd[19], 0);
}

TEST(GvcpChannel, DeviceAcceptingPartOfAChunkGetsTheRestNext) {
    FakeGvcpCamera cam;
    cam.SetWriteLimit(4);
    Channel ch(cam.Port());
    Bytes data{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    uint16_t written = 0;
    ASSERT_EQ(ch.gvcp.GVCP_WriteMem(FakeGvcpCamera::kMemBase, data.data(), 10, &written), 0u);
    EXPECT_EQ(written, 10);
    EXPECT_EQ(cam.Mem(0, 10), data);
    EXPECT_EQ(cam.CountCommands(gvcp::kWriteMemCmd), 3u);

    cam.SetWriteLimit(0);  // accepts nothing, ever
    written = 0;
    EXPECT_EQ(ch.gvcp.GVCP_WriteMem(FakeGvcpCamera::kMemBase, data.data(), 10, &written), lmgev::kErrBusy);
}

TEST(GvcpChannel, FailingStatusesMapToCodes) {
    const struct {
        uint16_t status;
        uint32_t code;
    } cases[] = {{0x8001, 0x80000200}, {0x8003, 0x80000201}, {0x8004, 0x80000202},
                 {0x8006, 0x80000203}, {0x8007, 0x80000204}, {0x8002, 0x80000004}};
    FakeGvcpCamera cam;
    Channel ch(cam.Port());
    for (const auto& c : cases) {
        cam.SetStatus(c.status);
        uint32_t v = 0;
        EXPECT_EQ(ch.gvcp.GVCP_ReadReg(0x0A00, &v), c.code) << std::hex << c.status;
        EXPECT_EQ(ch.gvcp.GVCP_WriteReg(0x0A00, 2), c.code) << std::hex << c.status;
        uint8_t buf[8];
        uint32_t read = 0;
        EXPECT_EQ(ch.gvcp.GVCP_ReadMem(0x200, 8, buf, 8, &read), c.code) << std::hex << c.status;
        uint16_t written = 0;
        EXPECT_EQ(ch.gvcp.GVCP_WriteMem(0x200, buf, 8, &written), c.code) << std::hex << c.status;
    }
}

TEST(GvcpChannel, SilentDeviceGivesNetworkErrorAfterTwoSendsOfOneCommand) {
    FakeGvcpCamera cam;
    cam.SetSilent(true);
    Channel ch(cam.Port());
    uint32_t v = 0;
    // Heartbeat time-out not learnt and no GVCP time-out: two reads of 500 ms.
    auto t0 = steady_clock::now();
    EXPECT_EQ(ch.gvcp.GVCP_ReadReg(0x0A00, &v), lmgev::kErrNetwork);
    const double took = Seconds(t0);
    EXPECT_GE(took, 0.95);
    EXPECT_LT(took, 3.0);
    auto sent = cam.Peer().Received();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], sent[1]) << "the resend repeats the command and its id";

    // The next command takes a new id: the lost one is never reused.
    ASSERT_EQ(ch.gvcp.GVCP_SetCmdTimeout(50), 0u);
    EXPECT_EQ(ch.gvcp.GVCP_ReadReg(0x0A00, &v), lmgev::kErrNetwork);
    sent = cam.Peer().Received();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_NE(IdOf(sent[2]), IdOf(sent[0]));
}

TEST(GvcpChannel, LateAckOfALostCommandIsNotTakenForTheNext) {
    ScriptedUdpPeer peer;
    std::atomic<int> n{0};
    uint16_t firstId = 0;
    peer.SetScript([&](const Bytes& d) -> std::vector<Bytes> {
        const uint16_t id = IdOf(d);
        const int i = n++;
        if (i < 2) {  // first command: both sends lost
            firstId = id;
            return {};
        }
        // Its answer turns up late, right before the answer to the next command.
        return {GvcpAck(0, gvcp::kReadRegAck, firstId, U32Bytes(111)), GvcpAck(0, gvcp::kReadRegAck, id, U32Bytes(222))};
    });
    Channel ch(peer.Port());
    ASSERT_EQ(ch.gvcp.GVCP_SetCmdTimeout(100), 0u);
    uint32_t v = 0;
    EXPECT_EQ(ch.gvcp.GVCP_ReadReg(0x0A00, &v), lmgev::kErrNetwork);
    EXPECT_EQ(ch.gvcp.GVCP_ReadReg(0x0A00, &v), 0u);
    EXPECT_EQ(v, 222u);
}

// Everything queued before a send is dropped, an empty datagram too, so that a
// misnumbered late acknowledge behind any of them is not taken for the answer.
TEST(GvcpChannel, MisnumberedAckQueuedBeforeASendIsNotTakenForIt) {
    const std::vector<std::pair<const char*, Bytes>> before = {
        {"alone", {}},
        {"behind an empty datagram", Bytes{}},
        {"behind a short one", Bytes{0x00, 0x00, 0x00, 0x81}},
        {"behind garbage", Bytes(24, 0xFF)},
        {"behind an acknowledge of another id", GvcpAck(0, gvcp::kReadRegAck, 0x7777, U32Bytes(333))},
    };
    for (size_t k = 0; k < before.size(); ++k) {
        SCOPED_TRACE(before[k].first);
        ScriptedUdpPeer peer;
        std::atomic<int> n{0};
        peer.SetScript([&](const Bytes& d) -> std::vector<Bytes> {
            const uint16_t id = IdOf(d);
            // Both sends of the first command are answered late, with the id the
            // next command will carry; the last answer lands after the exchange gave up.
            if (n++ < 2) {
                std::this_thread::sleep_for(milliseconds(150));
                std::vector<Bytes> late;
                if (k > 0) late.push_back(before[k].second);
                late.push_back(GvcpAck(0, gvcp::kReadRegAck, static_cast<uint16_t>(id + 1), U32Bytes(111)));
                return late;
            }
            return {GvcpAck(0, gvcp::kReadRegAck, id, U32Bytes(222))};
        });
        Channel ch(peer.Port());
        ASSERT_EQ(ch.gvcp.GVCP_SetCmdTimeout(100), 0u);
        uint32_t v = 0;
        EXPECT_EQ(ch.gvcp.GVCP_ReadReg(0x0A00, &v), lmgev::kErrNetwork);
        std::this_thread::sleep_for(milliseconds(400));  // the late answers are queued now
        EXPECT_EQ(ch.gvcp.GVCP_ReadReg(0x0A00, &v), 0u);
        EXPECT_EQ(v, 222u);
    }
}

// Whatever reaches the channel that is not the device's acknowledge of this
// command (empty, short, garbage, another id, another acknowledge) neither ends
// nor shortens the wait: the real answer behind them is taken with one send,
// and without one the exchange waits both attempts out.
TEST(GvcpChannel, DatagramsThatAnswerNothingNeitherEndNorShortenTheWait) {
    ScriptedUdpPeer peer;
    Channel ch(peer.Port());
    constexpr uint32_t kTimeoutMs = 200;
    ASSERT_EQ(ch.gvcp.GVCP_SetCmdTimeout(kTimeoutMs), 0u);
    const std::vector<std::pair<const char*, std::function<Bytes(uint16_t id)>>> junk = {
        {"empty", [](uint16_t) { return Bytes{}; }},
        {"short", [](uint16_t id) {
             Bytes a = GvcpAck(0, gvcp::kReadRegAck, id, U32Bytes(5));
             a.resize(6);
             return a;
         }},
        {"garbage", [](uint16_t) { return Bytes(24, 0xFF); }},
        {"stale id", [](uint16_t id) { return GvcpAck(0, gvcp::kReadRegAck, static_cast<uint16_t>(id - 1), U32Bytes(1)); }},
        {"later id", [](uint16_t id) { return GvcpAck(0, gvcp::kReadRegAck, static_cast<uint16_t>(id + 7), U32Bytes(2)); }},
        {"right id, wrong acknowledge", [](uint16_t id) { return GvcpAck(0, gvcp::kWriteRegAck, id, U32Bytes(3)); }},
    };
    for (const auto& j : junk) {
        SCOPED_TRACE(j.first);
        const size_t before = peer.ReceivedCount();
        peer.SetScript([&](const Bytes& d) -> std::vector<Bytes> {
            return {j.second(IdOf(d)), j.second(IdOf(d)), j.second(IdOf(d)), j.second(IdOf(d)),
                    GvcpAck(0, gvcp::kReadRegAck, IdOf(d), U32Bytes(4))};
        });
        uint32_t v = 0;
        EXPECT_EQ(ch.gvcp.GVCP_ReadReg(0x0A00, &v), 0u);
        EXPECT_EQ(v, 4u);
        EXPECT_EQ(peer.ReceivedCount() - before, 1u) << "one send";
    }
    // All of them in a row and never the answer: both attempts wait their full time.
    peer.SetScript([&](const Bytes& d) -> std::vector<Bytes> {
        std::vector<Bytes> r;
        for (const auto& j : junk) r.push_back(j.second(IdOf(d)));
        return r;
    });
    const size_t before = peer.ReceivedCount();
    const auto t0 = steady_clock::now();
    uint32_t v = 0;
    EXPECT_EQ(ch.gvcp.GVCP_ReadReg(0x0A00, &v), lmgev::kErrNetwork);
    EXPECT_GE(Seconds(t0), 2 * kTimeoutMs / 1000.0 * 0.95);
    EXPECT_EQ(peer.ReceivedCount() - before, 2u) << "sent, and once again after the first wait";
}

TEST(GvcpChannel, TruncatedOrOversizedAnswersAreBadPackets) {
    ScriptedUdpPeer peer;
    Channel ch(peer.Port());
    ASSERT_EQ(ch.gvcp.GVCP_SetCmdTimeout(100), 0u);
    const struct {
        const char* what;
        std::function<Bytes(uint16_t id)> ack;
    } cases[] = {
        {"READMEM answer without data", [](uint16_t id) { return GvcpAck(0, gvcp::kReadMemAck, id, U32Bytes(0)); }},
        {"READMEM length field beyond the datagram",
         [](uint16_t id) {
             Bytes a = GvcpAck(0, gvcp::kReadMemAck, id, Bytes(4 + 8, 1));
             gvcp::PutU16(&a[4], 4 + 400);
             return a;
         }},
        // Within the 16 bytes asked for, yet past the 12 the datagram holds.
        {"READMEM length field within the request, beyond the datagram",
         [](uint16_t id) {
             Bytes a = GvcpAck(0, gvcp::kReadMemAck, id, Bytes(4 + 12, 1));
             gvcp::PutU16(&a[4], 4 + 16);
             return a;
         }},
        {"READMEM answer longer than asked", [](uint16_t id) { return GvcpAck(0, gvcp::kReadMemAck, id, Bytes(4 + 64, 1)); }},
        {"READMEM length below the address", [](uint16_t id) { return GvcpAck(0, gvcp::kReadMemAck, id, Bytes(2, 0)); }},
    };
    for (const auto& c : cases) {
        peer.SetScript([&](const Bytes& d) -> std::vector<Bytes> { return {c.ack(IdOf(d))}; });
        uint8_t buf[16] = {};
        uint32_t read = 0;
        EXPECT_EQ(ch.gvcp.GVCP_ReadMem(0x10000, 16, buf, 16, &read), lmgev::kErrPacket) << c.what;
        EXPECT_EQ(read, 0u) << c.what;
    }
    peer.SetScript([](const Bytes& d) -> std::vector<Bytes> { return {GvcpAck(0, gvcp::kReadRegAck, IdOf(d), {})}; });
    uint32_t v = 0;
    EXPECT_EQ(ch.gvcp.GVCP_ReadReg(0x0A00, &v), lmgev::kErrPacket) << "READREG answer without a value";
}

TEST(GvcpChannel, CommandTimeoutIsBoundedAndZeroMeansDerived) {
    CGigEVisionGVCP g;
    EXPECT_EQ(g.GVCP_SetCmdTimeout(10000), 0u);
    EXPECT_EQ(g.GVCP_ReadTimeoutMs(), 10000u);
    EXPECT_EQ(g.GVCP_SetCmdTimeout(10001), lmgev::kErrParameter);
    EXPECT_EQ(g.GVCP_ReadTimeoutMs(), 10000u);
    EXPECT_EQ(g.GVCP_SetCmdTimeout(0), 0u);
    EXPECT_EQ(g.GVCP_ReadTimeoutMs(), 500u) << "heartbeat not learnt yet";
}

TEST(GvcpChannel, HeartbeatWriteSetsTheDerivedReadTimeout) {
    FakeGvcpCamera cam;
    Channel ch(cam.Port());
    const struct {
        uint32_t heartbeat, readMs;
    } cases[] = {{3000, 500}, {900, 300}, {500, 200}, {100, 200}};
    for (const auto& c : cases) {
        ASSERT_EQ(ch.gvcp.GVCP_WriteReg(gvcp::kRegHeartbeatTimeout, c.heartbeat), 0u);
        EXPECT_EQ(ch.gvcp.GVCP_ReadTimeoutMs(), c.readMs) << c.heartbeat;
    }
    EXPECT_EQ(ch.gvcp.GVCP_GetHeartbeatTimeout(), 500u) << "written below the floor";
}

TEST(GvcpChannel, CustomCommandIsSentUnchanged) {
    FakeGvcpCamera cam;
    Channel ch(cam.Port());
    const uint8_t cmd[] = {0x42, 0x01, 0x00, 0x80, 0x00, 0x04, 0x77, 0x77, 0x00, 0x00, 0x09, 0x38};
    uint8_t ack[64];
    uint32_t len = 99;
    ASSERT_EQ(ch.gvcp.GVCP_CustomCommand(cmd, sizeof(cmd), ack, sizeof(ack), &len), 0u);
    EXPECT_EQ(cam.Peer().Received().at(0), Bytes(cmd, cmd + sizeof(cmd)));
    ASSERT_EQ(len, 12u);
    EXPECT_EQ(gvcp::GetU16(ack + 6), 0x7777);
    EXPECT_EQ(gvcp::GetU32(ack + 8), 3000u);

    cam.SetSilent(true);
    EXPECT_EQ(ch.gvcp.GVCP_CustomCommand(cmd, sizeof(cmd), ack, sizeof(ack), &len), 0u);
    EXPECT_EQ(len, 0u) << "nothing within 500 ms";

    // The device's acknowledge of the command's id, behind datagrams that answer nothing.
    ScriptedUdpPeer peer([](const Bytes& d) -> std::vector<Bytes> {
        return {Bytes{}, Bytes(24, 0xFF), GvcpAck(0, gvcp::kReadRegAck, static_cast<uint16_t>(IdOf(d) + 1), U32Bytes(1)),
                GvcpAck(0, gvcp::kReadRegAck, IdOf(d), U32Bytes(2))};
    });
    Channel junk(peer.Port());
    len = 99;
    ASSERT_EQ(junk.gvcp.GVCP_CustomCommand(cmd, sizeof(cmd), ack, sizeof(ack), &len), 0u);
    ASSERT_EQ(len, 12u);
    EXPECT_EQ(gvcp::GetU16(ack + 6), 0x7777);
    EXPECT_EQ(gvcp::GetU32(ack + 8), 2u);
    EXPECT_EQ(ch.gvcp.GVCP_CustomCommand(nullptr, 4, ack, sizeof(ack), &len), lmgev::kErrParameter);
}

TEST(GvcpChannel, DescriptionLocationIsReadFromFirstUrl) {
    FakeGvcpCamera cam;
    cam.SetUrl("Local:camdesc.zip;800;1F1?SchemaVersion=1.1.0");
    Channel ch(cam.Port());
    _LM_XML_STORE_INFO_ rec{};
    ASSERT_EQ(ch.gvcp.GVCP_GetLocalXmlInfo(&rec), 0u);
    EXPECT_STREQ(rec.chFileName, "camdesc.zip");
    EXPECT_EQ(rec.nZip, 1u);
    EXPECT_EQ(rec.nAddress, 0x800u);
    EXPECT_EQ(rec.nLength, 0x1F4u);
    EXPECT_EQ(cam.CountCommands(gvcp::kReadMemCmd), 1u) << "512 bytes in one READMEM";

    cam.SetUrl("File:camdesc.zip");
    _LM_XML_STORE_INFO_ other{};
    EXPECT_EQ(ch.gvcp.GVCP_GetLocalXmlInfo(&other), lmgev::kErrResource);
    EXPECT_EQ(ch.gvcp.GVCP_GetLocalXmlInfo(nullptr), lmgev::kErrParameter);
}

// ---- privilege and keep-alive ---------------------------------------------

struct LossProbe {
    static void OnException(uint32_t code, void* user) {
        auto* self = static_cast<LossProbe*>(user);
        self->code = code;
        self->calls++;
    }
    static void OnRelease(void* user) { static_cast<LossProbe*>(user)->releases++; }
    std::atomic<uint32_t> code{0};
    std::atomic<int> calls{0};
    std::atomic<int> releases{0};
};

bool WaitFor(const std::function<bool()>& pred, double seconds) {
    auto until = steady_clock::now() + duration<double>(seconds);
    while (steady_clock::now() < until) {
        if (pred()) return true;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return pred();
}

TEST(GvcpPrivilege, AccessModesWriteTheirValues) {
    const struct {
        uint32_t mode;
        uint16_t key;
        uint32_t value;
    } cases[] = {{1, 0, 1}, {2, 0x1234, 0x12340001}, {3, 0, 2}, {4, 0xBEEF, 0xBEEF0002}, {5, 0, 6}, {6, 7, 0x00070006}};
    FakeGvcpCamera cam;
    Channel ch(cam.Port());
    for (const auto& c : cases) {
        EXPECT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(c.mode, c.key), 0u) << c.mode;
        EXPECT_EQ(cam.Reg(gvcp::kRegControlPrivilege), c.value) << c.mode;
    }
    cam.SetReg(gvcp::kRegControlPrivilege, 5);
    EXPECT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(7, 0), 0u);
    EXPECT_EQ(cam.Reg(gvcp::kRegControlPrivilege), 5u) << "monitoring only reads";
    EXPECT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(8, 0), lmgev::kErrParameter);
    cam.SetStatus(gvcp::kStatusAccessDenied);
    EXPECT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(3, 0), lmgev::kErrAccessDenied);
}

TEST(GvcpKeepAlive, HoldsControlAcrossSeveralPeriodsAndReleasesQuietly) {
    FakeGvcpCamera cam;
    cam.SetReg(gvcp::kRegHeartbeatTimeout, 600);  // period 200 ms
    Channel ch(cam.Port());
    LossProbe probe;
    ch.gvcp.RegisterExceptionCallBack(&LossProbe::OnException, &probe);
    ASSERT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(3, 0), 0u);
    ASSERT_EQ(ch.gvcp.GVCP_StartKeepAlive(), 0u);
    EXPECT_EQ(ch.gvcp.GVCP_GetHeartbeatTimeout(), 600u);
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_GE(cam.CountCommands(gvcp::kReadRegCmd), 5u);
    EXPECT_EQ(probe.calls, 0);

    EXPECT_EQ(ch.gvcp.GVCP_ReleasePrivilege(), 0u);
    EXPECT_EQ(cam.Reg(gvcp::kRegControlPrivilege), 0u);
    ch.gvcp.GVCP_StopKeepAlive();
    EXPECT_EQ(probe.calls, 0);
    uint32_t v;
    EXPECT_EQ(ch.gvcp.GVCP_ReadReg(0, &v), lmgev::kErrNetwork) << "the channel ended";
}

TEST(GvcpKeepAlive, SilentDeviceIsDeclaredLostWithinTheHeartbeatBudget) {
    FakeGvcpCamera cam;
    cam.SetReg(gvcp::kRegHeartbeatTimeout, 500);
    Channel ch(cam.Port());
    LossProbe probe;
    ch.gvcp.RegisterExceptionCallBack(&LossProbe::OnException, &probe);
    ch.gvcp.RegisterReleaseCallbackWhenException(&LossProbe::OnRelease, &probe);
    ASSERT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(1, 0), 0u);
    ASSERT_EQ(ch.gvcp.GVCP_StartKeepAlive(), 0u);
    std::this_thread::sleep_for(milliseconds(300));
    auto t0 = steady_clock::now();
    cam.SetSilent(true);
    // Reads of two 200 ms waits each, failing reads tried again until 500 ms
    // passed: well within 3 s.
    ASSERT_TRUE(WaitFor([&] { return probe.calls > 0; }, 3.0));
    EXPECT_GE(Seconds(t0), 0.5);
    EXPECT_EQ(probe.code, 0x8001u);
    EXPECT_EQ(probe.releases, 1);
    uint32_t v;
    EXPECT_EQ(ch.gvcp.GVCP_ReadReg(0, &v), lmgev::kErrNetwork);
}

TEST(GvcpKeepAlive, PrivilegeTakenByAnotherApplicationIsALossAtTheNextRead) {
    FakeGvcpCamera cam;
    cam.SetReg(gvcp::kRegHeartbeatTimeout, 3000);  // period 1000 ms, slept as 1200
    Channel ch(cam.Port());
    LossProbe probe;
    ch.gvcp.RegisterExceptionCallBack(&LossProbe::OnException, &probe);
    ASSERT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(3, 0), 0u);
    ASSERT_EQ(ch.gvcp.GVCP_StartKeepAlive(), 0u);
    std::this_thread::sleep_for(milliseconds(100));
    cam.SetReg(gvcp::kRegControlPrivilege, 0);
    ASSERT_TRUE(WaitFor([&] { return probe.calls > 0; }, 2.5));
    EXPECT_EQ(probe.code, 0x8001u);
}

// Until the first answer nothing says the privilege is gone: a first read that
// fails (answered busy, or both sends lost) is retried like any later one, and
// the camera is kept once its answers come again.
TEST(GvcpKeepAlive, AFailedFirstPrivilegeReadIsRiddenOut) {
    const struct {
        const char* what;
        uint32_t fault;
        size_t readsOfTheFirst;  // sends of the failing first read
    } cases[] = {{"answered busy", gvcp::kStatusBusy, 1}, {"never answered", FakeGvcpCamera::kNoAnswer, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGvcpCamera cam;  // heartbeat time-out 3000 ms
        Channel ch(cam.Port());
        LossProbe probe;
        ch.gvcp.RegisterExceptionCallBack(&LossProbe::OnException, &probe);
        ASSERT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(1, 0), 0u);
        cam.FailRead(gvcp::kRegControlPrivilege, c.fault);
        ASSERT_EQ(ch.gvcp.GVCP_StartKeepAlive(), 0u);
        // A read after the failed first one: the keep-alive carried on.
        EXPECT_TRUE(WaitFor([&] { return cam.CountReads(gvcp::kRegControlPrivilege) > c.readsOfTheFirst; }, 10.0))
            << "no read followed the failed first one";
        cam.FailRead(gvcp::kRegControlPrivilege, 0);
        const size_t before = cam.CountReads(gvcp::kRegControlPrivilege);
        // Answered reads again: two more of them, one period apart.
        EXPECT_TRUE(WaitFor([&] { return cam.CountReads(gvcp::kRegControlPrivilege) >= before + 2; }, 10.0));
        EXPECT_EQ(probe.calls, 0) << "a healthy camera was reported lost";
        EXPECT_FALSE(ch.gvcp.GVCP_IsExit());
        ch.gvcp.GVCP_StopKeepAlive();
    }
}

TEST(GvcpKeepAlive, HeartbeatWriteShortensThePeriodAtOnce) {
    FakeGvcpCamera cam;
    cam.SetReg(gvcp::kRegHeartbeatTimeout, 3000);
    Channel ch(cam.Port());
    ASSERT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(3, 0), 0u);
    ASSERT_EQ(ch.gvcp.GVCP_StartKeepAlive(), 0u);
    std::this_thread::sleep_for(milliseconds(200));
    ASSERT_EQ(ch.gvcp.GVCP_WriteReg(gvcp::kRegHeartbeatTimeout, 1000), 0u);
    std::this_thread::sleep_for(milliseconds(100));
    const size_t before = cam.CountCommands(gvcp::kReadRegCmd);
    std::this_thread::sleep_for(milliseconds(3000));
    // Period 333 ms: eight or nine reads in 3 s, where the old period (1000 ms)
    // would have made three.
    EXPECT_GE(cam.CountCommands(gvcp::kReadRegCmd) - before, 4u);
    ch.gvcp.GVCP_StopKeepAlive();
}

double MsBetween(steady_clock::time_point from, steady_clock::time_point to) {
    return duration<double, std::milli>(to - from).count();
}

// A camera that grants no privilege read, answering them busy (or every command busy), is
// read a few times a second, not as fast as the answers come, and is reported lost once its
// heartbeat time-out has passed without a granted read.
TEST(GvcpKeepAlive, BusyCameraIsReadAFewTimesASecondAndReportedLost) {
    const struct {
        const char* what;
        bool everyCommand;
    } cases[] = {{"privilege reads answered busy", false}, {"every command answered busy", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGvcpCamera cam;
        cam.SetReg(gvcp::kRegHeartbeatTimeout, 1000);
        Channel ch(cam.Port());
        LossProbe probe;
        ch.gvcp.RegisterExceptionCallBack(&LossProbe::OnException, &probe);
        ch.gvcp.RegisterReleaseCallbackWhenException(&LossProbe::OnRelease, &probe);
        ASSERT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(1, 0), 0u);
        ASSERT_EQ(ch.gvcp.GVCP_StartKeepAlive(), 0u);
        ASSERT_EQ(ch.gvcp.GVCP_GetHeartbeatTimeout(), 1000u);
        if (c.everyCommand)
            cam.SetStatus(gvcp::kStatusBusy);
        else
            cam.FailRead(gvcp::kRegControlPrivilege, gvcp::kStatusBusy);
        const size_t before = cam.CountCommands(gvcp::kReadRegCmd);
        const bool reported = WaitFor([&] { return probe.calls > 0; }, 6.0);
        const size_t reads = cam.CountCommands(gvcp::kReadRegCmd) - before;
        EXPECT_TRUE(reported) << "no loss reported after " << reads << " reads";
        // About a second at a few reads a second: a handful.
        EXPECT_LE(reads, 20u) << "reads before the loss was reported";
        if (!reported) continue;
        EXPECT_EQ(probe.code, 0x8001u);
        EXPECT_EQ(probe.releases, 1);
        EXPECT_TRUE(ch.gvcp.GVCP_IsExit());
    }
}

// One heartbeat lost on its way: the camera hears nothing from the read before it until the
// resend. The keep-alive's reads wait by its heartbeat time-out, not by the time-out set for
// the other commands, so that this silence stays well within the camera's heartbeat time-out.
// A loaded machine only lengthens the gap, so the smallest of a few is taken.
TEST(GvcpKeepAlive, OneLostHeartbeatStaysWithinTheTimeoutWhateverTheCommandTimeout) {
    const struct {
        uint32_t heartbeatMs, commandTimeoutMs;
    } cases[] = {{1000, 800}, {1500, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "heartbeat " << c.heartbeatMs << " ms, commands " << c.commandTimeoutMs
                                        << " ms");
        FakeGvcpCamera cam;
        cam.SetReg(gvcp::kRegHeartbeatTimeout, c.heartbeatMs);
        Channel ch(cam.Port());
        ASSERT_EQ(ch.gvcp.GVCP_SetCmdTimeout(c.commandTimeoutMs), 0u);
        LossProbe probe;
        ch.gvcp.RegisterExceptionCallBack(&LossProbe::OnException, &probe);
        ASSERT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(1, 0), 0u);
        ASSERT_EQ(ch.gvcp.GVCP_StartKeepAlive(), 0u);
        ASSERT_TRUE(WaitFor([&] { return cam.CountReads(gvcp::kRegControlPrivilege) >= 2; }, 5.0));
        std::vector<double> gaps;
        for (size_t lost = 1; lost <= 3; ++lost) {
            cam.DropReads(gvcp::kRegControlPrivilege, 1);
            ASSERT_TRUE(WaitFor([&] { return (gaps = cam.LostReadGapsMs()).size() >= lost; }, 10.0))
                << "the camera did not hear the host again";
            if (*std::min_element(gaps.begin(), gaps.end()) < c.heartbeatMs) break;
        }
        std::string shown;
        for (double g : gaps) shown += std::to_string(static_cast<int>(g)) + " ms ";
        EXPECT_LT(*std::min_element(gaps.begin(), gaps.end()), c.heartbeatMs) << "gaps: " << shown;
        EXPECT_EQ(ch.gvcp.GVCP_ReadTimeoutMs(), c.commandTimeoutMs) << "other commands keep the time-out set";
        EXPECT_EQ(probe.calls, 0);
        ch.gvcp.GVCP_StopKeepAlive();
    }
}

// The user lowers the heartbeat time-out and the keep-alive's read of the new value is lost:
// its resend comes by the new time-out, not the old one, so the camera hears the host again
// well within it and the camera is not lost. The smallest gap of a few is taken.
TEST(GvcpKeepAlive, AReadLostRightAfterTheHeartbeatIsLoweredIsResentByTheNewTimeout) {
    FakeGvcpCamera cam;
    cam.SetReg(gvcp::kRegHeartbeatTimeout, 3000);
    Channel ch(cam.Port());
    LossProbe probe;
    ch.gvcp.RegisterExceptionCallBack(&LossProbe::OnException, &probe);
    ASSERT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(1, 0), 0u);
    ASSERT_EQ(ch.gvcp.GVCP_StartKeepAlive(), 0u);
    ASSERT_TRUE(WaitFor([&] { return cam.CountReads(gvcp::kRegControlPrivilege) >= 1; }, 5.0));
    constexpr uint32_t kLowered = 500;
    std::vector<double> gaps;
    for (size_t lost = 1; lost <= 3; ++lost) {
        ASSERT_EQ(ch.gvcp.GVCP_WriteReg(gvcp::kRegHeartbeatTimeout, 3000), 0u);
        const size_t n = cam.CountReads(gvcp::kRegHeartbeatTimeout);
        ASSERT_TRUE(WaitFor([&] { return cam.CountReads(gvcp::kRegHeartbeatTimeout) > n; }, 5.0));
        cam.DropReads(gvcp::kRegHeartbeatTimeout, 1);
        ASSERT_EQ(ch.gvcp.GVCP_WriteReg(gvcp::kRegHeartbeatTimeout, kLowered), 0u);
        ASSERT_TRUE(WaitFor([&] { return (gaps = cam.LostReadGapsMs()).size() >= lost; }, 10.0))
            << "the camera did not hear the host again";
        if (*std::min_element(gaps.begin(), gaps.end()) < 2 * kLowered / 3) break;
    }
    std::string shown;
    for (double g : gaps) shown += std::to_string(static_cast<int>(g)) + " ms ";
    EXPECT_LT(*std::min_element(gaps.begin(), gaps.end()), 2 * kLowered / 3) << "gaps: " << shown;
    EXPECT_EQ(probe.calls, 0);
    ch.gvcp.GVCP_StopKeepAlive();
}

// A long heartbeat time-out still has the camera read about every second: a third of it, but at
// most 1000 ms (here a third would be 3000 ms).
TEST(GvcpKeepAlive, PeriodIsAtMostOneSecondForALongHeartbeatTimeout) {
    FakeGvcpCamera cam;
    cam.SetReg(gvcp::kRegHeartbeatTimeout, 9000);
    Channel ch(cam.Port());
    ASSERT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(3, 0), 0u);
    ASSERT_EQ(ch.gvcp.GVCP_StartKeepAlive(), 0u);
    ASSERT_TRUE(WaitFor([&] { return cam.CountReads(gvcp::kRegControlPrivilege) >= 3; }, 8.0));
    ch.gvcp.GVCP_StopKeepAlive();
    const auto t = cam.ReadTimes(gvcp::kRegControlPrivilege);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_GE(MsBetween(t[i - 1], t[i]), 900.0) << "read " << i << " came before the period ended";
        EXPECT_LT(MsBetween(t[i - 1], t[i]), 2500.0) << "read " << i << " waited past the 1000 ms cap";
    }
}

// A heartbeat time-out written while the keep-alive waits out a long period wakes it: the next
// read follows the write, not the end of the old period (1000 ms).
TEST(GvcpKeepAlive, HeartbeatWriteWakesALongWaitAtOnce) {
    FakeGvcpCamera cam;
    cam.SetReg(gvcp::kRegHeartbeatTimeout, 3000);
    Channel ch(cam.Port());
    ASSERT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(3, 0), 0u);
    ASSERT_EQ(ch.gvcp.GVCP_StartKeepAlive(), 0u);
    const auto reads = [&] { return cam.CountReads(gvcp::kRegControlPrivilege); };
    bool tried = false;
    for (int attempt = 0; attempt < 3 && !tried; ++attempt) {
        ASSERT_EQ(ch.gvcp.GVCP_WriteReg(gvcp::kRegHeartbeatTimeout, 3000), 0u);  // the long period again
        size_t n = reads();
        ASSERT_TRUE(WaitFor([&] { return reads() > n; }, 5.0));
        n = reads();
        ASSERT_TRUE(WaitFor([&] { return reads() > n; }, 5.0));  // a read followed by the long wait
        ASSERT_EQ(ch.gvcp.GVCP_WriteReg(gvcp::kRegHeartbeatTimeout, 1000), 0u);
        const auto written = steady_clock::now();
        const auto last = cam.ReadTimes(gvcp::kRegControlPrivilege)[n];
        if (MsBetween(last, written) > 300.0) continue;  // this thread came late: no telling
        tried = true;
        ASSERT_TRUE(WaitFor([&] { return reads() > n + 1; }, 5.0));
        EXPECT_LT(MsBetween(last, cam.ReadTimes(gvcp::kRegControlPrivilege)[n + 1]), 800.0)
            << "the next read waited for the old period to end";
    }
    EXPECT_TRUE(tried) << "no write came within 300 ms of a read";
    ch.gvcp.GVCP_StopKeepAlive();
}

// While the keep-alive's reads time out against a silent camera, a command waits for at most the
// one exchange under way, not for each of the keep-alive's tries in turn.
TEST(GvcpKeepAlive, CommandsGetTheChannelBetweenFailingKeepAliveReads) {
    FakeGvcpCamera cam;  // heartbeat time-out 3000 ms: reads of two 500 ms waits
    Channel ch(cam.Port());
    ASSERT_EQ(ch.gvcp.GVCP_SetAccessPrivilege(1, 0), 0u);
    ASSERT_EQ(ch.gvcp.GVCP_StartKeepAlive(), 0u);
    ASSERT_TRUE(WaitFor([&] { return cam.CountReads(gvcp::kRegControlPrivilege) >= 1; }, 5.0));
    cam.SetSilent(true);
    ASSERT_TRUE(WaitFor([&] { return cam.CountReads(gvcp::kRegControlPrivilege) >= 2; }, 5.0));
    // The keep-alive's read is under way: this command goes out after it, before another.
    const size_t under = cam.CountReads(gvcp::kRegControlPrivilege) - 1;
    uint32_t v = 0;
    EXPECT_EQ(ch.gvcp.GVCP_ReadReg(gvcp::kRegGvcpConfiguration, &v), lmgev::kErrNetwork);
    ch.gvcp.GVCP_StopKeepAlive();
    const auto command = cam.ReadTimes(gvcp::kRegGvcpConfiguration).at(0);
    const auto keepAlive = cam.ReadTimes(gvcp::kRegControlPrivilege);
    const auto first = keepAlive.begin() + static_cast<std::ptrdiff_t>(under);
    EXPECT_LE(std::count_if(first, keepAlive.end(), [&](steady_clock::time_point t) { return t < command; }), 2)
        << "keep-alive sends before the command's first: the read under way and its resend at most";
}

}  // namespace
