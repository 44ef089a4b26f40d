// Receive benchmark over a veth pair in private namespaces: frames, bytes,
// lost packets and CPU seconds per GB for our receiver and for Aravis on the
// same simulated stream, with the ratios.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CGigEVisionGVSP.h"
#include "gigesim/Protocol.h"
#include "gigesim/Wire.h"
#include "netns/NetnsBed.h"

extern char** environ;

using namespace lm;

namespace {

constexpr uint32_t kWidth = 2592, kHeight = 1944;  // 5 MP Mono8

struct Run {
  std::string name;
  bool ok = false;
  double seconds = 0, cpu = 0;
  uint64_t frames = 0, incomplete = 0, bytes = 0, completeBytes = 0, lostPackets = 0, resendRequests = 0;
  double MBps() const { return seconds > 0 ? bytes / seconds / 1e6 : 0; }
  double cpuPerGB() const { return bytes ? cpu / (bytes / 1e9) : 0; }
};

double CpuSeconds(const rusage& u) {
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

uint32_t Ipv4(const std::string& text) {
  in_addr a{};
  inet_pton(AF_INET, text.c_str(), &a);
  return ntohl(a.s_addr);
}

// GVCP WRITEREG with acknowledge, from a socket in the host namespace.
bool WriteRegister(int fd, uint32_t camera, uint32_t address, uint32_t value) {
  static uint16_t requestId = 1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(camera);
  to.sin_port = htons(gigesim::kGvcpPort);
  std::vector<uint8_t> cmd(gigesim::kGvcpHeaderSize + 8);
  gigesim::wire::buildCommandHeader(cmd.data(), {gigesim::kGvcpFlagAckRequired, gigesim::kWriteRegCmd, 8, requestId++});
  gigesim::wire::put32(cmd.data() + 8, address);
  gigesim::wire::put32(cmd.data() + 12, value);
  timeval tv{0, 200000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  for (int attempt = 0; attempt < 10; ++attempt) {
    sendto(fd, cmd.data(), cmd.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    uint8_t ack[64];
    if (recv(fd, ack, sizeof ack, 0) >= 8) return ack[0] == 0 && ack[1] == 0;
  }
  return false;
}

struct Resend {
  int fd;
  sockaddr_in camera;
  static void OnLost(gvsp::_LM_LOST_PACKET_INFO_* info, void* self) {
    auto* r = static_cast<Resend*>(self);
    gigesim::wire::PacketResend q;
    q.blockId = info->blockId;
    q.firstPacket = info->firstPacketId;
    q.lastPacket = info->lastPacketId;
    static uint16_t id = 0x8000;
    const auto bytes = gigesim::wire::buildPacketResend(id++, q);
    sendto(r->fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&r->camera), sizeof r->camera);
  }
};

netns::ChildProcess StartSimulator(netns::NetnsBed& bed, uint32_t packetSize, int frameRate) {
  return bed.spawnIn(bed.camera(), {LM_GIGE_SIM_PROGRAM, "--interface", bed.cameraIp(), "--width",
                                    std::to_string(kWidth), "--height", std::to_string(kHeight), "--sensor-width",
                                    std::to_string(kWidth), "--sensor-height", std::to_string(kHeight),
                                    "--packet-size", std::to_string(packetSize), "--frame-rate",
                                    std::to_string(frameRate), "--history",
                                    "16"},
                     "/dev/null");
}

Run RunOurs(netns::NetnsBed& bed, uint32_t packetSize, double seconds) {
  Run r;
  r.name = "lumo";
  const uint32_t host = Ipv4(bed.hostIp()), camera = Ipv4(bed.cameraIp());
  int stream = -1, control = -1;
  bed.runIn(bed.host(), [&] {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(host);
    stream = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    bind(stream, reinterpret_cast<sockaddr*>(&a), sizeof a);
    bind(control, reinterpret_cast<sockaddr*>(&a), sizeof a);
  });
  sockaddr_in local{};
  socklen_t len = sizeof local;
  getsockname(stream, reinterpret_cast<sockaddr*>(&local), &len);
  bool reachable = false;
  for (int i = 0; i < 20 && !reachable; ++i)
    reachable = WriteRegister(control, camera, gigesim::kRegScda0, host);
  if (!reachable) {
    std::fprintf(stderr, "simulator does not answer\n");
    return r;
  }
  Resend resend{control, {}};
  resend.camera.sin_family = AF_INET;
  resend.camera.sin_addr.s_addr = htonl(camera);
  resend.camera.sin_port = htons(gigesim::kGvcpPort);

  const uint32_t frameBuffer = kWidth * kHeight + 2048;
  gvsp::CGigEVisionGVSP rx;
  rx.InitResource();
  rx.SetStreamSocket(stream);
  rx.SetMaxPktDataSize(packetSize - 28);
  rx.SetBufferNode(8, frameBuffer);
  rx.SetResendEnable(true, frameBuffer / (packetSize - 28) / 10, 50);  // the connection's defaults
  rx.RegisterLostPacketCb(&Resend::OnLost, &resend);
  rx.Start();
  WriteRegister(control, camera, gigesim::kRegScp0, ntohs(local.sin_port));
  WriteRegister(control, camera, gigesim::kRegScps0, gigesim::kScpsDoNotFragment | packetSize);
  WriteRegister(control, camera, gigesim::kDevAcquisitionStart, 1);

  std::vector<uint8_t> buffer(frameBuffer);
  // Let the stream settle, then measure a fixed window.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  auto readFrames = [&](bool count) {
    while (std::chrono::steady_clock::now() < until) {
      uint32_t any = 0;
      rx.GetRemainFrame(&any);
      if (!any && !rx.WaitForGvspEvent(100)) continue;
      gvsp::_LM_FRAME_HEADER_STRU_ h;
      uint32_t length = 0;
      if (rx.ReadOneFrame(buffer.data(), frameBuffer, &length, &h) != LM_OK || !count) continue;
      ++r.frames;
      r.bytes += length;
      if (!h.lostPackets) r.completeBytes += length;
      r.lostPackets += h.lostPackets;
      if (h.lostPackets) ++r.incomplete;
    }
  };
  readFrames(false);
  const auto before = rx.GetCounters();
  rusage u0, u1;
  getrusage(RUSAGE_SELF, &u0);
  const auto t0 = std::chrono::steady_clock::now();
  until = t0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  readFrames(true);
  getrusage(RUSAGE_SELF, &u1);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.cpu = CpuSeconds(u1) - CpuSeconds(u0);
  const auto after = rx.GetCounters();
  r.resendRequests = after.resendRequests - before.resendRequests;
  std::printf("       lumo: %.1f %% of datagrams received in place, socket buffer %u bytes\n",
              100.0 * (after.receivedInPlace - before.receivedInPlace) / double(after.datagrams - before.datagrams + 1),
              after.receiveBufferGranted);
  WriteRegister(control, camera, gigesim::kDevAcquisitionStop, 1);
  rx.SetStop();
  rx.StopThread();
  close(stream);
  close(control);
  r.ok = true;
  return r;
}

uint64_t Field(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  const size_t eq = text.find('=', at);
  return eq == std::string::npos ? 0 : std::strtoull(text.c_str() + eq + 1, nullptr, 10);
}

Run RunAravis(netns::NetnsBed& bed, uint32_t packetSize, double seconds, bool packetSocket) {
  Run r;
  r.name = packetSocket ? "aravis packet socket" : "aravis socket";
  const std::string out = "/tmp/gvsp-bench-aravis-" + std::to_string(getpid()) + ".txt";
  std::vector<std::string> args = {"ip", "netns", "exec", bed.host(), "arv-camera-test-0.8", "-n", bed.cameraIp(),
                                   "-i", std::to_string(packetSize), "--duration=" + std::to_string(int(seconds))};
  if (!packetSocket) {
    args.push_back("--no-packet-socket");
    args.push_back("-a");  // its own socket-buffer sizing
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid;
  const auto t0 = std::chrono::steady_clock::now();
  if (posix_spawnp(&pid, "ip", &fa, nullptr, argv.data(), environ) != 0) return r;
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  unlink(out.c_str());
  const std::string t = text.str();
  r.frames = Field(t, "n_completed_buffers");
  r.bytes = Field(t, "n_transferred_bytes");
  r.completeBytes = r.frames * uint64_t(kWidth) * kHeight;
  r.lostPackets = Field(t, "n_missing_packets");
  r.resendRequests = Field(t, "n_resend_requests");
  r.cpu = CpuSeconds(u);
  // Its own duration counts from its acquisition start: use that, not the start-up.
  r.seconds = seconds;
  r.ok = WIFEXITED(status) && r.frames > 0;
  return r;
}

void Print(uint32_t packetSize, const Run& r) {
  std::printf("%5u  %-22s %6llu frames %6llu incompl %7.1f MB/s (complete %7.1f) %8llu lost pkts %7llu resend req"
              " %6.2f CPU s %6.3f CPU s/GB\n",
              packetSize, r.name.c_str(), (unsigned long long)r.frames, (unsigned long long)r.incomplete, r.MBps(),
              r.seconds > 0 ? r.completeBytes / r.seconds / 1e6 : 0, (unsigned long long)r.lostPackets,
              (unsigned long long)r.resendRequests, r.cpu, r.cpuPerGB());
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  bool aravis = true;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
    if (!std::strcmp(argv[i], "--no-aravis")) aravis = false;
  }
  std::string reason;
  if (!netns::NetnsBed::supported(&reason)) {
    std::printf("skipped: %s\n", reason.c_str());
    return 0;
  }
  if (aravis && system("command -v arv-camera-test-0.8 >/dev/null 2>&1") != 0) aravis = false;
  std::printf("5 MP Mono8 (%ux%u), %.0f s per run; frame rate 0: as fast as the simulator can\n", kWidth, kHeight,
              seconds);
  for (int frameRate : {100, 0})
  for (uint32_t packetSize : {1500u, 9000u}) {
    std::printf("-- %u-byte packets, frame rate %d\n", packetSize, frameRate);
    netns::BedOptions o;
    o.mtu = packetSize;
    netns::NetnsBed bed(o);
    if (!bed.ok()) {
      std::printf("bed failed: %s\n", bed.error().c_str());
      return 1;
    }
    std::vector<Run> runs;
    {
      auto sim = StartSimulator(bed, packetSize, frameRate);
      runs.push_back(RunOurs(bed, packetSize, seconds));
    }
    if (aravis) {
      for (bool packetSocket : {false, true}) {
        auto sim = StartSimulator(bed, packetSize, frameRate);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        runs.push_back(RunAravis(bed, packetSize, seconds, packetSocket));
      }
    }
    for (const Run& r : runs) Print(packetSize, r);
    for (size_t i = 1; i < runs.size(); ++i) {
      if (!runs[0].ok || !runs[i].ok || runs[i].MBps() == 0 || runs[i].cpuPerGB() == 0) continue;
      std::printf("%5u  lumo / %-15s throughput x%.2f, CPU per GB x%.2f\n", packetSize, runs[i].name.c_str(),
                  runs[0].MBps() / runs[i].MBps(), runs[0].cpuPerGB() / runs[i].cpuPerGB());
    }
  }
  return 0;
}
