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
};

class GvspModelChecker {
 public:
  GvspModelChecker(const Sequence& s, const Trace& t);
  std::vector<Violation> Check();

 private:
  struct At {
    int64_t ms = -1;
    uint64_t order = 0;  // delivery number
    bool Valid() const { return ms >= 0; }
  };
  struct BlockFacts {
    std::vector<At> first;  // first arrival of each packet id
    At firstAny, trailer, nextClose, quiet, forgedNext, left, close;
    int64_t closeMs = 0;
    uint64_t closeLimit = 0;  // deliveries up to this one came before the close
    int64_t lastUseful = 0;
    int64_t own = 0, bound = 0;
    uint32_t receivedAgain = 0;
    bool whole = false;      // every packet came in time: it must come out whole
    bool strayNear = false;  // strays around it: it may be missing or incomplete, and later
    bool sameIdForged = false;
    bool forgedFirst = false;  // a forged packet of its own stood in for one of its packets
    bool ringFull = false;
    bool forgedBegan = false;  // a forged packet of its id came before any packet of its own
    bool ownStart = false;  // a packet of its own first send arrived (not answers only)
    // The camera counted again to this id: its packets before its leader look
    // like late packets of the earlier block of that id, and are dropped.
    bool reusedEarly = false;
    int frame = -1;  // index of the frame it came out as
  };

  void Facts();
  void MatchFrames();
  bool DroppedNear(int serial) const;
  void Fail(int invariant, const std::string& what, int block = -1) { m_v.push_back({invariant, what, block}); }
  std::string Name(int serial) const;

  const Sequence& m_s;
  const Trace& m_t;
  int64_t m_timeout = 0, m_effective = 0, m_quiet = 0;
  bool m_resend = false;
  std::vector<BlockFacts> m_b;
  std::vector<int> m_frameBlock;  // camera serial of each frame read, -1 for none
  std::vector<Violation> m_v;
};

}  // namespace model
}  // namespace gvsp
}  // namespace lm
