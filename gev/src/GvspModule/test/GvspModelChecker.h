// Holds one run of a model sequence to the receiver's invariants (numbered as
// in GvspReceiverModelTest.cpp) and lists what broke.
#pragma once
#include <string>
#include <vector>

#include "GvspModelSequence.h"

namespace lm {
namespace gvsp {
namespace model {

struct Violation {
  int invariant = 0;
  std::string what;
  int block = -1;  // the camera block it is about, when one
  bool beside = false;  // about the sequence run beside it
};

class GvspModelChecker {
 public:
  GvspModelChecker(const Sequence& s, const Trace& t);
  std::vector<Violation> Check();
  // How the rules took each camera block (after Check), for a failure message.
  std::string Explain() const;

 private:
  struct At {
    int64_t ms = -1;
    uint64_t order = 0;  // delivery number
    bool Valid() const { return ms >= 0; }
  };
  // How the receiver's rules take a camera block's first packet they see.
  enum class Start {
    None,    // no packet of it was taken as its own
    Next,    // the camera's next block: it closes the blocks before it
    Apart,   // a block apart from the stream: it closes only the blocks it goes on from
    Joined,  // another camera block of its id was in progress: it went into that one
  };
  struct BlockFacts {
    std::vector<At> first;  // first arrival of each packet id (sent or answered)
    std::vector<At> taken;  // the first of each the receiver took: from its start on
    At firstAny;            // its first packet (sent or answered)
    At start;               // the packet the rules begin it with
    uint64_t heardAt = 0;   // in progress, it began with this packet for the camera going on from it
    Start how = Start::None;
    int joined = -1;        // Joined: the block it went into
    int64_t positionLastMs = -1;  // at its start: the last packet of the stream position's block
    // Apart, far from the position or renewed, not after a silence: it asks
    // for nothing until confirmed.
    bool unconfirmed = false;
    uint32_t firstHand = 0;  // its packets first sent the rules took after the one it began with
    bool followed = false;   // the camera's next block went on from it
    bool noNode = false;     // a packet of it found every node held by the camera's blocks
    bool superseded = false; // the camera counted again onto its id while it was in progress
    bool renewing = false;   // it began by a leader that superseded a block of its id
    bool onward = false;    // Next by going on from a block begun since the position's last packet
    bool far = false;       // more than 64 ids from the position
    bool renewed = false;   // a fresh leader of an id finished a moment ago
    bool afterSilence = false;  // the stream had been silent longer than Q before it
    const char* closedBy = "nothing";
    At confirmed;           // a later camera block went on from it, or the stream fell silent after it
    At disproved;           // the camera went on from the position before it was confirmed
    At trailer, nextClose, left, quiet, forgedNext;
    int64_t closeMs = 0;
    uint64_t closeLimit = 0;   // deliveries up to this one came before the close
    uint64_t closeOrder = 0;   // the close's place among the deliveries (deliveries before it)
    int64_t lastUseful = 0;
    int64_t own = 0, bound = 0;
    bool whole = false;        // every packet came in time: it must come out whole
    bool lostBeforeStart = false;  // packets of it came before its start, or were dropped for want of a node
    bool cutShort = false;     // handed out as it stood when the camera's next block needed a node
    // Answers of a later block of its id came into it: the camera counted
    // again before it answered, and answered from the new block (its bytes
    // cannot be told from the old block's).
    bool crossAnswered = false;
    // A later camera block of its id sent a packet of an id it had taken: the
    // receiver refused that as a copy with other bytes, and trusts its own no more.
    bool clashed = false;
    // Hostile runs only.
    bool strayNear = false;    // a stray that can change its order or close came around it
    bool sameIdForged = false;
    bool forgedFirst = false;  // a forged packet of its own stood in for one of its packets
    bool ringFull = false;     // strays' blocks held the node it needed
    bool forgedBegan = false;  // a forged packet of its id came before any packet of its own
    bool reusedEarly = false;
    int frame = -1;  // index of the frame it came out as
    uint64_t outOrder = UINT64_MAX;  // hand-out: deliveries before it (UINT64_MAX: never seen out)
    uint64_t firstOut = UINT64_MAX;  // with strays about: the first hand-out of its id since it began
    int64_t outMs = -1;
  };

  void Index();
  void MatchFrames();
  void Stream();
  void Closes();
  void HostileExcuses();
  void CheckFrames();
  void CheckRequests();
  void CheckResend();
  void CheckCutShort();
  // Began apart from a live stream and not confirmed before it went out:
  // such a block asks for nothing (it may be another sender's).
  bool ApartUnconfirmed(int serial) const;
  bool DroppedNear(int serial) const;
  bool StrayLeaderTells(const Arrival& x, uint64_t stamp) const;
  bool ForgedStamp(uint64_t id, uint64_t stamp, uint64_t before, bool* began = nullptr) const;
  // A stray leader telling `stamp` came while camera block `serial` was in
  // progress without its own leader taken, before delivery `before`.
  bool ForgedInto(int serial, uint64_t stamp, uint64_t before) const;
  bool StrayTaken(const Arrival& x) const;
  bool Copy(uint64_t order) const { return m_copy[order]; }
  bool News(uint64_t order) const { return m_news[order]; }
  int64_t LastOwnBefore(int serial, uint64_t order) const;
  bool OwnSent(int serial, uint64_t order) const;
  void PairHandOuts();
  // What broke, with how the rules took the block it is about.
  void Fail(int invariant, const std::string& what, int block = -1);
  std::string Tag(int serial) const;
  std::string Name(int serial) const;

  const Sequence& m_s;
  const Trace& m_t;
  int64_t m_timeout = 0, m_effective = 0, m_quiet = 0, m_bound = 0, m_holdUp = 0;
  bool m_resend = false;
  bool m_hostile = false;  // a stray or forged packet came
  std::vector<BlockFacts> m_b;
  std::vector<int> m_frameBlock;  // camera serial of each frame read, -1 for none
  std::vector<const Arrival*> m_handOutBegan;  // by hand-out: the packet that began its block
  std::vector<uint8_t> m_frameForged;  // by frame: it carries a forged leader's time stamp, or a stray began it
  std::vector<uint8_t> m_copy;    // by arrival: a copy of a packet that came before
  std::vector<uint8_t> m_strayMoves;       // by arrival: a stray that may have taken the position
  std::vector<uint64_t> m_positionBegins;  // arrivals that began a camera block as the position's next
  // By arrival, of a stray that took the position: the arrival that began the
  // camera block that took it back (UINT64_MAX: none did).
  std::vector<uint64_t> m_strayHeldUntil;
  std::vector<uint8_t> m_news;    // by arrival: a packet the rules take (refreshes the stream)
  std::vector<uint8_t> m_taken;   // by arrival: a stray whose header and first packet the receiver takes
  std::vector<std::vector<uint64_t>> m_own;  // by block: its arrivals
  std::vector<uint8_t> m_cutSeen;  // by hand-out: the oldest block went out when a camera block began
  // Bounds of a first look at the stream: a block not seen out by its bound
  // was dropped (the receiver's own judgement), and is in progress no longer.
  std::vector<int64_t> m_dropAfter;
  std::vector<uint8_t> m_superseded;  // by block, from the pass before
  std::vector<uint8_t> m_joinedBefore;  // by block, from the pass before: it went into another of its id
  std::vector<uint8_t> m_neverBegun;    // by block, from the pass before: the rules took none of its packets
  std::vector<Violation> m_v;
  std::string m_besideRules;  // Explain() of the sequence beside it
};

}  // namespace model
}  // namespace gvsp
}  // namespace lm
