// One sequence of the receiver's model test: a camera's blocks, what the
// network delivers when (camera packets, answers, strays), when the reader
// reads, and the receiver's settings. What a run of it gave is its Trace.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "GvspTestStream.h"

namespace lm {
namespace gvsp {
namespace model {

using test::FrameSpec;
using test::Packet;

// A block as the camera sent it (serial = its index: the camera's send order).
// spec and image are the frame it comes out as (for a chunk block: its image
// chunk, the geometry its chunks tell, no pixel type and no time stamp).
struct CameraBlock {
  FrameSpec spec;
  std::vector<Packet> packets;  // [0] leader ... [n-1] trailer, status OK
  std::vector<uint8_t> image;
  int64_t sentMs = 0;  // its first packet left the camera (lost or not)
};

enum class Kind { Camera, Answer, Stray };

struct Delivery {
  int64_t ms = 0;
  Kind kind = Kind::Camera;
  int source = -1;         // its index in the sequence's deliveries (-1: an answer the run made)
  int block = -1;          // camera block serial (Camera, Answer)
  uint32_t packetId = 0;   // Camera, Answer
  Packet bytes;            // Stray only: its bytes as sent
  uint64_t strayId = 0;    // Stray: the block id it claims (0: none the receiver takes)
  bool strayTaken = false; // Stray: a header the receiver accepts (status, format, id)
  std::string note;        // Stray: what it is
};

struct ReadStep {
  int64_t ms = 0;
  uint32_t count = 0;  // 0: every frame ready
};

struct Request {
  uint64_t block = 0;
  uint32_t first = 0, last = 0;
  bool operator==(const Request& o) const { return block == o.block && first == o.first && last == o.last; }
};

struct Settings {
  // How datagrams reach the receiver: one call each, or queued on a loopback
  // socket and taken in batches by the socket path (packets received in place).
  enum class Path { Datagram, Batch } path = Path::Datagram;
  bool resendOn = true;
  uint32_t maxResend = 20;
  uint32_t timeoutMs = 50;
  uint32_t nodeCount = 4;  // the ring has nodeCount + 1 nodes
  uint32_t maxPktData = 1008;
  uint32_t height = 48;  // the largest of the camera's 64-pixel-wide Mono8 frames (nodes are sized by it)
  int64_t stepMs = 1;               // idle examination step
  bool readEachAtOnce = true;       // the reader takes every frame as soon as it is out
  bool readAtHandOut = false;       // ... at the hand-out itself (mid-batch), not after the call
  // Batch path: at a ms drawn with this chance the thread is held up for up to
  // holdUpMaxMs; what arrives meanwhile is taken in one go at its end.
  uint32_t holdUpPercent = 0;
  int64_t holdUpMaxMs = 0;
  int64_t clockPerDatagramMs = 0;   // >0: the clock advances this much per datagram, not in steps
  // Camera answers to requests: drawn from the seed (random), never, or after a fixed delay.
  enum class Answers { Random, Never, Fixed } answers = Answers::Random;
  int64_t answerDelayMs = 0;
  bool answersMarked = true;  // answers carry the resent status (a camera need not set it)
  bool streamFormatKnown = true;  // the manager told the receiver the camera streams Mono8 images
  bool chunk = false;  // the camera is in chunk mode (its blocks are chunk data)
};

struct Sequence {
  uint64_t seed = 0;
  std::string name;
  Settings set;
  std::vector<CameraBlock> blocks;
  std::vector<Delivery> deliveries;  // in delivery order (time not decreasing)
  std::vector<ReadStep> reads;       // used when the reader does not take each frame at once
  int64_t endMs = 0;                 // the run goes on at least this long
  // Strays excuse the camera blocks around them (see the checker); a row that
  // wants the stream back at once turns that off.
  bool strayExcuse = true;
  // Another camera's sequence, run at the same time through a receiver of its
  // own in this process (at most one): neither may disturb the other.
  std::vector<Sequence> beside;
};

// ---- what a run gave -------------------------------------------------------
struct Arrival {
  int64_t ms;
  uint64_t order;  // delivery number
  Kind kind;
  int block;
  uint32_t packetId;
  uint64_t id;  // block id on the wire
  std::string note;
  int source;  // index in the sequence's deliveries, -1 for an answer
  bool began = false;   // it began a block (the receiver told)
  bool noNode = false;  // and found no node for it
  bool news = false;    // it was news to the receiver (refreshed the stream's time)
};

// An idle look: the receiver examined its blocks with nothing queued.
struct Look {
  int64_t ms;
  uint64_t order;  // deliveries before it
};

struct RequestMade {
  int64_t ms;
  uint64_t order;  // deliveries before it
  Request r;
};

struct FrameOut {
  uint64_t id = 0;
  uint32_t frameCount = 0;
  uint32_t lost = 0;
  uint16_t width = 0, height = 0;
  uint32_t pixelType = 0;
  uint64_t timestamp = 0;
  std::vector<uint8_t> data;
  int64_t outMs = -1;  // hand-out time, -1 where not seen (the counter jumped)
  uint64_t outOrder = 0;
  int64_t readMs = 0;
  // The receiver counted it handed out as it stood for want of a node
  // (-1: the receiver does not count that).
  int cutShort = -1;
};

// A hand-out as the receiving thread saw it, by frame count (unread frames dropped included).
struct HandOutSeen {
  int64_t ms;
  uint64_t order;  // deliveries handled before it
  int cutShort;    // as FrameOut::cutShort
  uint64_t id = 0;         // its block id
  uint64_t timestamp = 0;  // as its header tells
};

struct Trace {
  std::vector<Arrival> arrivals;
  std::vector<RequestMade> requests;
  std::vector<FrameOut> frames;
  std::vector<Look> looks;
  std::vector<HandOutSeen> handOuts;
  // readable-unread frames after each delivery/examination: (ms, count)
  std::vector<std::pair<int64_t, uint32_t>> readable;
  uint64_t droppedUnread = 0;
  int64_t endMs = 0;
  std::string error;  // the run itself failed (the socket path lost a datagram)
  std::vector<Trace> beside;  // what the sequence beside it gave
};

// Readable form of the sequence and what the run gave, for a failure message.
std::string Describe(const Sequence& s, const Trace* t);

}  // namespace model
}  // namespace gvsp
}  // namespace lm
