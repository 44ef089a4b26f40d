/*
 * Turns a model sequence, and optionally what a run of it gave, into text for a failure message.
 * DescribeOne writes the settings, the camera blocks that some delivery touches, and the read
 * steps. Without a trace it then lists the planned deliveries. With one, it merges arrivals,
 * requests and frames read into one timeline ordered by ms. Describe adds the sequence run beside
 * it, calling itself again with the matching trace when there is one.
 */
#include "GvspModelSequence.h"

#include <cstdio>
#include <map>
#include <sstream>

namespace lm {
namespace gvsp {
namespace model {

namespace {

// Packet 0 is the leader and packet n-1 the trailer; with n = 5, ids 1 to 3 are payload, and with
// n = 1 packet 0 counts as the leader.
const char* PacketName(uint32_t p, uint32_t n) {
  return p == 0 ? "leader" : p + 1 == n ? "trailer" : "payload";
}

}  // namespace

namespace {

std::string DescribeOne(const Sequence& s, const Trace* t) {
  std::ostringstream o;
  const Settings& set = s.set;
  // The node count is printed as nodeCount + 1 because the ring has one node more than the
  // setting: 4 shows as 5 nodes.
  o << s.name << ": resend " << (set.resendOn ? "on" : "off") << " (max " << set.maxResend << ", time-out "
    << set.timeoutMs << " ms), " << set.nodeCount + 1 << " nodes, packet data " << set.maxPktData << ", 64x"
    << set.height << ", step " << set.stepMs << " ms, reader "
    << (!set.readEachAtOnce ? "reads now and then"
        : set.readAtHandOut ? "takes each frame at its hand-out"
                            : "takes each frame after the call")
    << (set.path == Settings::Path::Batch ? ", batch receive" : ", one datagram per call");
  if (set.path == Settings::Path::Batch && set.holdUpPercent)
    o << " (held up at " << set.holdUpPercent << "% of ms, up to " << set.holdUpMaxMs << " ms)";
  if (set.clockPerDatagramMs) o << ", clock +" << set.clockPerDatagramMs << " ms per datagram";
  if (!set.answersMarked) o << ", answers unmarked";
  if (set.chunk) o << ", chunk mode";
  o << ", answers "
    << (set.answers == Settings::Answers::Random ? "random"
        : set.answers == Settings::Answers::Never ? "never"
                                                  : "after " + std::to_string(set.answerDelayMs) + " ms")
    << "\n";
  o << "camera blocks (#serial id/packets/sent ms):";
  size_t listed = 0;
  for (size_t i = 0; i < s.blocks.size(); ++i) {
    // Only blocks named by a camera or answer delivery are listed; strays name no block.
    bool sent = false;  // a shortened sequence keeps blocks it sends nothing of
    for (const Delivery& d : s.deliveries) sent = sent || (d.kind != Kind::Stray && d.block == int(i));
    if (!sent) continue;
    // Eight blocks per line: entries 0, 8, 16 and so on start a new indented line, and an x
    // follows an extended id.
    o << (listed++ % 8 ? " " : "\n  ") << "#" << i << " " << s.blocks[i].spec.blockId << (s.blocks[i].spec.extended ? "x" : "")
      << "/" << s.blocks[i].packets.size() << "/" << s.blocks[i].sentMs;
  }
  o << "\n";
  if (!set.readEachAtOnce) {
    o << "reads (ms:count, 0 all):";
    for (const ReadStep& r : s.reads) o << " " << r.ms << ":" << r.count;
    o << "\n";
  }
  if (!t) {
    for (const Delivery& d : s.deliveries) {
      o << "  " << d.ms << " ms ";
      if (d.kind == Kind::Stray) o << "stray id " << d.strayId << ": " << d.note << "\n";
      else o << (d.kind == Kind::Answer ? "answer" : "camera") << " #" << d.block << " packet " << d.packetId << "\n";
    }
    return o.str();
  }
  // Everything that happened, in time order: arrivals, requests and hand-outs.
  std::multimap<std::pair<int64_t, uint64_t>, std::string> lines;
  uint64_t seq = 0;
  std::map<std::pair<int, uint32_t>, bool> seen;
  for (const Arrival& a : t->arrivals) {
    char text[200];
    if (a.kind == Kind::Stray) {
      std::snprintf(text, sizeof text, "stray id %llu: %s", (unsigned long long)a.id, a.note.c_str());
    } else {
      const uint32_t n = uint32_t(s.blocks[size_t(a.block)].packets.size());
      // True from the second arrival of the same block serial and packet id on, counting camera
      // packets and answers alike.
      const bool again = !seen.emplace(std::make_pair(a.block, a.packetId), true).second;
      std::snprintf(text, sizeof text, "%s #%d id %llu packet %u (%s)%s%s", a.kind == Kind::Answer ? "answer" : "camera",
                    a.block, (unsigned long long)a.id, a.packetId, PacketName(a.packetId, n),
                    again ? ", again" : "",
                    a.began ? (a.noNode ? " [began, no node]" : " [began]") : a.news ? "" : " [not taken]");
    }
    lines.emplace(std::make_pair(a.ms, seq++), text);
  }
  for (const RequestMade& r : t->requests) {
    char text[120];
    std::snprintf(text, sizeof text, "  request (%llu, %u, %u)", (unsigned long long)r.r.block, r.r.first,
                  r.r.last);
    lines.emplace(std::make_pair(r.ms, seq++), text);
  }
  for (const FrameOut& f : t->frames) {
    char text[160];
    std::snprintf(text, sizeof text, "  OUT id %llu, frame count %u, lost %u, %ux%u%s (read at %lld ms)",
                  (unsigned long long)f.id, f.frameCount, f.lost, f.width, f.height,
                  f.cutShort == 1 ? ", cut short" : "", (long long)f.readMs);
    // A frame whose hand-out was not seen (outMs -1) is placed at its read time instead.
    lines.emplace(std::make_pair(f.outMs >= 0 ? f.outMs : f.readMs, seq++), text);
  }
  std::vector<std::pair<std::pair<int64_t, uint64_t>, std::string>> sorted(lines.begin(), lines.end());
  for (const auto& l : sorted) o << "  " << l.first.first << " ms " << l.second << "\n";
  o << "frames dropped unread: " << t->droppedUnread << ", run ended at " << t->endMs << " ms";
  if (!t->error.empty()) o << ", run failed: " << t->error;
  o << "\n";
  return o.str();
}

}  // namespace

std::string Describe(const Sequence& s, const Trace* t) {
  std::string o = DescribeOne(s, t);
  // The beside trace is passed only when this trace has one, so without a trace both sequences are
  // described as planned.
  if (!s.beside.empty())
    o += "beside it, through a receiver of its own: " +
         Describe(s.beside.front(), t && !t->beside.empty() ? &t->beside.front() : nullptr);
  return o;
}

}  // namespace model
}  // namespace gvsp
}  // namespace lm
