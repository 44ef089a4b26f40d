// The GenCP control channel against the simulated camera.
#include <gtest/gtest.h>

#include <libusb.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "LmPeerLimits.h"
#include "BasicComponent/GenCpPacket.h"
#include "BasicComponent/U3vProtocol.h"
#include "BasicComponent/U3vResult.h"
#include "DeviceControl/CDeviceControl.h"
#include "DriverLayer/CDriverLayer.h"
#include "U3vSimCamera.h"
#include "U3vTestSupport.h"

using namespace u3v;

namespace {

using u3vtest::TempWorkingDirectory;

// Each wait in these cases goes through one shared bound, so a condition that never comes true
// makes the ASSERT or EXPECT around it fail.
bool WaitFor(const std::function<bool()>& done) { return u3vtest::WaitFor(done, 2000); }

class ControlTest : public ::testing::Test {
protected:
    // Opens the camera and initialises the channel; Connect() runs the bootstrap.
    void Open(u3vsim::CameraConfig config = {}) {
        // The camera goes on the bus before enumeration, and enumeration must then list exactly
        // one device. Each step asserts; inside this helper a failed assertion only returns from
        // Open, not from the case.
        cam = bus->Add(config);
        U3V_DEV_INFO_LIST_T list{};
        ASSERT_EQ(CDriverLayer::EnumDevice(&list), 0u);
        ASSERT_EQ(list.nDeviceNum, 1u);
        ASSERT_EQ(driver.Init(), 0u);
        ASSERT_EQ(driver.OpenDevice(&list.stDeviceInfo[0]), 0u);
        ASSERT_EQ(control.Init(&driver), 0u);
        control.SetHeartbeatIntervalMs(3600 * 1000);  // one beat at connect, then quiet
    }
    // Cases that count commands or arm faults use Connect. Cases that must act before the
    // bootstrap, such as registering a callback or setting a short heartbeat interval, call Open
    // and connect themselves.
    void Connect(u3vsim::CameraConfig config = {}) {
        Open(config);
        ASSERT_EQ(control.ConnectDevice(), 0u);
        // Let the heartbeat's first read pass, so command counts and faults below are ours: once
        // the camera has its command the heartbeat holds the channel until the answer is read, and
        // reading the request id waits for the channel.
        ASSERT_TRUE(WaitFor([&] { return HeartbeatReads() >= 1; }));
        (void)control.RequestId();
    }
    // Counts the camera's logged read-memory commands of 4 bytes at address 0. They are recomputed
    // from the whole command log on each call, so the count only grows.
    size_t HeartbeatReads() {
        size_t n = 0;
        for (const auto& c : cam->Commands())
            n += c.commandId == kGenCpReadMemCmd && c.address == 0 && c.length == 4;
        return n;
    }
    // Every count in these cases is a difference of this size taken around a call, so it includes
    // retries and any other command logged in between.
    size_t CommandCount() { return cam->Commands().size(); }

    // Members are destroyed in reverse order of declaration: control goes before driver, driver
    // before the camera pointer and the bus, and the working directory goes last.
    TempWorkingDirectory cwd;
    u3vsim::ScopedBus bus;
    std::shared_ptr<u3vsim::Camera> cam;
    CDriverLayer driver;
    CDeviceControl control;  // destroyed first: stops the heartbeat before the driver goes
};

// A channel of a case's own on the first camera of the bus the case sets up.
struct CaseChannel {
    CDriverLayer driver;
    CDeviceControl control;  // destroyed first: stops the heartbeat before the driver goes
    // Adds no camera and calls no driver Init. The case must already have put a camera on its own
    // bus, and the channel opens the first device enumeration lists.
    void Open() {
        U3V_DEV_INFO_LIST_T list{};
        ASSERT_EQ(CDriverLayer::EnumDevice(&list), 0u);
        ASSERT_EQ(driver.OpenDevice(&list.stDeviceInfo[0]), 0u);
        ASSERT_EQ(control.Init(&driver), 0u);
    }
};

// Bytes vary with both seed and position. The 7-per-step term alone repeats every 256 bytes, and i
// >> 8 shifts each later block by one. With seed 3, byte 0 is 3, and byte 256 is 3 + 1792 + 1 =
// 1796, stored as 4. Seeding with the length keeps one round's data from matching another's.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return v;
}

}  // namespace

TEST_F(ControlTest, ConnectLearnsTheDeviceLimitsAndFetchesThePlainDescription) {
    Connect();
    // 1024 - 12 is a 1024-byte acknowledge less its 12-byte prefix and header. 1024 - 20 is a
    // 1024-byte command less the same 12 bytes and the 8-byte address a write carries.
    EXPECT_EQ(control.MaxReadUnitData(), 1024u - 12u);
    EXPECT_EQ(control.MaxWriteUnitData(), 1024u - 20u);
    EXPECT_EQ(control.FileType(), kFileTypeXml);

    const std::string xml = cam->Description();
    std::vector<uint8_t> out(xml.size());
    uint32_t len = 0;
    ASSERT_EQ(control.GetGenICamXML(out.data(), static_cast<uint32_t>(out.size()), &len), 0u);
    EXPECT_EQ(len, xml.size());
    EXPECT_EQ(std::string(out.begin(), out.end()), xml);
    // A buffer one byte short fails with LM_E_BUFOVER but still reports the full size in len, so a
    // caller can size its buffer from the failed call.
    EXPECT_EQ(control.GetGenICamXML(out.data(), static_cast<uint32_t>(out.size() - 1), &len),
              LM_E_BUFOVER);
    EXPECT_EQ(len, xml.size());
    // A plain description has no zipped form, so the zip getter answers LM_E_SUPPORT.
    EXPECT_EQ(control.GetGenICamZIP(out.data(), static_cast<uint32_t>(out.size()), &len), LM_E_SUPPORT);
    EXPECT_EQ(control.GetGenICamXML(nullptr, 10, &len), LM_E_PARAMETER);

    // The node map was built from the plain description written beside the program.
    std::ifstream written("u3v.xml", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()), xml);
}

TEST_F(ControlTest, ZippedDescriptionIsServedZippedAndUnzippedWithoutItsMark) {
    u3vsim::CameraConfig c;
    c.zipped = true;
    // The mark is three bytes ahead of the XML inside the entry. The checks below show it stripped
    // from the text handed out but counted in the entry's unpacked size.
    c.bom = true;
    Connect(c);
    EXPECT_EQ(control.FileType(), kFileTypeZip);
    const std::vector<uint8_t>& zip = cam->DescriptionFile();
    std::vector<uint8_t> out(1 << 20);
    uint32_t len = 0;
    ASSERT_EQ(control.GetGenICamZIP(out.data(), static_cast<uint32_t>(out.size()), &len), 0u);
    ASSERT_EQ(len, zip.size());
    EXPECT_TRUE(std::equal(zip.begin(), zip.end(), out.begin()));
    // A zipped read one byte short gives LM_E_BUFOVER, like the plain one.
    EXPECT_EQ(control.GetGenICamZIP(out.data(), len - 1, &len), LM_E_BUFOVER);

    ASSERT_EQ(control.GetGenICamXML(out.data(), static_cast<uint32_t>(out.size()), &len), 0u);
    const std::string xml = cam->Description();
    const std::string body = xml.substr(xml.find("?>") + 3);  // declaration and its line break gone
    EXPECT_EQ(std::string(out.begin(), out.begin() + len), body);
    // 100 bytes cannot hold the unpacked entry. That case gives LM_E_FRAMEBUF_SMALL, not the
    // LM_E_BUFOVER of a short zipped read.
    EXPECT_EQ(control.GetGenICamXML(out.data(), 100, &len), LM_E_FRAMEBUF_SMALL);
    EXPECT_EQ(len, xml.size() + 3);  // the entry's unpacked size, mark included
}

TEST_F(ControlTest, DescriptionBeforeConnectIsOutOfOrder) {
    Open();
    uint8_t b[16];
    uint32_t len = 0;
    // Before ConnectDevice no description has been fetched, so both getters answer LM_E_CALLORDER.
    EXPECT_EQ(control.GetGenICamXML(b, sizeof b, &len), LM_E_CALLORDER);
    EXPECT_EQ(control.GetGenICamZIP(b, sizeof b, &len), LM_E_CALLORDER);
}

TEST_F(ControlTest, ReadsAndWritesOfEveryLengthClassRoundTripInUnits) {
    Connect();
    const uint32_t unitW = control.MaxWriteUnitData();
    const uint32_t unitR = control.MaxReadUnitData();
    // The lengths cover single bytes, the edges of a write unit, one past a read unit, several
    // units and many. Starting at kScratchBase + 3 keeps each unit's address off a 4-byte
    // boundary.
    for (uint32_t n : {1u, 2u, 3u, 4u, 8u, unitW - 1, unitW, unitW + 1, unitR + 1, 3 * unitW + 5,
                       200000u}) {
        const std::vector<uint8_t> data = Pattern(n, static_cast<uint8_t>(n));
        size_t before = CommandCount();
        ASSERT_EQ(control.WriteMem(u3vsim::kScratchBase + 3, data.data(), n), 0u) << n;
        // Each unit is one command. For example, n = 200000 with unitW = 1004 takes ceil(200000 /
        // 1004) = 200 writes, and with unitR = 1012 it takes 198 reads.
        EXPECT_EQ(CommandCount() - before, (n + unitW - 1) / unitW) << n;
        std::vector<uint8_t> back(n);
        before = CommandCount();
        ASSERT_EQ(control.ReadMem(u3vsim::kScratchBase + 3, n, back.data()), 0u) << n;
        EXPECT_EQ(CommandCount() - before, (n + unitR - 1) / unitR) << n;
        EXPECT_EQ(back, data) << n;
    }
    uint8_t b[4];
    size_t before = CommandCount();
    // A zero-length access sends nothing and succeeds, whatever the address.
    EXPECT_EQ(control.ReadMem(0, 0, b), 0u);
    EXPECT_EQ(control.WriteMem(0, b, 0), 0u);
    EXPECT_EQ(CommandCount(), before);  // no traffic for nothing
    // A null buffer with a nonzero length is rejected with LM_E_PARAMETER.
    EXPECT_EQ(control.ReadMem(0, 4, nullptr), LM_E_PARAMETER);
    EXPECT_EQ(control.WriteMem(0, nullptr, 4), LM_E_PARAMETER);
}

TEST_F(ControlTest, FailingSecondUnitKeepsTheFirstUnitsData) {
    Connect();
    const uint32_t unit = control.MaxReadUnitData();
    const uint64_t end = u3vsim::kScratchBase + u3vsim::kScratchSize;
    std::vector<uint8_t> data = Pattern(unit, 9);
    // The write fills the last read unit of scratch exactly. The read of unit + 8 bytes then puts
    // its second unit past the end.
    ASSERT_EQ(control.WriteMem(end - unit, data.data(), unit), 0u);
    std::vector<uint8_t> back(unit + 8, 0);
    EXPECT_EQ(control.ReadMem(end - unit, unit + 8, back.data()), LM_E_PARAMETER);  // invalid address
    // The first unit's bytes stay in the buffer although the whole read returned an error.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
}

// Each fault, what the access returns and how many commands went out.
struct FaultCase {
    // name names the instance. arm sets the fault. write picks WriteMem over ReadMem. result is
    // the expected return. commands counts what the camera logged for the access, so sends that
    // never arrive count zero.
    const char* name;
    void (*arm)(u3vsim::Faults&);
    bool write;
    uint32_t result;
    size_t commands;
};

class ControlFaultTest : public ControlTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ControlFaultTest, RetriesOnceAndMapsTheOutcome) {
    const FaultCase& c = GetParam();
    Connect();
    {
        std::lock_guard<std::mutex> lock(cam->mutex());
        c.arm(cam->faults());
    }
    // The id read before the access is the one the access must use. Reading it right after shows
    // the id advanced by exactly one.
    const uint16_t id = control.RequestId();
    const size_t before = CommandCount();
    uint8_t v[4] = {1, 2, 3, 4};
    uint32_t rc = c.write ? control.WriteMem(u3vsim::kScratchBase, v, 4)
                          : control.ReadMem(u3vsim::kScratchBase, 4, v);
    EXPECT_EQ(rc, c.result);
    const auto commands = cam->Commands();
    EXPECT_EQ(commands.size() - before, c.commands);
    for (size_t i = before; i < commands.size(); ++i)
        EXPECT_EQ(commands[i].requestId, id);  // a retry repeats the request id
    // The command used its id up, passed or failed.
    EXPECT_EQ(control.RequestId(), static_cast<uint16_t>(id + 1));
    // The channel is usable afterwards (a halted endpoint was cleared).
    {
        std::lock_guard<std::mutex> lock(cam->mutex());
        // With the faults reset, a plain read must pass on the same channel.
        cam->faults() = u3vsim::Faults{};
    }
    EXPECT_EQ(control.ReadMem(u3vsim::kScratchBase, 4, v), 0u);
}

// A fault count of 1 is absorbed by the single retry, so the access passes. A count of 2 exhausts
// both attempts. Two commands mean a send and one resend. One command means the answer was found
// without resending, as when stale acknowledges are read past or a halted send was cleared before
// anything arrived. Zero means no send reached the camera. Read faults give LM_E_USB_READ and send
// faults LM_E_USB_WRITE. Not-implemented maps to LM_E_SUPPORT, and access-denied and busy map to
// LM_E_PARAMETER.
INSTANTIATE_TEST_SUITE_P(
    Faults, ControlFaultTest,
    ::testing::Values(
        FaultCase{"LostAckThenAnswer", [](u3vsim::Faults& f) { f.dropAcks = 1; }, false, 0, 2},
        FaultCase{"NoAckTwice", [](u3vsim::Faults& f) { f.dropAcks = 2; }, false, LM_E_USB_READ, 2},
        FaultCase{"OneStaleAckIsSkipped", [](u3vsim::Faults& f) { f.staleAcks = 1; }, false, 0, 1},
        FaultCase{"StaleAcksAreAllReadPast",
                  [](u3vsim::Faults& f) { f.staleAcks = 1; f.staleAcksPerCommand = 3; }, false, 0, 1},
        FaultCase{"WrongRequestIdOnce", [](u3vsim::Faults& f) { f.wrongRequestId = 1; }, false, 0, 2},
        FaultCase{"WrongRequestIdTwice", [](u3vsim::Faults& f) { f.wrongRequestId = 2; }, false,
                  LM_E_USB_READ, 2},
        FaultCase{"WrongCommandIdTwice", [](u3vsim::Faults& f) { f.wrongCommandId = 2; }, true,
                  LM_E_USB_READ, 2},
        FaultCase{"NotImplemented",
                  [](u3vsim::Faults& f) { f.failStatus = kGenCpStatusNotImplemented; f.failStatusCount = 2; },
                  false, LM_E_SUPPORT, 2},
        FaultCase{"AccessDenied",
                  [](u3vsim::Faults& f) { f.failStatus = kGenCpStatusAccessDenied; f.failStatusCount = 2; },
                  false, LM_E_PARAMETER, 2},
        FaultCase{"BusyOnWrite",
                  [](u3vsim::Faults& f) { f.failStatus = kGenCpStatusBusy; f.failStatusCount = 2; },
                  true, LM_E_PARAMETER, 2},
        FaultCase{"FailingStatusOnce",
                  [](u3vsim::Faults& f) { f.failStatus = kGenCpStatusBusy; f.failStatusCount = 1; },
                  false, 0, 2},
        FaultCase{"ShortAcks", [](u3vsim::Faults& f) { f.shortAcks = 2; }, false, LM_E_USB_READ, 2},
        FaultCase{"BadPrefix", [](u3vsim::Faults& f) { f.badPrefix = 2; }, true, LM_E_USB_READ, 2},
        FaultCase{"HaltedSendIsClearedAndSentAgain", [](u3vsim::Faults& f) { f.stallOut = 1; }, true, 0, 1},
        FaultCase{"HaltedSendTwice", [](u3vsim::Faults& f) { f.stallOut = 2; }, false, LM_E_USB_WRITE, 0},
        FaultCase{"ShortSends", [](u3vsim::Faults& f) { f.shortSends = 2; }, true, LM_E_USB_WRITE, 0},
        FaultCase{"HaltedReadIsClearedAndSentAgain", [](u3vsim::Faults& f) { f.stallIn = 1; }, false, 0, 2},
        FaultCase{"HaltedWriteAckIsClearedAndSentAgain", [](u3vsim::Faults& f) { f.stallIn = 1; }, true, 0, 2},
        FaultCase{"HaltedReadTwice", [](u3vsim::Faults& f) { f.stallIn = 2; }, false, LM_E_USB_READ, 2},
        FaultCase{"ShortWrites", [](u3vsim::Faults& f) { f.shortWrites = 2; }, true, LM_E_USB_WRITE, 2}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

// A camera that needs longer answers first with a pending acknowledge giving the time it
// needs: the channel waits that long for the answer and sends nothing again, also when the
// camera takes longer than the channel's own two waits of a second.
TEST_F(ControlTest, PendingAcknowledgeExtendsTheWaitWithoutASecondCommand) {
    struct Case {
        const char* what;
        bool write;
        unsigned answerMs;
    };
    // A 300 ms answer fits in one of the channel's waits. 2500 ms exceeds both of them together,
    // so only the pending acknowledge's 5000 ms keeps the channel listening.
    const Case cases[] = {
        {"read", false, 300},
        {"write", true, 300},
        {"write slower than both waits", true, 2500},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(cam->mutex());
            cam->faults().pendingAcks = 1;
            cam->faults().pendingMs = 5000;
            cam->faults().answerDelayMs = c.answerMs;
        }
        const std::vector<uint8_t> data = Pattern(8, static_cast<uint8_t>(c.answerMs));
        std::vector<uint8_t> back(8);
        // For the read case, the value is put on the camera directly so the read can be checked
        // against it.
        if (!c.write)
            cam->WriteRegister(u3vsim::kScratchBase, GetU32(data.data()));
        const uint16_t id = control.RequestId();
        const size_t before = CommandCount();
        EXPECT_EQ(c.write ? control.WriteMem(u3vsim::kScratchBase, data.data(), 4)
                          : control.ReadMem(u3vsim::kScratchBase, 4, back.data()),
                  0u);
        // Exactly one command: following the pending acknowledge replaced any resend.
        EXPECT_EQ(CommandCount() - before, 1u);
        EXPECT_EQ(control.RequestId(), static_cast<uint16_t>(id + 1));
        if (c.write)
            EXPECT_EQ(cam->ReadRegister(u3vsim::kScratchBase), GetU32(data.data()));
        else
            EXPECT_EQ(GetU32(back.data()), GetU32(data.data()));
        // Nothing is left behind for the next command.
        EXPECT_EQ(control.ReadMem(u3vsim::kScratchBase, 4, back.data()), 0u);
        // The follow-up read makes the count two, so nothing else went out in between.
        EXPECT_EQ(CommandCount() - before, 2u);
    }
}

// A camera may keep answering "pending": the channel follows up to 100 pending acknowledges in a
// row and then gives the attempt up, so a camera that never finishes cannot hold the channel
// (and the handle's locks) for ever.
TEST_F(ControlTest, PendingAcknowledgesInARowAreBounded) {
    struct Case {
        const char* what;
        int commandsPending;  // commands the camera answers with pending acknowledges first
        int perCommand;
        uint32_t result;
        size_t commands;
    };
    // 100 pending acknowledges are the most followed, so the answer after them arrives within one
    // command. With 101 the first attempt gives up and the resend finds the answer, which makes
    // two commands. With two commands each pending 1000 times, both attempts give up and the read
    // returns LM_E_USB_READ.
    const Case cases[] = {
        {"100 then the answer", 1, 100, 0, 1},
        {"101: the attempt gives up, the second finds the answer", 1, 101, 0, 2},
        {"a camera that never stops pending", 2, 1000, LM_E_USB_READ, 2},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(cam->mutex());
            cam->faults().pendingAcks = c.commandsPending;
            cam->faults().pendingAcksPerCommand = c.perCommand;
            cam->faults().pendingMs = 1000;
        }
        // A distinctive value, so the read can tell the real answer from anything else.
        cam->WriteRegister(u3vsim::kScratchBase, 0xA5A5A5A5u);
        uint8_t v[4] = {};
        const size_t before = CommandCount();
        EXPECT_EQ(control.ReadMem(u3vsim::kScratchBase, 4, v), c.result);
        EXPECT_EQ(CommandCount() - before, c.commands);
        if (c.result == 0) {
            EXPECT_EQ(GetU32(v), 0xA5A5A5A5u);
        }
        {
            std::lock_guard<std::mutex> lock(cam->mutex());
            cam->faults() = u3vsim::Faults{};
        }
        // Whatever the camera still had queued is read past by the next command.
        cam->WriteRegister(u3vsim::kScratchBase + 4, 0x5A5A5A5Au);
        ASSERT_EQ(control.ReadMem(u3vsim::kScratchBase + 4, 4, v), 0u);
        EXPECT_EQ(GetU32(v), 0x5A5A5A5Au);
    }
}

// A camera that answers a command only after the channel gave up on it (both attempts): its
// late answers carry that command's request id, which no later command waits for, so they are
// read past and never taken for a later command's answer.
TEST_F(ControlTest, LateAnswerOfACommandThatGaveUpIsNotTakenForTheNext) {
    Connect();
    // Distinct values per register make an answer taken for the wrong command visible as a wrong
    // value.
    const uint32_t values[] = {0x11111111u, 0x22222222u, 0x33333333u};
    for (uint32_t i = 0; i < 3; ++i)
        cam->WriteRegister(u3vsim::kScratchBase + 4 * i, values[i]);
    {
        std::lock_guard<std::mutex> lock(cam->mutex());
        cam->faults().lateAnswers = 2;        // both attempts of the first read
        cam->faults().answerDelayMs = 2500;   // later than both of its waits of a second
    }
    uint8_t v[4] = {};
    const uint16_t id = control.RequestId();
    const size_t before = CommandCount();
    // Both attempts of this read end before the camera's 2500 ms answers, so it fails with
    // LM_E_USB_READ.
    EXPECT_EQ(control.ReadMem(u3vsim::kScratchBase, 4, v), LM_E_USB_READ);
    // Each later read gives its own register or fails (while the camera still works off the
    // late ones), never another's value; each gets through within a few tries.
    for (uint32_t i = 1; i < 3; ++i) {
        bool read = false;
        // Up to four tries per register. A failed try must be LM_E_USB_READ, never a success with
        // another register's value.
        for (int attempt = 0; attempt < 4 && !read; ++attempt) {
            std::memset(v, 0, sizeof v);
            const uint32_t rc = control.ReadMem(u3vsim::kScratchBase + 4 * i, 4, v);
            if (rc == 0) {
                EXPECT_EQ(GetU32(v), values[i]) << "register +" << 4 * i << " read another's answer";
                read = true;
            } else {
                EXPECT_EQ(rc, LM_E_USB_READ);
            }
        }
        EXPECT_TRUE(read) << "register +" << 4 * i;
    }
    // The late command's two sends shared its id; no later command went out with it again.
    const auto commands = cam->Commands();
    // At least four commands: the failed read's two sends and one for each of the two later
    // registers.
    ASSERT_GE(commands.size() - before, 4u);
    EXPECT_EQ(commands[before].requestId, id);
    EXPECT_EQ(commands[before + 1].requestId, id);
    for (size_t i = before + 2; i < commands.size(); ++i)
        EXPECT_NE(commands[i].requestId, id) << i;
}

// 65536 + 2 single-unit reads use 65538 consecutive ids. From any starting id that must step from
// 0xFFFF to 0 at least once, which the scan over the log looks for.
TEST_F(ControlTest, RequestIdWrapsAfter65536Units) {
    Connect();
    uint8_t v[4];
    for (int i = 0; i < 65536 + 2; ++i)
        ASSERT_EQ(control.ReadMem(u3vsim::kScratchBase, 4, v), 0u) << i;
    const auto commands = cam->Commands();
    bool wrapped = false;
    for (size_t i = 1; i < commands.size(); ++i)
        wrapped |= commands[i - 1].requestId == 0xFFFF && commands[i].requestId == 0;
    EXPECT_TRUE(wrapped);
}

TEST_F(ControlTest, DeviceLimitsAreBoundedBeforeUse) {
    struct Case {
        // cmd and ack are the camera's largest command and acknowledge. 15 is under 16. 18 leaves
        // 18 - 20 for write data, and an ack of 12 leaves 12 - 12 for read data, so both fail. 24
        // and 16 give 24 - 20 = 4 and 16 - 12 = 4. 1023 gives 1011 and 1003, rounded down to 1008
        // and 1000. The huge values are capped at 0xFFFC, the largest multiple of 4 in 16 bits,
        // and at 0xFFF4, eight bytes less.
        uint32_t cmd, ack, result, readUnit, writeUnit;
    } cases[] = {
        {15, 1024, LM_E_USB_DEVICE, 0, 0},
        {18, 1024, LM_E_USB_DEVICE, 0, 0},  // passes 16 but leaves no room for data
        {1024, 12, LM_E_USB_DEVICE, 0, 0},
        {24, 16, 0, 4, 4},
        {0x7FFFFFFF, 0x7FFFFFFF, 0, 0xFFFC, 0xFFF4},  // u16 length fields and our buffers
        {1023, 1023, 0, 1008, 1000},                  // whole registers per unit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        // Each case gets its own bus and camera, so its limits don't leak into the fixture's.
        u3vsim::ScopedBus local;
        u3vsim::CameraConfig cfg;
        cfg.maxCmdTransfer = c.cmd;
        cfg.maxAckTransfer = c.ack;
        auto camera = local->Add(cfg);
        CaseChannel channel;
        ASSERT_NO_FATAL_FAILURE(channel.Open());
        CDeviceControl& ch = channel.control;
        ASSERT_EQ(ch.ConnectDevice(), c.result);
        if (c.result != 0)
            continue;
        EXPECT_EQ(ch.MaxReadUnitData(), c.readUnit);
        EXPECT_EQ(ch.MaxWriteUnitData(), c.writeUnit);
        // 70000 bytes exceeds even the largest cap of 0xFFFC, so every case moves several units
        // each way, and the 4-byte case moves 17500.
        std::vector<uint8_t> data = Pattern(70000, 3), back(70000);
        ASSERT_EQ(ch.WriteMem(u3vsim::kScratchBase, data.data(), 70000), 0u);
        ASSERT_EQ(ch.ReadMem(u3vsim::kScratchBase, 70000, back.data()), 0u);
        EXPECT_EQ(back, data);
    }
}

TEST_F(ControlTest, ManifestValuesAreBoundedBeforeUse) {
    struct Case {
        uint64_t offset;
        uint32_t value;
    } cases[] = {
        {0, 0},                           // no entries
        {8 + 16, 0},                      // empty file
        {8 + 16 + 4, 1},                  // size above 4 GiB
        {8 + 16, 0xFFFFFFF0},             // size beyond any description
        {8 + 16, LM_MAX_DESCRIPTION_SIZE + 1},  // just beyond the SDK's bound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        u3vsim::ScopedBus local;
        auto camera = local->Add({});
        camera->WriteRegister(u3vsim::kManifestBase + c.offset, c.value);
        CaseChannel channel;
        ASSERT_NO_FATAL_FAILURE(channel.Open());
        CDeviceControl& ch = channel.control;
        EXPECT_EQ(ch.ConnectDevice(), LM_E_USB_DEVICE);
    }
}

TEST_F(ControlTest, HeartbeatDeclaresALostDeviceOnItsFirstFailure) {
    Open();
    std::atomic<int> calls{0};
    std::atomic<uint32_t> code{0};
    struct Sink {
        std::atomic<int>* calls;
        std::atomic<uint32_t>* code;
    } sink{&calls, &code};
    // Registered before ConnectDevice, so the first beat already has a callback.
    control.RegisterExceptionCallBack(
        [](uint32_t c, void* user) {
            auto* s = static_cast<Sink*>(user);
            s->code->store(c);
            s->calls->fetch_add(1);
        },
        &sink);
    control.SetHeartbeatIntervalMs(10);
    ASSERT_EQ(control.ConnectDevice(), 0u);
    // Three beats with no callback call show a healthy camera is never reported.
    ASSERT_TRUE(WaitFor([&] { return HeartbeatReads() >= 3; }));
    EXPECT_EQ(calls.load(), 0);
    cam->Unplug();
    ASSERT_TRUE(WaitFor([&] { return calls.load() > 0; }));
    EXPECT_EQ(code.load(), kExceptionDeviceLost);
    // 60 ms is six 10 ms intervals, enough for further reports if the heartbeat had kept running
    // after the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(calls.load(), 1);  // the thread ended after reporting
}

TEST_F(ControlTest, HeartbeatRunsAgainAfterAReconnectAndMayBeStoppedFromTheCallback) {
    Open();
    struct Sink {
        CDeviceControl* control;
        std::atomic<int> calls{0};
    } sink{&control};
    control.RegisterExceptionCallBack(
        [](uint32_t, void* user) {
            auto* s = static_cast<Sink*>(user);
            s->control->DisConnectDevice();  // must not wait for its own thread
            s->calls.fetch_add(1);
        },
        &sink);
    control.SetHeartbeatIntervalMs(10);
    // The second loss is reported only if the second connect started a new heartbeat, so the count
    // reaching 2 shows it did.
    for (int round = 1; round <= 2; ++round) {
        cam->Replug();
        ASSERT_EQ(control.ConnectDevice(), 0u) << round;
        cam->Unplug();
        ASSERT_TRUE(WaitFor([&] { return sink.calls.load() == round; })) << round;
    }
}

TEST_F(ControlTest, HeartbeatWithoutCallbackKeepsPollingAfterALoss) {
    Open();
    control.SetHeartbeatIntervalMs(10);
    ASSERT_EQ(control.ConnectDevice(), 0u);
    // The camera is lost while no callback is registered. A callback registered 50 ms later still
    // gets one report, so the heartbeat kept polling instead of ending unreported.
    cam->Unplug();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::atomic<int> calls{0};
    control.RegisterExceptionCallBack(
        [](uint32_t, void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); }, &calls);
    EXPECT_TRUE(WaitFor([&] { return calls.load() == 1; }));
}

// A plugged camera whose read failed once is not reported lost: the unit's second attempt
// answers (after a lost acknowledge, or once a halted control endpoint was cleared).
TEST_F(ControlTest, HeartbeatDoesNotReportATransientFailedReadThatRetried) {
    struct Case {
        const char* name;
        void (*arm)(u3vsim::Faults&);
    } cases[] = {
        {"lost acknowledge", [](u3vsim::Faults& f) { f.dropAcks = 1; }},
        {"control IN endpoint halted", [](u3vsim::Faults& f) { f.stallIn = 1; }},
        {"control OUT endpoint halted", [](u3vsim::Faults& f) { f.stallOut = 1; }},
    };
    Open();
    std::atomic<int> calls{0};
    control.RegisterExceptionCallBack(
        [](uint32_t, void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); }, &calls);
    control.SetHeartbeatIntervalMs(10);
    ASSERT_EQ(control.ConnectDevice(), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(cam->mutex());
            c.arm(cam->faults());
        }
        const size_t reads = HeartbeatReads();
        // Four more beats after arming give the one-shot fault time to be hit and retried. A count
        // still zero means no loss was reported.
        ASSERT_TRUE(WaitFor([&] { return HeartbeatReads() >= reads + 4; }));
        EXPECT_EQ(calls.load(), 0);
    }
}

TEST_F(ControlTest, DisconnectDisablesStreamingAndStopsTheHeartbeatEvenWhenGone) {
    Connect();
    // Streaming is switched on at the camera so the disconnect's write of 0 can be seen.
    cam->WriteRegister(u3vsim::kSirmBase + kSirmControl, 1);
    ASSERT_EQ(control.DisConnectDevice(), 0u);
    EXPECT_EQ(cam->ReadRegister(u3vsim::kSirmBase + kSirmControl), 0u);

    control.SetHeartbeatIntervalMs(10);
    ASSERT_EQ(control.ConnectDevice(), 0u);
    cam->Unplug();
    // With the camera gone, the disconnect's write fails with LM_E_USB_WRITE. A callback
    // registered afterwards gets no report in 50 ms.
    EXPECT_EQ(control.DisConnectDevice(), LM_E_USB_WRITE);
    std::atomic<int> calls{0};
    control.RegisterExceptionCallBack(
        [](uint32_t, void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); }, &calls);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls.load(), 0);  // no heartbeat left to report
}

// A connect that failed before it read the SIRM base leaves the stream interface alone at
// disconnect: the write would land on another register (with no base, the ABRM's manufacturer
// name, which the camera refuses). Once the base was read, streaming is switched off there.
TEST_F(ControlTest, DisconnectAfterAFailedConnectWritesSiControlOnlyWhenItsBaseWasRead) {
    struct Case {
        const char* name;
        uint64_t failAt;     // the connect's read that fails
        int earlier;         // connects that passed before: 0 none, 1 one, 2 one and its disconnect
        bool writesSiControl;
    };
    // failStatusCount 2 makes both attempts of the read at failAt fail. The earlier cases show
    // that a base read by a previous connect does not count for the failed one: only a failure
    // after this connect read the SIRM address leads to the write.
    const Case cases[] = {
        {"first read", kAbrmMaxDeviceResponseTime, 0, false},
        {"SIRM address", u3vsim::kSbrmBase + kSbrmSirmAddress, 0, false},
        {"first read after an earlier connect", kAbrmMaxDeviceResponseTime, 1, false},
        {"first read after an earlier connect and disconnect", kAbrmMaxDeviceResponseTime, 2, false},
        {"manifest, after the SIRM base", u3vsim::kManifestBase, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        u3vsim::ScopedBus local;
        auto camera = local->Add({});
        CaseChannel channel;
        channel.Open();
        channel.control.SetHeartbeatIntervalMs(3600 * 1000);
        if (c.earlier >= 1)
            ASSERT_EQ(channel.control.ConnectDevice(), 0u);
        if (c.earlier >= 2)
            ASSERT_EQ(channel.control.DisConnectDevice(), 0u);
        {
            std::lock_guard<std::mutex> lock(camera->mutex());
            camera->faults().failStatus = kGenCpStatusInvalidAddress;
            camera->faults().failStatusCount = 2;
            camera->faults().failStatusAddress = c.failAt;
        }
        EXPECT_NE(channel.control.ConnectDevice(), 0u);
        // SI control is set to 1 so that a write of 0 by the disconnect shows.
        camera->WriteRegister(u3vsim::kSirmBase + kSirmControl, 1);
        const size_t before = camera->Commands().size();
        EXPECT_EQ(channel.control.DisConnectDevice(), 0u);
        const auto commands = camera->Commands();
        size_t writes = 0;
        // Only write commands are counted, and each must target SI control.
        for (size_t i = before; i < commands.size(); ++i) {
            if (commands[i].commandId != kGenCpWriteMemCmd)
                continue;
            ++writes;
            EXPECT_EQ(commands[i].address, u3vsim::kSirmBase + kSirmControl);
        }
        EXPECT_EQ(writes, c.writesSiControl ? 1u : 0u);
        EXPECT_EQ(camera->ReadRegister(u3vsim::kSirmBase + kSirmControl), c.writesSiControl ? 0u : 1u);
    }
}

// A camera with a vendor interface of its own beside the USB3 Vision ones: the control channel
// runs on the USB3 Vision control endpoints, not on the vendor's.
TEST_F(ControlTest, CameraWithAnExtraVendorInterfaceConnectsOnItsControlEndpoints) {
    u3vsim::CameraConfig c;
    c.vendorInterface = true;
    Connect(c);
    // All three endpoints are the USB3 Vision ones the simulator defines, not the vendor
    // interface's.
    EXPECT_EQ(driver.GetDeviceCrtlInEndPoint(), u3vsim::kCtrlInEp);
    EXPECT_EQ(driver.GetDeviceCrtlOutEndPoint(), u3vsim::kCtrlOutEp);
    EXPECT_EQ(driver.GetStreamEndPoint(), u3vsim::kStreamEp);
    uint8_t v[4] = {1, 2, 3, 4};
    EXPECT_EQ(control.WriteMem(u3vsim::kScratchBase, v, 4), 0u);
    EXPECT_EQ(cam->ReadRegister(u3vsim::kScratchBase), GetU32(v));
}

// ---- stream interface configuration ---------------------------------------------

TEST_F(ControlTest, AcquisitionConfigProgramsTheStreamInterface) {
    struct Case {
        uint32_t payload, alignLog2, count, final1;
    } cases[] = {
        {2500000, 6, 2, 402880},
        {0x100000, 6, 1, 0},
        {3 * 0x100000, 3, 3, 0},
        {640 * 480, 0, 0, 640 * 480},
        {1000, 9, 0, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        u3vsim::ScopedBus local;
        u3vsim::CameraConfig cfg;
        cfg.alignmentLog2 = c.alignLog2;
        auto camera = local->Add(cfg);
        camera->SetPayloadSize(c.payload);
        CaseChannel channel;
        ASSERT_NO_FATAL_FAILURE(channel.Open());
        CDeviceControl& ch = channel.control;
        ASSERT_EQ(ch.ConnectDevice(), 0u);
        ASSERT_EQ(ch.AcquisitionConfig(), 0u);
        auto reg = [&](uint64_t offset) { return camera->ReadRegister(u3vsim::kSirmBase + offset); };
        EXPECT_EQ(reg(kSirmPayloadTransferSize), 0x100000u);
        EXPECT_EQ(reg(kSirmPayloadTransferCount), c.count);
        EXPECT_EQ(reg(kSirmPayloadFinalTransfer1Size), c.final1);
        EXPECT_EQ(reg(kSirmPayloadFinalTransfer2Size), 0u);
        EXPECT_EQ(reg(kSirmMaxLeaderSize), 1024u);
        EXPECT_EQ(reg(kSirmMaxTrailerSize), 1024u);
        EXPECT_EQ(reg(kSirmControl), 1u);
        _U3V_STREAM_CONFIG_T s{};
        ASSERT_EQ(ch.GetStreamConfig(&s), 0u);
        EXPECT_EQ(s.nRequiredPayloadSize, c.payload);
        EXPECT_EQ(s.nPayloadTransferSize, 0x100000u);
        EXPECT_EQ(s.nPayloadTransferCount, c.count);
        EXPECT_EQ(s.nPayloadFinalTransfer1Size, c.final1);
        EXPECT_EQ(s.nPayloadFinalTransfer2Size, 0u);
        EXPECT_EQ(s.nMaxLeaderSize, 1024u);
        EXPECT_EQ(s.nMaxTrailerSize, 1024u);
        EXPECT_EQ(ch.GetStreamConfig(nullptr), LM_E_PARAMETER);
    }
}

TEST_F(ControlTest, StreamingLeftOnIsSwitchedOffBeforeTheSizesChange) {
    Connect();
    cam->WriteRegister(u3vsim::kSirmBase + kSirmControl, 1);
    const size_t before = CommandCount();
    ASSERT_EQ(control.AcquisitionConfig(), 0u);
    std::vector<uint64_t> writes;
    const auto commands = cam->Commands();
    for (size_t i = before; i < commands.size(); ++i)
        if (commands[i].commandId == kGenCpWriteMemCmd)
            writes.push_back(commands[i].address - u3vsim::kSirmBase);
    const std::vector<uint64_t> expected = {
        kSirmControl, kSirmPayloadTransferSize, kSirmPayloadTransferCount,
        kSirmPayloadFinalTransfer1Size, kSirmPayloadFinalTransfer2Size, kSirmMaxLeaderSize,
        kSirmMaxTrailerSize, kSirmControl};
    // Streaming is switched off before the first size is written and on again after the last. The
    // read below confirms it ends on.
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(cam->ReadRegister(u3vsim::kSirmBase + kSirmControl), 1u);
    ASSERT_EQ(control.SetSIControl(), 0u);
}

// ---- asynchronous stream transfers (driver layer) against the camera's producer ----

TEST_F(ControlTest, StreamTransfersFollowTheProgrammedSizesAndCarryTheImage) {
    u3vsim::CameraConfig cfg;
    cfg.alignmentLog2 = 6;
    Connect(cfg);
    cam->SetPayloadSize(2500000);
    ASSERT_EQ(control.AcquisitionConfig(), 0u);
    _U3V_STREAM_CONFIG_T sc{};
    ASSERT_EQ(control.GetStreamConfig(&sc), 0u);
    uint8_t one[4] = {1, 0, 0, 0};
    ASSERT_EQ(control.WriteMem(u3vsim::kRegAcquisitionStart, one, 4), 0u);

    // Leader slot, two full payload transfers, the final transfer and trailer slot, in the order
    // the camera sends one frame of 2500000 bytes.
    const std::vector<uint32_t> sizes = {sc.nMaxLeaderSize, sc.nPayloadTransferSize,
                                         sc.nPayloadTransferSize, sc.nPayloadFinalTransfer1Size,
                                         sc.nMaxTrailerSize};
    std::vector<std::vector<uint8_t>> slots;
    std::vector<std::unique_ptr<IUsbTransfer>> transfers(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        slots.emplace_back(sizes[i]);
        ASSERT_EQ(driver.BulkSetupAsync(&transfers[i], driver.GetStreamEndPoint()), 0u);
        ASSERT_EQ(driver.SubmitAsyncReadReq(transfers[i].get(), slots[i].data(), sizes[i]), 0);
    }
    // The leader (50 bytes) and trailer (32 bytes) fill only part of their slots, while the
    // payload transfers fill theirs.
    const std::vector<int> lengths = {50, 0x100000, 0x100000, 402880, 32};
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(driver.ReadAsync(transfers[i].get(), 1000), LIBUSB_TRANSFER_COMPLETED) << i;
        EXPECT_EQ(transfers[i]->ActualLength(), lengths[i]) << i;
    }
    EXPECT_EQ(GetU32(slots[0].data()), kLeaderMagic);
    // The 64-bit block id 8 bytes into the leader is 1 for the first frame.
    EXPECT_EQ(GetU64(slots[0].data() + 8), 1u);
    EXPECT_EQ(GetU32(slots[4].data()), kTrailerMagic);
    std::vector<uint8_t> image;
    for (size_t i = 1; i < 4; ++i)
        image.insert(image.end(), slots[i].begin(), slots[i].end());
    // 2 × 1048576 + 402880 = 2500032 bytes were received. The resize drops the 32 bytes of
    // alignment padding.
    image.resize(2500000);
    std::vector<uint8_t> expected(2500000);
    u3vsim::Camera::FillImage(1, expected.data(), expected.size());
    EXPECT_TRUE(image == expected);

    // A stall, cleared: the next transfer starts a new frame with its leader.
    cam->faults().stallStream = 1;
    ASSERT_EQ(driver.SubmitAsyncReadReq(transfers[1].get(), slots[1].data(), sizes[1]), 0);
    EXPECT_EQ(driver.ReadAsync(transfers[1].get(), 1000), LIBUSB_TRANSFER_STALL);
    EXPECT_EQ(driver.ClearHaltStreamEP(), 0u);
    ASSERT_EQ(driver.SubmitAsyncReadReq(transfers[0].get(), slots[0].data(), sizes[0]), 0);
    EXPECT_EQ(driver.ReadAsync(transfers[0].get(), 1000), LIBUSB_TRANSFER_COMPLETED);
    EXPECT_EQ(GetU32(slots[0].data()), kLeaderMagic);
    // The next frame's leader carries block id 2.
    EXPECT_EQ(GetU64(slots[0].data() + 8), 2u);

    // Streaming off: a pending transfer is cancelled and freed without waiting.
    ASSERT_EQ(control.AcquisitionConfig(), 0u);
    uint8_t off[4] = {0, 0, 0, 0};
    ASSERT_EQ(control.WriteMem(u3vsim::kSirmBase + kSirmControl, off, 4), 0u);
    ASSERT_EQ(driver.SubmitAsyncReadReq(transfers[1].get(), slots[1].data(), sizes[1]), 0);
    // Streaming is off, so the transfer stays pending until cancelled.
    EXPECT_EQ(transfers[1]->Status(), kTransferPending);
    EXPECT_EQ(driver.CancelAsync(transfers[1].get()), 0);
    EXPECT_EQ(driver.ReadAsync(transfers[1].get(), 1000), LIBUSB_TRANSFER_CANCELLED);
    // Cancelling a transfer that is no longer pending returns 0.
    EXPECT_EQ(driver.CancelAsync(transfers[1].get()), 0);  // not pending any more: fine
    ASSERT_EQ(driver.SubmitAsyncReadReq(transfers[2].get(), slots[2].data(), sizes[2]), 0);
    // FreeAsync frees a pending transfer and clears the owning pointer.
    EXPECT_EQ(driver.FreeAsync(&transfers[2]), 0);
    EXPECT_FALSE(transfers[2]);
    // A null transfer is rejected with LM_E_PARAMETER, returned as int.
    EXPECT_EQ(driver.SubmitAsyncReadReq(nullptr, slots[0].data(), 4), static_cast<int>(LM_E_PARAMETER));
}

// ---- node map and acquisition through features ------------------------------------

TEST_F(ControlTest, StartAndStopGoThroughTheCamerasFeatures) {
    // The same flow runs with a plain and a zipped description.
    for (bool zipped : {false, true}) {
        SCOPED_TRACE(zipped);
        u3vsim::ScopedBus local;
        u3vsim::CameraConfig cfg;
        cfg.zipped = zipped;
        auto camera = local->Add(cfg);
        CaseChannel channel;
        ASSERT_NO_FATAL_FAILURE(channel.Open());
        CDeviceControl& ch = channel.control;
        ASSERT_EQ(ch.ConnectDevice(), 0u);
        ASSERT_EQ(ch.AcquisitionConfig(), 0u);
        ASSERT_EQ(ch.StartAcquisition(), 0u);
        EXPECT_TRUE(camera->acquiring());
        // TLParamsLocked is 1 while acquiring. Stop clears it and also writes 0 to SI control.
        EXPECT_EQ(camera->ReadRegister(u3vsim::kRegTLParamsLocked), 1u);
        ASSERT_EQ(ch.StopAcquisition(), 0u);
        EXPECT_FALSE(camera->acquiring());
        EXPECT_EQ(camera->ReadRegister(u3vsim::kRegTLParamsLocked), 0u);
        EXPECT_EQ(camera->ReadRegister(u3vsim::kSirmBase + kSirmControl), 0u);
        // Disconnect drops the node map, so the same channel connects again.
        ASSERT_EQ(ch.DisConnectDevice(), 0u);
        ASSERT_EQ(ch.ConnectDevice(), 0u);
        ASSERT_EQ(ch.StartAcquisition(), 0u);
        ASSERT_EQ(ch.DisConnectDevice(), 0u);  // stops the acquisition it finds running
        EXPECT_FALSE(camera->acquiring());
    }
}

TEST_F(ControlTest, DescriptionWithoutTLParamsLockedCannotStartButStopStillDisablesStreaming) {
    u3vsim::CameraConfig cfg;
    std::string xml = u3vsim::Camera(cfg).Description();
    const size_t at = xml.find("<Integer Name=\"TLParamsLocked\"");
    // 10 is the length of "</Integer>", so the erase ends right after the element's closing tag.
    xml.erase(at, xml.find("</Integer>", at) + 10 - at);
    // Every reference to the removed feature is taken out as well, so the description still loads.
    for (const std::string ref : {"<pIsLocked>TLParamsLocked</pIsLocked>",
                                  "<pFeature>TLParamsLocked</pFeature>"})
        for (size_t p; (p = xml.find(ref)) != std::string::npos;)
            xml.erase(p, ref.size());
    cfg.description = xml;
    Connect(cfg);
    ASSERT_EQ(control.AcquisitionConfig(), 0u);
    // Start fails with LM_E_GC_GENERIC and the camera never starts, yet stop still writes 0 to SI
    // control.
    EXPECT_EQ(control.StartAcquisition(), LM_E_GC_GENERIC);
    EXPECT_FALSE(cam->acquiring());
    EXPECT_EQ(control.StopAcquisition(), 0u);
    EXPECT_EQ(cam->ReadRegister(u3vsim::kSirmBase + kSirmControl), 0u);
}

TEST_F(ControlTest, UnloadableDescriptionFailsTheConnectWithItsGenICamCode) {
    u3vsim::CameraConfig cfg;
    // The XML is cut off mid-element, so the node map cannot be built.
    cfg.description = "<RegisterDescription><Integer Name=\"Broken\"";
    Open(cfg);
    const uint32_t rc = control.ConnectDevice();
    // Any code in the GenICam range from LM_E_GC_GENERIC to LM_E_GC_DYNAMICCAST is accepted.
    EXPECT_GE(rc, LM_E_GC_GENERIC);
    EXPECT_LE(rc, LM_E_GC_DYNAMICCAST);
    EXPECT_EQ(control.StartAcquisition(), LM_E_GC_GENERIC);  // no node to start with
}
