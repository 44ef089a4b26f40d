// Receive benchmark over a veth pair in private namespaces: frames, bytes,
// loss and CPU seconds per GB for our receiver and for Aravis on the same
// simulated stream, repeated, with the medians and their ratios. Throughput and
// CPU per GB count complete frames only; the simulator's CPU over the same
// window is printed beside the receiver's (on a veth pair the kernel delivers
// into the receiving socket in the sender's context). The stream sent packet
// by packet is the headline table, the stream sent as coalesced runs a second one.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../common/BenchMeasure.h"
#include "CGigEVisionGVSP.h"
#include "gigesim/Protocol.h"
#include "gigesim/Wire.h"
#include "netns/NetnsBed.h"

extern char** environ;

using namespace lm;
using namespace lm::bench;

namespace {

constexpr uint32_t kWidth = 2592, kHeight = 1944;  // 5 MP Mono8
constexpr double kSettleSeconds = 1.0;             // start-up left out of every measured window

struct Run {
  std::string name;
  bool ok = false;
  double seconds = 0, cpu = 0, readerCpu = 0;
  double simCpu = 0;  // the simulator process over the same window
  // bytes: of complete frames only; incomplete frames are counted, never delivered bytes.
  uint64_t frames = 0, incomplete = 0, missed = 0, bytes = 0, lostPackets = 0, resendRequests = 0;
  uint64_t kernelDrops = 0;  // UDP receive-buffer errors in the host namespace
  uint64_t vethDrops = 0;
  double MBps() const { return seconds > 0 ? bytes / seconds / 1e6 : 0; }
  double completeFps() const { return seconds > 0 ? (frames - incomplete) / seconds : 0; }
  double cpuPerGB() const { return bytes ? cpu / (bytes / 1e9) : 0; }
  double simCpuPerGB() const { return bytes ? simCpu / (bytes / 1e9) : 0; }
};

struct Options {
  double seconds = 5;
  int repeat = 3;
  bool aravis = true;
  // The simulator sends runs of packets as UDP GSO datagrams, which reach a
  // socket that asks for UDP GRO coalesced (as behind a NIC doing GRO) and
  // every other receiver as single packets. The packet-by-packet stream is the
  // headline; the coalesced one is measured after it as a second table.
  bool packetByPacket = true;
  bool coalesced = true;
  bool copyOut = true;  // frames copied to the caller, as the library's frame calls do
  // A reader waiting for a frame lends its buffer, as the library's frame
  // calls do; --lend-ab adds a run of our ring without lending (A/B in one run).
  bool lendAb = false;
  std::vector<uint32_t> sizes{1500, 9000};
  std::vector<int> rates{100, 0};
};

// RcvbufErrors of the Udp line in the calling thread's namespace.
uint64_t UdpReceiveBufferErrors() {
  std::ifstream in("/proc/thread-self/net/snmp");
  std::string line, names;
  while (std::getline(in, line)) {
    if (line.rfind("Udp: ", 0) != 0) continue;
    if (names.empty()) {
      names = line;
      continue;
    }
    std::istringstream n(names), v(line);
    std::string name, value;
    while (n >> name && v >> value)
      if (name == "RcvbufErrors") return std::strtoull(value.c_str(), nullptr, 10);
  }
  return 0;
}

uint64_t HostDrops(netns::NetnsBed& bed) {
  uint64_t v = 0;
  bed.runIn(bed.host(), [&] { v = UdpReceiveBufferErrors(); });
  return v;
}

// Packets the veth pair itself dropped (both ends, both directions).
uint64_t VethDrops(netns::NetnsBed& bed) {
  uint64_t sum = 0;
  for (const auto& [ns, interface] : {std::pair{bed.host(), bed.hostInterface()}, std::pair{bed.camera(), bed.cameraInterface()}})
    for (const char* counter : {"rx_dropped", "tx_dropped"}) {
      std::string out;
      bed.runCommandIn(ns, {"cat", "/sys/class/net/" + interface + "/statistics/" + counter}, &out);
      sum += std::strtoull(out.c_str(), nullptr, 10);
    }
  return sum;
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

netns::ChildProcess StartSimulator(netns::NetnsBed& bed, uint32_t packetSize, int frameRate, bool coalesced) {
  std::vector<std::string> args{LM_GIGE_SIM_PROGRAM, "--interface", bed.cameraIp(), "--width",
                                std::to_string(kWidth), "--height", std::to_string(kHeight), "--sensor-width",
                                std::to_string(kWidth), "--sensor-height", std::to_string(kHeight),
                                "--packet-size", std::to_string(packetSize), "--frame-rate",
                                std::to_string(frameRate), "--history", "16"};
  if (coalesced) args.push_back("--gso");
  return bed.spawnIn(bed.camera(), args, "/dev/null");
}

// 16-bit block ids run 1..0xFFFF: the number of ids strictly between a and b.
uint64_t BlocksBetween(uint64_t a, uint64_t b) {
  const uint64_t d = b >= a ? b - a : b + 0xFFFF - a;
  return d > 1 ? d - 1 : 0;
}

// ring: the packet ring where it can be opened (the receiver is started in
// the host namespace); otherwise the socket path.
Run RunOurs(netns::NetnsBed& bed, uint32_t packetSize, double seconds, bool copyOut, bool ring, bool lend, pid_t sim) {
  Run r;
  r.name = "lumo socket";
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
  for (int i = 0; i < 20 && !reachable; ++i) reachable = WriteRegister(control, camera, gigesim::kRegScda0, host);
  if (!reachable) {
    std::fprintf(stderr, "simulator does not answer\n");
    close(stream);
    close(control);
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
  rx.UseSocketPathOnly(!ring);
  bed.runIn(bed.host(), [&] { rx.Start(); });
  if (rx.GetCounters().packetRing) r.name = lend ? "lumo packet ring" : "lumo ring, no lending";
  WriteRegister(control, camera, gigesim::kRegScp0, ntohs(local.sin_port));
  WriteRegister(control, camera, gigesim::kRegScps0, gigesim::kScpsDoNotFragment | packetSize);
  WriteRegister(control, camera, gigesim::kDevAcquisitionStart, 1);

  std::vector<uint8_t> buffer(frameBuffer);
  uint64_t lastBlock = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSettleSeconds);
  auto readFrames = [&](bool count) {
    while (std::chrono::steady_clock::now() < until) {
      uint32_t any = 0;
      rx.GetRemainFrame(&any);
      // As the library's frame call: the buffer is lent while waiting.
      const bool lent = !any && lend && copyOut && rx.LendBuffer(buffer.data(), frameBuffer);
      if (!any && !rx.WaitForGvspEvent(100)) {
        if (lent) rx.TakeBackBuffer(buffer.data());
        continue;
      }
      gvsp::_LM_FRAME_HEADER_STRU_ h;
      uint32_t length = 0;
      const uint32_t read = rx.ReadOneFrame(copyOut ? buffer.data() : nullptr, frameBuffer, &length, &h);
      if (lent) rx.TakeBackBuffer(buffer.data());
      if (read != LM_OK) continue;
      if (!copyOut) length = h.frameLength;
      const uint64_t block = h.blockIdLow;
      if (count) {
        ++r.frames;
        if (!h.lostPackets) r.bytes += length;
        r.lostPackets += h.lostPackets;
        if (h.lostPackets) ++r.incomplete;
        if (lastBlock) r.missed += BlocksBetween(lastBlock, block);
      }
      lastBlock = block;
    }
  };
  readFrames(false);
  const auto before = rx.GetCounters();
  const uint64_t drops0 = HostDrops(bed), veth0 = VethDrops(bed);
  rusage u0, u1, t0u, t1u;
  getrusage(RUSAGE_SELF, &u0);
  getrusage(RUSAGE_THREAD, &t0u);
  const double sim0 = ProcessCpu(sim);
  const auto t0 = std::chrono::steady_clock::now();
  until = t0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  readFrames(true);
  getrusage(RUSAGE_SELF, &u1);
  getrusage(RUSAGE_THREAD, &t1u);
  const double sim1 = ProcessCpu(sim);
  r.simCpu = sim0 >= 0 && sim1 >= sim0 ? sim1 - sim0 : 0;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.cpu = CpuSeconds(u1) - CpuSeconds(u0);
  r.readerCpu = CpuSeconds(t1u) - CpuSeconds(t0u);
  r.kernelDrops = HostDrops(bed) - drops0;
  r.vethDrops = VethDrops(bed) - veth0;
  const auto after = rx.GetCounters();
  r.resendRequests = after.resendRequests - before.resendRequests;
  const uint64_t datagrams = after.datagrams - before.datagrams;
  std::printf("       %s: %llu packets, %.1f %% received in place, %.1f packets per datagram received,"
              " %llu refused, %llu frames dropped unread, %llu veth drops, %llu ring drops, socket buffer %u bytes,"
              " %llu of %llu frames written into the reader's buffer\n",
              r.name.c_str(), (unsigned long long)datagrams, 100.0 * (after.receivedInPlace - before.receivedInPlace) / double(datagrams + 1),
              double(datagrams) / double(after.receives - before.receives + 1),
              (unsigned long long)(after.refused - before.refused),
              (unsigned long long)(after.framesDroppedUnread - before.framesDroppedUnread),
              (unsigned long long)r.vethDrops, (unsigned long long)(after.ringDrops - before.ringDrops),
              after.receiveBufferGranted,
              (unsigned long long)(after.framesInReaderBuffer - before.framesInReaderBuffer),
              (unsigned long long)r.frames);
  WriteRegister(control, camera, gigesim::kDevAcquisitionStop, 1);
  rx.SetStop();
  rx.StopThread();
  close(stream);
  close(control);
  r.ok = r.frames > 0;
  return r;
}

uint64_t Field(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  const size_t eq = text.find('=', at);
  return eq == std::string::npos ? 0 : std::strtoull(text.c_str() + eq + 1, nullptr, 10);
}

// Aravis's tool runs for the window plus its start-up; its CPU is sampled from
// /proc over the same window as ours, its counters are totals over its own
// streaming time (it counts from its acquisition start).
Run RunAravis(netns::NetnsBed& bed, uint32_t packetSize, double seconds, bool packetSocket, pid_t sim) {
  Run r;
  r.name = packetSocket ? "aravis packet socket" : "aravis socket";
  const std::string out = "/tmp/gvsp-bench-aravis-" + std::to_string(getpid()) + ".txt";
  const int duration = int(seconds + kSettleSeconds + 1.5);
  // ip netns exec executes the tool in its own process: the pid is the tool's.
  std::vector<std::string> args = {"ip", "netns", "exec", bed.host(), "arv-camera-test-0.8", "-n", bed.cameraIp(),
                                   "-i", std::to_string(packetSize), "--duration=" + std::to_string(duration)};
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
  const int spawned = posix_spawnp(&pid, "ip", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (spawned != 0) return r;
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_until(start + std::chrono::duration<double>(kSettleSeconds));
  const uint64_t drops0 = HostDrops(bed);
  const double c0 = ProcessCpu(pid), s0 = ProcessCpu(sim);
  std::this_thread::sleep_until(start + std::chrono::duration<double>(kSettleSeconds + seconds));
  const double c1 = ProcessCpu(pid), s1 = ProcessCpu(sim);
  r.simCpu = s0 >= 0 && s1 >= s0 ? s1 - s0 : 0;
  r.kernelDrops = HostDrops(bed) - drops0;
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  unlink(out.c_str());
  const std::string t = text.str();
  // Scaled to the window from its totals over the whole run.
  const double share = seconds / duration;
  const uint64_t completed = Field(t, "n_completed_buffers"), failures = Field(t, "n_failures");
  r.frames = uint64_t((completed + failures) * share + 0.5);
  r.incomplete = uint64_t(failures * share + 0.5);
  r.missed = uint64_t(Field(t, "n_missing_frames") * share + 0.5);
  // Complete frames only: its transferred bytes also count the failed buffers.
  r.bytes = uint64_t(double(completed) * kWidth * kHeight * share);
  r.lostPackets = uint64_t(Field(t, "n_missing_packets") * share);
  r.resendRequests = uint64_t(Field(t, "n_resend_requests") * share);
  r.seconds = seconds;
  r.cpu = c0 >= 0 && c1 >= c0 ? c1 - c0 : 0;
  r.ok = WIFEXITED(status) && completed > 0 && r.cpu > 0;
  return r;
}

void Print(uint32_t packetSize, const Run& r) {
  std::printf("%5u  %-21s %5llu frames %5llu incompl %4llu missed %7.1f MB/s %6.1f complete fps %8llu lost pkts"
              " %6llu resend req %7llu kernel drops %5.2f CPU s %6.3f CPU s/GB | simulator %5.2f CPU s %6.3f CPU s/GB",
              packetSize, r.name.c_str(), (unsigned long long)r.frames, (unsigned long long)r.incomplete,
              (unsigned long long)r.missed, r.MBps(), r.completeFps(), (unsigned long long)r.lostPackets,
              (unsigned long long)r.resendRequests, (unsigned long long)r.kernelDrops, r.cpu, r.cpuPerGB(), r.simCpu,
              r.simCpuPerGB());
  if (r.readerCpu > 0 && r.bytes)
    std::printf(" (%.3f without the copy-out)", (r.cpu - r.readerCpu) / (r.bytes / 1e9));
  std::printf("\n");
}

void Usage() {
  std::printf("gvsp_receive_bench [--seconds N] [--repeat N] [--sizes 1500,9000] [--rates 100,0] [--no-aravis]"
              " [--no-gso | --only-gso] [--no-copy-out] [--lend-ab]\n");
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (!std::strcmp(argv[i], "--seconds") && more) {
      o.seconds = std::atof(argv[++i]);
    } else if (!std::strcmp(argv[i], "--repeat") && more) {
      o.repeat = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--sizes") && more) {
      o.sizes = ParseList<uint32_t>(argv[++i]);
    } else if (!std::strcmp(argv[i], "--rates") && more) {
      o.rates.clear();
      for (uint32_t v : ParseList<uint32_t>(argv[++i])) o.rates.push_back(int(v));
    } else if (!std::strcmp(argv[i], "--no-aravis")) {
      o.aravis = false;
    } else if (!std::strcmp(argv[i], "--no-copy-out")) {
      o.copyOut = false;
    } else if (!std::strcmp(argv[i], "--lend-ab")) {
      o.lendAb = true;
    } else if (!std::strcmp(argv[i], "--no-gso")) {
      o.coalesced = false;
    } else if (!std::strcmp(argv[i], "--only-gso")) {
      o.packetByPacket = false;
    } else {
      Usage();
      return 2;
    }
  }
  std::string reason;
  if (!netns::NetnsBed::supported(&reason)) {
    std::printf("skipped: %s\n", reason.c_str());
    return 0;
  }
  if (o.aravis && system("command -v arv-camera-test-0.8 >/dev/null 2>&1") != 0) o.aravis = false;
  std::printf("5 MP Mono8 (%ux%u), %.0f s windows, %d repeats; frame rate 0: as fast as the simulator can;"
              " MB/s and CPU s/GB over complete frames only; lumo's frames %s\n",
              kWidth, kHeight, o.seconds, o.repeat, o.copyOut ? "copied out to the caller" : "released without a copy");
  std::vector<bool> streams;
  if (o.packetByPacket) streams.push_back(false);
  if (o.coalesced) streams.push_back(true);
  for (const bool coalesced : streams) {
  std::printf("\n== %s ==\n", coalesced ? "second table: stream sent as GSO runs (coalesced for UDP GRO sockets)"
                                          : "headline: stream sent packet by packet");
  for (int frameRate : o.rates)
    for (uint32_t packetSize : o.sizes) {
      netns::BedOptions bo;
      bo.mtu = packetSize;
      netns::NetnsBed bed(bo);
      if (!bed.ok()) {
        std::printf("bed failed: %s\n", bed.error().c_str());
        return 1;
      }
      std::printf("-- %u-byte packets, frame rate %d, %s\n", packetSize, frameRate,
                  coalesced ? "stream sent as GSO runs (coalesced for UDP GRO sockets)" : "stream sent packet by packet");
      // 0: ours on the packet ring, 1: ours on the socket path, 2, 3: Aravis's
      // socket and packet-socket paths, 4: ours on the ring without lending.
      auto isOurs = [](size_t which) { return which < 2 || which == 4; };
      std::vector<int> receivers{0, 1};
      if (o.aravis) receivers.insert(receivers.end(), {2, 3});
      if (o.lendAb) receivers.push_back(4);
      std::vector<std::vector<Run>> runs(5);
      for (int rep = 0; rep < o.repeat; ++rep) {
        // The order changes between repeats so that no receiver always runs first.
        std::vector<int> order = receivers;
        if (rep % 2) std::reverse(order.begin(), order.end());
        for (int which : order) {
          // Aravis's packet socket takes GSO runs as single oversized packets:
          // it gets the same stream packet by packet. Our ring splits them.
          auto sim = StartSimulator(bed, packetSize, frameRate, coalesced && which != 3);
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          Run r = isOurs(which) ? RunOurs(bed, packetSize, o.seconds, o.copyOut, which != 1, which != 4, sim.pid())
                                : RunAravis(bed, packetSize, o.seconds, which == 3, sim.pid());
          Print(packetSize, r);
          runs[which].push_back(r);
        }
      }
      std::printf("%5u  medians of %d:\n", packetSize, o.repeat);
      for (const auto& rs : runs) {
        if (rs.empty()) continue;
        std::printf("%5u  %-21s %7.1f MB/s %6.1f complete fps %6.1f incomplete fps %6.1f missed fps %6.3f CPU s/GB"
                    " | simulator %6.3f CPU s/GB",
                    packetSize, rs.front().name.c_str(), Median(rs, [](const Run& r) { return r.MBps(); }),
                    Median(rs, [](const Run& r) { return r.completeFps(); }),
                    Median(rs, [](const Run& r) { return r.incomplete / r.seconds; }),
                    Median(rs, [](const Run& r) { return r.missed / r.seconds; }),
                    Median(rs, [](const Run& r) { return r.cpuPerGB(); }),
                    Median(rs, [](const Run& r) { return r.simCpuPerGB(); }));
        if (isOurs(size_t(&rs - &runs[0])) && o.copyOut)
          std::printf(" (%.3f without the copy-out)",
                      Median(rs, [](const Run& r) { return r.bytes ? (r.cpu - r.readerCpu) / (r.bytes / 1e9) : 0; }));
        double low = rs.front().cpuPerGB(), high = low;
        for (const Run& r : rs) {
          low = std::min(low, r.cpuPerGB());
          high = std::max(high, r.cpuPerGB());
        }
        std::printf(" CPU s/GB range %.3f-%.3f\n", low, high);
      }
      for (size_t ours = 0; ours < runs.size(); ++ours)
        for (size_t i = 0; i < runs.size(); ++i) {
          if (!isOurs(ours) || isOurs(i) || runs[ours].empty() || runs[i].empty()) continue;
          const double ourMB = Median(runs[ours], [](const Run& r) { return r.MBps(); });
          const double theirMB = Median(runs[i], [](const Run& r) { return r.MBps(); });
          const double ourCpu = Median(runs[ours], [](const Run& r) { return r.cpuPerGB(); });
          const double theirCpu = Median(runs[i], [](const Run& r) { return r.cpuPerGB(); });
          if (theirMB == 0 || theirCpu == 0) continue;
          std::printf("%5u  %s / %-21s throughput x%.2f (inverse x%.2f), CPU per GB x%.2f (inverse x%.2f)\n",
                      packetSize, runs[ours].front().name.c_str(), runs[i].front().name.c_str(), ourMB / theirMB,
                      theirMB / ourMB, ourCpu / theirCpu, theirCpu / ourCpu);
        }
    }
  }
  return 0;
}
