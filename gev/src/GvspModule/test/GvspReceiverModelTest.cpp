// Model-based sequences through the receiver on a fake clock: a camera
// (losses, burst losses past the id window, reorder, packets sent twice,
// answers to resend requests after any delay, outages, restarts and short
// acquisitions from id 1, trigger gaps, frames of several sizes, down to a
// twentieth of a ms between frames, frames of 1000 packets and more), strays
// and forgeries from the same source (some sent again every few ms), readers
// slow and fast (at each hand-out, after each call, now and then), and at
// times a second camera through a receiver of its own, a ms at a time with
// the first (each held to the invariants: neither may disturb the other). Each datagram goes through
// HandleDatagram, or (batch path) is queued on a loopback socket and taken by
// ReceiveQueued with whatever else is due at that ms (more when the thread is
// held up), packets received in place.
//
// T: block time-out; T' = T with resend on and a maximum above 0, else 0;
// Q = max(T, 200 ms); step: the idle examination step (the batch path looks
// as the receive thread does: when a block falls due, at least every 100 ms);
// H: the longest hold-up. A packet is news when the rules take it: not a copy
// of one taken, not refused; the stream's silence is a gap above T (50 ms
// when none is set) between news, a long silence one above Q. The rules, as
// the checker follows them packet by packet:
// - The position is the camera's newest block. A block begins next when its
//   id is up to 64 ahead of the position (or is the position's own block,
//   not yet begun: its first packet found no node),
//   or up to 64 ahead of a block begun since the position's last packet (a
//   run apart, followed at its second block); it closes every block in
//   progress. Any other block begins apart; it closes the blocks begun since
//   the position's last packet that it goes on from.
// - A packet of an id finished (handed out or dropped) up to 64 behind the
//   position is late, unless it is a fresh leader with other bytes (the
//   camera counting again); the finished ids are forgotten after a long silence.
// - A block's close is the first of: its trailer, a block whose beginning
//   closes it (above), the first idle look after a silence, and the first
//   idle look after it was left (the last packet is another block's, more
//   than T after its own last). The newest block, holding only its leader,
//   is closed by neither: it waits for its image till the next block begins.
// - A block begun apart within T of the position's last packet (live) is
//   confirmed when a later camera block goes on from it (up to 64 ids
//   ahead) or the stream falls silent after it; one the camera goes on from
//   the position from before it is confirmed is disproved.
//
// 1. A camera block whose every packet arrived (first time or answered)
//    before close + T (resend off: by the close), with no more of them late
//    (after a higher packet id of the block, or after the close) than the
//    maximum resend count, comes out whole: lostPackets 0, its bytes, width,
//    height, pixel format and timestamp. No camera block comes out twice.
// 2. Camera blocks come out in the order the camera sent them (a block that
//    began after a later one began has lost its place).
// 3. Each camera block that began comes out, by its bound: the later of its
//    last packet that arrived by close + T' and the camera's next block's
//    first packet (or the silence), + T' + step + 1 + H (+1: a time-out has
//    run out once the age is above it); behind an older block, by that one's bound.
// 4. A frame out with lostPackets 0 is exactly a block the camera sent.
// 5. The stream delivers again after strays: a stray excuses (below) only
//    camera blocks that begin within T + step + 1 after it (+ Q where no
//    camera packet came in between), or before it within their bound.
// 6. A resend request is for a camera block that began and was not handed out
//    before it, and asks for no packet of it that the receiver took before it.
// 7. With resend on and a maximum above 0, every packet of a camera block
//    that had not arrived when the receiver could know it missing (a later
//    packet of the block arrived, or the block was closed) is covered by a
//    request for the block made after it began and before it went out, unless
//    the requests for it then cover the maximum, it was cut short (below), or
//    it began apart and unconfirmed: live, and neither confirmed nor silent
//    after it before it went out (ApartUnconfirmed in the checker). A block
//    the receiver counts cut short was the oldest in progress when a camera
//    block began.
//
// A frame telling a camera block's leader time stamp is that block. A chunk
// frame tells none: it is the block whose packet began the receiver's block
// handed out in its turn (blocks go out in the order they began).
//
// Honest runs (no stray, no forged packet) have no other relaxations than:
// - A frame dropped unread: a missing block between read frames whose frame
//   counts jump by more than the frames read between them.
// - Cut short: every node held a block in progress when the camera's next
//   block began, and the oldest went out as it stood (counted by the
//   receiver's blocksCutShort): it may be incomplete and need not have asked;
//   the packet that found no node was not taken.
// and what the rules above make of the camera's own packets: a block whose
// every packet was late (the camera counting again without a fresh leader)
// never began; a block of an id in progress went into that block (both may
// be missing or incomplete, a good frame is exactly one of them, or, where the
// receiver cannot ask for the leader again, one's leader over packets of
// either: resend off, the old block's requests at the maximum, or no look
// found the stream paused more than kReorderMs after the old block's latest
// packet sent first); a disproved block may be missing.
//
// Hostile runs add, each only for the blocks its stray or forgery can reach:
// - A taken stray near a block in time (5) whose id is near that block's, or
//   near a camera block in progress then, or in a run of strays: the block
//   may be missing or incomplete, and its bound moves to the last such stray
//   + T + Q + step. A copy of a stray taken before reaches nothing more.
//   Rows turn this off.
// - A forged packet with the block's id (after the camera's previous block of
//   that id): the block may be missing, incomplete or out twice (a stray block
//   of that id), an incomplete one is not held to 2, and its requests are not
//   checked. Its content is not checked (4) only where the forgery came before
//   the camera's packet of that id or the camera's never came (a lost frame is
//   then a forged one), or it is a trailer past the block's end.
// - Ring without room because of strays' blocks: at the block's first
//   packet, or when a block began while it waited, camera blocks in progress
//   held fewer than every node and strays' blocks the rest: the block may be
//   missing or incomplete, and its requests are not checked.
// - A camera counting again: a packet of the new block before its leader is a
//   late packet of the old block of that id to the receiver.
// - A request for an id a stray used before it is not checked.
//
// LM_GVSP_MODEL_SEED=n replays one seed and prints its sequence and how the
// rules took each block; LM_GVSP_MODEL_COUNT and LM_GVSP_MODEL_FIRST choose
// how many seeds from where; LM_GVSP_MODEL_SHRINK=n prints the shortest form
// of the first n failing seeds of each invariant
// (LM_GVSP_MODEL_SHRINK_INVARIANT=k: of invariant k only);
// LM_GVSP_MODEL_PLAIN=1 leaves out strays and slow readers (nine nodes);
// LM_GVSP_MODEL_PATH=datagram or batch sends every seed through that path;
// LM_GVSP_MODEL_LIST=1 prints a line per failing seed and invariant;
// LM_GVSP_MODEL_PENDING=1 adds the kinds of camera the receiver does not
// serve yet: answers not marked resent;
// LM_GVSP_MODEL_CHUNK_ONLY=1 runs only the seeds that draw chunk mode.
// Kinds of camera added later are drawn from a hash of the seed of their own:
// a seed that draws none of them is the sequence it was before.
// Seed numbers name other sequences than before the batch path and the
// faster cameras came in; the earlier kinds of sequence are all still drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>

#include "GvspModelChecker.h"
#include "GvspModelGenerator.h"
#include "GvspModelRunner.h"

using namespace lm::gvsp;
using namespace lm::gvsp::model;
using Gen = GvspModelGenerator;

namespace {

#if defined(LM_GVSP_MODEL_LONG_RUN)
constexpr uint64_t kDefaultCount = 200000;
#elif defined(LM_SANITIZED_BUILD)
constexpr uint64_t kDefaultCount = 1000;
#else
constexpr uint64_t kDefaultCount = 5000;
#endif

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 0) : fallback;
}

std::vector<Violation> RunAndCheck(const Sequence& s, Trace* trace, std::string* model = nullptr) {
  *trace = GvspModelRunner(s).Run();
  GvspModelChecker c(s, *trace);
  std::vector<Violation> v = c.Check();
  if (model) *model = c.Explain();
  return v;
}

std::string Explain(const Sequence& s, const Trace& t, const std::vector<Violation>& v, const std::string& model = "") {
  std::ostringstream o;
  o << "replay: LM_GVSP_MODEL_SEED=" << s.seed << "\n";
  for (const Violation& x : v) o << "invariant " << x.invariant << ": " << x.what << "\n";
  o << Describe(s, &t) << model;
  return o.str();
}

// The shortest form of a failing sequence that still breaks the invariant
// about the same camera block:
// strays, camera blocks and single deliveries are left out while it does.
Sequence Shrink(const Sequence& s, const Violation& broken) {
  auto fails = [&broken](const Sequence& c) {
    Trace t;
    for (const Violation& v : RunAndCheck(c, &t))
      if (v.invariant == broken.invariant && v.block == broken.block && v.beside == broken.beside) return true;
    return false;
  };
  Sequence best = s;
  best.name += " (shortened)";
  for (bool changed = true; changed;) {
    changed = false;
    for (int b = 0; b < int(best.blocks.size()); ++b) {
      Sequence c = best;
      c.deliveries.erase(std::remove_if(c.deliveries.begin(), c.deliveries.end(),
                                        [b](const Delivery& d) { return d.kind != Kind::Stray && d.block == b; }),
                         c.deliveries.end());
      if (c.deliveries.size() < best.deliveries.size() && fails(c)) {
        best = c;
        changed = true;
      }
    }
    for (size_t k = best.deliveries.size(); k-- > 0;) {
      Sequence c = best;
      c.deliveries.erase(c.deliveries.begin() + long(k));
      if (fails(c)) {
        best = c;
        changed = true;
      }
    }
    if (!best.set.readEachAtOnce) {
      Sequence c = best;
      c.set.readEachAtOnce = true;
      if (fails(c)) {
        best = c;
        changed = true;
      }
    }
  }
  return best;
}

// The seeds chosen by the environment (see the head of this file); `plain`
// and `path` as LM_GVSP_MODEL_PLAIN and LM_GVSP_MODEL_PATH, which override them.
void RunSeeds(bool plain, const char* path) {
  const char* one = std::getenv("LM_GVSP_MODEL_SEED");
  const uint64_t first = one && *one ? EnvNumber("LM_GVSP_MODEL_SEED", 0) : EnvNumber("LM_GVSP_MODEL_FIRST", 1);
  const uint64_t count = one && *one ? 1 : EnvNumber("LM_GVSP_MODEL_COUNT", kDefaultCount);
  // LM_GVSP_MODEL_SHRINK=n: print the shortest form of the first n failing seeds of each invariant.
  const uint64_t shrink = EnvNumber("LM_GVSP_MODEL_SHRINK", 0);
  const uint64_t shrinkOnly = EnvNumber("LM_GVSP_MODEL_SHRINK_INVARIANT", 0);  // 0: the first broken
  plain = EnvNumber("LM_GVSP_MODEL_PLAIN", plain) != 0;
  // LM_GVSP_MODEL_PENDING=1: also the kinds of camera the receiver does not serve yet.
  const bool pending = EnvNumber("LM_GVSP_MODEL_PENDING", 0) != 0;
  // LM_GVSP_MODEL_PATH=datagram or batch: every seed through that receive path.
  if (const char* p = std::getenv("LM_GVSP_MODEL_PATH"); p && *p) path = p;
  // LM_GVSP_MODEL_LIST=1: a line per failing seed and invariant, its first violation.
  const bool list = EnvNumber("LM_GVSP_MODEL_LIST", 0) != 0;
  const bool chunkOnly = EnvNumber("LM_GVSP_MODEL_CHUNK_ONLY", 0) != 0;
  std::map<int, std::vector<uint64_t>> byInvariant;
  uint64_t failed = 0, shown = 0;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    Sequence s = Gen::Random(seed, plain, pending);
    if (chunkOnly && !s.set.chunk && (s.beside.empty() || !s.beside.front().set.chunk)) continue;
    for (Sequence* x : {&s, s.beside.empty() ? &s : &s.beside.front()}) {
      if (path && std::string(path) == "datagram") x->set.path = Settings::Path::Datagram;
      if (path && std::string(path) == "batch") x->set.path = Settings::Path::Batch;
    }
    Trace t;
    std::string model;
    const std::vector<Violation> v = RunAndCheck(s, &t, &model);
    if (one && *one) std::cout << Describe(s, &t) << model;
    if (v.empty()) continue;
    ++failed;
    std::set<int> seen;
    for (const Violation& x : v)
      if (seen.insert(x.invariant).second) {
        byInvariant[x.invariant].push_back(seed);
        if (list) {
          bool hostile = false;
          for (const Delivery& d : s.deliveries) hostile = hostile || d.kind == Kind::Stray;
          std::cout << "seed " << seed << (hostile ? " hostile" : " honest") << " invariant " << x.invariant << ": "
                    << x.what << "\n";
        }
      }
    if (shown++ < 2) ADD_FAILURE() << Explain(s, t, v, model);
    const Violation* pick = &v.front();
    for (const Violation& x : v)
      if (x.invariant == int(shrinkOnly) && pick->invariant != int(shrinkOnly)) pick = &x;
    if (shrink && byInvariant[pick->invariant].size() <= shrink && (!shrinkOnly || pick->invariant == int(shrinkOnly))) {
      const Sequence c = Shrink(s, *pick);
      Trace ct;
      std::string cm;
      const std::vector<Violation> cv = RunAndCheck(c, &ct, &cm);
      std::cout << "---- invariant " << pick->invariant << ", " << Explain(c, ct, cv, cm);
    }
  }
  std::ostringstream o;
  for (const auto& k : byInvariant) {
    o << "invariant " << k.first << " broken by " << k.second.size() << " seeds:";
    for (size_t i = 0; i < k.second.size() && i < 40; ++i) o << " " << k.second[i];
    o << "\n";
  }
  EXPECT_EQ(failed, 0u) << "of " << count << " seeds from " << first << "\n" << o.str();
}

TEST(GvspReceiverModel, RandomSequencesKeepTheInvariants) { RunSeeds(false, nullptr); }

// Honest cameras alone (no stray, no slow reader) on each receive path, held
// to the invariants with only the honest runs' relaxations (above).
TEST(GvspReceiverModel, HonestSequencesKeepTheInvariantsOnTheDatagramPath) { RunSeeds(true, "datagram"); }
TEST(GvspReceiverModel, HonestSequencesKeepTheInvariantsOnTheBatchPath) { RunSeeds(true, "batch"); }

// Seeds past the default run that each once found a receiver fault the
// default run does not reach: a camera going on from a run it was seen
// sending, counting again onto ids in progress or just behind a block begun
// since, sending a block early or blocks interleaved, a hole filled long
// after a block's latest, a stray moving the position away from late
// packets and copies of a block just out, a stray of the other id format, and
// blocks sent interleaved into a full ring (109213).
// And some the checker once held wrongly: a camera block that went out under a
// forged leader's time stamp kept in progress (144594), a request for a
// packet of a block a stray had the receiver drop (52816, 194029), a stray's
// block of an id gone out, filled by answers, taken for the camera's block by
// its stamp (79987, 112425), a block the receiver never began given a frame
// (61410), and a stray's reach ended before a camera block took the position
// back (112449); a stray's block taken as closed a time-out after its last
// packet, though nothing left it and its leader alone waited for its image
// (28283, 62786, 74375, 85865, 95172, 120301, 164040, 193537), or kept alive
// by answers no longer once a camera block began (47653); a stray its block's
// parser refused taken as news (56027, 93094); a frame whose lost leader a
// forged one stood in for taken for the forgery's (174665); and a request of
// a block begun again taken for one of the block gone out (193615). And a
// receiver that left a lone leader open after a silence when a block began
// (69646, 81631, 83599, 124979, 162745), and one that took a stray trailer
// telling fewer lines, after packets past them, for the frame's early end (10306).
// And a stray's leader telling a time, sent again long after its block, taken
// for a camera counting again: each began a block, and the ring held no node
// for a camera frame (40892).
TEST(GvspReceiverModel, SeedsPastTheDefaultRunThatOnceFoundFaults) {
  for (const uint64_t seed : {14789u, 38338u, 38447u, 47502u, 55931u, 68001u, 84200u, 103567u, 119990u, 141172u,
                              109213u, 121114u, 146892u, 150829u, 163649u, 164875u, 190020u, 52816u, 61410u,
                              79987u, 112425u, 112449u, 144594u, 194029u, 28283u, 47653u, 56027u, 62786u, 74375u,
                              85865u, 93094u, 95172u, 120301u, 164040u, 174665u, 193537u, 193615u, 69646u,
                              81631u, 83599u, 124979u, 162745u, 10306u, 40892u}) {
    const Sequence s = Gen::Random(seed, false, false, false);  // as found, before chunk mode was drawn
    Trace t;
    std::string model;
    const std::vector<Violation> v = RunAndCheck(s, &t, &model);
    if (!v.empty()) ADD_FAILURE() << "seed " << seed << "\n" << Explain(s, t, v, model);
  }
}

// Honest seeds (LM_GVSP_MODEL_PLAIN=1), each on the receive path given;
// chunks: as drawn now, else as found before chunk mode was drawn; pending:
// with the kinds LM_GVSP_MODEL_PENDING switches on (chunk mode drawn then too).
void ExpectHonestSeedsKeepTheInvariants(const std::vector<std::pair<uint64_t, Settings::Path>>& seeds,
                                        bool chunks = false, bool pending = false) {
  for (const auto& [seed, path] : seeds) {
    Sequence s = Gen::Random(seed, true, pending, chunks || pending);
    s.set.path = path;
    Trace t;
    std::string model;
    const std::vector<Violation> v = RunAndCheck(s, &t, &model);
    if (!v.empty()) ADD_FAILURE() << "honest seed " << seed << "\n" << Explain(s, t, v, model);
  }
}

// Honest seeds that once found a fault, each on a path it was found on: the
// camera counting again into a full ring (69368, 107588, 174362), a leader
// sent at exposure start closed for the answers to the frame before (32608),
// a camera that marks its answers counting again onto an id whose block
// waits for its leader, its new leader taken for an unmarked answer (15011),
// a packet of a camera counting again taken into a hole of the old block of
// its id (6041); the position's own block, begun without a node, taking no
// node as the camera's next (167279); a new frame's leader just ahead of the
// position taken for the late leader of the old frame of its id (125716);
// and some the checker once held wrongly: a frame matched to a block that only
// went into another of its id, or whose packets were all refused (6104,
// 107588), a block that only went into another counted as begun (181707), a
// packet clashing with one its id's block took counted as going into it
// (142517, 176206, 199465), a copy counted as a block's latest packet (49257,
// 140852).
TEST(GvspReceiverModel, HonestSeedsThatOnceFoundFaults) {
  const Settings::Path datagram = Settings::Path::Datagram, batch = Settings::Path::Batch;
  ExpectHonestSeedsKeepTheInvariants({{6104, datagram},   {32608, datagram},  {32608, batch},     {69368, datagram},
                                      {69368, batch},     {107588, datagram}, {107588, batch},    {142517, datagram},
                                      {142517, batch},    {174362, datagram}, {174362, batch},    {176206, datagram},
                                      {181707, batch},    {199465, datagram}, {49257, datagram},  {140852, datagram},
                                      {17528729455631891704ull, datagram}, {15011, datagram}, {6041, datagram},
                                      {70415, datagram}, {167279, datagram}, {125716, batch}});
}

// Honest seeds of a camera that does not mark its answers that once found a
// fault: the leader answered unmarked to a block that lost only its leader
// taken for a new frame (9, 123; 3192, the camera's clock set back after that
// frame), an answer coming after its frame went out beginning the frame again
// (30; 5579, where the stream had been silent for the block time-out);
// answers a thread held up took late refused (4892, 5417), a packet
// of the camera counting again taken for an answer to a request a block
// time-out old when its thread last looked (5798), answers
// taken as news of where the camera is (4661, 16038, 16303), or both (13531);
// a leader answered after the camera counted again from far below its id
// taken for a new frame (2012, 11519, 12821), or from just below it, the
// new count's frame telling a later time (10148), or a later frame of that
// count, its first frame having lost its leader (106597); a packet a block held,
// answered unmarked, asking for the leader again, the leader again and
// again (74856, 119021, 138287, 169560; a packet: 53877); the leader of a
// camera counting again soon after its id's leader was asked for again
// taken for the answer (179664).
TEST(GvspReceiverModel, HonestSeedsOfACameraAnsweringUnmarkedThatOnceFoundFaults) {
  const Settings::Path datagram = Settings::Path::Datagram, batch = Settings::Path::Batch;
  ExpectHonestSeedsKeepTheInvariants({{9, datagram}, {9, batch}, {123, datagram}, {30, datagram}, {30, batch},
                                      {3192, datagram}, {5579, datagram}, {4892, batch}, {5417, batch},
                                      {13531, batch}, {4661, datagram}, {16038, datagram}, {16303, datagram},
                                      {2012, datagram}, {11519, datagram}, {12821, datagram}, {5798, datagram},
                                      {10148, datagram}, {74856, datagram}, {119021, datagram},
                                      {138287, datagram}, {169560, datagram}, {53877, datagram},
                                      {179664, datagram}, {106597, datagram}},
                                     true, true);
}

// Honest seeds the checker once held wrongly: a camera counting again onto an
// id in progress, the new frame's leader lost, where the receiver cannot ask
// for the leader again (the old frame's requests at the maximum: 5695,
// 54862; the stream paused only a moment after the old frame's latest
// packet, to the receiver: 185062, the batch path's held-up thread: 25672,
// 93418): one frame's leader over packets of both. And the new frame's leader
// ending a block that lost its own (4448), or finding no node, the block it
// ended going out before the next of its id (180785).
TEST(GvspReceiverModel, HonestSeedsOfACameraCountingAgainTheCheckerOnceHeldWrongly) {
  ExpectHonestSeedsKeepTheInvariants({{5695, Settings::Path::Datagram},
                                      {4448, Settings::Path::Datagram},
                                      {180785, Settings::Path::Datagram},
                                      {185062, Settings::Path::Datagram},
                                      {54862, Settings::Path::Batch},
                                      {25672, Settings::Path::Batch},
                                      {93418, Settings::Path::Batch}});
}

// Seeds of a camera in chunk mode the checker once held wrongly. Its frames
// tell no time stamp, so that a frame was taken for the newest camera block
// of its id begun by its hand-out, or for one the camera's counting again
// superseded: the camera counting again onto an id in progress (honest
// 12263, 52499, 151863; default 29617, 94629, 129607, 145439, 161527), a
// stray's block of the camera's id that answers filled (93821, 95746), a
// camera block a stray's leader had refused and dropped (185683). And a
// stray leader or trailer of chunk data taken as one the stream does not
// carry, so that nothing excused what it did (30732, 37106, 51459, 77025).
TEST(GvspReceiverModel, ChunkModeSeedsTheCheckerOnceHeldWrongly) {
  const Settings::Path datagram = Settings::Path::Datagram, batch = Settings::Path::Batch;
  ExpectHonestSeedsKeepTheInvariants({{12263, datagram},
                                      {12263, batch},
                                      {52499, datagram},
                                      {52499, batch},
                                      {151863, datagram},
                                      {151863, batch}},
                                     true);
  for (const uint64_t seed : {29617u, 94629u, 129607u, 145439u, 161527u, 93821u, 95746u, 185683u, 30732u, 37106u,
                              51459u, 77025u}) {
    const Sequence s = Gen::Random(seed, false);
    ASSERT_TRUE(s.set.chunk) << "seed " << seed;
    Trace t;
    std::string model;
    const std::vector<Violation> v = RunAndCheck(s, &t, &model);
    if (!v.empty()) ADD_FAILURE() << "seed " << seed << "\n" << Explain(s, t, v, model);
  }
}

// Seeds of a camera that does not mark its answers, which the model once held
// wrongly: such an answer, sent first-hand to the receiver, began a block
// again where a stray had the old one go out (it told the camera counting
// again, or took the position), and the runner never said so: the block's
// requests for what it held were taken for requests of a block gone out
// (with strays: 4221, 8606, 12047, 18779), and the block begun again after a
// later one began was held to its first place in the order (2592). And a
// chunk frame whose block such an answer began, taken for no camera's
// (honest 10786, from that mend).
TEST(GvspReceiverModel, SeedsOfACameraAnsweringUnmarkedTheModelOnceHeldWrongly) {
  for (const uint64_t seed : {4221u, 8606u, 12047u, 18779u, 2592u}) {
    const Sequence s = Gen::Random(seed, false, true);
    ASSERT_FALSE(s.set.answersMarked) << "seed " << seed;
    Trace t;
    std::string model;
    const std::vector<Violation> v = RunAndCheck(s, &t, &model);
    if (!v.empty()) ADD_FAILURE() << "seed " << seed << "\n" << Explain(s, t, v, model);
  }
  ExpectHonestSeedsKeepTheInvariants({{10786, Settings::Path::Datagram}}, true, true);
}

// ---- the table: short sequences, each once found broken -------------------

struct Row {
  std::string name;
  Sequence s;
  std::vector<Request> wantRequests;  // checked when wantRequestsExact
  bool wantRequestsExact = false;
  std::set<int> wantWhole;  // camera serials that must come out whole, whatever excuses they have
  std::set<int> wantIncomplete;  // camera serials that must come out marked incomplete
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

Sequence Base(const std::string& name, bool resend = true, uint32_t max = 20, uint32_t timeout = 50,
              uint32_t nodeCount = 4) {
  Sequence s;
  s.name = name;
  s.set.resendOn = resend;
  s.set.maxResend = max;
  s.set.timeoutMs = timeout;
  s.set.nodeCount = nodeCount;
  s.set.answers = Settings::Answers::Fixed;
  s.set.answerDelayMs = 2;
  s.strayExcuse = false;
  return s;
}

Row MakeRow(const std::string& name, const Sequence& s) {
  Row r;
  r.name = name;
  r.s = s;
  return r;
}

Packet Forged(uint64_t id, bool extended = false) {
  return Gen::Leader(id, extended, 64, 48, lm::gvsp::test::kMono8, kPayloadImage, 0xF0F0);
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  // a. A lone leader 65 ahead holds none of the camera's next blocks.
  for (bool resend : {true, false}) {
    Row r = MakeRow(resend ? "LoneLeaderFarAheadHoldsNothing" : "LoneLeaderFarAheadHoldsNothingResendOff", Base("a", resend));
    Gen::AddBlock(r.s, 1, false, 10);
    Gen::AddBlock(r.s, 2, false, 20);
    Gen::AddStray(r.s, 25, Forged(67), "lone leader of block 67");
    for (uint64_t id = 3; id <= 9; ++id) r.wantWhole.insert(Gen::AddBlock(r.s, id, false, int64_t(id) * 10));
    r.s.endMs = 90 + 50;
    rows.push_back(r);
  }
  // b. A late answer for a block handed out long ago begins nothing.
  {
    // Nine nodes: room for every frame while block 10 waits.
    Row r = MakeRow("AnswerForABlockLongHandedOutBeginsNothing", Base("b", true, 20, 50, 8));
    r.s.set.answers = Settings::Answers::Never;
    const int ten = Gen::AddBlock(r.s, 10, false, 10, {2});
    for (uint64_t id = 11; id <= 150; ++id) Gen::AddBlock(r.s, id, false, 10 + int64_t(id - 10) * 10);
    Gen::AddAnswer(r.s, ten, 2, 1420);
    r.wantWhole.insert(Gen::AddBlock(r.s, 151, false, 1430));
    r.wantWhole.insert(Gen::AddBlock(r.s, 152, false, 1440));
    r.wantIncomplete.insert(ten);
    r.wantRequests = {{10, 2, 2}};
    r.wantRequestsExact = true;
    rows.push_back(r);
  }
  // c. A camera counting again, its second block without its leader.
  {
    Row r = MakeRow("CameraCountingAgainLosesALeader", Base("c"));
    for (uint64_t id = 1; id <= 100; ++id) Gen::AddBlock(r.s, id, false, int64_t(id) * 10);
    r.wantWhole.insert(Gen::AddBlock(r.s, 1, false, 1100));
    r.wantWhole.insert(Gen::AddBlock(r.s, 2, false, 1110, {0}));
    r.wantWhole.insert(Gen::AddBlock(r.s, 3, false, 1120));
    r.wantRequests = {{2, 0, 0}};
    r.wantRequestsExact = true;
    rows.push_back(r);
  }
  // d. Unread frames make room before a waiting block is forced.
  {
    Row r = MakeRow("UnreadFramesMakeRoomBeforeAWaitingBlockIsForced", Base("d"));
    r.s.set.answers = Settings::Answers::Never;
    r.s.set.readEachAtOnce = false;
    r.s.reads = {{400, 0}};
    for (uint64_t id = 1; id <= 3; ++id) Gen::AddBlock(r.s, id, false, int64_t(id) * 10);
    const int four = Gen::AddBlock(r.s, 4, false, 40, {2});
    const int five = Gen::AddBlock(r.s, 5, false, 50, {2, 3, 4, 5});
    Gen::AddAnswer(r.s, four, 2, 55);
    for (uint32_t p = 2; p <= 5; ++p) Gen::AddPacket(r.s, five, p, 60);  // the rest of 5, as the camera sends it
    r.wantWhole = {four};
    rows.push_back(r);
  }
  {
    Row r = MakeRow("OnlyTheOldestWaitingBlockIsForcedWhenANodeIsNeeded", Base("d2", true, 20, 250, 2));
    r.s.set.answers = Settings::Answers::Never;
    const int one = Gen::AddBlock(r.s, 1, false, 10, {2});
    const int two = Gen::AddBlock(r.s, 2, false, 20, {3});
    const int three = Gen::AddBlock(r.s, 3, false, 30);
    const int four = Gen::AddBlock(r.s, 4, false, 40);
    Gen::AddAnswer(r.s, four, 0, 42);  // its leader, dropped while 1 was forced out for its node
    Gen::AddAnswer(r.s, two, 3, 50);
    Gen::AddAnswer(r.s, one, 2, 60);
    r.wantWhole = {two, three, four};
    (void)one;
    rows.push_back(r);
  }
  // e. Forged leaders of far blocks and odd packets: the camera's frames come back at once.
  auto forgedAmongFrameTwo = [](Sequence& s, uint64_t x) {
    Gen::AddBlock(s, 1, false, 10);
    const int two = Gen::AddBlock(s, 2, false, 20, {1, 2, 3, 4, 5});
    Gen::AddStray(s, 20, Forged(x), "forged leader x");
    for (uint32_t p = 1; p <= 5; ++p) Gen::AddPacket(s, two, p, 20);  // the rest of frame 2, in order
    Gen::AddStray(s, 21, Forged(x + 1), "forged leader x + 1");
    return two;
  };
  {
    Row r = MakeRow("ForgedFarLeadersAndOddPacketsLeaveTheStream", Base("e", false, 20, 50, 2));
    r.s.set.answers = Settings::Answers::Never;
    const uint64_t x = 30000;
    forgedAmongFrameTwo(r.s, x);
    Gen::AddStray(r.s, 22, Forged(x + 3), "forged leader x + 3");
    Gen::AddStray(r.s, 22, Forged(x + 4), "forged leader x + 4");
    Gen::AddStray(r.s, 23, Gen::Trailer(x, false, 5, kPayloadImage, 48), "lone trailer x");
    Gen::AddStray(r.s, 23, Gen::Trailer(x + 4, false, 5, kPayloadImage, 48), "lone trailer x + 4");
    Gen::AddStray(r.s, 24, Gen::Leader(x + 7, false, 0xFFFFFFFF, 1, lm::gvsp::test::kMono8), "leader 0xFFFFFFFF x 1");
    Gen::AddStray(r.s, 24, Gen::Leader(x + 8, false, 64, 48, lm::gvsp::test::kMono8, 0xFFFF), "payload type 0xFFFF");
    Gen::AddStray(r.s, 24, Gen::Leader(x + 9, false, 64, 48, lm::gvsp::test::kMono8, 0x4001), "payload type 0x4001");
    for (uint64_t id = 3; id <= 27; ++id) {
      const int b = Gen::AddBlock(r.s, id, false, 40 + int64_t(id - 3) * 40);
      if (id >= 5) r.wantWhole.insert(b);
    }
    rows.push_back(r);
  }
  // f. A forged packet of a whole block held behind forged leaders changes none of its bytes.
  for (uint8_t format : {kFormatPayload, kFormatH264, kFormatMultiZone}) {
    Row r = MakeRow("ForgedPacketOfAWholeBlockChangesNoByteFormat" + std::to_string(format), Base("f", false, 20, 50, 2));
    r.s.set.answers = Settings::Answers::Never;
    forgedAmongFrameTwo(r.s, 30000);
    Gen::AddBlock(r.s, 3, false, 40);
    Gen::AddStray(r.s, 41, Gen::Payload(3, false, 2, format, 1000, 0x77), "forged packet 2 of block 3");
    Gen::AddBlock(r.s, 4, false, 50);
    rows.push_back(r);
  }
  // g. A camera counting again from far ahead, its first block without its leader.
  {
    Row r = MakeRow("CameraCountingAgainFromFarAheadLosesALeader", Base("g"));
    for (uint64_t id = 500; id <= 502; ++id) r.wantWhole.insert(Gen::AddBlock(r.s, id, false, int64_t(id - 499) * 10));
    r.wantWhole.insert(Gen::AddBlock(r.s, 1, false, 40, {0}));
    r.wantWhole.insert(Gen::AddBlock(r.s, 2, false, 50));
    r.wantWhole.insert(Gen::AddBlock(r.s, 3, false, 60));
    r.wantRequests = {{1, 0, 0}};
    r.wantRequestsExact = true;
    rows.push_back(r);
  }
  // h. A lone leader of another high word in the middle of a block.
  {
    Row r = MakeRow("LoneLeaderOfAnotherHighWordInTheMiddleOfABlock", Base("h"));
    r.s.set.maxPktData = 1020;  // 1000-byte payloads with the extended header
    Gen::AddBlock(r.s, 0x100000005ull, true, 10);
    const int six = Gen::AddBlock(r.s, 0x100000006ull, true, 20, {3, 4, 5});
    Gen::AddStray(r.s, 21, Forged(0x200000007ull, true), "lone leader 0x2_00000007");
    for (uint32_t p = 3; p <= 5; ++p) Gen::AddPacket(r.s, six, p, 22);  // the rest of the block, first sent
    Gen::AddBlock(r.s, 0x100000007ull, true, 30);
    r.wantWhole = {six};
    rows.push_back(r);
  }
  // i. Resend off: a block without its trailer goes out when the camera's next block, 64 ids on, begins.
  {
    Row r = MakeRow("BlockWithoutTrailerGoesOutWhenTheNextBlockBeginsAcrossTheWrap", Base("i", false));
    const int a = Gen::AddBlock(r.s, 65505, false, 10, {5});
    r.wantWhole.insert(Gen::AddBlock(r.s, 34, false, 20));
    r.wantIncomplete.insert(a);
    rows.push_back(r);
  }
  // j. A clock that advances 300 ms per datagram.
  {
    Row r = MakeRow("ClockAdvancing300MsPerDatagram", Base("j", true, 20, 250));
    r.s.set.answers = Settings::Answers::Never;
    r.s.set.clockPerDatagramMs = 300;
    Gen::AddBlock(r.s, 1, false, 0, {2});
    r.wantWhole.insert(Gen::AddBlock(r.s, 2, false, 0));
    Gen::AddBlock(r.s, 3, false, 0);
    r.wantRequests = {{1, 2, 2}};
    r.wantRequestsExact = true;
    rows.push_back(r);
  }
  // Found by the random sequences (shortened by LM_GVSP_MODEL_SHRINK), one row each; the
  // seeds named break the same way.
  // Seeds 2, 35: the stream's first block without its leader; its trailer came before any leader.
  {
    Row r = MakeRow("FirstBlockWithoutItsLeaderKeepsItsTrailer", Base("A"));
    r.wantWhole.insert(Gen::AddBlock(r.s, 10, false, 10, {0}));
    Gen::AddBlock(r.s, 11, false, 20);
    r.wantRequests = {{10, 0, 0}};
    r.wantRequestsExact = true;
    rows.push_back(r);
  }
  // Seeds 5, 10, 93, 167, 218, 317, 318: a forged packet of a block waiting for answers
  // (or held), after the camera's packet of that id.
  {
    Row r = MakeRow("ForgedPacketOfAWaitingBlockChangesNoByte", Base("C", true, 20, 250));
    r.s.set.answerDelayMs = 47;
    Gen::AddBlock(r.s, 7511, false, 10);
    Gen::AddBlock(r.s, 7512, false, 50, {2, 3, 4});
    Gen::AddStray(r.s, 74, Gen::Payload(7512, false, 1, kFormatPayload, 1000, 0x21), "forged packet 1 of block 7512");
    rows.push_back(r);
  }
  // Seeds 3, 23, 24, 34, 55, 81: a forged packet of the next block makes it begin first.
  {
    Row r = MakeRow("ForgedPacketOfTheNextBlockDoesNotPutItFirst", Base("E"));
    r.s.set.answerDelayMs = 10;
    for (uint64_t id = 1; id <= 4; ++id) Gen::AddBlock(r.s, id, false, int64_t(id) * 10);
    Gen::AddStray(r.s, 45, Gen::Payload(6, false, 3, kFormatPayload, 1000, 0x31), "forged packet 3 of block 6");
    r.wantWhole.insert(Gen::AddBlock(r.s, 5, false, 50, {3, 4, 5}));
    Gen::AddBlock(r.s, 6, false, 60);
    r.wantWhole.insert(Gen::AddBlock(r.s, 7, false, 70));
    rows.push_back(r);
  }
  // Nodes held by a block without its end (asked for when the camera goes on,
  // never answered) and a stray's block: the stray's block holds its node a
  // time-out at most, the camera's blocks after an outage come out, and its
  // block 5 of a new count (a time-out later) joins no old one.
  {
    Row r = MakeRow("StrayBlockHoldsANodeItsTimeOutAtMostNorJoinsTheCameraCountingAgain", Base("F", true, 20, 250, 2));
    r.s.set.answers = Settings::Answers::Never;
    Gen::AddBlock(r.s, 5, false, 10, {5});
    Gen::AddStray(r.s, 60, Gen::Trailer(3916, false, 1, kPayloadImage, 48), "lone trailer of block 3916");
    int64_t t = 300;
    // They may lose packets while waiting blocks are forced out to make room
    // (nothing is answered).
    for (uint64_t id = 1684; id <= 1688; ++id, t += 40) Gen::AddBlock(r.s, id, false, t);
    t += 250;
    for (uint64_t id = 1; id <= 5; ++id, t += 40) r.wantWhole.insert(Gen::AddBlock(r.s, id, false, t));
    rows.push_back(r);
  }
  // Seeds 11, 12, 25, 27, 32, 38, 42, 44: the last free node taken by a new block (or a node
  // held by an unread frame) forces every waiting block out.
  {
    Row r = MakeRow("TakingTheLastFreeNodeForcesNoWaitingBlock", Base("G", true, 20, 150, 4));
    r.s.set.answerDelayMs = 60;
    for (uint64_t id = 1; id <= 5; ++id) {
      const int b = Gen::AddBlock(r.s, id, false, int64_t(id) * 20, {3, 4, 5});
      if (id < 5) r.wantWhole.insert(b);
    }
    rows.push_back(r);
  }
  // Seeds 1780, 2544, 4675 (LM_GVSP_MODEL_PLAIN=1: 804): a camera counting again onto ids it
  // used a moment ago, after an outage.
  {
    Row r = MakeRow("CameraCountingAgainOntoRecentIdsIsFollowed", Base("I"));
    for (uint64_t id = 1; id <= 16; ++id) Gen::AddBlock(r.s, id, false, int64_t(id) * 10);
    Gen::AddBlock(r.s, 1618, false, 700);
    for (uint64_t id = 1; id <= 6; ++id) r.wantWhole.insert(Gen::AddBlock(r.s, id, false, 900 + int64_t(id) * 20));
    rows.push_back(r);
  }
  // Seeds 2218, 3687, 4489: after the camera counted again (or strays moved the stream), a
  // late answer for a block handed out long ago lies just ahead of the stream and begins
  // that block again.
  {
    Row r = MakeRow("LateAnswerAfterTheCameraCountedAgainBeginsNothing", Base("H", true, 20, 50));
    r.s.set.answers = Settings::Answers::Never;
    for (uint64_t id = 10; id <= 14; ++id) Gen::AddBlock(r.s, id, false, int64_t(id) * 10);
    const int fifteen = Gen::AddBlock(r.s, 15, false, 150, {4, 5});
    int64_t t = 400;
    for (uint64_t id = 1; id <= 8; ++id, t += 20) r.wantWhole.insert(Gen::AddBlock(r.s, id, false, t));
    Gen::AddAnswer(r.s, fifteen, 4, t);
    Gen::AddAnswer(r.s, fifteen, 5, t);
    r.wantWhole.insert(Gen::AddBlock(r.s, 9, false, t + 10));
    r.wantRequests = {{15, 4, kResendToEnd}};
    r.wantRequestsExact = true;
    rows.push_back(r);
  }
  // Seeds 43, 84, 88: a stray's block a little ahead (here a forged
  // payload 60 ids on) stays open and holds the camera's blocks until the stream is silent.
  {
    Row r = MakeRow("StrayPayloadAFewIdsAheadHoldsNothing", Base("B", false));
    Gen::AddBlock(r.s, 1, false, 10);
    Gen::AddStray(r.s, 15, Gen::Payload(62, false, 2, kFormatPayload, 1000, 0x41), "forged packet 2 of block 62");
    for (uint64_t id = 2; id <= 8; ++id) r.wantWhole.insert(Gen::AddBlock(r.s, id, false, int64_t(id) * 40));
    rows.push_back(r);
  }
  // Found by the random sequences with resend checked, strict honest runs,
  // restarts and short acquisitions (shortened).
  // Seeds 2198, 224, 410: the camera counts again while a block of that id
  // waits for its leader; the new block's leader is no answer to it.
  {
    Row r = MakeRow("LeaderOfACameraCountingAgainCompletesNoWaitingBlock", Base("K", true, 20, 30, 1));
    r.s.set.answerDelayMs = 40;
    Gen::AddBlock(r.s, 1, false, 50, {0});
    std::set<uint32_t> allButLeader;
    for (uint32_t p = 1; p < 6; ++p) allButLeader.insert(p);
    Gen::AddBlock(r.s, 1, false, 78, allButLeader);
    rows.push_back(r);
  }
  // Seed 90: after a silence the camera counts again (its first block
  // without a leader), then a burst loss: the next block seen lies a few ids
  // on from where the camera stopped. The first block began apart but not
  // within a time-out of the position's last packet: it is the camera's.
  {
    Row r = MakeRow("FirstBlockAfterASilenceIsKeptWhenTheCameraGoesOnFromThePosition", Base("L", true, 20, 20, 8));
    r.s.set.answerDelayMs = 5;
    Gen::AddBlock(r.s, 2, false, 10);
    r.wantWhole.insert(Gen::AddBlock(r.s, 1, false, 1000, {0, 2, 3, 4, 5}));
    r.wantWhole.insert(Gen::AddBlock(r.s, 8, false, 1004));
    rows.push_back(r);
  }
  // Seed 373: a block begun far from the position (the camera counting
  // again) ends with its trailer before its last payload; that payload,
  // late, begins nothing.
  {
    Row r = MakeRow("LatePacketOfABlockFarFromThePositionBeginsNothing", Base("M", false));
    Gen::AddBlock(r.s, 167, false, 10);
    const int one = Gen::AddBlock(r.s, 1, false, 30, {4});
    Gen::AddPacket(r.s, one, 4, 31);
    rows.push_back(r);
  }
  // Seed 2079: the camera counts again from 1 a block time-out after blocks
  // that wait for their answers (every node held), and sends one whole
  // frame; then silence. (Sooner, while every node still holds one of the
  // camera's blocks in progress, a block far from the position finds none.)
  {
    Row r = MakeRow("OneWholeFrameOfACameraCountingAgainComesOut", Base("N", true, 20, 250, 3));
    r.s.set.answerDelayMs = 60;
    r.s.set.readAtHandOut = true;
    Gen::AddBlock(r.s, 33193, false, 397, {0, 2, 3, 4, 5});
    for (uint64_t id = 33194; id <= 33196; ++id) Gen::AddBlock(r.s, id, false, 398, {1, 2, 3, 4, 5});
    r.wantWhole.insert(Gen::AddBlock(r.s, 1, false, 660));
    rows.push_back(r);
  }
  // The camera counts again at once after block 1 lost its leader and block
  // 2 came whole; the old request is answered no more. The new leader tells a
  // later time than 2: it begins a new block 1, whole, and completes no old one.
  {
    Row r = MakeRow("NewAcquisitionsLeaderAfterABlockBetweenCompletesNoOldBlock", Base("O", true, 20, 50, 4));
    r.s.set.answerDelayMs = 40;
    r.wantIncomplete.insert(Gen::AddBlock(r.s, 1, false, 1000, {0}));
    r.wantWhole.insert(Gen::AddBlock(r.s, 2, false, 1001));
    r.wantWhole.insert(Gen::AddBlock(r.s, 1, false, 1003));
    rows.push_back(r);
  }
  for (Row& r : rows) Gen::Finish(r.s);
  return rows;
}

class GvspReceiverModelRow : public ::testing::TestWithParam<Row> {};

TEST_P(GvspReceiverModelRow, KeepsTheInvariants) {
  const Row& r = GetParam();
  Trace t;
  std::vector<Violation> v = RunAndCheck(r.s, &t);
  // What the row wants beyond the invariants.
  for (int b : r.wantWhole) {
    bool whole = false;
    for (const FrameOut& f : t.frames)
      whole = whole || (f.id == r.s.blocks[size_t(b)].spec.blockId && f.lost == 0 &&
                        f.data == r.s.blocks[size_t(b)].image);
    if (!whole) v.push_back({1, "camera block #" + std::to_string(b) + " (id " +
                                    std::to_string(r.s.blocks[size_t(b)].spec.blockId) + ") did not come out whole"});
  }
  for (int b : r.wantIncomplete) {
    bool incomplete = false;
    for (const FrameOut& f : t.frames) incomplete = incomplete || (f.id == r.s.blocks[size_t(b)].spec.blockId && f.lost);
    if (!incomplete) v.push_back({1, "camera block #" + std::to_string(b) + " did not come out marked incomplete"});
  }
  if (r.wantRequestsExact) {
    std::vector<Request> got;
    for (const RequestMade& q : t.requests) got.push_back(q.r);
    if (!(got == r.wantRequests)) {
      std::ostringstream o;
      o << "requests made:";
      for (const Request& q : got) o << " (" << q.block << ", " << q.first << ", " << q.last << ")";
      o << "; wanted:";
      for (const Request& q : r.wantRequests) o << " (" << q.block << ", " << q.first << ", " << q.last << ")";
      v.push_back({6, o.str()});
    }
  }
  if (!v.empty()) {
    std::ostringstream o;
    for (const Violation& x : v) o << "invariant " << x.invariant << ": " << x.what << "\n";
    ADD_FAILURE() << o.str() << Describe(r.s, &t);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GvspReceiverModelRow, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
