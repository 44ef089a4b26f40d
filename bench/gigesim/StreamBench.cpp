// How fast the simulator streams: 2048 x 2048 Mono8 frames, as fast as it can,
// 9000-byte packets over a veth pair, counted by a plain recvmmsg receiver in the
// host namespace. The simulator must outrun any receiver under test.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "GvcpTestPeer.h"
#include "gigesim/Camera.h"
#include "netns/NetnsBed.h"

using namespace lm::gigesim;

int main(int argc, char** argv) {
  // The window length in seconds comes from the first argument and defaults to 3; nothing reads
  // the count until acquisition has started.
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  std::string why;
  // Returns 0 when network namespaces are unavailable, so a machine that cannot run the bench
  // reports a skip rather than a failure.
  if (!lm::netns::NetnsBed::supported(&why)) {
    std::printf("gigesim_stream_bench: skipped (%s)\n", why.c_str());
    return 0;
  }
  lm::netns::NetnsBed bed({1, 9000, false});
  if (!bed.ok()) {
    std::fprintf(stderr, "bed: %s\n", bed.error().c_str());
    return 1;
  }
  CameraOptions options;
  options.interface = bed.cameraInterface();
  options.width = 2048;
  options.height = 2048;
  // A frame rate of 0 makes the camera send frames as fast as it can.
  options.frameRate = 0;
  options.packetSize = 9000;
  std::unique_ptr<Camera> camera;
  std::string error;
  // The camera is built and started inside the camera namespace so that its sockets belong there;
  // if start fails, the pointer is reset so the check below prints the error.
  bed.runIn(bed.camera(), [&] {
    camera = std::make_unique<Camera>(options);
    if (!camera->start(&error)) camera.reset();
  });
  if (!camera) {
    std::fprintf(stderr, "camera: %s\n", error.c_str());
    return 1;
  }

  uint64_t received = 0, packets = 0;
  double elapsed = 0;
  bed.runIn(bed.host(), [&] {
    const uint32_t hostIp = test::parseIp(bed.hostIp());
    test::GvcpTestPeer peer(hostIp, test::parseIp(bed.cameraIp()));
    UdpSocket rx;
    rx.open(hostIp, 0, false, false, &error);
    int size = 64 << 20;
    // SO_RCVBUFFORCE asks for a 64 MiB receive buffer above the usual limit, which needs
    // CAP_NET_ADMIN; its result is ignored, so the default buffer may stay.
    setsockopt(rx.fd(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
    // The stream destination address, port and packet size must all be written before acquisition
    // starts.
    peer.writeReg(kRegScda0, hostIp);
    peer.writeReg(kRegScp0, rx.localPort());
    peer.writeReg(kRegScps0, kScpsDoNotFragment | 9000);

    constexpr int kBatch = 64;
    std::vector<std::vector<uint8_t>> buffers(kBatch, std::vector<uint8_t>(9000));
    std::vector<iovec> iov(kBatch);
    std::vector<mmsghdr> msgs(kBatch);
    for (int i = 0; i < kBatch; ++i) {
      iov[i] = {buffers[i].data(), buffers[i].size()};
      msgs[i].msg_hdr = msghdr{};
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
    }
    // With MSG_WAITFORONE each call blocks only for the first datagram, then takes whatever else
    // is queued, up to 64.
    timespec wait{0, 100000000};
    peer.writeReg(kDevAcquisitionStart, 1);
    // Warm up, then count.
    recvmmsg(rx.fd(), msgs.data(), kBatch, MSG_WAITFORONE, &wait);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      // On a timeout n is -1, so the loop below does nothing and the clock is checked again.
      int n = recvmmsg(rx.fd(), msgs.data(), kBatch, MSG_WAITFORONE, &wait);
      for (int i = 0; i < n; ++i) {
        const uint8_t* p = buffers[i].data();
        // Only payload packets longer than the header are counted, so leaders and trailers add no
        // bytes.
        if (msgs[i].msg_len > kGvspHeaderSize && (p[4] & 0x0F) == kGvspPayload) {
          received += msgs[i].msg_len - kGvspHeaderSize;
          ++packets;
        }
      }
    }
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peer.writeReg(kDevAcquisitionStop, 1);
  });
  CameraStats stats = camera->stats();
  camera.reset();
  // The rate is payload bytes per second in units of 1e9, so 3.6e9 bytes over 3 s gives 1.2.
  const double rate = double(received) / elapsed / 1e9;
  std::printf("gigesim stream, 2048x2048 Mono8, 9000-byte packets over veth: %.2f GB/s payload received "
              "(%llu payload packets in %.1f s; simulator sent %llu frames, %.2f GB)\n",
              rate, (unsigned long long)packets, elapsed, (unsigned long long)stats.framesSent,
              double(stats.payloadBytesSent) / 1e9);
  // The bench exits with 3 when the rate is below 1 GB/s.
  return rate >= 1.0 ? 0 : 3;
}
