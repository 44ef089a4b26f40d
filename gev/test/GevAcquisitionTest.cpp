// Acquisition on a manager connected to a scripted GVCP camera on loopback:
// the filter-driver path through its replaceable opener (a SOCK_SEQPACKET
// pair keeps one read per frame), refused camera starts, frame-buffer sizes
// and the description copies left for the user.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CFilterDriver.h"
#include "CGiGEVisionManager.h"
#include "DescriptionText.h"
#include "FakeGvcpCamera.h"
#include "GevResult.h"
#include "GvspProtocol.h"
#include "test/GvspTestStream.h"

namespace {

using namespace std::chrono;
using lm::gvsp::_LM_FRAME_HEADER_STRU_;

constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kMono8 = 0x01080001;
constexpr uint32_t kRegWidth = 0x3000, kRegHeight = 0x3004, kRegLocked = 0x3018, kRegPixel = 0x301C,
                   kRegStart = 0x3020, kRegCompression = 0x3028, kRegChunkMode = 0x302C;

// Not cached: tests change registers behind the node map's back.
std::string IntReg(const char* name, uint32_t address) {
    char text[360];
    std::snprintf(text, sizeof(text),
                  "<IntReg Name=\"%s\"><Address>0x%x</Address><Length>4</Length><AccessMode>RW</AccessMode>"
                  "<pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign>"
                  "<Endianess>BigEndian</Endianess></IntReg>\n",
                  name, address);
    return text;
}

// ImageCompressionMode's entries as a description spells them.
std::string CompressionEntry(const char* name, uint32_t value) {
    return "<EnumEntry Name=\"" + std::string(name) + "\"><Value>" + std::to_string(value) + "</Value></EnumEntry>";
}

std::string StreamDescription(const std::string& compressionEntries = CompressionEntry("Off", 0) +
                                                                      CompressionEntry("JPEG", 1)) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<RegisterDescription ModelName=\"F\" VendorName=\"Lumo\" SchemaMajorVersion=\"1\" "
           "SchemaMinorVersion=\"1\" xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n" +
           IntReg("Width", kRegWidth) + IntReg("Height", kRegHeight) + IntReg("WidthMax", 0x3008) +
           IntReg("HeightMax", 0x300C) + IntReg("OffsetX", 0x3010) + IntReg("OffsetY", 0x3014) +
           IntReg("TLParamsLocked", kRegLocked) + IntReg("PixelFormatReg", kRegPixel) +
           IntReg("AcqStartReg", kRegStart) + IntReg("AcqStopReg", 0x3024) +
           "<Enumeration Name=\"PixelFormat\"><EnumEntry Name=\"Mono8\"><Value>0x01080001</Value></EnumEntry>"
           "<EnumEntry Name=\"Mono16\"><Value>0x01100007</Value></EnumEntry><pValue>PixelFormatReg</pValue>"
           "</Enumeration>\n"
           "<Enumeration Name=\"ImageCompressionMode\">" +
           compressionEntries + "<pValue>CompressionReg</pValue></Enumeration>\n"
           "<Boolean Name=\"ChunkModeActive\"><pValue>ChunkModeReg</pValue><OnValue>1</OnValue><OffValue>0</OffValue>"
           "</Boolean>\n" +
           IntReg("CompressionReg", kRegCompression) + IntReg("ChunkModeReg", kRegChunkMode) +
           "<Command Name=\"AcquisitionStart\"><pValue>AcqStartReg</pValue><CommandValue>1</CommandValue></Command>\n"
           "<Command Name=\"AcquisitionStop\"><pValue>AcqStopReg</pValue><CommandValue>1</CommandValue></Command>\n"
           "<Port Name=\"Device\"/>\n</RegisterDescription>\n";
}

// Socket pair standing in for the driver's device node; the test holds the far end.
class DriverPair {
public:
    DriverPair() {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, m_fds), 0);
        const int near = m_fds[0];
        lmgev::CFilterDriver::SetOpener([near] { return dup(near); });
        lmgev::CFilterDriver::SetVersionQuery([](int) { return lmgev::kFilterDriverVersion; });
    }
    ~DriverPair() {
        lmgev::CFilterDriver::SetOpener(nullptr);
        lmgev::CFilterDriver::SetVersionQuery(nullptr);
        close(m_fds[0]);
        close(m_fds[1]);
    }
    int Far() const { return m_fds[1]; }

private:
    int m_fds[2] = {-1, -1};
};

class Acquisition : public ::testing::Test {
protected:
    void SetUp() override {
        cam.SetDescription(StreamDescription());
        cam.SetReg(kRegWidth, 64);
        cam.SetReg(kRegHeight, 32);
        cam.SetReg(0x3008, 4096);
        cam.SetReg(0x300C, 4096);
        cam.SetReg(kRegPixel, kMono8);
        cam.SetReg(gvcp::kRegStreamChannelPacketSize, 1500);
    }
    uint32_t Connect(CGiGEVisionManager& m) {
        _LM_IP_INFO_ info{kLoopback, 0, 0, cam.Port(), kLoopback};
        return m.GiGEVision_ConnectDevice(&info, 3, 0);
    }
    FakeGvcpCamera cam;
};

TEST_F(Acquisition, DriverPathStartRecordFramesAndDroppedFrames) {
    DriverPair driver;
    CGiGEVisionManager m;
    ASSERT_EQ(m.Init(0), 0u);
    EXPECT_EQ(m.IsDriverWorking(), 1u);
    ASSERT_EQ(Connect(m), 0u);
    _NET_TRANS_MODE_ mode = 9;
    ASSERT_EQ(m.GiGEVision_GetNetTransMode(&mode), 0u);
    EXPECT_EQ(mode, LM_GEV_TRANS_DRIVER);
    ASSERT_EQ(m.GiGEVision_StartAcquisition(), 0u);
    EXPECT_EQ(cam.Reg(kRegLocked), 1u);
    EXPECT_EQ(cam.Reg(kRegStart), 1u);

    uint8_t raw[sizeof(lmgev::DriverStartRecord) + 8];
    ASSERT_EQ(read(driver.Far(), raw, sizeof(raw)), ssize_t(sizeof(lmgev::DriverStartRecord))) << "one 40-byte record";
    lmgev::DriverStartRecord record{};
    std::memcpy(&record, raw, sizeof(record));
    EXPECT_EQ(record.nMagic, 0x12345678u);
    EXPECT_EQ(record.nDevIp, kLoopback);
    EXPECT_NE(record.nHostPort, 0);
    EXPECT_EQ(record.nHostPort, cam.Reg(gvcp::kRegStreamChannelPort));
    EXPECT_EQ(record.nKind, 3);
    EXPECT_EQ(record.nPacketSize, 1500u);
    EXPECT_EQ(record.nFrameBufferSize, 64u * 32 + 2048);

    // One frame per read: the image, then its header.
    std::vector<uint8_t> frame(64 * 32 + sizeof(_LM_FRAME_HEADER_STRU_));
    for (size_t i = 0; i < 64 * 32; ++i) frame[i] = uint8_t(i * 7);
    _LM_FRAME_HEADER_STRU_ h{};
    h.width = 64;
    h.height = 0;  // a lost leader: the height read at start stands in
    h.blockIdLow = 5;
    h.frameCount = 1;
    h.timestampLow = 0xABCD;
    std::memcpy(&frame[64 * 32], &h, sizeof(h));
    ASSERT_EQ(write(driver.Far(), frame.data(), frame.size()), ssize_t(frame.size()));
    std::vector<uint8_t> out(64 * 32);  // smaller than the frame buffer: copied through it
    _LM_IMAGE_INFO_ info{};
    ASSERT_EQ(m.GetOneFrameTimeout(out.data(), uint32_t(out.size()), &info, 100), 0u);
    EXPECT_EQ(std::memcmp(out.data(), frame.data(), out.size()), 0);
    EXPECT_EQ(info.nWidth, 64u);
    EXPECT_EQ(info.nHeight, 32u);
    EXPECT_EQ(info.nPixelType, kMono8);
    EXPECT_EQ(info.nFrameNum, 5u);
    EXPECT_EQ(info.nTimeStampLow, 0xABCDu);
    EXPECT_EQ(info.nFrameLen, 64u * 32);
    _LM_GIGE_NETTRANS_INFO_ stats{};
    ASSERT_EQ(m.GetNetTransInfo(&stats), 0u);
    EXPECT_EQ(stats.nNetLostFrame, 0u) << "the stream may begin at any block id";
    EXPECT_EQ(m.GiGEVision_StartAcquisition(), lmgev::kErrCallOrder) << "already acquiring";

    // A frame whose record asks for more bytes than it holds is never a good
    // frame, even with throw-abnormal off.
    const struct {
        uint16_t width, height;
        uint32_t pixelType;
        uint32_t code;
    } geometries[] = {
        {65535, 1, 0x02180014, LM_E_FRAME_INCOMPLETE},  // RGB8: 196605 bytes
        {64, 33, kMono8, LM_E_FRAME_INCOMPLETE},        // one line more than came
        {32, 32, 0x01100007, 0u},                       // Mono16: exactly the bytes held
        {64, 32, 0x80180001, LM_E_FRAME_INCOMPLETE},    // compressed, from a camera set to stream images
    };
    uint32_t block = 10;
    for (const auto& g : geometries) {
        SCOPED_TRACE(g.width);
        _LM_FRAME_HEADER_STRU_ forged = h;
        forged.width = g.width;
        forged.height = g.height;
        forged.pixelType = g.pixelType;
        forged.blockIdLow = ++block;
        std::memcpy(&frame[64 * 32], &forged, sizeof(forged));
        ASSERT_EQ(write(driver.Far(), frame.data(), frame.size()), ssize_t(frame.size()));
        EXPECT_EQ(m.GetOneFrameTimeout(out.data(), uint32_t(out.size()), &info, 100), g.code);
        EXPECT_EQ(info.nFrameLen, g.code == 0 ? 64u * 32 : 0u);
    }

    // Throw-abnormal on the driver path: stored, answered 0x80000003, applied.
    EXPECT_EQ(m.SetThrowAbnormalImage(2), lmgev::kErrParameter);
    EXPECT_EQ(m.SetThrowAbnormalImage(1), lmgev::kErrCallOrder);
    h.blockIdLow = 6;
    h.frameCount = 2;
    h.lostPackets = 3;
    std::memcpy(&frame[64 * 32], &h, sizeof(h));
    ASSERT_EQ(write(driver.Far(), frame.data(), frame.size()), ssize_t(frame.size()));
    EXPECT_EQ(m.GetOneFrameTimeout(out.data(), uint32_t(out.size()), &info, 100), LM_E_FRAME_INCOMPLETE);
    EXPECT_EQ(info.nFrameLen, 0u);
    // A read shorter than the header.
    ASSERT_EQ(write(driver.Far(), frame.data(), 100), 100);
    EXPECT_EQ(m.GetOneFrameTimeout(out.data(), uint32_t(out.size()), &info, 100), lmgev::kErrOther);

    // A driver that never answers holds neither the stop nor the close.
    std::atomic<uint32_t> result{0};
    std::thread waiter([&] { result = m.GetOneFrameTimeout(out.data(), uint32_t(out.size()), &info, 100); });
    std::this_thread::sleep_for(milliseconds(200));
    const auto t0 = steady_clock::now();
    EXPECT_EQ(m.GiGEVision_StopAcquisition(), 0u);
    waiter.join();
    EXPECT_EQ(result.load(), LM_E_NODATA);
    ASSERT_EQ(m.GiGEVision_StartAcquisition(), 0u);
    std::thread waiter2([&] { result = m.GetOneFrameTimeout(out.data(), uint32_t(out.size()), &info, 100); });
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(m.DeInit(), 0u);
    waiter2.join();
    EXPECT_LT(duration<double>(steady_clock::now() - t0).count(), 2.0);
}

// Frames lost on the network: counted from the first frame taken, whatever its
// block id, with the 16-bit id (which skips 0) unfolded across its wrap.
TEST_F(Acquisition, LostFramesFromAnyFirstBlockIdAndAcrossTheWrap) {
    struct Frame {
        uint32_t blockId;
        uint32_t frameCount;  // frames the receiver handed out so far
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        uint32_t lost;
    };
    const Case cases[] = {
        {"starts at 1", {{1, 1}, {2, 2}, {3, 3}}, 0},
        {"starts late", {{500, 1}, {501, 2}}, 0},
        {"wraps", {{0xFFFE, 1}, {0xFFFF, 2}, {1, 3}, {2, 4}}, 0},
        {"starts just before the wrap", {{0xFFF0, 1}, {1, 2}}, 15},
        {"one lost", {{7, 1}, {8, 2}, {10, 3}}, 1},
        {"one lost at the wrap", {{0xFFFE, 1}, {0xFFFF, 2}, {2, 3}}, 1},
        {"earlier frames thrown from the list", {{40, 3}, {41, 4}}, 0},
        {"64-bit ids", {{0x10005, 1}, {0x10006, 2}, {0x10009, 3}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverPair driver;
        CGiGEVisionManager m;
        ASSERT_EQ(m.Init(0), 0u);
        ASSERT_EQ(Connect(m), 0u);
        ASSERT_EQ(m.GiGEVision_StartAcquisition(), 0u);
        uint8_t raw[64];
        ASSERT_GT(read(driver.Far(), raw, sizeof(raw)), 0);  // the start record
        std::vector<uint8_t> frame(64 * 32 + sizeof(_LM_FRAME_HEADER_STRU_));
        std::vector<uint8_t> out(64 * 32 + 2048);
        for (const Frame& f : c.frames) {
            _LM_FRAME_HEADER_STRU_ h{};
            h.blockIdLow = f.blockId;
            h.frameCount = f.frameCount;
            std::memcpy(&frame[64 * 32], &h, sizeof(h));
            ASSERT_EQ(write(driver.Far(), frame.data(), frame.size()), ssize_t(frame.size()));
            _LM_IMAGE_INFO_ info{};
            ASSERT_EQ(m.GetOneFrameTimeout(out.data(), uint32_t(out.size()), &info, 1000), 0u);
        }
        _LM_GIGE_NETTRANS_INFO_ stats{};
        ASSERT_EQ(m.GetNetTransInfo(&stats), 0u);
        EXPECT_EQ(stats.nNetLostFrame, c.lost);
        EXPECT_EQ(m.GiGEVision_StopAcquisition(), 0u);
    }
}

TEST_F(Acquisition, SocketPathWithoutTheDriverNode) {
    lmgev::CFilterDriver::SetOpener([] { return -1; });
    CGiGEVisionManager m;
    ASSERT_EQ(m.Init(0), 0u);
    lmgev::CFilterDriver::SetOpener(nullptr);
    EXPECT_EQ(m.IsDriverWorking(), 0u);
    EXPECT_EQ(m.GiGEVision_SetNetTransMode(1), lmgev::kErrCallOrder) << "not connected";
    ASSERT_EQ(Connect(m), 0u);
    EXPECT_EQ(m.GiGEVision_SetNetTransMode(5), lmgev::kErrParameter);
    EXPECT_EQ(m.SetImageNodeNum(31), lmgev::kErrParameter);
    EXPECT_EQ(m.SetImageNodeNum(1), 0u);
    EXPECT_EQ(m.SetThrowAbnormalImage(1), 0u);
    EXPECT_EQ(m.GiGEVision_SetResendEnable(true, 10, 50), lmgev::kErrSupport) << "no PACKETRESEND capability";
}

// What ImageCompressionMode's current entry is taken for: a standard name whatever value the
// camera gives it, any other name by its value (0 uncompressed, 1 JPEG, others compressed).
TEST_F(Acquisition, CompressionModeOfTheCurrentEntry) {
    struct Case {
        const char* name;
        uint32_t value, mode;
    };
    for (const Case c : {Case{"Off", 2, CGiGEVisionManager::kCompressOff},
                         Case{"JPEG", 0, CGiGEVisionManager::kCompressJpeg},
                         Case{"JPEG2000", 0, CGiGEVisionManager::kCompressJpeg2000},
                         Case{"None", 0, CGiGEVisionManager::kCompressOff},
                         Case{"Disabled", 0, CGiGEVisionManager::kCompressOff},
                         Case{"Baseline", 1, CGiGEVisionManager::kCompressJpeg},
                         Case{"Lossy", 7, CGiGEVisionManager::kCompressOther}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        cam.SetDescription(StreamDescription(CompressionEntry(c.name, c.value)));
        cam.SetReg(kRegCompression, c.value);
        CGiGEVisionManager m;
        ASSERT_EQ(m.Init(0), 0u);
        ASSERT_EQ(Connect(m), 0u);
        uint32_t mode = 99;
        ASSERT_EQ(m.GiGEVision_GetCurCompressMode(&mode), 0u);
        EXPECT_EQ(mode, c.mode);
    }
}

// The driver's node is used only when the version it reports is one this library speaks;
// otherwise the handle takes the socket path as if the node were absent.
TEST_F(Acquisition, DriverNodeUsedOnlyForASupportedVersion) {
    struct Case { uint32_t reported; bool driverPath; };
    for (const Case c : {Case{0x01040001, true}, Case{0x010400FF, true}, Case{0x01040000, false},
                         Case{0x01040100, false}, Case{0, false}}) {
        SCOPED_TRACE(c.reported);
        DriverPair pair;
        lmgev::CFilterDriver::SetVersionQuery([&](int) { return c.reported; });
        CGiGEVisionManager m;
        ASSERT_EQ(m.Init(0), 0u);
        EXPECT_EQ(m.IsDriverWorking(), c.driverPath ? 1u : 0u);
        ASSERT_EQ(Connect(m), 0u);
    }
}

// A camera that refuses to lock its parameters or to start: the start fails
// with the camera's answer and leaves the handle not grabbing.
TEST_F(Acquisition, RefusedCameraStartFailsTheStart) {
    lmgev::CFilterDriver::SetOpener([] { return -1; });
    for (uint32_t refused : {kRegLocked, kRegStart}) {
        SCOPED_TRACE(refused);
        CGiGEVisionManager m;
        ASSERT_EQ(m.Init(0), 0u);
        ASSERT_EQ(Connect(m), 0u);
        cam.RefuseWrite(refused, gvcp::kStatusAccessDenied);
        EXPECT_EQ(m.GiGEVision_StartAcquisition(), lmgev::kErrAccessDenied);
        std::vector<uint8_t> out(64 * 32);
        _LM_IMAGE_INFO_ info{};
        EXPECT_EQ(m.GetOneFrameTimeout(out.data(), uint32_t(out.size()), &info, 50), LM_E_NODATA);
        EXPECT_EQ(cam.Reg(gvcp::kRegStreamChannelPort), 0u) << "the stop ran";
        cam.RefuseWrite(refused, 0);
    }
    lmgev::CFilterDriver::SetOpener(nullptr);
}

// A stop ends a frame wait on the socket path promptly, whether the waiter is
// already asleep or not yet scheduled when the stop wakes and re-arms the
// event; the stop is issued at staggered moments to cover both, the last one
// running the waiter only once the stop is over. A wait after the next start
// runs its full time-out again.
TEST_F(Acquisition, StopEndsAFrameWaitOnTheSocketPath) {
    lmgev::CFilterDriver::SetOpener([] { return -1; });
    CGiGEVisionManager m;
    ASSERT_EQ(m.Init(0), 0u);
    lmgev::CFilterDriver::SetOpener(nullptr);
    ASSERT_EQ(Connect(m), 0u);
    constexpr int32_t kLongWaitMs = 5000;
    std::vector<uint8_t> out(64 * 32 + 4096);
    for (int i = 0; i < 48; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(m.GiGEVision_StartAcquisition(), 0u);
        std::atomic<uint32_t> result{0};
        std::atomic<bool> done{false};
        auto wait = [&] {
            _LM_IMAGE_INFO_ info{};
            result = m.GetOneFrameTimeout(out.data(), uint32_t(out.size()), &info, kLongWaitMs);
            done = true;
        };
        std::thread waiter;
        if (i % 4 != 3) waiter = std::thread(wait);
        if (i % 4 == 1) std::this_thread::sleep_for(microseconds(200 * (i % 7)));
        if (i % 4 == 2) std::this_thread::sleep_for(milliseconds(20));
        m.GiGEVision_StopAcquisition();
        if (i % 4 == 3) waiter = std::thread(wait);
        const auto deadline = steady_clock::now() + seconds(2);
        while (!done && steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(1));
        const bool ended = done;
        waiter.join();  // bounded by the waiter's own time-out when the stop was missed
        ASSERT_TRUE(ended) << "the waiter slept through the stop";
        EXPECT_EQ(result.load(), uint32_t(LM_E_NODATA));
    }
    ASSERT_EQ(m.GiGEVision_StartAcquisition(), 0u);
    _LM_IMAGE_INFO_ info{};
    const auto t0 = steady_clock::now();
    EXPECT_EQ(m.GetOneFrameTimeout(out.data(), uint32_t(out.size()), &info, 150), uint32_t(LM_E_NODATA));
    EXPECT_GE(duration<double>(steady_clock::now() - t0).count(), 0.14) << "no stale stop ends the new wait";
    m.GiGEVision_StopAcquisition();
}

// Blocks from the camera's own address on the socket path, throw-abnormal off,
// from a camera set to stream images, chunk data or JPEG frames: a block of
// another payload type, or a compressed one that declares no size, never
// reaches the caller; one whose own length runs past the bytes that arrived
// (chunk data without an image chunk, a compressed frame that declares more
// than came, even when more came than the caller's buffer takes) is never a
// good frame. The camera's frames around them are.
TEST_F(Acquisition, BlocksThatCannotBeTheCamerasFramesAreNeverGoodOnTheSocketPath) {
    namespace gvsp = lm::gvsp;
    using gvsp::test::Packet;
    lmgev::CFilterDriver::SetOpener([] { return -1; });
    CGiGEVisionManager m;
    ASSERT_EQ(m.Init(0), 0u);
    lmgev::CFilterDriver::SetOpener(nullptr);
    ASSERT_EQ(Connect(m), 0u);
    const int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sender, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(kLoopback);
    ASSERT_EQ(bind(sender, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0);

    static constexpr uint32_t kPayload = 1500 - gvsp::kIpUdpHeaderLength - gvsp::kStandardHeaderLength;
    constexpr uint32_t kImage = 64 * 32;
    // Leader of the payload type (bytes 2..3 of its body; a compressed leader's
    // size at 16..19), the bytes in payload packets, a trailer of the same type.
    auto block = [](uint64_t id, uint16_t payloadType, const std::vector<uint8_t>& bytes, uint32_t declared = 0) {
        gvsp::test::FrameSpec s;
        s.blockId = id;
        s.payloadPerPacket = kPayload;
        const uint32_t leaderLength = payloadType == gvsp::kPayloadChunk ? gvsp::kChunkLeaderLength
                                                                         : gvsp::kJpegLeaderLength;
        std::vector<Packet> out{gvsp::test::MakeHeaderOnly(s, gvsp::kFormatLeader, 0, leaderLength)};
        uint8_t* body = out[0].data() + gvsp::kStandardHeaderLength;
        gvsp::PutBe16(body + 2, payloadType);
        if (payloadType != gvsp::kPayloadChunk) gvsp::PutBe32(body + 16, declared);
        uint32_t packet = 1;
        for (size_t at = 0; at < bytes.size(); at += kPayload, ++packet)
            out.push_back(gvsp::test::MakePayload(s, packet, bytes.data() + at,
                                                  uint32_t(std::min<size_t>(kPayload, bytes.size() - at))));
        out.push_back(gvsp::test::MakeTrailer(s, packet, payloadType,
                                              payloadType == gvsp::kPayloadChunk ? uint32_t(bytes.size()) : 0));
        return out;
    };
    auto image = [](uint64_t id, uint32_t width = 64, uint32_t height = 32) {
        gvsp::test::FrameSpec s;
        s.blockId = id;
        s.width = width;
        s.height = height;
        s.payloadPerPacket = kPayload;
        return gvsp::test::MakeFrame(s);
    };
    // Chunk data: the image chunk, or one chunk of frame information alone.
    auto chunks = [&](uint64_t id, bool withImage) {
        std::vector<uint8_t> bytes = withImage ? gvsp::test::Pattern(id, kImage) : std::vector<uint8_t>(1356, 0x5A);
        bytes.resize(bytes.size() + 8);
        gvsp::PutBe32(&bytes[bytes.size() - 8], withImage ? gvsp::kChunkIdImage : gvsp::kChunkIdFrameInfo1);
        gvsp::PutBe32(&bytes[bytes.size() - 4], uint32_t(bytes.size() - 8));
        return block(id, gvsp::kPayloadChunk, bytes);
    };
    auto jpeg = [&](uint64_t id, uint32_t bytes, uint32_t declared) {
        return block(id, gvsp::kPayloadJpeg, gvsp::test::Pattern(id, bytes), declared);
    };
    constexpr uint32_t kDropped = 1;  // never handed out
    struct Sent {
        const char* name;
        std::vector<Packet> packets;
        uint32_t code;
        uint32_t length;
    };
    const struct {
        const char* name;
        uint32_t compression, chunkMode;
        std::vector<Sent> blocks;
    } streams[] = {
        {"images", 0, 0,
         {{"image", image(1), 0u, kImage},
          {"chunk data", chunks(2, true), kDropped, 0},
          {"compressed frame", jpeg(3, 1000, 1000), kDropped, 0},
          {"chunk data without an image chunk", chunks(4, false), kDropped, 0},
          {"image after them", image(5), 0u, kImage}}},
        {"chunk data", 0, 1,
         {{"chunk data", chunks(6, true), 0u, kImage},
          {"image", image(7), kDropped, 0},
          {"compressed frame", jpeg(8, 1000, 1000), kDropped, 0},
          {"chunk data without an image chunk after it", chunks(9, false), LM_E_FRAME_INCOMPLETE, 0},
          {"chunk data after them", chunks(10, true), 0u, kImage}}},
        {"compressed frames", 1, 0,
         {{"compressed frame", jpeg(11, 1000, 1000), 0u, 1000},
          {"compressed frame declaring no size", jpeg(12, 1000, 0), kDropped, 0},
          {"image of another size", image(13, 32, 16), kDropped, 0},
          {"chunk data", chunks(14, true), kDropped, 0},
          {"compressed frame declaring more than came, more than the buffer takes", jpeg(15, 2 * kPayload, 100000),
           LM_E_FRAME_INCOMPLETE, 0},
          {"compressed frame after them", jpeg(16, 1000, 1000), 0u, 1000}}},
    };
    std::vector<uint8_t> out(kImage);  // as small as the frame call takes
    for (const auto& stream : streams) {
        SCOPED_TRACE(stream.name);
        cam.SetReg(kRegCompression, stream.compression);
        cam.SetReg(kRegChunkMode, stream.chunkMode);
        ASSERT_EQ(m.GiGEVision_StartAcquisition(), 0u);
        to.sin_port = htons(static_cast<uint16_t>(cam.Reg(gvcp::kRegStreamChannelPort)));
        for (const Sent& b : stream.blocks) {
            SCOPED_TRACE(b.name);
            for (const Packet& p : b.packets)
                ASSERT_GT(sendto(sender, p.data(), p.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), 0);
            if (b.code == kDropped) continue;
            _LM_IMAGE_INFO_ info{};
            EXPECT_EQ(m.GetOneFrameTimeout(out.data(), uint32_t(out.size()), &info, 5000), b.code)
                << "block " << info.nFrameNum << ": " << info.nWidth << " x " << info.nHeight << " of " << std::hex
                << info.nPixelType;
            gvsp::_GVSP_PACKET_HEADER_ sent{};
            gvsp::DecodeHeader(b.packets[0].data(), b.packets[0].size(), &sent);
            EXPECT_EQ(info.nFrameNum, sent.blockIdLow);
            EXPECT_EQ(info.nFrameLen, b.length);
            if (b.code == 0u) {
                // A frame whose leader tells no geometry has the camera's, never an earlier block's.
                EXPECT_EQ(info.nWidth, 64u);
                EXPECT_EQ(info.nHeight, 32u);
                EXPECT_EQ(info.nPixelType, stream.compression ? 0x80180001u : kMono8);
            }
        }
        _LM_IMAGE_INFO_ info{};
        EXPECT_EQ(m.GetOneFrameTimeout(out.data(), uint32_t(out.size()), &info, 200), uint32_t(LM_E_NODATA))
            << "block " << info.nFrameNum << " came out";
        EXPECT_EQ(m.GiGEVision_StopAcquisition(), 0u);
    }
    close(sender);
}

// 65536 x 65536 Mono8 wraps to 0 in 32 bits; the frame buffer takes the cap.
TEST_F(Acquisition, FrameBufferSizeDoesNotWrap) {
    DriverPair driver;
    cam.SetReg(kRegWidth, 0x10000);
    cam.SetReg(kRegHeight, 0x10000);
    CGiGEVisionManager m;
    ASSERT_EQ(m.Init(0), 0u);
    ASSERT_EQ(Connect(m), 0u);
    ASSERT_EQ(m.GiGEVision_StartAcquisition(), 0u);
    lmgev::DriverStartRecord record{};
    ASSERT_EQ(read(driver.Far(), &record, sizeof(record)), ssize_t(sizeof(record)));
    EXPECT_EQ(record.nFrameBufferSize, 0x4000400u);
    std::vector<uint8_t> small(4096);
    _LM_IMAGE_INFO_ info{};
    EXPECT_EQ(m.GetOneFrameTimeout(small.data(), uint32_t(small.size()), &info, 10), LM_E_FRAMEBUF_SMALL);
}

// The plain description is loaded from memory; "test.xml" is written for the
// user without following a link planted in its place, and "error.xml" gets a
// description that cannot be loaded.
TEST_F(Acquisition, DescriptionCopiesNeverFollowLinksAndAreNeverLoaded) {
    lmgev::CFilterDriver::SetOpener([] { return -1; });
    char dir[] = "/tmp/lm-gev-desc-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char home[4096];
    ASSERT_NE(getcwd(home, sizeof(home)), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    { std::ofstream("victim") << "keep"; }
    ASSERT_EQ(symlink("victim", "test.xml"), 0);
    {
        CGiGEVisionManager m;
        ASSERT_EQ(m.Init(0), 0u);
        EXPECT_EQ(Connect(m), 0u) << "loaded from memory all the same";
    }
    std::ifstream victim("victim");
    std::string kept((std::istreambuf_iterator<char>(victim)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "keep");
    unlink("test.xml");

    cam.SetDescription("<RegisterDescription broken");
    {
        CGiGEVisionManager m;
        ASSERT_EQ(m.Init(0), 0u);
        EXPECT_EQ(Connect(m), lmgev::kErrGenICam);
    }
    struct stat st{};
    EXPECT_EQ(lstat("error.xml", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ASSERT_EQ(chdir(home), 0);
    std::string cleanup = std::string("rm -rf ") + dir;
    (void)!system(cleanup.c_str());
    lmgev::CFilterDriver::SetOpener(nullptr);
}

TEST(DescriptionText, ByteOrderMarkAndDeclarationAreRemovedOnlyWithAMark) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Root/>", "<Root/>"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><Root/>", "<Root/>"},
        {"<?xml version=\"1.0\"?>\n<Root/>", "<?xml version=\"1.0\"?>\n<Root/>"},
        {"\xEF\xBB\xBF<Root/>", "\xEF\xBB\xBF<Root/>"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b(c.in.begin(), c.in.end());
        const uint32_t removed = lmgev::DeleteBOM(b.data(), uint32_t(b.size()));
        EXPECT_EQ(std::string(b.begin(), b.end() - removed), c.out);
    }
}

}  // namespace
