// Blocks forged from the camera's own address and stream port, sent into the
// simulated camera's running stream (packet resend off, as on a camera that
// offers none) and read through the library's frame call: JPEG and JPEG 2000
// blocks with a block id far from the live one that declare no size or a huge
// one, chunk-only blocks whose chunk lengths lie, image blocks whose geometry
// needs more than they carry, and blocks whole in themselves whose only fault
// is a payload type the camera does not stream. Each is sent between two of
// the camera's frames and again while a frame is on the wire. None may come
// out good, a block of another payload type may not come out at all, and
// every frame of the camera must come out good, in order: byte-exact images,
// JPEG frames that libjpeg decodes whole. On the packet ring and on the
// socket path (a process without CAP_NET_RAW), with 16-bit and 64-bit block
// ids, for a camera streaming images and one streaming JPEG.
//
// Then a hostile sender on the camera's address and stream port, sending a
// seeded mix at a high rate while the camera streams: nothing of it may come
// out in a frame handed out good, and the camera's frames must come through
// again once it stops.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GvspProtocol.h"
#include "LmGevLink.h"
#include "gigesim/Camera.h"
#include "gigesim/Protocol.h"
#include "gigesim/TestPattern.h"
#include "netns/NetnsBed.h"
#include "test/GvspTestStream.h"

namespace {

namespace gvsp = lm::gvsp;
namespace sim = lm::gigesim;
using gvsp::test::FrameSpec;
using gvsp::test::Packet;
using namespace std::chrono;

constexpr uint32_t kWidth = 512, kHeight = 256, kPacketSize = 1500;
// The camera spaces its packets, so that a frame is on the wire long enough
// for a forged block to land in its middle.
constexpr uint32_t kPacketDelayNs = 1000000;
constexpr int32_t kFrameWaitMs = 10000;
// Frames a forgery may take to land in the middle of one.
constexpr int kMidFrameAttempts = 10;

uint32_t Ip(const std::string& text) {
    in_addr a{};
    inet_pton(AF_INET, text.c_str(), &a);
    return ntohl(a.s_addr);
}

// The calling thread's effective CAP_NET_RAW (capabilities are per thread).
bool SetNetRaw(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    if (on)
        data[0].effective |= 1u << CAP_NET_RAW;
    else
        data[0].effective &= ~(1u << CAP_NET_RAW);
    return syscall(SYS_capset, &header, data) == 0;
}

// Packet sockets open in the calling thread's network namespace.
int PacketSockets() {
    std::ifstream f("/proc/thread-self/net/packet");
    std::string line;
    int n = -1;  // the heading
    while (std::getline(f, line)) ++n;
    return n;
}

uint16_t Checksum(const uint8_t* p, size_t n, uint32_t sum) {
    for (size_t i = 0; i + 1 < n; i += 2) sum += uint32_t(p[i] << 8 | p[i + 1]);
    if (n & 1) sum += uint32_t(p[n - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    const uint16_t c = uint16_t(~sum);
    return c ? c : 0xFFFF;
}

// UDP datagrams with any source port, from a raw socket bound to one address
// (made in the camera's namespace: its address).
class RawSender {
public:
    RawSender(uint32_t from, uint32_t to) : from_(from), to_(to) {
        fd_ = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_UDP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(from);
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RawSender() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Marks what this sender sends (the IP type of service), so a watch can tell it apart.
    bool Mark(int tos) const { return setsockopt(fd_, IPPROTO_IP, IP_TOS, &tos, sizeof tos) == 0; }
    bool Send(uint16_t fromPort, uint16_t toPort, const Packet& payload) const {
        std::vector<uint8_t> d(8 + payload.size());
        gvsp::PutBe16(&d[0], fromPort);
        gvsp::PutBe16(&d[2], toPort);
        gvsp::PutBe16(&d[4], uint16_t(d.size()));
        std::copy(payload.begin(), payload.end(), d.begin() + 8);
        const uint32_t pseudo = (from_ >> 16) + (from_ & 0xFFFF) + (to_ >> 16) + (to_ & 0xFFFF) + IPPROTO_UDP +
                                uint32_t(d.size());
        gvsp::PutBe16(&d[6], Checksum(d.data(), d.size(), pseudo));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(to_);
        return sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) == ssize_t(d.size());
    }

private:
    int fd_ = -1;
    uint32_t from_, to_;
};

// Watches (from a raw socket in the host's namespace) the stream datagrams
// that reach the host: which source port the camera streams from, how far
// each block has come and when its datagrams arrived.
class StreamWatch {
public:
    StreamWatch(uint32_t camera, uint16_t streamPort) : camera_(camera), port_(streamPort) {
        fd_ = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_UDP);
        if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
    }
    ~StreamWatch() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Waits for a datagram of the block with a packet id of at least `packet`;
    // the camera's source port (0 when none came).
    uint16_t WaitFor(uint64_t block, uint32_t packet, milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto came = [&] { return blocks_.count(block) && blocks_[block].highest >= packet; };
        seen_.wait_for(lock, limit, came);
        return came() ? sourcePort_ : 0;
    }
    // The block of the camera's latest datagram and the camera's source port;
    // 0 when none came yet. Datagrams of the type of service given to
    // IgnoreMarked are not the camera's.
    uint64_t CameraBlock(uint16_t* port = nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (port) *port = cameraPort_;
        return cameraBlock_;
    }
    void IgnoreMarked(int tos) { marked_ = tos; }
    // Whether a datagram of block `inner` arrived between the first and the
    // last one of block `outer`.
    bool ArrivedWithin(uint64_t inner, uint64_t outer) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!blocks_.count(inner) || !blocks_.count(outer)) return false;
        const Seen &i = blocks_[inner], &o = blocks_[outer];
        return i.first > o.first && i.first < o.last;
    }

private:
    void Run() {
        uint8_t buffer[0x10000];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n < 20) continue;
            const size_t ihl = size_t(buffer[0] & 0x0F) * 4;
            if (size_t(n) < ihl + 8 + gvsp::kStandardHeaderLength || gvsp::Be32(buffer + 12) != camera_ ||
                gvsp::Be16(buffer + ihl + 2) != port_)
                continue;
            gvsp::_GVSP_PACKET_HEADER_ h{};
            if (gvsp::DecodeHeader(buffer + ihl + 8, size_t(n) - ihl - 8, &h) != 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            Seen& b = blocks_[gvsp::BlockIdOf(h)];
            if (!b.first) b.first = ++count_;
            b.last = ++count_;
            b.highest = std::max(b.highest, h.packetId);
            sourcePort_ = gvsp::Be16(buffer + ihl);
            if ((buffer[1] & 0xFC) != marked_) {
                cameraBlock_ = gvsp::BlockIdOf(h);
                cameraPort_ = sourcePort_;
            }
            seen_.notify_all();
        }
    }

    int fd_ = -1;
    uint32_t camera_;
    uint16_t port_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable seen_;
    struct Seen {
        uint64_t first = 0, last = 0;  // arrival numbers
        uint32_t highest = 0;
    };
    std::map<uint64_t, Seen> blocks_;
    uint64_t count_ = 0;
    uint16_t sourcePort_ = 0;
    std::atomic<int> marked_{-1};
    uint64_t cameraBlock_ = 0;
    uint16_t cameraPort_ = 0;
};

// Decodes a JPEG with libjpeg; true when it is whole and of the given size.
bool DecodesAs(const uint8_t* data, size_t size, uint32_t width, uint32_t height) {
    struct Error {
        jpeg_error_mgr mgr;
        jmp_buf jump;
    } error;
    jpeg_decompress_struct d;
    std::vector<uint8_t> line(size_t(width) * 4);  // made before the jump point: a jump back must not skip its end
    d.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<Error*>(c->err)->jump, 1); };
    error.mgr.emit_message = [](j_common_ptr, int) {};
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    const bool fits = d.output_width == width && d.output_height == height && d.output_components <= 4;
    while (fits && d.output_scanline < d.output_height) {
        JSAMPROW row = line.data();
        jpeg_read_scanlines(&d, &row, 1);
    }
    if (fits) jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return fits && error.mgr.num_warnings == 0;
}

// ---- the forgeries

Packet Leader(const FrameSpec& s, uint16_t payloadType, uint32_t declared) {
    const uint32_t length = payloadType == gvsp::kPayloadChunk ? gvsp::kChunkLeaderLength : gvsp::kJpegLeaderLength;
    Packet p = gvsp::test::MakeHeaderOnly(s, gvsp::kFormatLeader, 0, length);
    uint8_t* body = p.data() + p.size() - length;
    gvsp::PutBe16(body + 2, payloadType);
    if (payloadType != gvsp::kPayloadChunk) gvsp::PutBe32(body + 16, declared);
    return p;
}

// A leader, payload packets with the given bytes each, a trailer of the type.
std::vector<Packet> Block(const FrameSpec& s, Packet leader, const std::vector<std::vector<uint8_t>>& payloads,
                          uint16_t payloadType, uint32_t trailerValue) {
    std::vector<Packet> out{std::move(leader)};
    uint32_t id = 1;
    for (const auto& bytes : payloads) out.push_back(gvsp::test::MakePayload(s, id++, bytes.data(), uint32_t(bytes.size())));
    out.push_back(gvsp::test::MakeTrailer(s, id, payloadType, trailerValue));
    return out;
}

std::vector<uint8_t> Full(const FrameSpec& s, uint8_t fill) { return std::vector<uint8_t>(s.payloadPerPacket, fill); }

std::vector<Packet> Compressed(const FrameSpec& s, uint16_t type, uint32_t declared, int packets) {
    return Block(s, Leader(s, type, declared), std::vector<std::vector<uint8_t>>(size_t(packets), Full(s, 0x3C)), type, 0);
}

// Chunk data in one payload packet: `data` bytes, then a tag of (id, claimed).
std::vector<Packet> ChunkOnly(const FrameSpec& s, uint32_t data, uint32_t id, uint32_t claimed, uint32_t chunkLength) {
    std::vector<uint8_t> bytes(data + gvsp::kChunkTagLength, 0x5A);
    gvsp::PutBe32(&bytes[data], id);
    gvsp::PutBe32(&bytes[data + 4], claimed);
    return Block(s, Leader(s, gvsp::kPayloadChunk, 0), {bytes}, gvsp::kPayloadChunk, chunkLength);
}

std::vector<Packet> Image(const FrameSpec& s, uint32_t width, uint32_t height, uint32_t pixelFormat) {
    FrameSpec g = s;
    g.width = width;
    g.height = height;
    g.pixelFormat = pixelFormat;
    return Block(g, gvsp::test::MakeLeader(g), {Full(g, 0xA5), Full(g, 0xA5)}, gvsp::kPayloadImage, height);
}

// An image block whole in itself: 64 x 16 Mono8, every packet.
std::vector<Packet> WholeImage(const FrameSpec& s) {
    FrameSpec g = s;
    g.width = 64;
    g.height = 16;
    g.pixelFormat = sim::kMono8;
    return gvsp::test::MakeFrame(g);
}

struct Forgery {
    const char* name;
    std::function<std::vector<Packet>(const FrameSpec&)> make;
    bool otherType;  // of a payload type the stream does not carry: refused, never handed out
};

const std::vector<Forgery>& ImageStreamForgeries() {
    static const std::vector<Forgery> table = {
        {"image leader of 512 x 512 with two packets", [](const FrameSpec& s) { return Image(s, 512, 512, sim::kMono8); },
         false},
        {"image leader of 65535 x 1 RGB8", [](const FrameSpec& s) { return Image(s, 65535, 1, 0x02180014); }, false},
        {"image leader of 65535 x 65535", [](const FrameSpec& s) { return Image(s, 65535, 65535, sim::kMono8); },
         false},
        {"JPEG declaring size 0, two packets",
         [](const FrameSpec& s) { return Compressed(s, gvsp::kPayloadJpeg, 0, 2); }, true},
        {"JPEG declaring size 0, three packets",
         [](const FrameSpec& s) { return Compressed(s, gvsp::kPayloadJpeg, 0, 3); }, true},
        {"JPEG 2000 declaring size 0, two packets",
         [](const FrameSpec& s) { return Compressed(s, gvsp::kPayloadJpeg2000, 0, 2); }, true},
        {"JPEG declaring a huge size, three packets",
         [](const FrameSpec& s) { return Compressed(s, gvsp::kPayloadJpeg, 0xFFFFFFFF, 3); }, true},
        {"JPEG 2000 declaring a huge size, two packets",
         [](const FrameSpec& s) { return Compressed(s, gvsp::kPayloadJpeg2000, 0x80000000, 2); }, true},
        {"JPEG whole, declaring the size of its two packets",
         [](const FrameSpec& s) { return Compressed(s, gvsp::kPayloadJpeg, 2 * s.payloadPerPacket, 2); }, true},
        {"JPEG 2000 whole, declaring the size of its three packets",
         [](const FrameSpec& s) { return Compressed(s, gvsp::kPayloadJpeg2000, 3 * s.payloadPerPacket, 3); }, true},
        {"chunk data whose image chunk claims 4 bytes, chunk length 0xFFFFFFF8",
         [](const FrameSpec& s) { return ChunkOnly(s, 4, gvsp::kChunkIdImage, 4, 0xFFFFFFF8); }, true},
        {"chunk data whose last tag claims 1356 bytes, chunk length 0xFFFFFFFF",
         [](const FrameSpec& s) { return ChunkOnly(s, 1356, gvsp::kChunkIdFrameInfo1, 1356, 0xFFFFFFFF); }, true},
        {"chunk data whose image chunk claims 1356 bytes, chunk length 0xFFFFFFF8",
         [](const FrameSpec& s) { return ChunkOnly(s, 1356, gvsp::kChunkIdImage, 1356, 0xFFFFFFF8); }, true},
        {"chunk data whole: an image chunk of 1000 bytes",
         [](const FrameSpec& s) { return ChunkOnly(s, 1000, gvsp::kChunkIdImage, 1000, 1008); }, true},
    };
    return table;
}

const std::vector<Forgery>& JpegStreamForgeries() {
    static const std::vector<Forgery> table = {
        {"JPEG declaring size 0, two packets",
         [](const FrameSpec& s) { return Compressed(s, gvsp::kPayloadJpeg, 0, 2); }, false},
        {"JPEG 2000 declaring size 0, three packets",
         [](const FrameSpec& s) { return Compressed(s, gvsp::kPayloadJpeg2000, 0, 3); }, false},
        {"JPEG declaring a huge size, three packets",
         [](const FrameSpec& s) { return Compressed(s, gvsp::kPayloadJpeg, 0xFFFFFFFF, 3); }, false},
        {"image leader of 512 x 512 with two packets", [](const FrameSpec& s) { return Image(s, 512, 512, sim::kMono8); },
         true},
        {"image whole: 64 x 16 Mono8", WholeImage, true},
        {"chunk data whose image chunk claims 4 bytes, chunk length 0xFFFFFFF8",
         [](const FrameSpec& s) { return ChunkOnly(s, 4, gvsp::kChunkIdImage, 4, 0xFFFFFFF8); }, true},
        {"chunk data whose last tag claims 1356 bytes, chunk length 0xFFFFFFFF",
         [](const FrameSpec& s) { return ChunkOnly(s, 1356, gvsp::kChunkIdFrameInfo1, 1356, 0xFFFFFFFF); }, true},
        {"chunk data whole: an image chunk of 1000 bytes",
         [](const FrameSpec& s) { return ChunkOnly(s, 1000, gvsp::kChunkIdImage, 1000, 1008); }, true},
    };
    return table;
}

// ---- the stream

struct StreamCase {
    const char* name;
    bool socketPath;  // the receiving thread lacks CAP_NET_RAW: no packet ring
    bool extended;
    bool jpeg;
};

// Block ids of the camera (first 0xFFF0, so 16-bit ids wrap during the test)
// and of forgeries far from them: ahead, or behind as a camera that started
// counting again would be. 64-bit forgeries differ in the low word too, which
// is all the frame call reports.
uint64_t Advance(uint64_t id, int64_t by, bool extended) {
    if (extended) return id + uint64_t(by);
    const int64_t next = (int64_t(id) - 1 + by) % 0xFFFF;
    return uint64_t(next < 0 ? next + 0xFFFF : next) + 1;
}
uint64_t FarAhead(uint64_t live, int k, bool extended) {
    return extended ? live + (1ull << 40) + 0x10000000ull + uint64_t(k) : Advance(live, 0x2000 + 0x100 * k, false);
}
uint64_t FarBehind(uint64_t live, int k, bool extended) {
    return extended ? live - 0x8000 - 0x100 * uint64_t(k) : Advance(live, -0x3000 - 0x100 * k, false);
}

// A simulated camera on the bed's camera side, and a raw sender beside it that
// sends from the camera's own address to the host.
struct SpoofedCamera {
    std::unique_ptr<sim::Camera> camera;
    std::unique_ptr<RawSender> sender;
    uint32_t hostIp = 0, cameraIp = 0;
};

::testing::AssertionResult StartSpoofedCamera(lm::netns::NetnsBed& bed, sim::CameraOptions o, SpoofedCamera* out) {
    o.interface = bed.cameraIp();
    out->camera = std::make_unique<sim::Camera>(o);
    std::string why;
    bool started = false;
    if (!bed.runIn(bed.camera(), [&] { started = out->camera->start(&why); }) || !started)
        return ::testing::AssertionFailure() << "camera: " << why;
    out->hostIp = Ip(bed.hostIp());
    out->cameraIp = Ip(bed.cameraIp());
    bed.runIn(bed.camera(), [&] { out->sender = std::make_unique<RawSender>(out->cameraIp, out->hostIp); });
    if (!out->sender || !out->sender->ok()) return ::testing::AssertionFailure() << "no raw sender";
    return ::testing::AssertionSuccess();
}

class GevForgedStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(GevForgedStream, ForgedBlocksAreNeverGoodAndEveryCameraFrameIs) {
    const StreamCase& c = GetParam();
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    lm::netns::NetnsBed bed;
    ASSERT_TRUE(bed.ok()) << bed.error();
    sim::CameraOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.packetSize = kPacketSize;
    o.packetDelay = kPacketDelayNs;
    o.packetResend = false;
    o.extendedIds = c.extended;
    o.jpeg = c.jpeg;
    SpoofedCamera spoofed;
    ASSERT_TRUE(StartSpoofedCamera(bed, o, &spoofed));
    sim::Camera& camera = *spoofed.camera;
    RawSender* forger = spoofed.sender.get();
    const uint32_t hostIp = spoofed.hostIp, cameraIp = spoofed.cameraIp;

    const std::vector<Forgery>& forgeries = c.jpeg ? JpegStreamForgeries() : ImageStreamForgeries();
    uint32_t triggers = 0, good = 0, incomplete = 0, midFrame = 0, again = 0;
    ASSERT_TRUE(bed.runIn(bed.host(), [&] {
        void* h = nullptr;
        ASSERT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u);
        struct Destroy {
            void* h;
            ~Destroy() { LM_GEV_DestroyHandle(h); }
        } destroy{h};
        _LM_IP_INFO_ info{cameraIp, 0, 0, 3956, hostIp};
        ASSERT_EQ(LM_GEV_ConnectDevice(h, &info, 1, 0), 0u);
        ASSERT_EQ(LM_GEV_SetImageNodeNum(h, 8), 0u);
        auto writeReg = [&](uint32_t address, uint32_t value) {
            uint8_t wire[4];
            gvsp::PutBe32(wire, value);
            return LM_GEV_WriteReg(h, wire, address, 4);
        };
        ASSERT_EQ(writeReg(sim::kDevTriggerMode, 1), 0u);

        if (c.socketPath) {
            ASSERT_TRUE(SetNetRaw(false));
        }
        const uint32_t startCode = LM_GEV_StartAcquisition(h);
        if (c.socketPath) {
            ASSERT_TRUE(SetNetRaw(true));
        }
        ASSERT_EQ(startCode, 0u);
        ASSERT_EQ(PacketSockets() > 0, !c.socketPath) << "the receive path taken";
        const uint16_t streamPort = uint16_t(camera.readRegister(sim::kRegScp0));
        StreamWatch watch(cameraIp, streamPort);
        ASSERT_TRUE(watch.ok());

        std::vector<uint8_t> buffer(kWidth * kHeight);
        uint64_t live = o.firstBlockId;
        uint16_t cameraPort = 0;
        // The forgery of each forged block, by the low word of its id (all the frame call reports).
        std::map<uint32_t, const Forgery*> forged;
        auto trigger = [&] {
            ++triggers;
            return writeReg(sim::kDevTriggerSoftware, 1);
        };
        // Reads until the camera's block `live` comes out, which must be good;
        // nothing else may. Every fault is told, and the stream read on.
        auto readLive = [&](const std::string& after) {
            for (;;) {
                _LM_IMAGE_INFO_ frame{};
                const uint32_t r = LM_GEV_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &frame,
                                                             kFrameWaitMs);
                const bool isLive = frame.nFrameNum == uint32_t(live);
                const uint64_t block = live;
                if (r == 0 && !isLive) {
                    ADD_FAILURE() << "block " << frame.nFrameNum << " handed out good (" << frame.nWidth << " x "
                                  << frame.nHeight << ", " << frame.nFrameLen << " bytes), " << after;
                    continue;
                }
                if (r == LM_E_FRAME_INCOMPLETE && !isLive) {
                    const auto f = forged.find(frame.nFrameNum);
                    if (f != forged.end() && f->second->otherType)
                        ADD_FAILURE() << "block " << frame.nFrameNum << " of another payload type (" << f->second->name
                                      << ") handed out incomplete instead of refused, " << after;
                    ++incomplete;
                    continue;
                }
                live = Advance(live, 1, c.extended);
                if (r != 0) {
                    ADD_FAILURE() << "camera block " << block << ": result " << std::hex << r << std::dec << ", "
                                  << after;
                    return;
                }
                if (c.jpeg) {
                    EXPECT_EQ(frame.nPixelType, 0x80180001u);
                    EXPECT_TRUE(DecodesAs(buffer.data(), frame.nFrameLen, kWidth, kHeight))
                        << "camera block " << block << ", " << after;
                } else {
                    EXPECT_EQ(frame.nWidth, kWidth);
                    EXPECT_EQ(frame.nHeight, kHeight);
                    EXPECT_EQ(frame.nFrameLen, kWidth * kHeight) << "camera block " << block << ", " << after;
                    EXPECT_EQ(sim::findTestPatternMismatch(buffer.data(), frame.nFrameLen, block), frame.nFrameLen)
                        << "camera block " << block << ", " << after;
                }
                ++good;
                return;
            }
        };
        auto forge = [&](const Forgery& f, uint64_t block) {
            forged[uint32_t(block)] = &f;
            FrameSpec s;
            s.blockId = block;
            s.extended = c.extended;
            s.payloadPerPacket = kPacketSize - gvsp::kIpUdpHeaderLength -
                                 (c.extended ? gvsp::kExtendedHeaderLength : gvsp::kStandardHeaderLength);
            for (const Packet& p : f.make(s)) ASSERT_TRUE(forger->Send(cameraPort, streamPort, p));
        };

        // The camera's first frame tells its stream port.
        ASSERT_EQ(trigger(), 0u);
        cameraPort = watch.WaitFor(live, 0, seconds(10));
        ASSERT_NE(cameraPort, 0) << "no stream from the camera";
        ASSERT_NO_FATAL_FAILURE(readLive("the first frame"));

        int k = 0;
        for (const Forgery& f : forgeries) {
            SCOPED_TRACE(f.name);
            ++k;
            // Between two frames, far ahead of the live block.
            ASSERT_NO_FATAL_FAILURE(forge(f, FarAhead(live, k, c.extended)));
            // While a frame is on the wire: once its first payload packet came. Where the
            // forgery came too late for that frame (a busy machine), again in the next one.
            bool inside = false;
            for (int attempt = 0; attempt < kMidFrameAttempts && !inside; ++attempt) {
                if (attempt) ++again;
                ASSERT_EQ(trigger(), 0u);
                const uint64_t cameraBlock = live;
                const uint64_t id = k % 2 ? FarAhead(live, 100 + k, c.extended) : FarBehind(live, k, c.extended);
                if (watch.WaitFor(cameraBlock, 1, seconds(10))) {
                    ASSERT_NO_FATAL_FAILURE(forge(f, id));
                }
                ASSERT_NO_FATAL_FAILURE(readLive(std::string("after ") + f.name));
                inside = watch.ArrivedWithin(id, cameraBlock);
            }
            EXPECT_TRUE(inside) << "never sent while a frame was on the wire, in " << kMidFrameAttempts << " frames";
            if (inside) ++midFrame;
        }
        // The stream goes on.
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(trigger(), 0u);
            ASSERT_NO_FATAL_FAILURE(readLive("after all forgeries"));
        }
        _LM_IMAGE_INFO_ frame{};
        const uint32_t r = LM_GEV_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &frame, 300);
        EXPECT_NE(r, 0u) << "block " << frame.nFrameNum << " handed out good at the end";
        EXPECT_EQ(LM_GEV_StopAcquisition(h), 0u);
    }));
    camera.stop();
    std::cout << "[ forged   ] " << good << " camera frames good, " << incomplete
              << " forged blocks handed out incomplete, " << midFrame << " of " << forgeries.size()
              << " forged while a frame was on the wire (" << again << " frames tried again for it)" << std::endl;
    EXPECT_EQ(good, triggers);
}

INSTANTIATE_TEST_SUITE_P(Library, GevForgedStream,
                         ::testing::Values(StreamCase{"ring", false, false, false},
                                           StreamCase{"ring_extended_ids", false, true, false},
                                           StreamCase{"socket", true, false, false},
                                           StreamCase{"socket_extended_ids", true, true, false},
                                           StreamCase{"ring_jpeg", false, false, true},
                                           StreamCase{"socket_jpeg", true, false, true}),
                         [](const ::testing::TestParamInfo<StreamCase>& i) { return std::string(i.param.name); });

// ---- a hostile sender

// A host that sends from the camera's address and stream port while the camera
// streams: ~20000 datagrams a second for 3 s of a seeded mix that a receiver
// can tell from the camera's own (wrong format or status, packet ids past the
// block's end, blocks far from the stream, lone and lying trailers, leaders no
// camera sends). Whatever it hands out good must be the camera's, byte for
// byte, and once the sender stops the camera's frames must come through again.

constexpr int kHostileTos = 0x28;  // marks the hostile datagrams for the watch
constexpr double kHostileFrameRate = 25;
// A frame spans about half of its period on the wire, so the mix lands inside frames.
constexpr uint32_t kHostilePacketDelayNs = 200000;
constexpr auto kAttackTime = seconds(3);
constexpr uint64_t kAttackRate = 20000;  // datagrams a second
constexpr uint64_t kAttackDatagrams = 60000;
// Generous for a loaded machine: at the camera's rate these are 125 and 250 frames.
constexpr auto kFirstFrameAfterAttack = seconds(5);
constexpr auto kRunAfterAttack = seconds(10);
constexpr int kRunLength = 5;  // camera frames good in a row that show the stream is back

uint64_t SplitMix(uint64_t& state) {
    uint64_t x = (state += 0x9E3779B97F4A7C15ull);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The datagrams of the hostile sender, drawn from a seed. Most are ones a
// receiver can refuse without losing anything of the camera's. The few that
// rightly cost the camera the frame they land in (a trailer or leader of its
// block that contradicts it, a trailer of a block next to it) are rare, so
// that many of the camera's frames can still come through whole and show
// whether any of the sender's bytes got into them.
class HostileMix {
public:
    enum Kind {
        kLiveFormat,       // the camera's block, format 0 or 4-8 or 15
        kLiveStatus,       // the camera's block, a status other than OK and resent
        kLivePastEnd,      // the camera's block, payload packets past its end
        kFarLeader,        // blocks 1024 to 30000 ids away, either way
        kFarPayload,
        kFarTrailer,       // of no other packet of its block: lone
        kFarChunkTrailer,  // a chunk trailer whose chunk length runs past the block
        kFarOddLeader,     // 0xFFFFFFFF x 1 pixels, payload types 0xFFFF and 0x4001
        // From here on the kinds that cost the camera's frame.
        kFirstCostly,
        kLiveTrailerPast = kFirstCostly,  // the camera's block, a trailer past its end
        kLiveChunkTrailer,
        kLiveOddLeader,
        kNearTrailer,  // a lone trailer of a block up to 16 ids from the camera's
        kKinds
    };
    static constexpr uint32_t kCostlyPerMille = 2;  // about 40 a second
    static const char* Name(int k) {
        static const char* const names[kKinds] = {
            "live block, other format", "live block, other status", "live block, payload past the end",
            "far leader", "far payload", "far trailer", "far chunk trailer running past", "far odd leader",
            "live block, trailer past the end", "live block, chunk trailer running past", "live block, odd leader",
            "lone trailer near the live block"};
        return names[k];
    }

    // `kinds`: the refusable kinds drawn, a bit each.
    HostileMix(uint64_t seed, bool extended, uint32_t perPacket, uint32_t payloadPackets, uint32_t kinds)
        : state_(seed), extended_(extended), perPacket_(perPacket), payloadPackets_(payloadPackets) {
        for (int k = 0; k < kFirstCostly; ++k)
            if (kinds >> k & 1) refusable_.push_back(k);
    }

    Packet Next(uint64_t live, int* kind) {
        *kind = Draw(1000) < kCostlyPerMille ? kFirstCostly + int(Draw(kKinds - kFirstCostly))
                                              : refusable_[Draw(refusable_.size())];
        FrameSpec s = Spec(live);
        const uint32_t trailerId = payloadPackets_ + 1;
        switch (*kind) {
        case kLiveFormat: {
            static const uint8_t formats[] = {0, 4, 5, 6, 7, 8, 15};
            return Junk(s, formats[Draw(sizeof formats)], 1 + Draw(payloadPackets_));
        }
        case kLiveStatus: {
            static const uint16_t statuses[] = {0x0001, 0x0002, 0x0101, 0x0200, 0x8001,
                                                0x8002, 0x8003, 0x800B, 0x8100, 0xFFFF};
            s.status = statuses[Draw(sizeof statuses / sizeof statuses[0])];
            switch (Draw(3)) {
            case 0: return gvsp::test::MakeLeader(s);
            case 1: return gvsp::test::MakeTrailer(s, trailerId);
            default: return Junk(s, gvsp::kFormatPayload, 1 + Draw(payloadPackets_));
            }
        }
        case kLivePastEnd: return Junk(s, gvsp::kFormatPayload, PastEnd(trailerId));
        case kFarLeader: return gvsp::test::MakeLeader(Spec(Far(live)));
        case kFarPayload: return Junk(Spec(Far(live)), gvsp::kFormatPayload, 1 + Draw(payloadPackets_));
        case kFarTrailer: return gvsp::test::MakeTrailer(Spec(Far(live)), trailerId);
        case kFarChunkTrailer: return ChunkTrailer(Spec(Far(live)));
        case kFarOddLeader: return OddLeader(Spec(Far(live)));
        case kLiveTrailerPast: return gvsp::test::MakeTrailer(s, PastEnd(trailerId + 1));
        case kLiveChunkTrailer: return ChunkTrailer(s);
        case kLiveOddLeader: return OddLeader(s);
        default: {
            const int64_t by = int64_t(1 + Draw(16));
            return gvsp::test::MakeTrailer(Spec(Advance(live, Draw(2) ? by : -by, extended_)), trailerId);
        }
        }
    }

private:
    uint32_t Draw(uint64_t n) { return uint32_t(SplitMix(state_) % n); }
    FrameSpec Spec(uint64_t block) const {
        FrameSpec s;
        s.blockId = block;
        s.extended = extended_;
        s.width = kWidth;
        s.height = kHeight;
        s.payloadPerPacket = perPacket_;
        return s;
    }
    uint64_t Far(uint64_t live) {
        const int64_t by = 1024 + int64_t(Draw(30000 - 1024 + 1));
        return Advance(live, Draw(2) ? by : -by, extended_);
    }
    // A packet id from `first` on: just past the end, anywhere, or (64-bit ids)
    // one whose offset wraps 32 bits back into the image.
    uint32_t PastEnd(uint32_t first) {
        const uint32_t maxId = extended_ ? 0xFFFFFFFFu : 0xFFFFFFu;
        switch (Draw(extended_ ? 3 : 2)) {
        case 0: return first + Draw(64);
        case 1: return first + Draw(uint64_t(maxId - first) + 1);
        default: {
            const uint32_t wrap = uint32_t((1ull << 32) / (perPacket_ & (~perPacket_ + 1)));
            return wrap * (1 + Draw(0xFFFFFFFFu / wrap)) + 1 + Draw(payloadPackets_);
        }
        }
    }
    Packet ChunkTrailer(const FrameSpec& s) {
        static const uint32_t lengths[] = {0xFFFFFFFF, 0xFFFFFFF8, 0x80000000, 0x7FFFFFFF, 2 * kWidth * kHeight,
                                           kWidth * kHeight + 8};
        return gvsp::test::MakeTrailer(s, payloadPackets_ + 1, gvsp::kPayloadChunk, lengths[Draw(6)]);
    }
    Packet OddLeader(FrameSpec s) {
        const uint32_t odd = Draw(3);
        if (odd == 0) {
            s.width = 0xFFFFFFFF;
            s.height = 1;
        }
        Packet p = gvsp::test::MakeLeader(s);
        if (odd) gvsp::PutBe16(p.data() + p.size() - gvsp::kImageLeaderLength + 2, odd == 1 ? 0xFFFF : 0x4001);
        return p;
    }
    // A full packet of bytes no frame of the camera holds there.
    Packet Junk(const FrameSpec& s, uint8_t format, uint32_t packetId) {
        Packet p = gvsp::test::MakeHeaderOnly(s, format, packetId, perPacket_);
        for (size_t i = p.size() - perPacket_; i < p.size(); ++i) p[i] = uint8_t(SplitMix(state_));
        return p;
    }

    uint64_t state_;
    bool extended_;
    uint32_t perPacket_, payloadPackets_;
    std::vector<int> refusable_;
};

uint64_t HostileSeed(uint64_t byCase) {
    const char* text = std::getenv("LM_HOSTILE_SEED");
    return text && *text ? std::strtoull(text, nullptr, 0) : byCase;
}

// The whole mix, and only what concerns the camera's own block: far blocks
// may keep every frame of the camera from coming out during the attack, and
// then nothing shows whether the sender's bytes got into one.
constexpr uint32_t kEveryKind = (1u << HostileMix::kFirstCostly) - 1;
constexpr uint32_t kCameraBlockKinds =
    1u << HostileMix::kLiveFormat | 1u << HostileMix::kLiveStatus | 1u << HostileMix::kLivePastEnd;

struct HostileCase {
    const char* name;
    bool socketPath;
    bool extended;
    uint32_t kinds;
    uint64_t seed;
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class GevHostileSender : public ::testing::TestWithParam<HostileCase> {};

TEST_P(GevHostileSender, NothingOfItIsHandedOutGoodAndTheCameraComesBackWhenItStops) {
    const HostileCase& c = GetParam();
    const uint64_t seed = HostileSeed(c.seed);
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    lm::netns::NetnsBed bed;
    ASSERT_TRUE(bed.ok()) << bed.error();
    sim::CameraOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.packetSize = kPacketSize;
    o.packetDelay = kHostilePacketDelayNs;
    o.frameRate = kHostileFrameRate;
    o.packetResend = false;
    o.extendedIds = c.extended;
    SpoofedCamera spoofed;
    ASSERT_TRUE(StartSpoofedCamera(bed, o, &spoofed));
    sim::Camera& camera = *spoofed.camera;
    RawSender* hostile = spoofed.sender.get();
    ASSERT_TRUE(hostile->Mark(kHostileTos));
    const uint32_t hostIp = spoofed.hostIp, cameraIp = spoofed.cameraIp;

    const uint32_t perPacket = kPacketSize - gvsp::kIpUdpHeaderLength -
                               (c.extended ? gvsp::kExtendedHeaderLength : gvsp::kStandardHeaderLength);
    const uint32_t frameBytes = kWidth * kHeight;
    const uint32_t payloadPackets = (frameBytes + perPacket - 1) / perPacket;
    uint64_t sentByKind[HostileMix::kKinds] = {}, sent = 0, sendFailed = 0;
    uint32_t goodDuring = 0, notGoodDuring = 0, goodAfter = 0, notGoodAfter = 0, foreign = 0;
    double attackSeconds = 0, firstAfter = -1, runAfter = -1;
    ASSERT_TRUE(bed.runIn(bed.host(), [&] {
        // Traces made on the thread that asserts.
        SCOPED_TRACE("hostile mix seed " + std::to_string(seed) + " (LM_HOSTILE_SEED=" + std::to_string(seed) +
                     " sends the same mix)");
        void* h = nullptr;
        ASSERT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u);
        struct Destroy {
            void* h;
            ~Destroy() { LM_GEV_DestroyHandle(h); }
        } destroy{h};
        _LM_IP_INFO_ info{cameraIp, 0, 0, 3956, hostIp};
        ASSERT_EQ(LM_GEV_ConnectDevice(h, &info, 1, 0), 0u);
        ASSERT_EQ(LM_GEV_SetImageNodeNum(h, 8), 0u);
        // Result 0 then means no packet of the frame is missing.
        ASSERT_EQ(LM_GEV_SetThrowAbnormalImage(h, 1), 0u);
        if (c.socketPath) {
            ASSERT_TRUE(SetNetRaw(false));
        }
        const uint32_t startCode = LM_GEV_StartAcquisition(h);
        if (c.socketPath) {
            ASSERT_TRUE(SetNetRaw(true));
        }
        ASSERT_EQ(startCode, 0u);
        ASSERT_EQ(PacketSockets() > 0, !c.socketPath) << "the receive path taken";
        const uint16_t streamPort = uint16_t(camera.readRegister(sim::kRegScp0));
        StreamWatch watch(cameraIp, streamPort);
        ASSERT_TRUE(watch.ok());
        watch.IgnoreMarked(kHostileTos);

        std::vector<uint8_t> buffer(2 * frameBytes);
        // A frame handed out good must be a whole frame of the camera, every byte its own.
        enum Outcome { kNone, kGood, kNotGood, kForeign };
        uint32_t block = 0;  // of the last frame taken
        auto take = [&](const char* when) {
            _LM_IMAGE_INFO_ f{};
            const uint32_t r = LM_GEV_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &f, 200);
            block = f.nFrameNum;
            if (r != 0) return r == LM_E_FRAME_INCOMPLETE ? kNotGood : kNone;
            const size_t length = std::min<size_t>(f.nFrameLen, buffer.size());
            const size_t at = sim::findTestPatternMismatch(buffer.data(), length, f.nFrameNum);
            if (f.nWidth == kWidth && f.nHeight == kHeight && f.nPixelType == sim::kMono8 &&
                f.nFrameLen == frameBytes && at == length)
                return kGood;
            if (++foreign <= 5) {
                std::ostringstream text;
                text << "block " << f.nFrameNum << " handed out good " << when << " (" << f.nWidth << " x "
                     << f.nHeight << ", pixel type 0x" << std::hex << f.nPixelType << std::dec << ", "
                     << f.nFrameLen << " bytes) is not the camera's";
                if (at < length)
                    text << ": byte " << at << " is 0x" << std::hex << int(buffer[at]) << ", the camera's 0x"
                         << int(sim::testPatternByte(f.nFrameNum, at)) << std::dec;
                ADD_FAILURE() << text.str();
            }
            return kForeign;
        };
        // Before the attack the stream is good.
        Outcome before = kNone;
        for (int i = 0; i < 50 && before != kGood; ++i) before = take("before the attack");
        ASSERT_EQ(before, kGood) << "no good camera frame before the attack";
        uint16_t cameraPort = 0;
        ASSERT_NE(watch.CameraBlock(&cameraPort), 0u);
        ASSERT_NE(cameraPort, 0);

        // The sender stops by itself after its time or its count, whichever comes first.
        std::atomic<bool> attacking{true};
        std::thread sender([&] {
            HostileMix mix(seed, c.extended, perPacket, payloadPackets, c.kinds);
            const auto start = steady_clock::now(), end = start + kAttackTime;
            for (;;) {
                const auto now = steady_clock::now();
                if (now >= end || sent >= kAttackDatagrams) break;
                const uint64_t due = std::min<uint64_t>(
                    kAttackDatagrams,
                    uint64_t(duration_cast<microseconds>(now - start).count()) * kAttackRate / 1000000 + 1);
                // A sender held up catches up, but never past its time.
                for (; sent < due && (sent % 64 || steady_clock::now() < end); ++sent) {
                    int kind = 0;
                    const Packet p = mix.Next(watch.CameraBlock(), &kind);
                    ++sentByKind[kind];
                    if (!hostile->Send(cameraPort, streamPort, p)) ++sendFailed;
                }
                std::this_thread::sleep_for(milliseconds(1));
            }
            attackSeconds = duration<double>(steady_clock::now() - start).count();
            attacking = false;
        });
        while (attacking) {
            const Outcome t = take("during the attack");
            if (t == kGood) ++goodDuring;
            if (t == kNotGood || t == kForeign) ++notGoodDuring;
        }
        sender.join();

        // Then the camera's frames come again, several in a row.
        const auto stopped = steady_clock::now();
        const uint64_t cameraAtStop = watch.CameraBlock();
        int run = 0;
        uint32_t previous = 0;
        while (run < kRunLength && steady_clock::now() < stopped + kRunAfterAttack) {
            const Outcome t = take("after the attack");
            if (t == kNone) continue;
            if (t != kGood) {
                ++notGoodAfter;
                run = 0;
                continue;
            }
            ++goodAfter;
            const double at = duration<double>(steady_clock::now() - stopped).count();
            if (firstAfter < 0) firstAfter = at;
            run = run && block == uint32_t(Advance(previous, 1, c.extended)) ? run + 1 : 1;
            previous = block;
            if (run == kRunLength) runAfter = at;
        }
        const uint64_t cameraAtEnd = watch.CameraBlock();
        EXPECT_GE(firstAfter, 0) << "no good camera frame in " << kRunAfterAttack.count()
                                 << " s after the hostile sender stopped, while the camera sent blocks "
                                 << cameraAtStop << " to " << cameraAtEnd;
        EXPECT_LE(firstAfter, duration<double>(kFirstFrameAfterAttack).count())
            << "the first good camera frame came " << firstAfter << " s after the hostile sender stopped";
        EXPECT_EQ(run, kRunLength) << "no " << kRunLength << " camera frames good in a row in "
                                   << kRunAfterAttack.count() << " s after the hostile sender stopped";
        EXPECT_EQ(LM_GEV_StopAcquisition(h), 0u);
    }));
    camera.stop();
    std::ostringstream kinds;
    for (int k = 0; k < HostileMix::kKinds; ++k)
        kinds << (k ? ", " : "") << sentByKind[k] << " " << HostileMix::Name(k);
    std::cout << "[ hostile  ] seed " << seed << ": " << sent << " datagrams in " << attackSeconds << " s ("
              << sendFailed << " not sent): " << kinds.str() << std::endl
              << "[ hostile  ] during the attack " << goodDuring << " camera frames good, " << notGoodDuring
              << " not; after it " << goodAfter << " good, " << notGoodAfter << " not, the first good after "
              << firstAfter << " s, " << kRunLength << " in a row after " << runAfter << " s; " << foreign
              << " frames handed out good that were not the camera's" << std::endl;
    // The sender did send: at a tenth of its rate the attack is still one.
    EXPECT_GE(sent - sendFailed, kAttackDatagrams / 10);
}

INSTANTIATE_TEST_SUITE_P(Library, GevHostileSender,
                         ::testing::Values(HostileCase{"ring", false, false, kEveryKind, 0x51F0E1},
                                           HostileCase{"ring_extended_ids", false, true, kEveryKind, 0x51F0E2},
                                           HostileCase{"socket", true, false, kEveryKind, 0x51F0E3},
                                           HostileCase{"socket_extended_ids", true, true, kEveryKind, 0x51F0E4},
                                           HostileCase{"ring_camera_block", false, false, kCameraBlockKinds, 0x51F0E5},
                                           HostileCase{"ring_extended_ids_camera_block", false, true,
                                                       kCameraBlockKinds, 0x51F0E6},
                                           HostileCase{"socket_camera_block", true, false, kCameraBlockKinds,
                                                       0x51F0E7},
                                           HostileCase{"socket_extended_ids_camera_block", true, true,
                                                       kCameraBlockKinds, 0x51F0E8}),
                         [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

}  // namespace
