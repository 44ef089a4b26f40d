// Drives one model sequence through the receiver without a socket: the fake
// clock in steps, each delivery as one datagram, an idle examination every
// step while nothing is delivered, the camera answering resend requests, and
// the reader as the sequence has it. Records what came out, and when.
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

class GvspModelRunner {
 public:
  explicit GvspModelRunner(const Sequence& s);
  Trace Run();

 private:
  void Deliver(const Delivery& d);
  void AfterCall();
  void ReadFrames(uint32_t count);
  void Answer(const Request& r);
  int CameraBlockFor(uint64_t id) const;
  void Queue(int64_t ms, Delivery d);

  const Sequence& m_s;
  CGigEVisionGVSP m_rx;
  int64_t m_now = 0;
  std::multimap<std::pair<int64_t, uint64_t>, Delivery> m_queue;
  uint64_t m_queued = 0;
  uint64_t m_order = 0;  // deliveries made
  std::vector<uint64_t> m_asked;  // requests answered so far, by camera block
  Trace m_t;
  uint64_t m_framesOut = 0;
  uint64_t m_read = 0;
  uint32_t m_lastReadable = UINT32_MAX;
  std::vector<std::pair<int64_t, uint64_t>> m_outAt;  // by frame count - 1: (ms, deliveries before)
  int64_t m_lastAnswerMs = 0;
  std::vector<uint8_t> m_buffer;  // the reader's
};

}  // namespace model
}  // namespace gvsp
}  // namespace lm
