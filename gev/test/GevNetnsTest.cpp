// Discovery, accessibility, force IP, register and memory access and the
// keep-alive against real peers (Aravis's fake GigE camera and small scripted
// responders), each inside network namespaces the test creates.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <signal.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "CGigEVisionGVCP.h"
#include "CNetUdp.h"
#include "GevResult.h"
#include "GvcpProtocol.h"
#include "LmGevLink.h"
#include "netns/NetnsBed.h"

namespace {

using namespace std::chrono;
using lm::netns::BedOptions;
using lm::netns::ChildProcess;
using lm::netns::NetnsBed;

const char* kFakeCamera = "arv-fake-gv-camera-0.8";

double Seconds(steady_clock::time_point t0) { return duration<double>(steady_clock::now() - t0).count(); }

uint32_t Ip(const std::string& text) {
    in_addr a{};
    inet_pton(AF_INET, text.c_str(), &a);
    return ntohl(a.s_addr);
}

bool HaveProgram(const std::string& name) { return ChildProcess::run({"sh", "-c", "command -v " + name}) == 0; }

// Only loopback and the bed's own links may exist where discovery broadcasts.
bool OnlyOwnInterfaces(const NetnsBed& bed, unsigned links) {
    bool own = true;
    if (struct if_nameindex* list = if_nameindex()) {
        for (struct if_nameindex* i = list; i->if_index != 0; ++i) {
            bool known = std::string(i->if_name) == "lo";
            for (unsigned k = 0; k < links; ++k) known |= bed.hostInterface(k) == i->if_name;
            own &= known;
        }
        if_freenameindex(list);
    }
    return own;
}

// A bed of `links` camera namespaces; the test body runs in the host namespace.
class Bed {
public:
    explicit Bed(unsigned links, bool loopbackOnly = false) : m_links(loopbackOnly ? 0 : links) {
        BedOptions o;
        o.cameras = links;
        o.loopbackOnly = loopbackOnly;
        bed = std::make_unique<NetnsBed>(o);
    }
    bool Ok() const { return bed->ok(); }
    uint32_t HostIp(unsigned k) const { return Ip(bed->hostIp(k)); }
    uint32_t CamIp(unsigned k) const { return Ip(bed->cameraIp(k)); }
    // Runs the body inside the host namespace, after checking that it is private.
    void InHost(const std::function<void()>& body) {
        ASSERT_TRUE(bed->runIn(bed->host(), [&] {
            ASSERT_TRUE(OnlyOwnInterfaces(*bed, m_links));
            body();
        }));
    }
    // Waits until something listens on UDP port in camera namespace k.
    bool WaitUdpListener(unsigned k, uint16_t port) {
        for (int i = 0; i < 100; ++i) {
            std::string out;
            bed->runCommandIn(bed->camera(k), {"ss", "-H", "-uln", "sport = :" + std::to_string(port)}, &out);
            if (out.find(':') != std::string::npos) return true;
            std::this_thread::sleep_for(milliseconds(50));
        }
        return false;
    }
    std::unique_ptr<NetnsBed> bed;

private:
    unsigned m_links;
};

class AravisBed : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!NetnsBed::supported(&why)) GTEST_SKIP() << why;
        if (!HaveProgram(kFakeCamera)) GTEST_SKIP() << kFakeCamera << " missing (aravis-tools)";
    }
    // Brings up `cameras` links, each with one fake camera (serial GV0<k>).
    void StartCameras(unsigned cameras) {
        bed = std::make_unique<Bed>(cameras);
        ASSERT_TRUE(bed->Ok()) << bed->bed->error();
        for (unsigned k = 0; k < cameras; ++k) {
            // `ip netns exec` runs the camera in its own process: this pid is the camera's.
            fakes.push_back(bed->bed->spawnIn(bed->bed->camera(k), {kFakeCamera, "-i", bed->bed->cameraInterface(k),
                                                                    "-s", "GV0" + std::to_string(k)}));
            ASSERT_TRUE(bed->WaitUdpListener(k, gvcp::kPort)) << "fake camera " << k << " did not start";
        }
    }
    uint32_t HostIp(unsigned k = 0) const { return bed->HostIp(k); }
    uint32_t CamIp(unsigned k = 0) const { return bed->CamIp(k); }

    std::unique_ptr<Bed> bed;
    std::vector<ChildProcess> fakes;  // stopped before the bed goes
};

// A control channel to a device, as a connection pairs it.
struct Control {
    Control(uint32_t hostIp, uint32_t devIp) {
        EXPECT_EQ(net.UDP_InitSocket(1, 0), 0);
        EXPECT_EQ(net.SetConnect(hostIp, 0, devIp, gvcp::kPort), 0);
        _LM_IP_INFO_ info{devIp, 0, 0, gvcp::kPort, hostIp};
        gvcp.GVCP_SetDeviceIpInfo(&info);
        gvcp.GVCP_SetNetObject(&net);
    }
    CNetUdp net;
    CGigEVisionGVCP gvcp;
};

TEST_F(AravisBed, DiscoveryFindsEveryCameraOnTwoInterfaces) {
    StartCameras(2);
    bed->InHost([&] {
        void* net = LM_GEV_CreateNetObject();
        ASSERT_NE(net, nullptr);
        _LM_DEVICE_INFO_ devices[256];
        std::memset(devices, 0, sizeof(devices));
        int32_t count = 0;
        ASSERT_EQ(LM_GEV_EnumDevice(net, &count, devices, 256), 0u);
        ASSERT_EQ(count, 2);
        for (int k = 0; k < 2; ++k) {
            const _LM_DEVICE_INFO_* d = nullptr;
            for (int i = 0; i < 2; ++i)
                if (devices[i].nDevIp == CamIp(k)) d = &devices[i];
            ASSERT_NE(d, nullptr) << "camera " << k;
            EXPECT_EQ(d->nHostIp, HostIp(k)) << "answer attributed to the interface it came in on";
            EXPECT_EQ(d->nDevPort, 3956u);
            EXPECT_EQ(d->nCurrentIp, CamIp(k));
            EXPECT_EQ(std::string(d->chSerialNumber, strnlen(d->chSerialNumber, 16)), "GV0" + std::to_string(k));
            EXPECT_EQ(std::string(d->chManufacturerName, strnlen(d->chManufacturerName, 32)), "Aravis");
        }

        // Counting goes on past the records' room; records null only counts.
        _LM_DEVICE_INFO_ one[2];
        std::memset(one, 0, sizeof(one));
        count = 0;
        ASSERT_EQ(LM_GEV_EnumDevice(net, &count, one, 1), 0u);
        EXPECT_EQ(count, 2);
        EXPECT_NE(one[0].nDevIp, 0u);
        EXPECT_EQ(one[1].nDevIp, 0u);
        count = 0;
        ASSERT_EQ(LM_GEV_EnumDevice(net, &count, nullptr, 0), 0u);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(LM_GEV_EnumDevice(nullptr, &count, nullptr, 0), lmgev::kErrParameter);
        EXPECT_EQ(LM_GEV_EnumDevice(net, nullptr, nullptr, 0), lmgev::kErrParameter);

        // One address: the camera answers; a silent address fails after one budget.
        _LM_DEVICE_INFO_ d{};
        ASSERT_EQ(LM_GEV_GetDeviceInfo(net, CamIp(1), &d), 0u);
        EXPECT_EQ(d.nDevIp, CamIp(1));
        EXPECT_EQ(d.nHostIp, HostIp(1));
        auto t0 = steady_clock::now();
        EXPECT_EQ(LM_GEV_GetDeviceInfo(net, CamIp(1) + 50, &d), lmgev::kErrNetwork);
        EXPECT_LT(Seconds(t0), 1.0);
        EXPECT_EQ(LM_GEV_GetDeviceInfo(net, CamIp(1), nullptr), 0u);
        EXPECT_EQ(LM_GEV_DestroyNetObject(net), 0u);
        EXPECT_EQ(LM_GEV_DestroyNetObject(nullptr), 0u);
    });
}

// Sends broken answers from a second address on camera k's link to the port
// the host's discovery socket on that link is bound to.
class DiscoveryJammer {
public:
    DiscoveryJammer(Bed& bed, unsigned k) : m_bed(bed), m_k(k) {
        const std::string cam = bed.bed->cameraIp(k);
        m_from = cam.substr(0, cam.rfind('.')) + ".3";
        ok = bed.bed->runCommandIn(bed.bed->camera(k), {"ip", "addr", "add", m_from + "/24", "dev",
                                                        bed.bed->cameraInterface(k)}) == 0;
    }
    ~DiscoveryJammer() { Stop(); }
    // The discovery socket's port, found among the host's UDP sockets on link k.
    bool FindTarget() {
        std::string out;
        m_bed.bed->runCommandIn(m_bed.bed->host(), {"ss", "-H", "-uan", "src", m_bed.bed->hostIp(m_k)}, &out);
        const size_t colon = out.find(m_bed.bed->hostIp(m_k) + ":");
        if (colon == std::string::npos) return false;
        m_port = static_cast<uint16_t>(std::stoi(out.substr(colon + m_bed.bed->hostIp(m_k).size() + 1)));
        return m_port != 0;
    }
    // The kinds of datagram a burst is made of: empty, cut short, only a header,
    // half a discovery acknowledge, a failed one and one of another request.
    static constexpr const char* kKinds[] = {"empty",     "3 bytes",       "a header",
                                             "100 bytes", "failed status", "another id"};
    static constexpr int kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);
    // Bursts of that kind only from now on; -1: of every kind.
    void Only(int kind) { m_kind = kind; }
    // One burst: empty datagrams and acknowledges cut short, mislabelled or failed.
    void Burst() {
        m_bed.bed->runIn(m_bed.bed->camera(m_k), [&] { SendBurst(); });
    }
    // Bursts every few milliseconds until Stop.
    void StartFlood() {
        Stop();
        m_stop = false;
        m_flood = std::thread([this] {
            m_bed.bed->runIn(m_bed.bed->camera(m_k), [&] {
                while (!m_stop) {
                    SendBurst();
                    std::this_thread::sleep_for(milliseconds(15));
                }
            });
        });
    }
    void Stop() {
        m_stop = true;
        if (m_flood.joinable()) m_flood.join();
    }
    bool ok = false;
    std::atomic<int> sent{0};

private:
    void SendBurst() {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        inet_pton(AF_INET, m_from.c_str(), &src.sin_addr);
        sockaddr_in dst{};
        dst.sin_family = AF_INET;
        dst.sin_port = htons(m_port);
        inet_pton(AF_INET, m_bed.bed->hostIp(m_k).c_str(), &dst.sin_addr);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof(src)) == 0) {
            uint8_t ack[256] = {};
            gvcp::PutU16(ack + 2, gvcp::kDiscoveryAck);
            gvcp::PutU16(ack + 4, 248);
            gvcp::PutU16(ack + 6, 1);
            uint8_t failed[256];
            std::memcpy(failed, ack, sizeof(ack));
            gvcp::PutU16(failed, 0x8001);
            uint8_t wrongId[256];
            std::memcpy(wrongId, ack, sizeof(ack));
            gvcp::PutU16(wrongId + 6, 0x4242);
            const std::pair<const uint8_t*, size_t> kinds[kKindCount] = {
                {ack, 0}, {ack, 3}, {ack, 8}, {ack, 100}, {failed, 256}, {wrongId, 256}};
            for (int round = 0; round < 4; ++round)
                for (int k = 0; k < kKindCount; ++k)
                    if ((m_kind < 0 || m_kind == k) &&
                        sendto(fd, kinds[k].first, kinds[k].second, 0, reinterpret_cast<sockaddr*>(&dst), sizeof(dst)) >= 0)
                        ++sent;
        }
        if (fd >= 0) close(fd);
    }
    Bed& m_bed;
    unsigned m_k;
    std::string m_from;
    uint16_t m_port = 0;
    std::atomic<int> m_kind{-1};
    std::atomic<bool> m_stop{false};
    std::thread m_flood;
};

// Empty and broken datagrams queued before a discovery, or arriving during
// one, neither end it early nor hide the camera from later ones.
TEST_F(AravisBed, EmptyAndBrokenAnswersHideNoCamera) {
    StartCameras(1);
    DiscoveryJammer jam(*bed, 0);
    ASSERT_TRUE(jam.ok);
    bed->InHost([&] {
        void* net = LM_GEV_CreateNetObject();
        ASSERT_NE(net, nullptr);
        ASSERT_TRUE(jam.FindTarget());
        auto findsCamera = [&](const char* when, int round) {
            SCOPED_TRACE(std::string(when) + " " + std::to_string(round));
            _LM_DEVICE_INFO_ devices[8];
            std::memset(devices, 0, sizeof(devices));
            int32_t count = 0;
            ASSERT_EQ(LM_GEV_EnumDevice(net, &count, devices, 8), 0u);
            ASSERT_EQ(count, 1);
            EXPECT_EQ(devices[0].nDevIp, CamIp());
            EXPECT_EQ(std::string(devices[0].chSerialNumber, strnlen(devices[0].chSerialNumber, 16)), "GV00");
        };
        jam.Burst();
        std::this_thread::sleep_for(milliseconds(100));  // the burst is queued before the request
        findsCamera("after a burst", 1);
        jam.StartFlood();
        for (int i = 2; i <= 4; ++i) findsCamera("during a flood", i);
        _LM_DEVICE_INFO_ d{};
        EXPECT_EQ(LM_GEV_GetDeviceInfo(net, CamIp(), &d), 0u);
        EXPECT_EQ(d.nDevIp, CamIp());
        jam.Stop();
        jam.Burst();
        std::this_thread::sleep_for(milliseconds(100));
        for (int i = 5; i <= 7; ++i) findsCamera("after the flood", i);
        d = {};
        EXPECT_EQ(LM_GEV_GetDeviceInfo(net, CamIp(), &d), 0u);
        EXPECT_EQ(d.nDevIp, CamIp());
        EXPECT_GT(jam.sent.load(), 100);
        EXPECT_EQ(LM_GEV_DestroyNetObject(net), 0u);
    });
}

// Datagrams of any kind flooding one interface neither hide the camera on the
// other from discovery or from the one-address query, nor hold either of them:
// discovery ends one read budget after the last camera's answer, and the query
// of a silent address after one budget.
TEST_F(AravisBed, JunkFloodingOneInterfaceNeitherHidesACameraOnAnotherNorHoldsTheWait) {
    StartCameras(2);
    DiscoveryJammer jam(*bed, 0);
    ASSERT_TRUE(jam.ok);
    bed->InHost([&] {
        void* net = LM_GEV_CreateNetObject();
        ASSERT_NE(net, nullptr);
        ASSERT_TRUE(jam.FindTarget());
        for (int kind = 0; kind < DiscoveryJammer::kKindCount; ++kind) {
            SCOPED_TRACE(DiscoveryJammer::kKinds[kind]);
            jam.Only(kind);
            jam.StartFlood();
            std::this_thread::sleep_for(milliseconds(50));
            _LM_DEVICE_INFO_ devices[8];
            std::memset(devices, 0, sizeof(devices));
            int32_t count = 0;
            auto t0 = steady_clock::now();
            ASSERT_EQ(LM_GEV_EnumDevice(net, &count, devices, 8), 0u);
            EXPECT_LT(Seconds(t0), 1.5) << "the flood held the discovery";
            EXPECT_EQ(count, 2);
            for (int k = 0; k < 2; ++k) {
                const auto isCamera = [&](const _LM_DEVICE_INFO_& d) { return d.nDevIp == CamIp(k); };
                EXPECT_TRUE(std::any_of(devices, devices + 2, isCamera)) << "camera " << k << " not found";
            }
            _LM_DEVICE_INFO_ d{};
            EXPECT_EQ(LM_GEV_GetDeviceInfo(net, CamIp(1), &d), 0u);
            EXPECT_EQ(d.nDevIp, CamIp(1));
            t0 = steady_clock::now();
            EXPECT_EQ(LM_GEV_GetDeviceInfo(net, CamIp(1) + 50, &d), lmgev::kErrNetwork);
            EXPECT_LT(Seconds(t0), 1.0) << "the flood held the query";
            jam.Stop();
        }
        EXPECT_GT(jam.sent.load(), 100);
        EXPECT_EQ(LM_GEV_DestroyNetObject(net), 0u);
    });
}

TEST_F(AravisBed, AccessibilityOfAFreeAControlledAndASilentCamera) {
    StartCameras(1);
    bed->InHost([&] {
        const uint32_t host = HostIp(0), cam = CamIp(0);
        EXPECT_EQ(LM_GEV_IsDeviceAccessible(host, cam, 1), 0u);
        EXPECT_EQ(LM_GEV_IsDeviceAccessible(host, cam + 50, 1), lmgev::kErrNetwork);

        Control ctl(host, cam);
        ASSERT_EQ(ctl.gvcp.GVCP_SetAccessPrivilege(CGigEVisionGVCP::kAccessControl, 0), 0u);
        EXPECT_EQ(LM_GEV_IsDeviceAccessible(host, cam, 1), lmgev::kErrAccessDenied);
        EXPECT_EQ(LM_GEV_IsDeviceAccessible(host, cam, 7), 0u) << "monitoring beside a control holder";
        EXPECT_EQ(ctl.gvcp.GVCP_ReleasePrivilege(), 0u);
        EXPECT_EQ(LM_GEV_IsDeviceAccessible(host, cam, 1), 0u);
    });
}

TEST_F(AravisBed, RegistersMemoryAndDescriptionRoundTrip) {
    StartCameras(1);
    bed->InHost([&] {
        Control ctl(HostIp(0), CamIp(0));
        ASSERT_EQ(ctl.gvcp.GVCP_SetAccessPrivilege(CGigEVisionGVCP::kAccessExclusive, 0), 0u);
        uint32_t v = 0;
        ASSERT_EQ(ctl.gvcp.GVCP_ReadReg(gvcp::kRegHeartbeatTimeout, &v), 0u);
        EXPECT_EQ(v, 3000u);
        ASSERT_EQ(ctl.gvcp.GVCP_ReadReg(gvcp::kRegControlPrivilege, &v), 0u);
        EXPECT_EQ(v, 1u);

        _LM_XML_STORE_INFO_ rec{};
        ASSERT_EQ(ctl.gvcp.GVCP_GetLocalXmlInfo(&rec), 0u);
        EXPECT_STREQ(rec.chFileName, "arv-fake-camera.xml");
        EXPECT_EQ(rec.nZip, 0u);
        EXPECT_EQ(rec.nAddress, 0x10000u);
        ASSERT_GT(rec.nLength, 1000u);
        std::vector<uint8_t> xml(rec.nLength);
        uint32_t read = 0;
        ASSERT_EQ(ctl.gvcp.GVCP_ReadMem(rec.nAddress, rec.nLength, xml.data(), rec.nLength, &read), 0u);
        EXPECT_EQ(read, rec.nLength);
        std::ifstream f(LM_TESTBED_DIR "/arv-fake-camera.xml", std::ios::binary);
        if (f) {
            std::vector<uint8_t> expected((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            ASSERT_GE(xml.size(), expected.size());
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), xml.begin())) << "description differs";
        }

        // This peer acknowledges WRITEMEM with an index of 0 (its index sits in the
        // wrong bytes): the write must end as busy after a few rounds, not spin.
        std::vector<uint8_t> data(1200);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 5);
        const uint32_t scratch = rec.nAddress;  // the description's own memory
        uint16_t written = 0;
        EXPECT_EQ(ctl.gvcp.GVCP_WriteMem(scratch, data.data(), 1200, &written), lmgev::kErrBusy);
        EXPECT_EQ(written, 0);
        EXPECT_EQ(ctl.gvcp.GVCP_ReleasePrivilege(), 0u);
    });
}

// The whole road through the exports against another implementation of the
// camera side. Its description has no WidthMax, so the region shortcut fails
// as a GenApi failure and the camera's own size is streamed.
TEST_F(AravisBed, ConnectDescriptionAndStreamThroughTheExports) {
    StartCameras(1);
    bed->InHost([&] {
        void* h = nullptr;
        ASSERT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u);
        _LM_IP_INFO_ info{CamIp(0), 0, 0, gvcp::kPort, HostIp(0)};
        ASSERT_EQ(LM_GEV_ConnectDevice(h, &info, 1, 0), 0u);
        uint32_t size = 0;
        ASSERT_EQ(LM_GEV_GetGenICamXMLSize(h, &size), 0u);
        std::vector<uint8_t> xml(size);
        uint32_t length = 0;
        ASSERT_EQ(LM_GEV_GetGenICamXML(h, xml.data(), size, &length), 0u);
        EXPECT_NE(std::string(xml.begin(), xml.begin() + length).find("TLParamsLocked"), std::string::npos);

        _LM_AOI_INFO_ aoi{};
        aoi.nWidth = 256;
        aoi.nHeight = 128;
        EXPECT_EQ(LM_GEV_SetAOIInfo(h, aoi), lmgev::kErrGenICam) << "no WidthMax in this description";
        ASSERT_EQ(LM_GEV_GetAOIInfo(h, &aoi), 0u);
        ASSERT_GT(aoi.nWidth, 0u);
        for (uint32_t format : {0x01080001u, 0x01100007u}) {  // Mono8, Mono16
            SCOPED_TRACE(format);
            ASSERT_EQ(LM_GEV_SetCurPixelFormat(h, format), 0u);
            uint32_t back = 0;
            ASSERT_EQ(LM_GEV_GetCurPixelFormat(h, &back), 0u);
            EXPECT_EQ(back, format);
            const uint32_t image = aoi.nWidth * aoi.nHeight * ((format >> 16) & 0xFF) / 8;
            std::vector<uint8_t> buffer(image);
            ASSERT_EQ(LM_GEV_StartAcquisition(h), 0u);
            const int frames = format == 0x01080001u ? 100 : 10;
            for (int i = 0; i < frames; ++i) {
                _LM_IMAGE_INFO_ frame{};
                ASSERT_EQ(LM_GEV_GetOneFrameTimeout(h, buffer.data(), image, &frame, 3000), 0u) << "frame " << i;
                ASSERT_EQ(frame.nWidth, aoi.nWidth);
                ASSERT_EQ(frame.nHeight, aoi.nHeight);
                ASSERT_EQ(frame.nPixelType, format);
                ASSERT_EQ(frame.nFrameLen, image);
            }
            // This peer sends a trailer height of 0; its frames are complete
            // all the same. (Lost frames are not compared: its block ids do
            // not start at 1.)
            _LM_GIGE_NETTRANS_INFO_ stats{};
            ASSERT_EQ(LM_GEV_GetNetTransInfo(h, &stats), 0u);
            EXPECT_GT(stats.nReceiveDataSize, 0u);
            EXPECT_EQ(stats.nLostPackets, 0u);
            EXPECT_EQ(LM_GEV_StopAcquisition(h), 0u);
        }
        EXPECT_EQ(LM_GEV_DisConnectDevice(h), 0u);
        EXPECT_EQ(LM_GEV_DestroyHandle(h), 0u);
    });
}

TEST_F(AravisBed, KeepAliveHoldsControlThenDeclaresASilentCameraLost) {
    StartCameras(1);
    bed->InHost([&] {
        Control ctl(HostIp(0), CamIp(0));
        struct Probe {
            static void On(uint32_t code, void* user) { static_cast<std::atomic<uint32_t>*>(user)->store(code); }
        };
        std::atomic<uint32_t> code{0};
        ctl.gvcp.RegisterExceptionCallBack(&Probe::On, &code);
        ASSERT_EQ(ctl.gvcp.GVCP_SetAccessPrivilege(CGigEVisionGVCP::kAccessControl, 0), 0u);
        ASSERT_EQ(ctl.gvcp.GVCP_WriteReg(gvcp::kRegHeartbeatTimeout, 1000), 0u);
        ASSERT_EQ(ctl.gvcp.GVCP_StartKeepAlive(), 0u);
        EXPECT_EQ(ctl.gvcp.GVCP_GetHeartbeatTimeout(), 1000u);

        // Several heartbeat periods: the camera would drop a silent controller after 1 s.
        std::this_thread::sleep_for(milliseconds(3500));
        EXPECT_EQ(code.load(), 0u);
        EXPECT_EQ(LM_GEV_IsDeviceAccessible(HostIp(0), CamIp(0), 1), lmgev::kErrAccessDenied)
            << "control still held";

        // The camera stops answering: loss within the heartbeat time-out plus the last checks.
        ASSERT_EQ(kill(fakes[0].pid(), SIGSTOP), 0);
        auto t0 = steady_clock::now();
        while (code.load() == 0 && Seconds(t0) < 5.0) std::this_thread::sleep_for(milliseconds(10));
        kill(fakes[0].pid(), SIGCONT);
        EXPECT_EQ(code.load(), lmgev::kExceptionDeviceLost);
        EXPECT_GE(Seconds(t0), 0.9);
        EXPECT_LT(Seconds(t0), 3.5);
        uint32_t v;
        EXPECT_EQ(ctl.gvcp.GVCP_ReadReg(0, &v), lmgev::kErrNetwork);
    });
}

// The frame-number lines of tshark's output (it also prints notes of its own).
std::string FrameNumbers(const std::string& output) {
    std::string numbers, line;
    std::istringstream in(output);
    while (std::getline(in, line))
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) numbers += line + "\n";
    return numbers;
}

std::string ReadText(const std::string& path) {
    std::ifstream f(path);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// tshark's GVCP dissector, an independent decoder, reads every command the
// library builds without finding a malformed packet.
TEST_F(AravisBed, EveryCommandWeSendDecodesCleanly) {
    for (const char* tool : {"tcpdump", "tshark"})
        if (!HaveProgram(tool)) GTEST_SKIP() << tool << " missing";
    StartCameras(1);
    char dir[] = "/tmp/lm_gev_capXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string pcap = std::string(dir) + "/gvcp.pcap";
    ChildProcess dump = bed->bed->spawnIn(bed->bed->host(), {"tcpdump", "-i", bed->bed->hostInterface(0), "-U",
                                                              "--immediate-mode", "-w", pcap, "udp"});
    for (int i = 0; i < 100 && ReadText(pcap).size() < 24; ++i) std::this_thread::sleep_for(milliseconds(20));
    std::this_thread::sleep_for(milliseconds(300));
    bed->InHost([&] {
        void* netObject = LM_GEV_CreateNetObject();
        int32_t count = 0;
        EXPECT_EQ(LM_GEV_EnumDevice(netObject, &count, nullptr, 0), 0u);
        LM_GEV_DestroyNetObject(netObject);

        Control ctl(HostIp(0), CamIp(0));
        ASSERT_EQ(ctl.gvcp.GVCP_SetCmdTimeout(50), 0u);
        EXPECT_EQ(ctl.gvcp.GVCP_SetAccessPrivilege(CGigEVisionGVCP::kAccessControl, 0), 0u);
        uint32_t v = 0;
        EXPECT_EQ(ctl.gvcp.GVCP_ReadReg(gvcp::kRegHeartbeatTimeout, &v), 0u);
        uint8_t mem[600];
        uint32_t read = 0;
        EXPECT_EQ(ctl.gvcp.GVCP_ReadMem(0x10000, 600, mem, sizeof(mem), &read), 0u);
        uint16_t written = 0;
        ctl.gvcp.GVCP_WriteMem(0x10000, mem, 6, &written);
        ctl.gvcp.GVCP_PacketResend(0, 0x1234, 1, 3);
        ctl.gvcp.GVCP_PacketResend_V20(0, 0x123456789ll, 1, 3);
        ctl.gvcp.GVCP_Action(1, 2, 3, 0);
        ctl.gvcp.GVCP_Event(_LM_EVENT_PARAM_{0x9001, 0, 7, 8});
        ctl.net.SetUsedIp(HostIp(0));
        ctl.gvcp.GVCP_ForceIp(0x0002, 0x4C4D0001, CamIp(0) + 1, 0xFFFFFF00, 0);
        EXPECT_EQ(LM_GEV_IsDeviceAccessible(HostIp(0), CamIp(0), 7), 0u);
        std::this_thread::sleep_for(milliseconds(200));
    });
    dump.stop();
    std::string bad, seen;
    ASSERT_EQ(ChildProcess::run({"tshark", "-r", pcap, "-Y", "_ws.malformed || _ws.expert.severity >= error", "-T",
                                 "fields", "-e", "frame.number"}, &bad), 0);
    EXPECT_EQ(FrameNumbers(bad), "") << "malformed frames in " << pcap;
    ASSERT_EQ(ChildProcess::run({"tshark", "-r", pcap, "-Y", "gvcp.cmd.command", "-T", "fields", "-e",
                                 "gvcp.cmd.command"}, &seen), 0);
    for (const char* command : {"0x0002", "0x0004", "0x0040", "0x0080", "0x0082", "0x0084", "0x0086", "0x00c0", "0x0100"})
        EXPECT_NE(seen.find(command), std::string::npos) << "no " << command << " decoded";
    if (!HasFailure()) ChildProcess::run({"rm", "-rf", dir});
}

// ---- force IP over a namespace with only loopback -------------------------

// A device for force IP and the accessibility probe: listens on 0.0.0.0:3956,
// answers each FORCEIP from a socket bound to the address it chooses and each
// READREG of the privilege register (free) from its own. With junk, every
// answer is preceded by datagrams that answer nothing: empty, short, garbage
// and an acknowledge of another id.
class GvcpResponder {
    using Bytes = std::vector<uint8_t>;

public:
    enum Mode { kFromNewAddress, kFromOldAddress, kSilent, kWrongAck };
    explicit GvcpResponder(Mode mode, bool junk = false) : m_mode(mode), m_junk(junk) {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(gvcp::kPort);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) throw std::runtime_error("bind 3956");
        m_thread = std::thread([this] { Run(); });
    }
    ~GvcpResponder() {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    std::atomic<int> commands{0};
    std::atomic<uint32_t> newIp{0};

private:
    static Bytes Ack(uint16_t code, uint16_t id, const Bytes& payload = {}) {
        Bytes a(8 + payload.size());
        gvcp::PutU16(&a[2], code);
        gvcp::PutU16(&a[4], static_cast<uint16_t>(payload.size()));
        gvcp::PutU16(&a[6], id);
        std::copy(payload.begin(), payload.end(), a.begin() + 8);
        return a;
    }
    void Answer(int s, const sockaddr_in& to, uint16_t code, uint16_t id, const Bytes& payload) {
        std::vector<Bytes> out;
        if (m_junk) out = {Bytes{}, Bytes{0x00, 0x00, 0x00, 0x05}, Bytes(24, 0xFF), Ack(code, uint16_t(id + 1), payload)};
        if (m_mode != kSilent) out.push_back(Ack(m_mode == kWrongAck ? gvcp::kReadRegAck : code, id, payload));
        for (const Bytes& d : out) sendto(s, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
    void Run() {
        uint8_t buf[600];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            sockaddr_in from{};
            socklen_t len = sizeof(from);
            ssize_t n = recvfrom(m_fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n >= 12 && gvcp::GetU16(buf + 2) == gvcp::kReadRegCmd && gvcp::GetU32(buf + 8) == gvcp::kRegControlPrivilege) {
                ++commands;
                Answer(m_fd, from, gvcp::kReadRegAck, gvcp::GetU16(buf + 6), Bytes(4, 0));
                continue;
            }
            if (n < 64 || gvcp::GetU16(buf + 2) != gvcp::kForceIpCmd) continue;
            ++commands;
            newIp = gvcp::GetU32(buf + 28);
            int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in src{};
            src.sin_family = AF_INET;
            src.sin_addr.s_addr = htonl(m_mode == kFromOldAddress ? 0x7F000002 : newIp.load());
            bind(s, reinterpret_cast<sockaddr*>(&src), sizeof(src));
            Answer(s, from, gvcp::kForceIpAck, gvcp::GetU16(buf + 6), {});
            close(s);
        }
    }
    Mode m_mode;
    bool m_junk;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Datagrams that are no acknowledge of the command (empty, short, garbage,
// another id) neither end nor shorten the wait: the answer behind them is
// taken, and without one the wait lasts its 500 ms.
TEST(GevForceIp, AnswersAreCheckedAgainstTheNewAddress) {
    std::string why;
    if (!NetnsBed::supported(&why)) GTEST_SKIP() << why;
    Bed bed(1, true);  // one namespace with only loopback
    ASSERT_TRUE(bed.Ok()) << bed.bed->error();
    bed.InHost([&] {
        constexpr uint32_t kNew = 0x7F000009;
        const struct {
            GvcpResponder::Mode mode;
            bool junk;
            uint32_t code;
        } cases[] = {{GvcpResponder::kFromNewAddress, false, 0},
                     {GvcpResponder::kFromOldAddress, false, lmgev::kErrParameter},
                     {GvcpResponder::kSilent, false, lmgev::kErrBusy},
                     {GvcpResponder::kWrongAck, false, lmgev::kErrPacket},
                     {GvcpResponder::kFromNewAddress, true, 0},
                     {GvcpResponder::kSilent, true, lmgev::kErrBusy}};
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.junk ? " after junk" : ""));
            GvcpResponder dev(c.mode, c.junk);
            CNetUdp net;
            ASSERT_EQ(net.UDP_InitSocket(1, 0), 0);
            net.SetUsedIp(0x7F000001);  // send through the loopback interface's socket
            CGigEVisionGVCP g;
            g.GVCP_SetNetObject(&net);
            EXPECT_EQ(g.GVCP_ForceIp(0x0011, 0x22334455, 0, 0xFF000000, 0), lmgev::kErrParameter);
            EXPECT_EQ(g.GVCP_ForceIp(0x0011, 0x22334455, 0xFFFFFFFF, 0xFF000000, 0), lmgev::kErrParameter);
            EXPECT_EQ(dev.commands.load(), 0) << "refused before anything is sent";
            const auto t0 = steady_clock::now();
            EXPECT_EQ(g.GVCP_ForceIp(0x0011, 0x22334455, kNew, 0xFF000000, 0), c.code);
            if (c.code == lmgev::kErrBusy) {
                EXPECT_GE(Seconds(t0), 0.48) << "the wait was cut short";
            }
            EXPECT_EQ(dev.commands.load(), 1);
            EXPECT_EQ(dev.newIp.load(), kNew);
        }
    });
}

// The accessibility probe waits the same way for its one acknowledge.
TEST(GevForceIp, ProbePassesOverDatagramsThatAnswerNothing) {
    std::string why;
    if (!NetnsBed::supported(&why)) GTEST_SKIP() << why;
    Bed bed(1, true);
    ASSERT_TRUE(bed.Ok()) << bed.bed->error();
    bed.InHost([&] {
        constexpr uint32_t kLoopback = 0x7F000001;
        {
            GvcpResponder dev(GvcpResponder::kFromNewAddress, true);
            EXPECT_EQ(LM_GEV_IsDeviceAccessible(kLoopback, kLoopback, 1), 0u) << "free device after junk";
            EXPECT_EQ(dev.commands.load(), 1);
        }
        GvcpResponder dev(GvcpResponder::kSilent, true);
        const auto t0 = steady_clock::now();
        EXPECT_EQ(LM_GEV_IsDeviceAccessible(kLoopback, kLoopback, 1), lmgev::kErrNetwork) << "junk only";
        EXPECT_GE(Seconds(t0), 0.48) << "the wait was cut short";
    });
}

}  // namespace
