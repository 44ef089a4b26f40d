// Drives one model sequence through the receiver on a fake clock, in steps:
// each delivery as one datagram (HandleDatagram), or queued on a loopback
// socket and taken by the socket path's batch receive (ReceiveQueued), which
// receives packets in place; an idle examination every step while nothing is
// delivered; the camera answering resend requests; and the reader as the
// sequence has it. Records what came out, and when.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "CGigEVisionGVSP.h"
#include "GvspModelSequence.h"

namespace lm {
namespace gvsp {
namespace model {

// Blocks the receiver handed out as they stood because every node held a
// block in progress when the camera's next block needed one; -1 where the
// receiver does not count them.
template <class C>
auto BlocksCutShort(const C& c, int) -> decltype(int64_t(c.blocksCutShort)) {
  return int64_t(c.blocksCutShort);
}
template <class C>
int64_t BlocksCutShort(const C&, long) {
  return -1;
}
inline int64_t BlocksCutShort(const GvspCounters& c) { return BlocksCutShort(c, 0); }

class GvspModelRunner {
 public:
  // slot: 0, or 1 for the sequence run beside another (its own sockets).
  explicit GvspModelRunner(const Sequence& s, int slot = 0);
  ~GvspModelRunner();
  GvspModelRunner(const GvspModelRunner&) = delete;
  GvspModelRunner& operator=(const GvspModelRunner&) = delete;
  Trace Run();

 private:
  void Begin();
  void Step();
  Trace End();
  void ReadsDue();
  void Deliver(const Delivery& d);
  bool SendBatch(std::vector<Delivery>& due);
  void Record(const Delivery& d);
  Packet Bytes(const Delivery& d) const;
  void IdleLook();
  void AfterCall();
  void OnHandOut(const _LM_FRAME_HEADER_STRU_& h);
  void ReadFrames(uint32_t count);
  void Answer(const Request& r);
  int CameraBlockFor(uint64_t id) const;
  bool Replaced(const Delivery& d) const;
  void Queue(int64_t ms, Delivery d);
  uint64_t Handled() const;
  bool OpenSockets();

  const Sequence& m_s;
  const int m_slot;
  CGigEVisionGVSP m_rx;
  const bool m_batch;
  int m_stream = -1, m_camera = -1;
  size_t m_chunk = 8;  // batch path: datagrams sent at once
  uint16_t m_streamPort = 0;
  int64_t m_now = 0;
  std::multimap<std::pair<int64_t, uint64_t>, Delivery> m_queue;
  uint64_t m_queued = 0;
  uint64_t m_order = 0;  // deliveries made
  std::vector<uint64_t> m_asked;  // requests answered so far, by camera block
  std::vector<int64_t> m_held;    // by camera block: from when the camera holds it (its first packet went out)
  Trace m_t;
  uint64_t m_framesOut = 0;
  uint64_t m_read = 0;
  int64_t m_cutShort = 0;
  struct Out {
    int64_t ms;
    uint64_t order;
    int cutShort;
    uint64_t id = 0, timestamp = 0;
  };
  std::vector<Out> m_outAt;  // by frame count - 1
  int64_t m_lastAnswerMs = 0;
  int64_t m_lastLook = 0;
  int64_t m_lastCallMs = 0;  // batch path: the latest receive call
  std::vector<uint8_t> m_buffer;  // the reader's
  size_t m_beganFrom = 0;         // arrivals before this one are handled
  size_t m_newsFrom = 0;          // (and as news)
  int64_t m_next = 0;    // the next ms to step
  int64_t m_tail = 0;    // the run goes on this long after the last delivery
  size_t m_nextRead = 0;  // the reader's next step
  bool m_done = false;
};

}  // namespace model
}  // namespace gvsp
}  // namespace lm
