// Firmware upgrade against a scripted upgrade service on 127.0.0.1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "CUpgradeProc.h"
#include "GevResult.h"
#include "ScriptedUdpPeer.h"
#include "UpgradeProtocol.h"

namespace {

using namespace std::chrono;
constexpr uint32_t kLoopback = 0x7F000001;

// A firmware file in the test's temporary directory, removed afterwards.
struct TempFile {
    explicit TempFile(size_t size) {
        char name[] = "/tmp/lm_gev_upgXXXXXX";
        int fd = mkstemp(name);
        path = name;
        for (size_t i = 0; i < size; ++i) {
            uint8_t b = static_cast<uint8_t>(i * 13 + 1);
            (void)!write(fd, &b, 1);
        }
        close(fd);
    }
    ~TempFile() { unlink(path.c_str()); }
    std::string path;
};

// Header fields are big-endian: command at bytes 2-3, length at 4-5, sequence at 6-7.
uint16_t Seq(const Bytes& d) { return static_cast<uint16_t>((d[6] << 8) | d[7]); }
uint16_t Cmd(const Bytes& d) { return static_cast<uint16_t>((d[2] << 8) | d[3]); }
uint16_t Len(const Bytes& d) { return static_cast<uint16_t>((d[4] << 8) | d[5]); }

// An 8-byte reply: the magic byte, progress, a big-endian status code, length 8, and the request's
// sequence echoed back.
Bytes Answer(uint8_t progress, uint16_t code, uint16_t seq) {
    return Bytes{upg::kMagic, progress, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code), 0, 8,
                 static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq)};
}

// A camera service: accepts every packet and reports the given progress steps.
struct Service {
    // The script ignores datagrams shorter than a header. Progress queries get the next step,
    // repeating one step if the same sequence is queried again, and get no answer once the steps
    // run out. Every other command is answered with transferStatus.
    explicit Service(std::vector<uint8_t> steps = {100}) : progress(std::move(steps)) {
        peer.SetScript([this](const Bytes& d) -> std::vector<Bytes> {
            if (d.size() < 8) return {};
            if (Cmd(d) == upg::kCmdQueryProgress) {
                // A query repeated after a late answer gets the same step again, as from a camera.
                if (next > 0 && Seq(d) == lastSequence) return {Answer(progress[next - 1], upg::kProgressAnswer, Seq(d))};
                if (next >= progress.size()) return {};  // stops answering
                lastSequence = Seq(d);
                return {Answer(progress[next++], upg::kProgressAnswer, Seq(d))};
            }
            std::function<uint16_t(const Bytes&)> status;
            {
                std::lock_guard<std::mutex> lock(statusMutex);
                // The function is copied under statusMutex and then called outside it, so
                // SetTransferStatus never waits on a running status function.
                status = transferStatus;
            }
            return {Answer(0, status(d), Seq(d))};
        });
    }
    // Set while the peer already runs: its thread reads it under the lock.
    void SetTransferStatus(std::function<uint16_t(const Bytes&)> status) {
        std::lock_guard<std::mutex> lock(statusMutex);
        transferStatus = std::move(status);
    }
    std::mutex statusMutex;
    std::function<uint16_t(const Bytes&)> transferStatus = [](const Bytes&) { return upg::kStatusAccepted; };
    std::vector<uint8_t> progress;
    // next and lastSequence are touched only from the peer's thread, inside its script.
    size_t next = 0;
    uint16_t lastSequence = 0;
    ScriptedUdpPeer peer;  // last: stops before the script's state goes
};

// A transfer answer that comes late counts as no answer at all (the packet is sent again),
// so the wait is generous wherever the peer does answer: a loaded machine may take a while
// to schedule it. Only a silent peer's tests wait briefly.
constexpr uint32_t kAnsweringPeerUs = 5000000;
// A short answer wait keeps the silent-camera case fast, even though it sends ten times.
constexpr uint32_t kSilentPeerUs = 50000;

struct Upgrader {
    // Shortens the pauses so tests run quickly: 20 ms after a packet error, 3 ms for a query
    // answer, 1 ms between queries.
    explicit Upgrader(uint16_t port, uint32_t answerUs = kAnsweringPeerUs) {
        proc.SetServicePort(port);
        CUpgradeProc::Timing t;
        t.startAnswerUs = answerUs;
        t.dataAnswerUs = answerUs;
        t.packetErrorPauseMs = 20;
        t.queryAnswerUs = 3000;
        t.queryPauseMs = 1;
        proc.SetTiming(t);
    }
    // Polls GetProcess every 5 ms until it returns a nonzero code, reports 100 percent, or the
    // deadline passes, then returns the last code.
    uint32_t WaitResult(uint32_t* percent, double seconds = 5.0) {
        auto until = steady_clock::now() + duration<double>(seconds);
        uint32_t r;
        while ((r = proc.GetProcess(percent)) == 0 && *percent != 100 && steady_clock::now() < until)
            std::this_thread::sleep_for(milliseconds(5));
        return r;
    }
    CUpgradeProc proc;
};

TEST(GevUpgrade, FileGoesOutInNumbered540BytePackets) {
    const struct {
        size_t size;
        std::vector<uint16_t> lengths;
    } cases[] = {{1080, {8, 548, 548}}, {1081, {8, 548, 548, 9}}, {540, {8, 548}}, {1, {8, 9}}};
    for (const auto& c : cases) {
        Service svc;
        Upgrader up(svc.peer.Port());
        TempFile file(c.size);
        ASSERT_EQ(up.proc.LocalUpgrade(kLoopback, kLoopback, file.path.c_str()), 0u) << c.size;
        uint32_t percent = 0;
        EXPECT_EQ(up.WaitResult(&percent), 0u);
        EXPECT_EQ(percent, 100u);
        auto got = svc.peer.Received();
        // The extra one is the progress query that must follow the last data packet.
        ASSERT_GE(got.size(), c.lengths.size() + 1);
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            EXPECT_EQ(Cmd(got[i]), i == 0 ? upg::kCmdStart : upg::kCmdData) << c.size << " packet " << i;
            EXPECT_EQ(Seq(got[i]), i + 1) << c.size;
            EXPECT_EQ(Len(got[i]), c.lengths[i]) << c.size;
            EXPECT_EQ(got[i].size(), c.lengths[i]) << c.size;
        }
        // The first file byte is 0 * 13 + 1 = 1, and it sits right after the 8-byte header.
        EXPECT_EQ(got[1][8], 1) << "file bytes follow the header";
        EXPECT_EQ(Cmd(got[c.lengths.size()]), upg::kCmdQueryProgress);
        // Even after reaching 100 percent, the same object is expected to refuse another upgrade
        // with kErrBusy.
        EXPECT_EQ(up.proc.LocalUpgrade(kLoopback, kLoopback, file.path.c_str()), lmgev::kErrBusy)
            << "a second upgrade on the same handle";
    }
}

TEST(GevUpgrade, PacketErrorResendsTheSamePacketAfterAPause) {
    Service svc;
    // Starts at 1, so only the first data packet is refused. The test then expects that packet
    // sent again byte for byte, still with sequence 2.
    std::atomic<int> errors{1};
    svc.SetTransferStatus([&](const Bytes& d) {
        return (Cmd(d) == upg::kCmdData && errors-- > 0) ? upg::kStatusPacketError : upg::kStatusAccepted;
    });
    Upgrader up(svc.peer.Port());
    TempFile file(10);
    ASSERT_EQ(up.proc.LocalUpgrade(kLoopback, kLoopback, file.path.c_str()), 0u);
    auto got = svc.peer.Received();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[1], got[2]);
    EXPECT_EQ(Seq(got[2]), 2);
}

// Each case expects the same code from both LocalUpgrade and GetProcess, percent reset to 0, and
// IsUpgrading false. The sends column is the exact datagram count: 10 for silence, 11 for endless
// packet errors, 1 otherwise.
TEST(GevUpgrade, FailingTransfersGiveTheirCodesAndResetTheObject) {
    const struct {
        const char* what;
        uint16_t status;
        bool silent;
        uint32_t code;
        size_t sends;
    } cases[] = {
        {"silent camera", 0, true, lmgev::kErrBusy, 10},
        {"not ready", upg::kStatusNotReady, false, lmgev::kErrBusy, 1},
        {"check error", upg::kStatusCheckError, false, lmgev::kErrUpgradeCheck, 1},
        {"unknown status", 9, false, lmgev::kErrOther, 1},
        {"packet error for ever", upg::kStatusPacketError, false, lmgev::kErrBusy, 11},
    };
    for (const auto& c : cases) {
        Service svc;
        svc.SetTransferStatus([&](const Bytes&) { return c.status; });
        // With no script, the peer still records each datagram but never replies.
        if (c.silent) svc.peer.SetScript(nullptr);
        Upgrader up(svc.peer.Port(), c.silent ? kSilentPeerUs : kAnsweringPeerUs);
        TempFile file(100);
        EXPECT_EQ(up.proc.LocalUpgrade(kLoopback, kLoopback, file.path.c_str()), c.code) << c.what;
        EXPECT_EQ(svc.peer.ReceivedCount(), c.sends) << c.what;
        uint32_t percent = 7;
        EXPECT_EQ(up.proc.GetProcess(&percent), c.code) << c.what;
        EXPECT_EQ(percent, 0u);
        EXPECT_FALSE(up.proc.IsUpgrading()) << c.what << ": a new upgrade may start";
    }
}

// Steps are the progress values the camera reports, one per query. 111 fails and is reported as
// is. A drop to 0 fails but keeps the last good 30. Silence after 85 counts as done, while silence
// after 40 fails.
TEST(GevUpgrade, ProgressEndings) {
    const struct {
        const char* what;
        std::vector<uint8_t> steps;
        uint32_t code;
        uint32_t percent;
    } cases[] = {
        {"completes", {10, 50, 100}, 0, 100},
        {"camera fails", {10, 111}, lmgev::kErrUpgradeFailed, 111},
        {"falls back to 0", {30, 0}, lmgev::kErrUpgradeFailed, 30},
        {"85 then silence counts as done", {85}, 0, 100},
        {"40 then silence", {40}, lmgev::kErrUpgradeFailed, 40},
    };
    for (const auto& c : cases) {
        Service svc(c.steps);
        Upgrader up(svc.peer.Port());
        TempFile file(20);
        ASSERT_EQ(up.proc.LocalUpgrade(kLoopback, kLoopback, file.path.c_str()), 0u) << c.what;
        uint32_t percent = 0;
        uint32_t r = 0;
        auto until = steady_clock::now() + seconds(60);  // a loaded, instrumented run is slow
        // Wait until the progress thread settled on its final answer.
        while (steady_clock::now() < until) {
            r = up.proc.GetProcess(&percent);
            if (r != 0 || percent == 100) break;
            std::this_thread::sleep_for(milliseconds(5));
        }
        EXPECT_EQ(r, c.code) << c.what;
        EXPECT_EQ(percent, c.percent) << c.what;
    }
}

// Each refusal happens before anything is sent. GetProcess also zeroes percent when called before
// any upgrade. A 300-character path, a null path or pointer, and an empty file are parameter
// errors, while a missing file is a resource error.
TEST(GevUpgrade, BadRequestsAreRefused) {
    CUpgradeProc proc;
    uint32_t percent = 5;
    EXPECT_EQ(proc.GetProcess(&percent), lmgev::kErrCallOrder) << "before any upgrade";
    EXPECT_EQ(percent, 0u);
    EXPECT_EQ(proc.GetProcess(nullptr), lmgev::kErrParameter);
    EXPECT_EQ(proc.LocalUpgrade(kLoopback, kLoopback, nullptr), lmgev::kErrParameter);
    std::string longPath(300, 'a');
    EXPECT_EQ(proc.LocalUpgrade(kLoopback, kLoopback, longPath.c_str()), lmgev::kErrParameter);
    EXPECT_EQ(proc.LocalUpgrade(kLoopback, kLoopback, "/nonexistent/firmware.dav"), lmgev::kErrResource);
    TempFile empty(0);
    EXPECT_EQ(proc.LocalUpgrade(kLoopback, kLoopback, empty.path.c_str()), lmgev::kErrParameter);
}

}  // namespace
