// 1, 4 and 16 simulated GigE cameras, each in a network namespace of its own joined to the host
// namespace by a veth pair, stream at once into this process through the LM_CC_ calls: one grab
// thread per camera calls LM_CC_GetOneFrameTimeout as a program would. Per count of cameras it
// prints complete frames, incomplete frames (dropped by the library with 0x8000000b) and frames
// never handed out, throughput over complete frames, and the CPU per GB of this process beside
// that of the simulators. The counts take turns in interleaved repeats; the summary gives the
// median and spread (lowest .. highest) of the repeats.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../common/BenchMeasure.h"
#include "LmDeviceApi.h"
#include "netns/NetnsBed.h"

using namespace lm;
using namespace lm::bench;

namespace {

// Defaults for every run, which main overrides from the command line; each entry of counts gets
// its own bed and its own column of repeats.
struct Options {
  std::vector<unsigned> counts{1, 4, 16};
  unsigned width = 1280, height = 1024;  // Mono8
  unsigned frameRate = 30;
  unsigned packetSize = 9000;
  // Length of each measured window; kSettleSeconds of unmeasured grabbing come before it.
  double seconds = 5;
  int repeat = 3;
};

// Time the grab threads already run before counting starts, so frames from start-up are not
// counted.
constexpr double kSettleSeconds = 1.0;

// Totals of one run summed over all cameras; ok is set only when every camera opened and the
// window was measured.
struct Result {
  bool ok = false;
  double seconds = 0, cpu = 0, simCpu = 0;
  uint64_t complete = 0, incomplete = 0, bytes = 0, expected = 0;
  // Decimal MB of complete frames per measured second, e.g. one 1280x1024 camera at 30 frames/s
  // over 5 s: 150 × 1,310,720 bytes / 5 s ≈ 39.3 MB/s.
  double MBps() const { return seconds > 0 ? bytes / seconds / 1e6 : 0; }
  // With no bytes it gives 0 rather than dividing by zero.
  double cpuPerGB() const { return bytes ? cpu / (bytes / 1e9) : 0; }
  double simCpuPerGB() const { return bytes ? simCpu / (bytes / 1e9) : 0; }
  // Clamped to 0 when more frames arrived than the rounded expectation, which would otherwise wrap
  // the unsigned subtraction.
  uint64_t missed() const { return expected > complete + incomplete ? expected - complete - incomplete : 0; }
  // Incomplete frames count as lost here, since only complete ones are subtracted: expected 150,
  // complete 147, incomplete 2 gives 2%.
  double lossPercent() const { return expected ? 100.0 * (expected - std::min(expected, complete)) / expected : 0; }
};

// One camera's handle and grab thread, counting only inside the measured window.
struct Camera {
  void* handle = nullptr;
  std::thread grab;
  // Set and cleared by the main thread; the grab thread reads it after each call returns, so a
  // frame counts by the flag at the moment its call ends.
  std::atomic<bool> counting{false};
  // Written only by this camera's grab thread and read by RunOnce only after the join, so they
  // need no atomics.
  uint64_t complete = 0, incomplete = 0, bytes = 0;
};

// Starts one simulator per camera, opens and starts them all from the host namespace, settles,
// measures one window and tears down; cameras that did open are still summed when the run fails.
Result RunOnce(netns::NetnsBed& bed, unsigned count, const Options& o) {
  Result r;
  std::vector<netns::ChildProcess> sims;
  for (unsigned k = 0; k < count; ++k) {
    char serial[16], mac[24];
    std::snprintf(serial, sizeof serial, "MULTI%04u", k);
    // The last two bytes of the MAC are the index's high and low byte, e.g. k = 17 gives
    // 02:4c:4d:00:00:11; 02 marks a locally administered unicast address.
    std::snprintf(mac, sizeof mac, "02:4c:4d:00:%02x:%02x", k >> 8, k & 0xFF);
    // Each simulator runs inside camera k's namespace with its output sent to /dev/null; sensor
    // size equals image size.
    sims.push_back(bed.spawnIn(bed.camera(k),
                               {LM_GIGE_SIM_PROGRAM, "--interface", bed.cameraIp(k), "--serial", serial, "--mac", mac,
                                "--width", std::to_string(o.width), "--height", std::to_string(o.height),
                                "--sensor-width", std::to_string(o.width), "--sensor-height", std::to_string(o.height),
                                "--packet-size", std::to_string(o.packetSize), "--frame-rate",
                                std::to_string(o.frameRate)},
                               "/dev/null"));
  }
  // Held by unique_ptr so each Camera, which holds a thread and an atomic, keeps the address its
  // grab thread captured.
  std::vector<std::unique_ptr<Camera>> cameras;
  std::atomic<bool> stop{false};
  // One byte per Mono8 pixel: 1280 × 1024 = 1,310,720.
  const uint32_t frameBytes = o.width * o.height;
  // Everything that opens sockets or starts the library's threads runs in the host namespace.
  bed.runIn(bed.host(), [&] {
    _LM_CC_DEVICE_INFO_LIST_ list{};
    // Up to 30 tries 200 ms apart, about 6 s, for all simulators to answer enumeration.
    for (int attempt = 0; attempt < 30; ++attempt) {
      if (LM_CC_EnumDevices(LM_CC_GIGE_DEVICE, &list) == 0 && list.nDeviceNum >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Returning here leaves cameras shorter than count, so the window is skipped and ok stays
    // false.
    if (list.nDeviceNum < count) {
      std::fprintf(stderr, "found %u of %u cameras\n", list.nDeviceNum, count);
      return;
    }
    for (unsigned k = 0; k < count; ++k) {
      auto cam = std::make_unique<Camera>();
      // Takes the first count devices in enumeration order.
      if (LM_CC_CreateHandleWithoutLog(&cam->handle, list.pDeviceInfo[k]) != 0) return;
      if (LM_CC_OpenDevice(cam->handle, LM_CC_ACCESS_EXCLUSIVE, 0) != 0) {
        std::fprintf(stderr, "open of camera %u failed\n", k);
        LM_CC_DestroyHandle(cam->handle);
        return;
      }
      // Packet size matches the simulators' --packet-size and the bed's MTU.
      LM_CC_SetIntValue(cam->handle, "GevSCPSPacketSize", o.packetSize);
      LM_CC_SetImageNodeNum(cam->handle, 4);
      LM_CC_SetThrowAbnormalImage(cam->handle, 1);  // an incomplete frame comes back as 0x8000000b
      cameras.push_back(std::move(cam));
    }
    // Grabbing starts only after every camera opened.
    for (auto& cam : cameras) {
      if (LM_CC_StartGrabbing(cam->handle) != 0) std::fprintf(stderr, "start failed\n");
      Camera* c = cam.get();
      c->grab = std::thread([c, &stop, frameBytes] {
        std::vector<unsigned char> buffer(frameBytes + 4096);
        _LM_FRAME_OUT_INFO_EX_ info{};
        // stop is checked only between calls, so a thread can take up to the 1000 ms timeout to
        // leave.
        while (!stop.load()) {
          const uint32_t rc = static_cast<uint32_t>(
              LM_CC_GetOneFrameTimeout(c->handle, buffer.data(), uint32_t(buffer.size()), &info, 1000));
          // Frames outside the window are still fetched, keeping the library's queue drained, but
          // are not counted.
          if (!c->counting.load()) continue;
          if (rc == 0) {
            ++c->complete;
            c->bytes += info.nFrameLen;
          } else if (rc == LM_E_FRAME_INCOMPLETE) {
            ++c->incomplete;
          }
        }
      });
    }
  });
  // Measured only when every camera opened.
  if (cameras.size() == count) {
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    double sim0 = 0, sim1 = 0;
    // Simulator CPU is sampled per process before and after the window, and the summed difference
    // is the simulators' share.
    for (auto& s : sims) sim0 += ProcessCpu(s.pid());
    const double cpu0 = SelfCpu();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto& c : cameras) c->counting = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    for (auto& c : cameras) c->counting = false;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpu = SelfCpu() - cpu0;
    for (auto& s : sims) sim1 += ProcessCpu(s.pid());
    r.simCpu = sim1 - sim0;
    // Rounded to nearest: 30 frames/s × 5.0 s × 4 cameras = 600.
    r.expected = uint64_t(o.frameRate * r.seconds * count + 0.5);
    r.ok = true;
  }
  // Set before the joins below; each grab thread finishes its current call first.
  stop = true;
  bed.runIn(bed.host(), [&] {
    for (auto& c : cameras) {
      // Joined before StopGrabbing and DestroyHandle so no thread is still inside a call on a
      // handle being torn down.
      if (c->grab.joinable()) c->grab.join();
      LM_CC_StopGrabbing(c->handle);
      LM_CC_CloseDevice(c->handle);
      LM_CC_DestroyHandle(c->handle);
      r.complete += c->complete;
      r.incomplete += c->incomplete;
      r.bytes += c->bytes;
    }
  });
  // Simulators are stopped last, after every device is closed.
  for (auto& s : sims) s.stop();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // Line buffering makes each result line appear as soon as it is printed, even into a pipe.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (!std::strcmp(argv[i], "--cameras") && more) o.counts = ParseList(argv[++i]);
    else if (!std::strcmp(argv[i], "--seconds") && more) o.seconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--repeat") && more) o.repeat = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--rate") && more) o.frameRate = unsigned(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--packet-size") && more) o.packetSize = unsigned(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--size") && more && std::sscanf(argv[++i], "%ux%u", &o.width, &o.height) == 2) {
    } else {
      // Any unknown option, option without a value, or bad size prints usage and exits with 2.
      std::printf("multicam_bench [--cameras 1,4,16] [--seconds 5] [--repeat 3] [--rate 30] [--packet-size 9000]"
                  " [--size 1280x1024]\n");
      return 2;
    }
  }
  std::string reason;
  // A host that cannot build namespaces skips with exit 0.
  if (!netns::NetnsBed::supported(&reason)) {
    std::printf("skipped: %s\n", reason.c_str());
    return 0;
  }
  std::printf("%ux%u Mono8 at %u frames/s per camera, %u-byte packets, %.0f s windows, %d interleaved repeats;"
              " MB/s and CPU s/GB over complete frames\n",
              o.width, o.height, o.frameRate, o.packetSize, o.seconds, o.repeat);
  // One bed per count, kept for all repeats; the counts take turns.
  std::vector<std::unique_ptr<netns::NetnsBed>> beds;
  // Every bed is built before any run; the MTU equals the packet size so each packet fits the veth
  // link.
  for (unsigned count : o.counts) {
    netns::BedOptions bo;
    bo.cameras = count;
    bo.mtu = o.packetSize;
    beds.push_back(std::make_unique<netns::NetnsBed>(bo));
    // One failed bed stops the whole program before anything is measured.
    if (!beds.back()->ok()) {
      std::printf("bed of %u cameras failed: %s\n", count, beds.back()->error().c_str());
      return 1;
    }
  }
  std::vector<std::vector<Result>> results(o.counts.size());
  for (int rep = 0; rep < o.repeat; ++rep)
    for (size_t j = 0; j < o.counts.size(); ++j) {
      // Even repeats run ascending and odd ones descending: counts 1,4,16 run 1,4,16 then 16,4,1.
      const size_t i = rep % 2 ? o.counts.size() - 1 - j : j;  // the order turns round every repeat
      // A failed run is still printed, marked FAILED, and kept among the results.
      const Result r = RunOnce(*beds[i], o.counts[i], o);
      std::printf("%2u cameras: %s %6llu complete %4llu incomplete %5llu missed of %6llu %8.1f MB/s %6.3f CPU s/GB"
                  " | simulators %6.3f CPU s/GB\n",
                  o.counts[i], r.ok ? "  " : "FAILED", (unsigned long long)r.complete,
                  (unsigned long long)r.incomplete, (unsigned long long)r.missed(), (unsigned long long)r.expected,
                  r.MBps(), r.cpuPerGB(), r.simCpuPerGB());
      // Stored by the count's position, not by the order it ran in.
      results[i].push_back(r);
    }
  std::printf("\nmedian (lowest .. highest) of %d repeats\n", o.repeat);
  std::printf("%7s %26s %26s %26s %26s\n", "cameras", "MB/s", "frames lost %", "CPU s/GB", "simulators CPU s/GB");
  for (size_t i = 0; i < o.counts.size(); ++i) {
    // Each statistic is taken over the repeats of one count.
    const Stat mb = Summary(results[i], [](const Result& r) { return r.MBps(); });
    const Stat loss = Summary(results[i], [](const Result& r) { return r.lossPercent(); });
    const Stat cpu = Summary(results[i], [](const Result& r) { return r.cpuPerGB(); });
    const Stat sim = Summary(results[i], [](const Result& r) { return r.simCpuPerGB(); });
    std::printf("%7u %9.1f (%6.1f .. %6.1f) %9.2f (%6.2f .. %6.2f) %9.3f (%6.3f .. %6.3f) %9.3f (%6.3f .. %6.3f)\n",
                o.counts[i], mb.median, mb.lo, mb.hi, loss.median, loss.lo, loss.hi, cpu.median, cpu.lo, cpu.hi,
                sim.median, sim.lo, sim.hi);
  }
  return 0;
}
