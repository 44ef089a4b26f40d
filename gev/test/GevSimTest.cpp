// The control half through the library's exports against the simulated
// camera, in network namespaces of the project's harness.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CGigEVisionGVCP.h"
#include "CNetUdp.h"
#include "GevResult.h"
#include "GvcpProtocol.h"
#include "LmGevLink.h"
#include "gigesim/Camera.h"
#include "gigesim/Description.h"
#include "gigesim/Protocol.h"
#include "gigesim/TestPattern.h"
#include "gigesim/Wire.h"
#include "netns/BoundSocket.h"
#include "netns/NetnsBed.h"
#include "netns/ThreadInNamespace.h"

namespace {

// The simulated camera streams without flow control. Instrumented builds run the
// receiver several times slower, so on a busy machine the stream tests there send
// at a lower rate and allow the losses of a starved receiver; loss-free delivery
// at full rate is the optimised build's check.
#ifdef LM_SANITIZED_BUILD
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

using namespace std::chrono;
using lm::gigesim::Camera;
using lm::gigesim::CameraOptions;
using lm::netns::BedOptions;
using lm::netns::NetnsBed;

uint32_t Ip(const std::string& text) {
    in_addr a{};
    inet_pton(AF_INET, text.c_str(), &a);
    return ntohl(a.s_addr);
}

double Seconds(steady_clock::time_point t0) { return duration<double>(steady_clock::now() - t0).count(); }

// An exception callback that keeps the code in the std::atomic<uint32_t> it is given.
void StoreExceptionCode(uint32_t code, void* user) { static_cast<std::atomic<uint32_t>*>(user)->store(code); }

std::string IpText(uint32_t ip) {
    in_addr a{htonl(ip)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof(text));
    return text;
}

std::string Text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

// ImageCompressionMode's two entries as a camera names and numbers them.
struct CompressionEntries {
    std::string offName;
    uint32_t off;
    std::string jpegName;
    uint32_t jpeg;
    uint32_t dropPermille;  // of the image stream's packets
};

class SimBed : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!NetnsBed::supported(&why)) GTEST_SKIP() << why;
    }
    // Cameras 0..n-1, each on its own link, started inside its namespace.
    void Start(unsigned n, const std::function<void(unsigned, CameraOptions&)>& tweak = nullptr,
               unsigned mtu = 1500) {
        BedOptions o;
        o.cameras = n;
        o.mtu = mtu;
        bed = std::make_unique<NetnsBed>(o);
        ASSERT_TRUE(bed->ok()) << bed->error();
        StartCameras(n, tweak);
    }
    // Cameras 0..n-1 on the bed's links as they are now.
    void StartCameras(unsigned n, const std::function<void(unsigned, CameraOptions&)>& tweak = nullptr) {
        for (unsigned k = 0; k < n; ++k) {
            CameraOptions c;
            c.interface = bed->cameraInterface(k);
            c.serial = "SIM0000" + std::to_string(k);
            c.userName = "cam-" + std::to_string(k);
            if (tweak) tweak(k, c);
            cameras.push_back(std::make_unique<Camera>(c));
            std::string error;
            bool started = false;
            bed->runIn(bed->camera(k), [&] { started = cameras.back()->start(&error); });
            ASSERT_TRUE(started) << error;
        }
    }
    void TwoCameraBed() {
        BedOptions o;
        o.cameras = 2;
        bed = std::make_unique<NetnsBed>(o);
        ASSERT_TRUE(bed->ok()) << bed->error();
    }
    // The host's two links become ports of one bridge, which takes the host's first address, and
    // camera 1 moves to `camera1Ip` in camera 0's subnet: both cameras answer on one interface.
    void BridgeTwoCameras(const std::string& camera1Ip) {
        const std::string bridge = "lmbr0";
        for (const std::vector<std::string>& step :
             {std::vector<std::string>{"ip", "link", "add", bridge, "type", "bridge"},
              std::vector<std::string>{"ip", "addr", "flush", "dev", bed->hostInterface(0)},
              std::vector<std::string>{"ip", "addr", "flush", "dev", bed->hostInterface(1)},
              std::vector<std::string>{"ip", "link", "set", bed->hostInterface(0), "master", bridge},
              std::vector<std::string>{"ip", "link", "set", bed->hostInterface(1), "master", bridge},
              std::vector<std::string>{"ip", "addr", "add", bed->hostIp(0) + "/24", "brd", "+", "dev", bridge},
              std::vector<std::string>{"ip", "link", "set", bridge, "up"}})
            ASSERT_EQ(bed->runCommandIn(bed->host(), step), 0) << step[1] << " " << step[2];
        ASSERT_EQ(bed->runCommandIn(bed->camera(1), {"ip", "addr", "flush", "dev", bed->cameraInterface(1)}), 0);
        ASSERT_EQ(bed->runCommandIn(bed->camera(1),
                                    {"ip", "addr", "add", camera1Ip + "/24", "brd", "+", "dev", bed->cameraInterface(1)}),
                  0);
        // Each camera's answers reach the host through the bridge.
        ASSERT_TRUE(bed->carries(bed->camera(0), bed->cameraIp(0), bed->host(), bed->hostIp(0)));
        ASSERT_TRUE(bed->carries(bed->camera(1), camera1Ip, bed->host(), bed->hostIp(0)));
    }
    // One camera behind a path whose narrowest link carries cameraMtu, for the packet-size probe.
    void StartProbePath(unsigned mtu, unsigned cameraMtu) {
        cameras.clear();
        bed.reset();
        Start(1, nullptr, mtu);
        if (HasFatalFailure()) return;
        // The probe asks the MTU of Ethernet-named interfaces only ("et*", "en*").
        const std::string host = bed->hostInterface(0);
        for (const std::vector<std::string>& step :
             {std::vector<std::string>{"ip", "link", "set", "dev", host, "down"},
              std::vector<std::string>{"ip", "link", "set", "dev", host, "name", "enlm0"},
              std::vector<std::string>{"ip", "link", "set", "dev", "enlm0", "up"}})
            ASSERT_EQ(bed->runCommandIn(bed->host(), step), 0);
        // Each end of the link passes packets again only once the kernel has marked it up, which
        // it does in deferred work (a second or more on a busy machine).
        ASSERT_TRUE(LinkUp(bed->host(), "enlm0"));
        ASSERT_TRUE(LinkUp(bed->camera(0), bed->cameraInterface(0)));
        if (cameraMtu != mtu) {
            ASSERT_EQ(bed->runCommandIn(bed->camera(0), {"ip", "link", "set", "dev", bed->cameraInterface(0), "mtu",
                                                         std::to_string(cameraMtu)}), 0);
        }
    }
    bool LinkUp(const std::string& ns, const std::string& interface) {
        for (auto t0 = steady_clock::now(); Seconds(t0) < 20.0; std::this_thread::sleep_for(milliseconds(10))) {
            std::string shown;
            bed->runCommandIn(ns, {"ip", "-o", "link", "show", "dev", interface}, &shown);
            if (shown.find(" state UP ") != std::string::npos) return true;
        }
        return false;
    }
    // A third address of camera 0's link, given to the camera's namespace for senders other
    // than the camera; empty when it cannot be added.
    std::string ThirdAddressOnCameraLink() {
        const std::string third = bed->cameraIp().substr(0, bed->cameraIp().rfind('.')) + ".3";
        return bed->runCommandIn(bed->camera(), {"ip", "addr", "add", third + "/24", "dev", bed->cameraInterface()}) == 0
                   ? third
                   : std::string();
    }
    // ImageCompressionMode's entries named and numbered so: images stream on one, JPEG frames on
    // the other (below).
    void StreamsImagesThenJpegs(const CompressionEntries& e);
    // Runs the test body inside the host namespace.
    void InHost(const std::function<void()>& body) { ASSERT_TRUE(bed->runIn(bed->host(), body)); }

    uint32_t HostIp(unsigned k = 0) const { return Ip(bed->hostIp(k)); }
    uint32_t CamIp(unsigned k = 0) const { return Ip(bed->cameraIp(k)); }

    // A connected handle, destroyed at the end of the scope.
    struct Handle {
        Handle() { EXPECT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u); }
        ~Handle() {
            if (h) {
                EXPECT_EQ(LM_GEV_DestroyHandle(h), 0u);
            }
        }
        uint32_t Connect(uint32_t host, uint32_t cam, uint32_t mode = 1, uint16_t key = 0) {
            _LM_IP_INFO_ info{cam, 0, 0, 3956, host};
            return LM_GEV_ConnectDevice(h, &info, mode, key);
        }
        void* h = nullptr;
    };

    std::unique_ptr<NetnsBed> bed;
    std::vector<std::unique_ptr<Camera>> cameras;  // stopped before the bed goes
};

TEST_F(SimBed, DiscoveryFindsEveryCameraOnTwoInterfacesWithItsRecord) {
    Start(2);
    InHost([&] {
        void* net = LM_GEV_CreateNetObject();
        ASSERT_NE(net, nullptr);
        _LM_DEVICE_INFO_ devices[256];
        std::memset(devices, 0, sizeof(devices));
        int32_t count = 0;
        ASSERT_EQ(LM_GEV_EnumDevice(net, &count, devices, 256), 0u);
        ASSERT_EQ(count, 2);
        for (unsigned k = 0; k < 2; ++k) {
            const _LM_DEVICE_INFO_* d = devices[0].nDevIp == CamIp(k) ? &devices[0] : &devices[1];
            ASSERT_EQ(d->nDevIp, CamIp(k));
            EXPECT_EQ(d->nHostIp, HostIp(k));
            EXPECT_EQ(d->nDevPort, 3956u);
            EXPECT_EQ(d->nCurrentIp, CamIp(k));
            EXPECT_EQ(d->nCurrentSubnetMask, 0xFFFFFF00u);
            EXPECT_EQ(d->nMacHigh, d->nMacAddrHigh);
            EXPECT_EQ(d->nMacLow, d->nMacAddrLow);
            EXPECT_NE(d->nMacLow, 0u);
            EXPECT_EQ(Text(d->chManufacturerName, 32), "Lumo Test");
            EXPECT_EQ(Text(d->chModelName, 32), "GigE Simulator");
            EXPECT_EQ(Text(d->chDeviceVersion, 32), "1.0.0");
            EXPECT_EQ(Text(d->chManufacturerSpecificInfo, 48), "simulated camera");
            EXPECT_EQ(Text(d->chSerialNumber, 16), "SIM0000" + std::to_string(k));
            EXPECT_EQ(Text(d->chUserDefinedName, 16), "cam-" + std::to_string(k));
        }
        LM_GEV_DestroyNetObject(net);
    });
}

// Two cameras unpacked with the same factory address on one switch (the case force IP is for):
// both answer from that address on one interface, and both are listed, told apart by their
// MAC addresses.
TEST_F(SimBed, DiscoveryListsTwoCamerasAtOneAddress) {
    TwoCameraBed();
    ASSERT_FALSE(HasFatalFailure());
    BridgeTwoCameras(bed->cameraIp(0));
    ASSERT_FALSE(HasFatalFailure());
    StartCameras(2);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(cameras[1]->address(), CamIp(0));
    InHost([&] {
        void* net = LM_GEV_CreateNetObject();
        ASSERT_NE(net, nullptr);
        for (int round = 0; round < 2; ++round) {  // either camera may answer first
            SCOPED_TRACE(round);
            _LM_DEVICE_INFO_ devices[8];
            std::memset(devices, 0, sizeof(devices));
            int32_t count = 0;
            ASSERT_EQ(LM_GEV_EnumDevice(net, &count, devices, 8), 0u);
            ASSERT_EQ(count, 2) << "two cameras at one address listed as one";
            std::vector<std::string> serials;
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(devices[k].nDevIp, CamIp(0));
                EXPECT_EQ(devices[k].nHostIp, HostIp(0));
                serials.push_back(Text(devices[k].chSerialNumber, 16));
            }
            std::sort(serials.begin(), serials.end());
            EXPECT_EQ(serials, (std::vector<std::string>{"SIM00000", "SIM00001"}));
            EXPECT_TRUE(devices[0].nMacAddrHigh != devices[1].nMacAddrHigh ||
                        devices[0].nMacAddrLow != devices[1].nMacAddrLow);
        }
        LM_GEV_DestroyNetObject(net);
    });
}

// Two cameras on one switch at two addresses that report one MAC address (a cloned one, or none
// set by their firmware): both are listed, each with its own address and record.
TEST_F(SimBed, DiscoveryListsTwoCamerasWithOneMacAtTwoAddresses) {
    TwoCameraBed();
    ASSERT_FALSE(HasFatalFailure());
    const std::string second = bed->cameraIp(0).substr(0, bed->cameraIp(0).rfind('.')) + ".3";
    BridgeTwoCameras(second);
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        const char* what;
        std::vector<uint8_t> mac;
    } cases[] = {
        {"cloned MAC", {0x02, 0x4C, 0x4D, 0x12, 0x34, 0x56}},
        {"MAC never set", {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cameras.clear();
        StartCameras(2, [&](unsigned, CameraOptions& o) { o.mac = c.mac; });
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(cameras[1]->address(), Ip(second));
        InHost([&] {
            SCOPED_TRACE(c.what);
            void* net = LM_GEV_CreateNetObject();
            ASSERT_NE(net, nullptr);
            for (int round = 0; round < 3; ++round) {  // either camera may answer first
                SCOPED_TRACE(round);
                _LM_DEVICE_INFO_ devices[8];
                std::memset(devices, 0, sizeof(devices));
                int32_t count = 0;
                EXPECT_EQ(LM_GEV_EnumDevice(net, &count, devices, 8), 0u);
                EXPECT_EQ(count, 2) << "two cameras with one MAC address listed as one";
                if (count != 2) continue;
                std::vector<std::pair<std::string, std::string>> found;  // (address, serial)
                for (int k = 0; k < 2; ++k) {
                    EXPECT_EQ(devices[k].nHostIp, HostIp(0));
                    EXPECT_EQ(devices[k].nCurrentIp, devices[k].nDevIp);
                    EXPECT_EQ(devices[k].nMacAddrHigh, uint32_t(c.mac[0]) << 8 | c.mac[1]);
                    EXPECT_EQ(devices[k].nMacAddrLow, uint32_t(c.mac[2]) << 24 | uint32_t(c.mac[3]) << 16 |
                                                          uint32_t(c.mac[4]) << 8 | c.mac[5]);
                    found.emplace_back(IpText(devices[k].nDevIp), Text(devices[k].chSerialNumber, 16));
                }
                std::sort(found.begin(), found.end());
                const std::vector<std::pair<std::string, std::string>> expected{{bed->cameraIp(0), "SIM00000"},
                                                                                {second, "SIM00001"}};
                EXPECT_EQ(found, expected);
            }
            LM_GEV_DestroyNetObject(net);
        });
    }
}

// Watches the camera's link from inside the camera's namespace (a packet
// socket) and answers every DISCOVERY it sees there: from a third address on
// the link and from the camera's own address on another port, with broken
// answers of every kind and a well-formed record of its own, and, once the
// camera's own answer has left, with a flood of thousands.
class DiscoveryAttacker {
public:
    static constexpr const char* kSerial = "INTRUDER";

    bool Start(NetnsBed& bed, uint32_t attackerIp, uint32_t cameraIp) {
        m_attackerIp = attackerIp;
        m_cameraIp = cameraIp;
        bed.runIn(bed.camera(), [&] {
            m_raw = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ALL));
            sockaddr_ll at{};
            at.sll_family = AF_PACKET;
            at.sll_protocol = htons(ETH_P_ALL);
            at.sll_ifindex = int(if_nametoindex(bed.cameraInterface().c_str()));
            if (m_raw >= 0 && bind(m_raw, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
                close(m_raw);
                m_raw = -1;
            }
            // It sees its own floods too: room for them, so that the host's next command is not
            // dropped behind them.
            const int room = 16 << 20;
            if (m_raw >= 0) setsockopt(m_raw, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room);
            m_fromAttacker = lm::netns::BoundUdpSocket(attackerIp);
            m_fromCamera = lm::netns::BoundUdpSocket(cameraIp);
        });
        if (m_raw < 0 || m_fromAttacker < 0 || m_fromCamera < 0) return false;
        m_thread = std::thread([this] { Run(); });
        return true;
    }
    ~DiscoveryAttacker() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        for (int fd : {m_raw, m_fromAttacker, m_fromCamera})
            if (fd >= 0) close(fd);
    }
    std::atomic<uint32_t> commandsSeen{0}, sent{0};
    // Waits until a flood it sends has ended (a slow machine may still be sending it when the
    // next request goes out, which the request would then find answered by nobody but the camera).
    bool WaitQuiet(int ms) const {
        for (int waited = 0; m_flooding && waited < ms; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !m_flooding;
    }
    // Waits until it has seen this many requests (it reads them on its own thread).
    uint32_t WaitCommands(uint32_t n, int ms) const {
        for (int waited = 0; commandsSeen < n && waited < ms; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return commandsSeen;
    }

private:
    void SendTo(int fd, const std::vector<uint8_t>& bytes) {
        if (sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&m_host), sizeof m_host) > 0) ++sent;
    }
    std::vector<uint8_t> Record(uint16_t ackId, uint32_t ip, const char* serial) const {
        lm::gigesim::wire::DiscoveryInfo info;
        info.ip = ip;
        info.subnet = 0xFFFFFF00u;
        info.mac[5] = 0x66;
        info.manufacturer = "Elsewhere";
        info.model = "Not a camera";
        info.serial = serial;
        return lm::gigesim::wire::buildDiscoveryAck(ackId, info);
    }
    // Everything but a well-formed acknowledge of the request.
    std::vector<std::vector<uint8_t>> Broken(uint16_t requestId) const {
        std::vector<std::vector<uint8_t>> out;
        const auto good = Record(requestId, m_cameraIp, "FORGED");
        auto wrongCode = good;
        wrongCode[3] = 0x05;
        out.push_back(wrongCode);
        auto wrongId = good;
        wrongId[7] = uint8_t(requestId + 1);
        out.push_back(wrongId);
        auto failure = good;
        failure[0] = 0x80;
        failure[1] = 0x06;
        out.push_back(failure);
        out.emplace_back(good.begin(), good.begin() + 100);  // length field 248, 92 bytes after the header
        auto shortLength = good;
        shortLength[5] = 100;  // length field 100, 248 bytes after the header
        out.push_back(shortLength);
        std::vector<uint8_t> noise(256);
        for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 37 + 11);
        out.push_back(noise);
        out.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 8));  // a header alone
        return out;
    }
    void Run() {
        uint8_t frame[2048];
        uint16_t requestId = 0;
        while (!m_stop) {
            pollfd p{m_raw, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            sockaddr_ll from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(m_raw, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 28 || from.sll_protocol != htons(ETH_P_IP) || (frame[0] >> 4) != 4 || frame[9] != IPPROTO_UDP)
                continue;
            const size_t ihl = size_t(frame[0] & 0x0F) * 4;
            if (size_t(n) < ihl + 8 + 8) continue;
            const uint8_t* udp = frame + ihl;
            const uint16_t sport = uint16_t(udp[0] << 8 | udp[1]), dport = uint16_t(udp[2] << 8 | udp[3]);
            const uint8_t* gvcp = udp + 8;
            const uint16_t command = uint16_t(gvcp[2] << 8 | gvcp[3]);
            if (from.sll_pkttype != PACKET_OUTGOING && dport == 3956 && gvcp[0] == 0x42 && command == 0x0002) {
                ++commandsSeen;
                requestId = uint16_t(gvcp[6] << 8 | gvcp[7]);
                std::memcpy(&m_host.sin_addr, frame + 12, 4);
                m_host.sin_family = AF_INET;
                m_host.sin_port = htons(sport);
                const uint32_t asked = uint32_t(frame[16]) << 24 | uint32_t(frame[17]) << 16 |
                                       uint32_t(frame[18]) << 8 | frame[19];
                // A well-formed record of its own, before the camera can answer, many times over.
                for (int i = 0; i < 200; ++i) SendTo(m_fromAttacker, Record(requestId, m_attackerIp, kSerial));
                for (const auto& b : Broken(requestId)) {
                    SendTo(m_fromAttacker, b);
                    SendTo(m_fromCamera, b);
                }
                (void)asked;
            } else if (from.sll_pkttype == PACKET_OUTGOING && sport == 3956 && command == 0x0003) {
                // The camera answered: a flood of broken answers follows it.
                m_flooding = true;
                for (int i = 0; i < 3000 && !m_stop; ++i) {
                    const auto broken = Broken(requestId);
                    SendTo(i % 2 ? m_fromAttacker : m_fromCamera, broken[size_t(i) % broken.size()]);
                }
                m_flooding = false;
            }
        }
    }

    uint32_t m_attackerIp = 0, m_cameraIp = 0;
    int m_raw = -1, m_fromAttacker = -1, m_fromCamera = -1;
    sockaddr_in m_host{};
    std::atomic<bool> m_stop{false}, m_flooding{false};
    std::thread m_thread;
};

// Discovery on a hostile link: only well-formed acknowledges of our request
// make records, each sender once; the camera's record stays its own whatever
// follows; and the unicast query takes its answer only from the address asked.
TEST_F(SimBed, DiscoveryOnAHostileLinkKeepsTheCameraAndItsRecord) {
    Start(1);
    const std::string attackerText = ThirdAddressOnCameraLink();
    ASSERT_FALSE(attackerText.empty());
    DiscoveryAttacker attacker;
    ASSERT_TRUE(attacker.Start(*bed, Ip(attackerText), CamIp()));
    InHost([&] {
        void* net = LM_GEV_CreateNetObject();
        ASSERT_NE(net, nullptr);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(attacker.WaitQuiet(20000));
            _LM_DEVICE_INFO_ devices[2];
            std::memset(devices, 0, sizeof(devices));
            int32_t count = -7;  // whatever the caller left there
            ASSERT_EQ(LM_GEV_EnumDevice(net, &count, devices, 2), 0u);
            EXPECT_EQ(count, 2) << "the camera and the intruder's one well-formed record, once";
            const _LM_DEVICE_INFO_* camera = nullptr;
            for (const auto& d : devices)
                if (d.nDevIp == CamIp()) camera = &d;
            ASSERT_NE(camera, nullptr) << "the camera was pushed out";
            EXPECT_EQ(Text(camera->chSerialNumber, 16), "SIM00000");
            EXPECT_EQ(Text(camera->chModelName, 32), "GigE Simulator");
            EXPECT_EQ(camera->nDevPort, 3956u);
        }
        ASSERT_TRUE(attacker.WaitQuiet(20000));
        _LM_DEVICE_INFO_ one{};
        ASSERT_EQ(LM_GEV_GetDeviceInfo(net, CamIp(), &one), 0u);
        EXPECT_EQ(one.nDevIp, CamIp());
        EXPECT_EQ(Text(one.chSerialNumber, 16), "SIM00000") << "an answer from another address was taken";
        LM_GEV_DestroyNetObject(net);
    });
    EXPECT_GE(attacker.WaitCommands(3, 10000), 3u);
    EXPECT_GT(attacker.sent.load(), 3000u);
}

// The discovering thread held up, as on a busy machine, while broken datagrams and then the
// device's answer arrive within the wait: once the thread runs again the answer is still taken,
// though the time is up by then, also behind a flood of them. The hold lasts past the wait's
// 100 ms and until the device has sent everything.
std::atomic<bool> g_deviceAnswered{false};
void HoldUp(int) {
    timespec pause{0, 10 * 1000 * 1000};
    int after = 0;
    for (int i = 0; i < 2000 && (i < 15 || after < 2); ++i) {
        nanosleep(&pause, nullptr);
        if (g_deviceAnswered.load()) ++after;
    }
}

TEST_F(SimBed, DiscoveryRunningLateStillTakesAnAnswerThatCameInTime) {
    BedOptions o;
    o.cameras = 1;
    bed = std::make_unique<NetnsBed>(o);
    ASSERT_TRUE(bed->ok()) << bed->error();
    struct sigaction hold {}, before {};
    hold.sa_handler = HoldUp;
    ASSERT_EQ(sigaction(SIGUSR1, &hold, &before), 0);
    const struct {
        const char* what;
        bool oneAddress;  // LM_GEV_GetDeviceInfo, else LM_GEV_EnumDevice
        int broken;       // datagrams ahead of the answer
    } cases[] = {
        {"discovery, one broken datagram ahead", false, 1},
        {"discovery, a flood ahead", false, 1000},
        {"one-address query, one broken datagram ahead", true, 1},
        {"one-address query, a flood ahead", true, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<pid_t> reader{0};
        std::atomic<bool> listening{false}, asked{false};
        g_deviceAnswered = false;
        // A device of the test's own on the camera's link: it answers the first DISCOVERY it sees.
        std::thread device([&] {
            lm::netns::ThreadInNamespace in(bed->camera());
            const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in any{};
            any.sin_family = AF_INET;
            any.sin_port = htons(gvcp::kPort);
            if (!in.ok() || s < 0 || bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return;
            listening = true;
            uint8_t request[64];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            pollfd p{s, POLLIN, 0};
            auto* to = reinterpret_cast<sockaddr*>(&from);
            if (poll(&p, 1, 20000) == 1 && recvfrom(s, request, sizeof request, 0, to, &len) == 8) {
                asked = true;
                std::this_thread::sleep_for(milliseconds(20));  // the host waits in its read by now
                syscall(SYS_tgkill, getpid(), reader.load(), SIGUSR1);
                const uint8_t junk[4] = {0x42, 0x00, 0x00, 0x03};
                for (int i = 0; i < c.broken; ++i) sendto(s, junk, sizeof junk, 0, to, len);
                lm::gigesim::wire::DiscoveryInfo info;
                info.ip = CamIp();
                info.subnet = 0xFFFFFF00u;
                info.mac[5] = 1;
                info.serial = "INTIME01";
                const std::vector<uint8_t> ack = lm::gigesim::wire::buildDiscoveryAck(gvcp::kDiscoveryRequestId, info);
                sendto(s, ack.data(), ack.size(), 0, to, len);
                g_deviceAnswered = true;
            }
            close(s);
        });
        const auto until = steady_clock::now() + seconds(20);
        while (!listening && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(1));
        int32_t count = 0;
        _LM_DEVICE_INFO_ devices[4];
        std::memset(devices, 0, sizeof devices);
        uint32_t code = 0;
        InHost([&] {
            reader = pid_t(syscall(SYS_gettid));
            void* net = LM_GEV_CreateNetObject();
            ASSERT_NE(net, nullptr);
            if (c.oneAddress) {
                code = LM_GEV_GetDeviceInfo(net, CamIp(), &devices[0]);
                count = code == 0 ? 1 : 0;
            } else {
                code = LM_GEV_EnumDevice(net, &count, devices, 4);
            }
            LM_GEV_DestroyNetObject(net);
        });
        device.join();
        if (!asked) {
            ADD_FAILURE() << "the device saw no request";
            continue;
        }
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(count, 1) << "the answer queued behind " << c.broken << " broken datagrams was not read";
        EXPECT_EQ(Text(devices[0].chSerialNumber, 16), "INTIME01");
    }
    sigaction(SIGUSR1, &before, nullptr);
}

TEST_F(SimBed, ForceIpMovesACameraAndRefusesZeroAndBroadcast) {
    Start(1);
    // The simulated camera takes a new address that its link already carries.
    const uint32_t moved = CamIp() + 7;
    ASSERT_EQ(bed->runCommandIn(bed->camera(0), {"ip", "addr", "add", IpText(moved) + "/24", "dev",
                                                 bed->cameraInterface(0)}), 0);
    InHost([&] {
        void* net = LM_GEV_CreateNetObject();
        _LM_DEVICE_INFO_ d{};
        ASSERT_EQ(LM_GEV_GetDeviceInfo(net, CamIp(), &d), 0u);
        Handle handle;
        EXPECT_EQ(LM_GEV_ForceIp(handle.h, d.nMacAddrHigh, d.nMacAddrLow, 0, 0xFFFFFF00, 0, HostIp(), CamIp()),
                  lmgev::kErrParameter);
        EXPECT_EQ(LM_GEV_ForceIp(handle.h, d.nMacAddrHigh, d.nMacAddrLow, 0xFFFFFFFF, 0xFFFFFF00, 0, HostIp(), CamIp()),
                  lmgev::kErrParameter);
        ASSERT_EQ(LM_GEV_ForceIp(handle.h, d.nMacAddrHigh, d.nMacAddrLow, moved, 0xFFFFFF00, 0, HostIp(), CamIp()), 0u);
        _LM_DEVICE_INFO_ after{};
        EXPECT_EQ(LM_GEV_GetDeviceInfo(net, moved, &after), 0u);
        EXPECT_EQ(after.nCurrentIp, moved);
        EXPECT_EQ(LM_GEV_GetDeviceInfo(net, CamIp(), &after), lmgev::kErrNetwork) << "the old address is gone";
        LM_GEV_DestroyNetObject(net);
    });
}

TEST_F(SimBed, AccessibilityOfFreeControlledAndSilentCameras) {
    Start(1);
    InHost([&] {
        EXPECT_EQ(LM_GEV_IsDeviceAccessible(HostIp(), CamIp(), 1), 0u);
        {
            Handle handle;
            ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 3), 0u);
            EXPECT_EQ(cameras[0]->readRegister(gvcp::kRegControlPrivilege) & 3u, 2u);
            EXPECT_EQ(LM_GEV_IsDeviceAccessible(HostIp(), CamIp(), 1), lmgev::kErrAccessDenied);
            EXPECT_EQ(LM_GEV_IsDeviceAccessible(HostIp(), CamIp(), 7), 0u);
        }
        {
            Handle handle;
            ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
            EXPECT_EQ(LM_GEV_IsDeviceAccessible(HostIp(), CamIp(), 7), lmgev::kErrAccessDenied) << "exclusive";
        }
        EXPECT_EQ(LM_GEV_IsDeviceAccessible(HostIp(), CamIp(), 1), 0u) << "released at destroy";
        cameras[0]->setSilent(true);
        EXPECT_EQ(LM_GEV_IsDeviceAccessible(HostIp(), CamIp(), 1), lmgev::kErrNetwork);
    });
}

TEST_F(SimBed, RegistersAndMemoryRoundTripThroughTheExports) {
    Start(1);
    InHost([&] {
        Handle handle;
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 4, 0x1234), 0u);
        EXPECT_EQ(cameras[0]->readRegister(gvcp::kRegControlPrivilege) & 0xFFFFu, 2u) << "control with a key";

        uint8_t four[4] = {};
        ASSERT_EQ(LM_GEV_ReadReg(handle.h, four, gvcp::kRegHeartbeatTimeout, 4), 0u);
        uint32_t value;
        std::memcpy(&value, four, 4);
        EXPECT_EQ(value, 3000u) << "host order";
        uint8_t two[2] = {};
        ASSERT_EQ(LM_GEV_ReadReg(handle.h, two, gvcp::kRegHeartbeatTimeout, 2), 0u);
        EXPECT_EQ(two[0], 3000 & 0xFF);
        EXPECT_EQ(two[1], 3000 >> 8);
        EXPECT_EQ(LM_GEV_ReadReg(handle.h, four, gvcp::kRegHeartbeatTimeout, 5), lmgev::kErrParameter);
        EXPECT_EQ(LM_GEV_ReadReg(handle.h, nullptr, gvcp::kRegHeartbeatTimeout, 4), lmgev::kErrParameter);

        const uint8_t wire[4] = {0x00, 0x00, 0x0F, 0xA0};  // memory order is wire order
        ASSERT_EQ(LM_GEV_WriteReg(handle.h, wire, gvcp::kRegHeartbeatTimeout, 4), 0u);
        EXPECT_EQ(cameras[0]->readRegister(gvcp::kRegHeartbeatTimeout), 4000u);

        // The description, read in several READMEM commands, is the simulator's own.
        const std::vector<uint8_t> expected = lm::gigesim::builtinDescription();
        std::vector<uint8_t> got((expected.size() + 3) & ~size_t(3));
        ASSERT_EQ(LM_GEV_ReadMem(handle.h, got.data(), 0x00100000, static_cast<int64_t>(got.size())), 0u);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));

        std::vector<uint8_t> data(512);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 11 + 1);
        const uint32_t buffer = lm::gigesim::kDevFileAccessBuffer;
        ASSERT_EQ(LM_GEV_WriteMem(handle.h, data.data(), buffer, 512), 0u);
        std::vector<uint8_t> back(512);
        ASSERT_EQ(LM_GEV_ReadMem(handle.h, back.data(), buffer, 512), 0u);
        EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
    });
}

TEST_F(SimBed, FailingStatusesSilenceAndForeignIdsGiveTheirCodes) {
    Start(1);
    InHost([&] {
        Handle handle;
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
        // Faults on memory commands only: the keep-alive's register reads must
        // keep succeeding (its very first failed read would count as a loss).
        std::this_thread::sleep_for(milliseconds(100));
        const struct {
            uint16_t status;
            uint32_t code;
        } cases[] = {{0x8001, 0x80000200}, {0x8003, 0x80000201}, {0x8004, 0x80000202},
                     {0x8006, 0x80000203}, {0x8007, 0x80000204}, {0x800F, 0x80000004}};
        uint8_t buf[8] = {};
        for (const auto& c : cases) {
            lm::gigesim::Faults f;
            f.failStatus = c.status;
            f.failCommand = gvcp::kReadMemCmd;
            cameras[0]->setFaults(f);
            EXPECT_EQ(LM_GEV_ReadMem(handle.h, buf, 0x0200, 8), c.code) << std::hex << c.status;
            f.failCommand = gvcp::kWriteMemCmd;
            cameras[0]->setFaults(f);
            EXPECT_EQ(LM_GEV_WriteMem(handle.h, buf, lm::gigesim::kDevFileAccessBuffer, 8), c.code)
                << std::hex << c.status;
        }
        lm::gigesim::Faults stale;
        stale.staleAcks = 3;
        cameras[0]->setFaults(stale);
        EXPECT_EQ(LM_GEV_ReadReg(handle.h, buf, 0x0934, 4), 0u) << "three stale answers, then the right one";

        lm::gigesim::Faults wrong;
        wrong.wrongRequestId = true;
        cameras[0]->setFaults(wrong);
        EXPECT_EQ(LM_GEV_ReadReg(handle.h, buf, 0x0934, 4), lmgev::kErrNetwork) << "never the right id";

        cameras[0]->setFaults(lm::gigesim::Faults{});
        ASSERT_EQ(LM_GEV_SetGvcpTimeout(handle.h, 10001), lmgev::kErrParameter);
        ASSERT_EQ(LM_GEV_SetGvcpTimeout(handle.h, 0), 0u);
        cameras[0]->setSilent(true);
        auto t0 = steady_clock::now();
        EXPECT_EQ(LM_GEV_ReadReg(handle.h, buf, 0x0934, 4), lmgev::kErrNetwork);
        // Heartbeat 3000 ms: two reads of 500 ms.
        EXPECT_GE(Seconds(t0), 0.95);
        EXPECT_LT(Seconds(t0), 3.0);
    });
}

TEST_F(SimBed, KeepAliveHoldsControlThenReportsTheLoss) {
    Start(1, [](unsigned, CameraOptions& c) { c.heartbeatMs = 1000; });
    InHost([&] {
        std::atomic<uint32_t> code{0};
        Handle handle;
        ASSERT_EQ(LM_GEV_RegisterExceptionCallBack(handle.h, &StoreExceptionCode, &code), 0u);
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 3), 0u);
        std::this_thread::sleep_for(milliseconds(3500));  // three heartbeat periods
        EXPECT_EQ(code.load(), 0u);
        EXPECT_EQ(cameras[0]->readRegister(gvcp::kRegControlPrivilege) & 3u, 2u) << "control kept";
        EXPECT_EQ(cameras[0]->stats().heartbeatExpiries, 0u);

        cameras[0]->setSilent(true);
        auto t0 = steady_clock::now();
        while (code.load() == 0 && Seconds(t0) < 5.0) std::this_thread::sleep_for(milliseconds(10));
        EXPECT_EQ(code.load(), 0x8001u);
        EXPECT_LT(Seconds(t0), 3.0) << "heartbeat time-out plus the last checks";
        uint8_t buf[4];
        EXPECT_EQ(LM_GEV_ReadReg(handle.h, buf, 0x0934, 4), lmgev::kErrNetwork);
    });
}

// One heartbeat lost on its way to the camera: the camera hears nothing from the read before it
// until its resend, one read period plus one read time-out, which the period keeps within about
// two thirds of the heartbeat time-out. A busy machine only lengthens such gaps, so the smallest
// of a few losses is taken.
TEST_F(SimBed, OneLostHeartbeatStillReachesTheCameraWithinTwoThirdsOfItsTimeout) {
    for (uint32_t heartbeatMs : {1000u, 1500u}) {
        SCOPED_TRACE(heartbeatMs);
        cameras.clear();
        bed.reset();
        Start(1, [&](unsigned, CameraOptions& c) { c.heartbeatMs = heartbeatMs; });
        ASSERT_FALSE(HasFatalFailure());
        InHost([&] {
            Handle handle;
            ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
            // Past the connect's own commands: the camera last heard a keep-alive read.
            std::this_thread::sleep_for(milliseconds(heartbeatMs));
            const double bound = heartbeatMs * 2.0 / 3.0 + 50.0;
            const double readTimeoutMs = std::min(heartbeatMs / 3, 500u);
            std::vector<double> gaps;
            for (size_t lost = 1; lost <= 5; ++lost) {
                cameras[0]->failHeartbeats(1);
                const auto t0 = steady_clock::now();
                while ((gaps = cameras[0]->stats().lostHeartbeatGapsMs).size() < lost && Seconds(t0) < 10.0)
                    std::this_thread::sleep_for(milliseconds(10));
                ASSERT_EQ(gaps.size(), lost) << "the camera did not hear the host again";
                if (*std::min_element(gaps.begin(), gaps.end()) <= bound) break;
            }
            std::string shown;
            for (double g : gaps) shown += std::to_string(int(g)) + " ms ";
            const double least = *std::min_element(gaps.begin(), gaps.end());
            EXPECT_LE(least, bound) << "gaps: " << shown;
            EXPECT_GE(least, readTimeoutMs) << "the lost read was not sent again after its time-out: " << shown;
        });
    }
}

// The keep-alive's first read failing (answered busy, or both its sends lost) tells nothing
// about the camera: it is read again, and the camera, answering again, stays connected.
TEST_F(SimBed, AFailedFirstHeartbeatKeepsAHealthyCamera) {
    const struct {
        const char* what;
        uint32_t failed;  // reads of the privilege register that fail
        uint16_t status;  // 0: lost
    } cases[] = {{"answered busy", 1, 0x8007}, {"both sends lost", 2, 0}};
    constexpr unsigned kCases = sizeof(cases) / sizeof(cases[0]);
    Start(kCases);  // a camera for each case, heartbeat time-out 3000 ms
    ASSERT_FALSE(HasFatalFailure());
    InHost([&] {
        for (unsigned k = 0; k < kCases; ++k) {
            SCOPED_TRACE(cases[k].what);
            Camera& camera = *cameras[k];
            std::atomic<uint32_t> code{0};
            Handle handle;
            ASSERT_EQ(LM_GEV_RegisterExceptionCallBack(handle.h, &StoreExceptionCode, &code), 0u);
            camera.failHeartbeats(cases[k].failed, cases[k].status);
            // The keep-alive starts within the connect: a loss declared at once ends it there.
            const uint32_t connected = handle.Connect(HostIp(k), CamIp(k), 1);
            EXPECT_EQ(connected, 0u);
            if (connected != 0) continue;
            // The camera hears the host again after the failed reads.
            const auto t0 = steady_clock::now();
            while (camera.stats().lostHeartbeatGapsMs.empty() && Seconds(t0) < 10.0)
                std::this_thread::sleep_for(milliseconds(10));
            EXPECT_EQ(camera.stats().lostHeartbeatGapsMs.size(), 1u) << "the keep-alive gave up";
            EXPECT_EQ(code.load(), 0u) << "a healthy camera was reported lost";
            uint8_t value[4];
            EXPECT_EQ(LM_GEV_ReadReg(handle.h, value, gvcp::kRegControlPrivilege, 4), 0u);
            EXPECT_EQ(camera.readRegister(gvcp::kRegControlPrivilege) & 3u, 1u) << "control kept";
        }
    });
}

TEST_F(SimBed, DescriptionLocationForZippedAndPlainDescriptions) {
    Start(2, [](unsigned k, CameraOptions& c) { c.zippedDescription = k == 1; });
    InHost([&] {
        for (unsigned k = 0; k < 2; ++k) {
            CNetUdp net;
            ASSERT_EQ(net.UDP_InitSocket(1, 0), 0);
            ASSERT_EQ(net.SetConnect(HostIp(k), 0, CamIp(k), gvcp::kPort), 0);
            CGigEVisionGVCP g;
            _LM_IP_INFO_ info{CamIp(k), 0, 0, gvcp::kPort, HostIp(k)};
            g.GVCP_SetDeviceIpInfo(&info);
            g.GVCP_SetNetObject(&net);
            _LM_XML_STORE_INFO_ rec{};
            ASSERT_EQ(g.GVCP_GetLocalXmlInfo(&rec), 0u);
            EXPECT_EQ(rec.nZip, k);
            EXPECT_STREQ(rec.chFileName, k ? lm::gigesim::kDescriptionZipName : lm::gigesim::kDescriptionFileName);
            EXPECT_EQ(rec.nAddress, 0x00100000u);
            std::vector<uint8_t> file(rec.nLength);
            uint32_t read = 0;
            ASSERT_EQ(g.GVCP_ReadMem(rec.nAddress, rec.nLength, file.data(), rec.nLength, &read), 0u);
            std::vector<uint8_t> expected = lm::gigesim::builtinDescription();
            if (k) {
                ASSERT_GE(file.size(), 4u);
                EXPECT_EQ(file[0], 'P');
                EXPECT_EQ(file[1], 'K');
            } else {
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
            }
        }
    });
}

std::string Hex(uint32_t v, bool upper, int digits = 0) {
    char text[24];
    std::snprintf(text, sizeof(text), upper ? "%0*X" : "%0*x", digits, v);
    return text;
}

// First URLs in forms real cameras write: the connect finds, fetches and loads the description
// through each (the zipped ones only when their extension is seen as ".zip").
TEST_F(SimBed, DescriptionUrlsInTheFormsCamerasWriteConnect) {
    using UrlForm = std::function<std::string(const std::string&, uint32_t, uint32_t)>;
    const struct {
        const char* what;
        bool zipped;
        UrlForm url;
    } cases[] = {
        {"0x before the numbers", true,
         [](const std::string&, uint32_t a, uint32_t n) { return "Local:cam.zip;0x" + Hex(a, true) + ";0x" + Hex(n, true); }},
        {"spaces after the separators", false,
         [](const std::string&, uint32_t a, uint32_t n) { return "Local:cam.xml; " + Hex(a, true) + "; " + Hex(n, true); }},
        {"extension in capitals", true,
         [](const std::string&, uint32_t a, uint32_t n) { return "Local:CAM.ZIP;" + Hex(a, false) + ";" + Hex(n, false); }},
        {"scheme in capitals", false,
         [](const std::string&, uint32_t a, uint32_t n) { return "LOCAL:cam.xml;" + Hex(a, true) + ";" + Hex(n, true); }},
        {"sixteen digits after 0x", true,
         [](const std::string&, uint32_t a, uint32_t n) {
             return "Local:cam.zip;0x" + Hex(a, true, 16) + ";0x" + Hex(n, true, 16);
         }},
        {"spaces and 0x before eight digits", true,
         [](const std::string&, uint32_t a, uint32_t n) {
             return "Local:cam.zip;       0x" + Hex(a, true, 8) + ";       0x" + Hex(n, true, 8);
         }},
    };
    constexpr unsigned kCases = sizeof(cases) / sizeof(cases[0]);
    Start(kCases, [&](unsigned k, CameraOptions& c) {
        c.zippedDescription = cases[k].zipped;
        c.firstUrl = cases[k].url;
    });
    ASSERT_FALSE(HasFatalFailure());
    InHost([&] {
        for (unsigned k = 0; k < kCases; ++k) {
            SCOPED_TRACE(cases[k].what);
            Handle handle;
            const uint32_t connected = handle.Connect(HostIp(k), CamIp(k), 1);
            EXPECT_EQ(connected, 0u);
            if (connected != 0) continue;
            // The node map reaches the camera: features read through it.
            _LM_AOI_INFO_ aoi{};
            ASSERT_EQ(LM_GEV_GetAOIInfo(handle.h, &aoi), 0u);
            EXPECT_EQ(aoi.nWidth, 640u);
            EXPECT_EQ(aoi.nHeight, 480u);
        }
    });
}

struct TempFirmware {
    explicit TempFirmware(size_t size) {
        char name[] = "/tmp/lm_gev_fwXXXXXX";
        int fd = mkstemp(name);
        path = name;
        for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(i * 7 + 3));
        (void)!write(fd, bytes.data(), bytes.size());
        close(fd);
    }
    ~TempFirmware() { unlink(path.c_str()); }
    std::string path;
    std::vector<uint8_t> bytes;
};

uint32_t WaitUpgrade(void* h, uint32_t* percent, double seconds) {
    auto t0 = steady_clock::now();
    uint32_t r;
    while ((r = LM_GEV_GetUpgradeProcess(h, percent)) == 0 && *percent < 100 && Seconds(t0) < seconds)
        std::this_thread::sleep_for(milliseconds(20));
    return r;
}

TEST_F(SimBed, FirmwareUpgradeCompletesAndFailuresGiveTheirCodes) {
    Start(1);
    InHost([&] {
        TempFirmware fw(5000);
        {
            Handle handle;
            ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
            uint32_t percent = 9;
            EXPECT_EQ(LM_GEV_GetUpgradeProcess(handle.h, &percent), lmgev::kErrCallOrder);
            EXPECT_EQ(percent, 0u);
            ASSERT_EQ(LM_GEV_LocalUpgrade(handle.h, fw.path.c_str()), 0u);
            EXPECT_EQ(WaitUpgrade(handle.h, &percent, 30.0), 0u);
            EXPECT_EQ(percent, 100u);
            EXPECT_EQ(cameras[0]->upgrade().image, fw.bytes);
            EXPECT_EQ(LM_GEV_LocalUpgrade(handle.h, fw.path.c_str()), lmgev::kErrBusy) << "one upgrade per handle";
        }
        const struct {
            const char* what;
            std::function<void(lm::gigesim::Faults&)> fault;
            uint32_t transfer;  // result of LM_GEV_LocalUpgrade
            uint32_t final;     // result of the progress afterwards
        } cases[] = {
            {"not ready", [](lm::gigesim::Faults& f) { f.upgradeNotReady = true; }, lmgev::kErrBusy, lmgev::kErrBusy},
            {"check error", [](lm::gigesim::Faults& f) { f.upgradeStatus = 4; f.upgradeStatusAt = 2; },
             lmgev::kErrUpgradeCheck, lmgev::kErrUpgradeCheck},
            {"flashing fails", [](lm::gigesim::Faults& f) { f.upgradeFail = true; }, 0, lmgev::kErrUpgradeFailed},
        };
        for (const auto& c : cases) {
            lm::gigesim::Faults f;
            c.fault(f);
            cameras[0]->setFaults(f);
            Handle handle;
            ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
            EXPECT_EQ(LM_GEV_LocalUpgrade(handle.h, fw.path.c_str()), c.transfer) << c.what;
            uint32_t percent = 0;
            EXPECT_EQ(WaitUpgrade(handle.h, &percent, 30.0), c.final) << c.what;
        }
        cameras[0]->setFaults(lm::gigesim::Faults{});
        Handle handle;
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
        cameras[0]->setSilent(true);
        auto t0 = steady_clock::now();
        EXPECT_EQ(LM_GEV_LocalUpgrade(handle.h, fw.path.c_str()), lmgev::kErrBusy) << "silent camera";
        EXPECT_GE(Seconds(t0), 4.5) << "ten tries of 500 ms";
    });
}

// ---- streaming through the exports

// Receives `count` frames and checks each against the simulator's pattern.
void ExpectPatternFrames(void* h, uint32_t width, uint32_t height, uint32_t bytesPerPixel, int count) {
    const uint32_t image = width * height * bytesPerPixel;
    std::vector<uint8_t> buffer(image);
    uint32_t last = 0;
    for (int i = 0; i < count; ++i) {
        _LM_IMAGE_INFO_ info{};
        ASSERT_EQ(LM_GEV_GetOneFrameTimeout(h, buffer.data(), image, &info, 2000), 0u) << "frame " << i;
        ASSERT_EQ(info.nWidth, width);
        ASSERT_EQ(info.nHeight, height);
        ASSERT_EQ(info.nFrameLen, image);
        ASSERT_NE(info.nFrameNum, last) << "a new block each time";
        last = info.nFrameNum;
        ASSERT_EQ(lm::gigesim::findTestPatternMismatch(buffer.data(), image, info.nFrameNum), image)
            << "frame " << i << " block " << info.nFrameNum;
    }
}

// Reads frames with throw-abnormal on until `want` came whole or more than `allowedDrops` were
// dropped for lost packets (a resend that misses its time-out under load); `check` asserts on
// each frame handed out. The number that came whole. The cameras here send a frame every 100 ms
// or less: the wait for one only bounds a machine that stalls the test.
int ReadWholeFrames(void* h, std::vector<uint8_t>& buffer, int want, int allowedDrops,
                    const std::function<void(const _LM_IMAGE_INFO_&)>& check) {
    int good = 0, dropped = 0;
    while (good < want && dropped <= allowedDrops) {
        _LM_IMAGE_INFO_ info{};
        const uint32_t r = LM_GEV_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &info, 5000);
        if (r == LM_E_FRAME_INCOMPLETE) {
            ++dropped;
            continue;
        }
        EXPECT_EQ(r, 0u) << "frame " << good;
        if (r != 0) break;
        check(info);
        if (::testing::Test::HasFatalFailure()) break;
        ++good;
    }
    return good;
}

TEST_F(SimBed, DiscoverConnectConfigureAndStreamByteExactFramesTwice) {
    Start(1, [](unsigned, CameraOptions& c) { c.frameRate = kSanitized ? 25 : 200; });
    InHost([&] {
        void* net = LM_GEV_CreateNetObject();
        ASSERT_NE(net, nullptr);
        _LM_DEVICE_INFO_ devices[4] = {};
        int32_t count = 0;
        ASSERT_EQ(LM_GEV_EnumDevice(net, &count, devices, 4), 0u);
        LM_GEV_DestroyNetObject(net);
        ASSERT_EQ(count, 1);

        Handle handle;
        _LM_IP_INFO_ info{devices[0].nDevIp, devices[0].nMacHigh, devices[0].nMacLow, 3956, devices[0].nHostIp};
        ASSERT_EQ(LM_GEV_ConnectDevice(handle.h, &info, 1, 0), 0u);
        EXPECT_EQ(LM_GEV_IsDriverWorking(handle.h), 0u) << "no driver node here: socket path";

        uint32_t size = 0;
        ASSERT_EQ(LM_GEV_GetGenICamXMLSize(handle.h, &size), 0u);
        std::vector<uint8_t> xml(size);
        uint32_t length = 0;
        ASSERT_EQ(LM_GEV_GetGenICamXML(handle.h, xml.data(), size, &length), 0u);
        EXPECT_NE(std::string(xml.begin(), xml.begin() + length).find("<RegisterDescription"), std::string::npos);
        EXPECT_EQ(LM_GEV_GetGenICamXML(handle.h, xml.data(), length - 1, &length), lmgev::kErrParameter);
        EXPECT_EQ(LM_GEV_GetGenICamZip(handle.h, xml.data(), size, &length), lmgev::kErrSupport);

        _LM_IMAGE_INFO_ sensor{};
        ASSERT_EQ(LM_GEV_GetSensorResolution(handle.h, &sensor), 0u);
        EXPECT_EQ(sensor.nWidth, 2048u);
        _LM_AOI_INFO_ aoi{};
        aoi.nWidth = 2000;
        aoi.nOffsetX = 100;
        EXPECT_EQ(LM_GEV_SetAOIInfo(handle.h, aoi), lmgev::kErrParameter) << "wider than WidthMax";
        aoi = _LM_AOI_INFO_{};
        aoi.nWidth = 320;
        aoi.nHeight = 240;
        aoi.nOffsetX = 16;
        aoi.nOffsetY = 8;
        ASSERT_EQ(LM_GEV_SetAOIInfo(handle.h, aoi), 0u);
        ASSERT_EQ(LM_GEV_SetCurPixelFormat(handle.h, lm::gigesim::kMono8), 0u);
        _LM_AOI_INFO_ back{};
        ASSERT_EQ(LM_GEV_GetAOIInfo(handle.h, &back), 0u);
        EXPECT_EQ(back.nWidth, 320u);
        EXPECT_EQ(back.nHeight, 240u);
        ASSERT_EQ(LM_GEV_SetAcquisitionMode(handle.h, 2), 0u);
        _LM_ACQUISITION_MODE_ mode = 0;
        ASSERT_EQ(LM_GEV_GetAcquisitionMode(handle.h, &mode), 0u);
        EXPECT_EQ(mode, 2u);

        ASSERT_EQ(LM_GEV_StartAcquisition(handle.h), 0u);
        EXPECT_EQ(LM_GEV_SetImageNodeNum(handle.h, 4), lmgev::kErrCallOrder) << "refused while grabbing";
        EXPECT_EQ(LM_GEV_SetResendEnable(handle.h, 1, 10, 50), lmgev::kErrCallOrder);
        std::vector<uint8_t> small(320 * 240 - 2049);
        _LM_IMAGE_INFO_ none{};
        EXPECT_EQ(LM_GEV_GetOneFrameTimeout(handle.h, small.data(), uint32_t(small.size()), &none, 100),
                  LM_E_FRAMEBUF_SMALL);
        ExpectPatternFrames(handle.h, 320, 240, 1, 100);
        _LM_GIGE_NETTRANS_INFO_ stats{};
        ASSERT_EQ(LM_GEV_GetNetTransInfo(handle.h, &stats), 0u);
        if (!kSanitized) {
            EXPECT_EQ(stats.nLostPackets, 0u);
        }
        EXPECT_GT(stats.nReceiveDataSize, 0u);
        ASSERT_EQ(LM_GEV_StopAcquisition(handle.h), 0u);
        EXPECT_FALSE(cameras[0]->streaming());

        aoi.nWidth = 200;
        aoi.nHeight = 100;
        aoi.nOffsetX = 0;
        aoi.nOffsetY = 0;
        ASSERT_EQ(LM_GEV_SetAOIInfo(handle.h, aoi), 0u);
        ASSERT_EQ(LM_GEV_SetCurPixelFormat(handle.h, lm::gigesim::kMono12), 0u);
        ASSERT_EQ(LM_GEV_StartAcquisition(handle.h), 0u);
        ExpectPatternFrames(handle.h, 200, 100, 2, 20);
        ASSERT_EQ(LM_GEV_StopAcquisition(handle.h), 0u);
        EXPECT_EQ(LM_GEV_DisConnectDevice(handle.h), 0u);
        EXPECT_EQ(cameras[0]->readRegister(gvcp::kRegControlPrivilege) & 3u, 0u) << "released";
    });
}

TEST_F(SimBed, ZippedDescriptionIsServedZippedAndPlain) {
    Start(1, [](unsigned, CameraOptions& c) { c.zippedDescription = true; });
    InHost([&] {
        Handle handle;
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u) << "node map built from the zip in memory";
        uint32_t zipped = 0;
        ASSERT_EQ(LM_GEV_GetGenICamXMLSize(handle.h, &zipped), 0u);
        std::vector<uint8_t> zip(zipped);
        uint32_t length = 0;
        ASSERT_EQ(LM_GEV_GetGenICamZip(handle.h, zip.data(), zipped, &length), 0u);
        EXPECT_EQ(zip[0], 'P');
        EXPECT_EQ(zip[1], 'K');
        std::vector<uint8_t> small(16);
        EXPECT_EQ(LM_GEV_GetGenICamXML(handle.h, small.data(), 16, &length), LM_E_FRAMEBUF_SMALL);
        ASSERT_GT(length, zipped) << "the unzipped size is reported";
        std::vector<uint8_t> xml(length);
        ASSERT_EQ(LM_GEV_GetGenICamXML(handle.h, xml.data(), length, &length), 0u);
        EXPECT_NE(std::string(xml.begin(), xml.begin() + length).find("<RegisterDescription"), std::string::npos);
        EXPECT_EQ(LM_GEV_GetCurPixelFormat(handle.h, &length), 0u);
    });
}

TEST_F(SimBed, ResendRecoversDroppedPacketsIntoByteExactFrames) {
    Start(1, [](unsigned, CameraOptions& c) {
        // A modest rate and the longest resend time-out keep this about resend, not about
        // how fast a loaded test machine schedules the receiver.
        c.frameRate = kSanitized ? 10 : 25;
        c.faults.streamDropPermille = 20;
    });
    InHost([&] {
        Handle handle;
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
        EXPECT_EQ(LM_GEV_SetResendEnable(handle.h, 1, 10, 0), lmgev::kErrParameter);
        EXPECT_EQ(LM_GEV_SetResendEnable(handle.h, 1, 10, 1001), lmgev::kErrParameter);
        ASSERT_EQ(LM_GEV_SetResendEnable(handle.h, 1, 50, 1000), 0u);
        ASSERT_EQ(LM_GEV_SetThrowAbnormalImage(handle.h, 1), 0u);
        ASSERT_EQ(LM_GEV_StartAcquisition(handle.h), 0u);
        // Every frame handed out must be whole, and nearly all must be.
        std::vector<uint8_t> buffer(640 * 480);
        const int good = ReadWholeFrames(handle.h, buffer, 30, kSanitized ? 30 : 5, [&](const _LM_IMAGE_INFO_& info) {
            ASSERT_EQ(info.nFrameLen, buffer.size());
            ASSERT_EQ(lm::gigesim::findTestPatternMismatch(buffer.data(), buffer.size(), info.nFrameNum), buffer.size());
        });
        EXPECT_EQ(good, 30);
        EXPECT_GT(cameras[0]->stats().packetsResent, 0u) << "the gaps were asked for again";
        EXPECT_EQ(LM_GEV_StopAcquisition(handle.h), 0u);
    });
}

// A camera with these entries, set to the one it streams images for, must hand out images whole
// (on a lossy link, with the gaps asked for again); set to the other, its JPEG frames.
void SimBed::StreamsImagesThenJpegs(const CompressionEntries& e) {
    const std::string entries =
        e.offName + " " + std::to_string(e.off) + ", " + e.jpegName + " " + std::to_string(e.jpeg);
    SCOPED_TRACE(entries);
    cameras.clear();
    bed.reset();
    Start(1, [&](unsigned, CameraOptions& c) {
        c.compressionOffValue = e.off;
        c.compressionJpegValue = e.jpeg;
        c.compressionOffName = e.offName;
        c.compressionJpegName = e.jpegName;
        // Small frames at a modest rate: about resend and the stream's type, not about how fast
        // a loaded machine schedules the receiver. At 50 per mille nearly every frame loses a
        // packet.
        c.width = 320;
        c.height = 240;
        c.frameRate = kSanitized ? 10 : 25;
        c.firstBlockId = 1;
        c.faults.streamDropPermille = e.dropPermille;
    });
    if (HasFatalFailure()) return;
    InHost([&] {
        SCOPED_TRACE(entries);  // the body runs on a thread of its own
        Handle handle;
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
        ASSERT_EQ(cameras[0]->readRegister(lm::gigesim::kDevCompressionMode), e.off);
        ASSERT_EQ(LM_GEV_SetResendEnable(handle.h, 1, 50, 1000), 0u);
        ASSERT_EQ(LM_GEV_SetThrowAbnormalImage(handle.h, 1), 0u);
        ASSERT_EQ(LM_GEV_StartAcquisition(handle.h), 0u);
        std::vector<uint8_t> buffer(320 * 240);
        const int allowedDrops = kSanitized ? 20 : 5;
        const int images = ReadWholeFrames(handle.h, buffer, 20, allowedDrops, [&](const _LM_IMAGE_INFO_& info) {
            ASSERT_EQ(info.nPixelType, lm::gigesim::kMono8);
            ASSERT_EQ(info.nFrameLen, buffer.size());
            ASSERT_EQ(lm::gigesim::findTestPatternMismatch(buffer.data(), buffer.size(), info.nFrameNum),
                      buffer.size());
        });
        EXPECT_EQ(images, 20);
        if (e.dropPermille) {
            EXPECT_GT(cameras[0]->stats().packetsResent, 0u) << "the gaps were asked for again";
        }
        ASSERT_EQ(LM_GEV_StopAcquisition(handle.h), 0u);

        cameras[0]->setFaults(lm::gigesim::Faults{});
        const uint8_t jpeg[4] = {0, 0, 0, uint8_t(e.jpeg)};  // wire order, as the node map writes it
        ASSERT_EQ(LM_GEV_WriteReg(handle.h, jpeg, lm::gigesim::kDevCompressionMode, 4), 0u);
        ASSERT_EQ(LM_GEV_StartAcquisition(handle.h), 0u);
        const int jpegs = ReadWholeFrames(handle.h, buffer, 10, allowedDrops, [&](const _LM_IMAGE_INFO_& info) {
            ASSERT_EQ(info.nPixelType, lm::gigesim::kJpegPixelType);
            const std::vector<uint8_t> sent = lm::gigesim::encodeTestJpeg(320, 240, info.nFrameNum);
            ASSERT_EQ(info.nFrameLen, sent.size());
            ASSERT_TRUE(std::equal(sent.begin(), sent.end(), buffer.begin())) << "block " << info.nFrameNum;
        });
        EXPECT_EQ(jpegs, 10);
        ASSERT_EQ(LM_GEV_StopAcquisition(handle.h), 0u);
    });
}

// ImageCompressionMode's entries carry whatever values the camera gives them: what the stream
// is (images or JPEG) and how lost packets are asked for again follow the current entry's
// name. Off streams images whole (on a lossy link, with the gaps asked for again); JPEG streams
// the camera's JPEG frames.
TEST_F(SimBed, CompressionModeIsTheEntrysNameWhateverItsValue) {
    for (const CompressionEntries& e :
         {CompressionEntries{"Off", 2, "JPEG", 5, 50}, CompressionEntries{"Off", 1, "JPEG", 0, 0}})
        StreamsImagesThenJpegs(e);
}

// An entry named neither Off nor JPEG is what its value says: 0 streams images (with the gaps
// asked for again), any other value compressed frames.
TEST_F(SimBed, AnEntryOfAnotherNameIsWhatItsValueSays) {
    for (const CompressionEntries& e : {CompressionEntries{"None", 0, "JPEG", 1, 50},
                                        CompressionEntries{"Disabled", 0, "Lossy", 7, 0}})
        StreamsImagesThenJpegs(e);
}

TEST_F(SimBed, StopEndsAFrameWaitInProgress) {
    Start(1, [](unsigned, CameraOptions& c) { c.frameRate = 1; });
    InHost([&] {
        Handle handle;
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
        ASSERT_EQ(LM_GEV_StartAcquisition(handle.h), 0u);
        std::vector<uint8_t> buffer(640 * 480);
        std::atomic<uint32_t> result{0};
        auto t0 = steady_clock::now();
        std::thread waiter([&] {
            _LM_IMAGE_INFO_ info{};
            // The first frame may come at once; the second waits a second.
            LM_GEV_GetOneFrameTimeout(handle.h, buffer.data(), uint32_t(buffer.size()), &info, 5000);
            result = LM_GEV_GetOneFrameTimeout(handle.h, buffer.data(), uint32_t(buffer.size()), &info, 5000);
        });
        std::this_thread::sleep_for(milliseconds(300));
        EXPECT_EQ(LM_GEV_StopAcquisition(handle.h), 0u);
        waiter.join();
        EXPECT_EQ(result.load(), LM_E_NODATA);
        EXPECT_LT(Seconds(t0), 3.0);

    });
}

TEST_F(SimBed, ProbeGivesThePathPacketSize) {
    struct Case {
        unsigned mtu;
        unsigned cameraMtu;  // the path's narrowest link
        uint32_t expected;
    };
    for (const Case& c : {Case{1500, 1500, 1500}, Case{9000, 9000, 8164}, Case{9000, 4000, 3044}}) {
        SCOPED_TRACE(c.mtu);
        StartProbePath(c.mtu, c.cameraMtu);
        if (HasFatalFailure()) return;
        InHost([&] {
            Handle handle;
            ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
            const uint32_t before = cameras[0]->readRegister(gvcp::kRegStreamChannelPacketSize);
            EXPECT_EQ(LM_GEV_GetOptimalPacketSize(handle.h), c.expected);
            EXPECT_EQ(cameras[0]->readRegister(gvcp::kRegStreamChannelPacketSize), before) << "SCPS restored";
            EXPECT_EQ(cameras[0]->readRegister(gvcp::kRegStreamChannelPort), 0u);
            EXPECT_EQ(cameras[0]->readRegister(gvcp::kRegStreamChannelDestination), 0u);
        });
    }
}

// Sends datagrams to the host's stream port for as long as the camera has one set (SCP), from
// sockets in the camera's namespace: one on a third address of the camera's link, one on the
// camera's own address but not its stream source port.
class StreamPortIntruder {
public:
    bool Start(NetnsBed& bed, Camera& camera, uint32_t thirdIp, uint32_t cameraIp) {
        m_camera = &camera;
        bed.runIn(bed.camera(), [&] {
            m_fromThird = lm::netns::BoundUdpSocket(thirdIp);
            m_fromCamera = lm::netns::BoundUdpSocket(cameraIp);
        });
        if (m_fromThird < 0 || m_fromCamera < 0) return false;
        m_thread = std::thread([this] { Run(); });
        return true;
    }
    ~StreamPortIntruder() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        for (int fd : {m_fromThird, m_fromCamera})
            if (fd >= 0) close(fd);
    }
    std::atomic<uint32_t> sentFromThird{0}, sentFromCamera{0};

private:
    void Run() {
        const std::vector<uint8_t> small(100, 0x5A), large(1000, 0xA5);
        while (!m_stop) {
            const uint32_t port = m_camera->readRegister(gvcp::kRegStreamChannelPort) & 0xFFFF;
            const uint32_t ip = m_camera->readRegister(gvcp::kRegStreamChannelDestination);
            if (port && ip) {
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(ip);
                to.sin_port = htons(uint16_t(port));
                for (const auto* d : {&small, &large}) {
                    const auto* where = reinterpret_cast<const sockaddr*>(&to);
                    if (sendto(m_fromThird, d->data(), d->size(), 0, where, sizeof to) > 0) ++sentFromThird;
                    if (sendto(m_fromCamera, d->data(), d->size(), 0, where, sizeof to) > 0) ++sentFromCamera;
                }
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
    }

    Camera* m_camera = nullptr;
    int m_fromThird = -1, m_fromCamera = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Datagrams from other senders reach the stream port while the probe waits for the camera's
// test packets (the path drops those of 8164 to 4068 bytes): the size found is still the path's.
TEST_F(SimBed, ProbeTakesOnlyTheCamerasTestPacket) {
    StartProbePath(9000, 4000);
    if (HasFatalFailure()) return;
    const std::string third = ThirdAddressOnCameraLink();
    ASSERT_FALSE(third.empty());
    StreamPortIntruder intruder;
    ASSERT_TRUE(intruder.Start(*bed, *cameras[0], Ip(third), CamIp()));
    InHost([&] {
        Handle handle;
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
        EXPECT_EQ(LM_GEV_GetOptimalPacketSize(handle.h), 3044u);
    });
    EXPECT_GT(intruder.sentFromThird.load(), 0u);
    EXPECT_GT(intruder.sentFromCamera.load(), 0u);
}

TEST_F(SimBed, EventsReachTheCallbackWithStandardAndExtendedIds) {
    Start(1);
    InHost([&] {
        struct Seen {
            std::mutex m;
            std::vector<uint32_t> numbers;
            static void On(uint32_t n, void* user) {
                auto* s = static_cast<Seen*>(user);
                std::lock_guard<std::mutex> l(s->m);
                s->numbers.push_back(n);
            }
            size_t Count() {
                std::lock_guard<std::mutex> l(m);
                return numbers.size();
            }
        } seen;
        Handle handle;
        EXPECT_EQ(LM_GEV_RegisterEventCallBack(handle.h, &Seen::On, &seen), lmgev::kErrCallOrder) << "no node map";
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
        ASSERT_EQ(LM_GEV_RegisterEventCallBack(handle.h, &Seen::On, &seen), 0u);
        cameras[0]->sendEvent(lm::gigesim::kEventFrameStart);
        auto t0 = steady_clock::now();
        while (seen.Count() < 1 && Seconds(t0) < 3.0) std::this_thread::sleep_for(milliseconds(10));
        cameras[0]->writeRegister(lm::gigesim::kRegGvspConfig, lm::gigesim::kGvspConfig64BitBlockId);
        cameras[0]->sendEvent(lm::gigesim::kEventExposureEnd, 0x100000001ull);
        while (seen.Count() < 2 && Seconds(t0) < 3.0) std::this_thread::sleep_for(milliseconds(10));
        std::this_thread::sleep_for(milliseconds(300));  // an unacknowledged event would come again
        std::lock_guard<std::mutex> l(seen.m);
        EXPECT_EQ(seen.numbers, (std::vector<uint32_t>{4, 1}));
        EXPECT_EQ(cameras[0]->stats().eventsAcknowledged, 2u);
    });
}

TEST_F(SimBed, CameraLostDuringAcquisitionRaisesTheExceptionAndLaterCallsFailCleanly) {
    Start(1, [](unsigned, CameraOptions& c) {
        c.heartbeatMs = 1000;
        c.frameRate = 50;
    });
    InHost([&] {
        std::atomic<uint32_t> code{0};
        Handle handle;
        ASSERT_EQ(LM_GEV_RegisterExceptionCallBack(handle.h, &StoreExceptionCode, &code), 0u);
        ASSERT_EQ(handle.Connect(HostIp(), CamIp(), 1), 0u);
        ASSERT_EQ(LM_GEV_StartAcquisition(handle.h), 0u);
        ExpectPatternFrames(handle.h, 640, 480, 1, 5);
        std::atomic<bool> waiting{true};
        std::atomic<uint32_t> last{0};
        std::thread reader([&] {
            std::vector<uint8_t> buffer(640 * 480);
            _LM_IMAGE_INFO_ info{};
            while (waiting) {
                last = LM_GEV_GetOneFrameTimeout(handle.h, buffer.data(), uint32_t(buffer.size()), &info, 500);
                if (last == LM_E_NODATA) break;
            }
        });
        cameras[0]->setSilent(true);
        auto t0 = steady_clock::now();
        while (code.load() == 0 && Seconds(t0) < 8.0) std::this_thread::sleep_for(milliseconds(10));
        EXPECT_EQ(code.load(), 0x8001u);
        waiting = false;
        reader.join();
        EXPECT_EQ(last.load(), LM_E_NODATA);
        std::vector<uint8_t> buffer(640 * 480);
        _LM_IMAGE_INFO_ info{};
        EXPECT_EQ(LM_GEV_GetOneFrameTimeout(handle.h, buffer.data(), uint32_t(buffer.size()), &info, 100),
                  LM_E_NODATA);
        EXPECT_NE(LM_GEV_StartAcquisition(handle.h), 0u);
        EXPECT_NE(LM_GEV_StopAcquisition(handle.h), 0u);
        EXPECT_EQ(LM_GEV_DisConnectDevice(handle.h), lmgev::kErrNetwork);
    });
}

TEST_F(SimBed, ASecondProcessCannotTakeAControlledCamera) {
    Start(1);
    InHost([&] {
        Handle first;
        ASSERT_EQ(first.Connect(HostIp(), CamIp(), 3), 0u);
        // Another program of this library, in the same host namespace.
        std::string answer;
        bed->runCommandIn(bed->host(), {LM_GEV_CONNECT_PROBE, IpText(HostIp()), IpText(CamIp()), "1"}, &answer);
        EXPECT_NE(answer.find("80000203"), std::string::npos) << answer;
        answer.clear();
        bed->runCommandIn(bed->host(), {LM_GEV_CONNECT_PROBE, IpText(HostIp()), IpText(CamIp()), "7"}, &answer);
        EXPECT_NE(answer.find("result 0"), std::string::npos) << "monitoring is allowed: " << answer;
    });
}

}  // namespace
