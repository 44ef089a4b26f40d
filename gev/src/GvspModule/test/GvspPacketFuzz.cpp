// Packet sequences into the receiver's block assembly: the input is a settings
// byte and a packet-size byte followed by datagrams, each with a 2-byte length
// prefix. Frames are read as they finish. Only the block ring is set up: the
// receive batch of the socket path (InitResource) is I/O, and making it for
// every input would cost more than the input itself.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CGigEVisionGVSP.h"

using namespace lm::gvsp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t settings = data[0];
  const uint8_t packetSize = data[1];
  data += 2;
  size -= 2;

  CGigEVisionGVSP rx;
  if (rx.SetBufferNode(1 + (settings & 3), 4096) != LM_OK) return 0;
  int64_t now = 0;
  rx.SetClock([&now] { return now; });
  rx.SetMaxPktDataSize(36 + uint32_t(packetSize) * 8);
  rx.SetResendEnable(settings & 4, (settings >> 3) & 7, 5);
  rx.SetThrowAbnormalFrame((settings >> 6) & 1);
  // A camera set to stream images: blocks of other types are dropped.
  if (settings & 0x80) rx.SetStreamFormat(kPayloadImage, 0x01080001);
  rx.RegisterLostPacketCb([](_LM_LOST_PACKET_INFO_*, void*) {}, nullptr);

  std::vector<uint8_t> frame(3000);
  _LM_FRAME_HEADER_STRU_ header;
  while (size >= 2) {
    const size_t n = std::min<size_t>(size - 2, size_t(data[0]) << 8 | data[1]);
    // A copy of exactly n bytes lets the sanitizer see any read past the datagram.
    std::vector<uint8_t> datagram(data + 2, data + 2 + n);
    rx.HandleDatagram(datagram.data(), uint32_t(n), 40000);
    data += 2 + n;
    size -= 2 + n;
    now += 3;
    uint32_t length = 0;
    if (rx.ReadOneFrame(frame.data(), uint32_t(frame.size()), &length, &header) == LM_OK && length > frame.size())
      __builtin_trap();
  }
  return 0;
}
