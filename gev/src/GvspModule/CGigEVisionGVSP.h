// GVSP receiver of one camera's stream (packet ring or socket path): receive thread,
// block bookkeeping and resend requests, and the ring of finished frames.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include "CEventImpl.h"
#include "CGvspBlockTable.h"
#include "CGvspPacketRing.h"
#include "GvspBlockNode.h"
#include "GvspProtocol.h"

namespace lm {
namespace gvsp {

// Counters a benchmark or the statistics can read while the stream runs.
// The receive thread is their only writer.
struct GvspCounters {
  uint64_t receives = 0;   // datagrams as the kernel hands them over (coalesced ones count once)
  uint64_t datagrams = 0;  // stream packets
  uint64_t bytes = 0;
  uint64_t refused = 0;  // malformed, hostile or without a node to go to
  uint64_t receivedInPlace = 0;  // payload packets the kernel wrote straight into their node
  uint64_t resendRequests = 0;
  uint64_t framesOut = 0;
  uint64_t framesDroppedUnread = 0;
  uint32_t receiveBufferGranted = 0;
  uint32_t packetRing = 0;  // 1 while the stream is taken from the packet ring
  uint64_t ringDrops = 0;   // datagrams the kernel found no room for in the ring
  uint64_t framesInReaderBuffer = 0;  // frames written straight into a waiting reader's buffer
  // Blocks dropped unread for not being the camera's frame: a payload type it
  // is not set to stream, or a compressed size of 0.
  uint64_t blocksRefused = 0;
  // Blocks handed out as they stood because every node held a block in
  // progress when the camera's next block needed one.
  uint64_t blocksCutShort = 0;
  // Packets that began a block but found no node for it (dropped).
  uint64_t packetsWithoutNode = 0;
};

class CGigEVisionGVSP {
 public:
  // Called on the receive thread for every resend request; the owner turns it
  // into a PACKETRESEND on its resend channel.
  using LostPacketCallback = void (*)(_LM_LOST_PACKET_INFO_* info, void* user);
  // Replaces the library log (tests read the lines).
  using LogSink = void (*)(int level, const char* text, void* user);

  static constexpr uint32_t kReceiveBufferSize = 0x3000;
  // A datagram the kernel coalesced from a run of stream packets (UDP GRO)
  // holds up to 64 KiB and at most 64 packets.
  static constexpr uint32_t kCoalescedBufferSize = 0x10000;
  static constexpr uint32_t kMaxSegments = 64;
  static constexpr uint32_t kReceiveBatch = 64;
  static constexpr uint32_t kPlainRun = 64;
  static constexpr uint32_t kDefaultNodeSize = 76800;
  static constexpr int kSocketReceiveBuffer = 0xA00000;
  static constexpr int kReadTimeoutMs = 100;
  static constexpr int kDrainTimeoutMs = 10;
  static constexpr long kCoalesceMicroseconds = 50;
  // The finished ids are forgotten (the camera's next acquisition begins
  // afresh) once the stream has been silent for the block time-out, and for
  // at least this long: answers not marked as resent may still come then.
  // (Blocks whose end never came are closed after the block time-out alone.)
  static constexpr int64_t kQuietMinMs = 200;
  static constexpr int64_t kDefaultBlockTimeoutMs = 50;
  // Judged from the latest receive that found nothing queued (a thread held
  // up takes packets late that came in time).
  static constexpr int64_t kReorderMs = CGvspBlockTable::kReorderMs;

  CGigEVisionGVSP() = default;
  ~CGigEVisionGVSP();
  CGigEVisionGVSP(const CGigEVisionGVSP&) = delete;
  CGigEVisionGVSP& operator=(const CGigEVisionGVSP&) = delete;

  // ---- set-up by the manager. Block assembly (HandleDatagram and the parsers
  // below) needs only the block ring (SetBufferNode) and the packet size;
  // InitResource adds what the receive thread reads the socket into.
  uint32_t InitResource();
  void SetStreamSocket(int fd);  // not owned
  uint32_t SetBufferNode(uint32_t count, uint32_t size);
  // The first event becomes the frame event (set after each hand-out); until
  // then the receiver uses one of its own.
  uint32_t SetEventHandles(CEventImpl** events, uint32_t count);
  void SetResendEnable(bool on, uint32_t maxResendPackets, uint32_t blockTimeoutMs);
  void RegisterLostPacketCb(LostPacketCallback cb, void* user);
  void SetThrowAbnormalFrame(uint32_t on);
  void SetMaxPktDataSize(uint32_t size);
  void SetJpgMaxLen(uint32_t length);
  // What the camera's configuration streams (0: not known): its payload type
  // (a block of another type cannot be the camera's frame and is dropped) and
  // pixel format (what a frame without a pixel type of its own is judged by).
  void SetStreamFormat(uint32_t payloadType, uint32_t pixelFormat);
  void SetLogSink(LogSink sink, void* user);
  // Milliseconds of a monotonic clock; tests replace it.
  void SetClock(std::function<int64_t()> clock);
  // Tests and benchmarks: keep to the socket path even where a packet ring could be had.
  void UseSocketPathOnly(bool on) { m_socketPathOnly = on; }

  uint32_t Start();
  void SetStop();
  uint32_t StopThread();
  uint32_t Release();
  void Clear();

  // ---- reader side (manager's thread)
  uint32_t GetRemainFrame(uint32_t* any);
  uint32_t WaitForGvspEvent(uint32_t ms);
  // Copies the oldest handed-out frame; at most bufferSize bytes reach buffer.
  // *held: the bytes the frame holds, whatever the buffer took of them.
  uint32_t ReadOneFrame(uint8_t* buffer, uint32_t bufferSize, uint32_t* length, _LM_FRAME_HEADER_STRU_* header,
                        uint32_t* held = nullptr);
  // A reader about to wait for a frame lends its buffer (size bytes): a block
  // that starts while no other frame is queued is written straight into it
  // (on the socket path the kernel receives its packets there), and
  // ReadOneFrame into that buffer then copies nothing. Nothing is lent while
  // incomplete frames are to be thrown away (their bytes must not reach the
  // caller). False when not lent; a lend ends with TakeBackBuffer (or the
  // read of the frame written into it).
  bool LendBuffer(uint8_t* buffer, uint32_t size);
  // From its return the receiver no longer touches buffer: a block still
  // being written into it moves to its node's own memory.
  void TakeBackBuffer(uint8_t* buffer);

  GvspCounters GetCounters() const;

  // ---- receive-thread steps (public so that tests drive them without a socket)
  // One datagram as the thread sees it, followed by the examination of the blocks in progress.
  void HandleDatagram(const uint8_t* data, uint32_t length, uint16_t sourcePort);
  // Whether a datagram from this sender (host order) belongs to the stream: the
  // camera's address (the stream socket's connected peer, when it has one) and,
  // once the first of its stream datagrams came, that datagram's source port.
  bool FromCamera(uint32_t sourceIp, uint16_t sourcePort);
  // The thread's look at its blocks when a receive found nothing queued:
  // hands out, in the order they began, the blocks in progress that are done
  // (whole, or at their time-out), and closes them all once the stream has
  // been silent.
  void ExaminePending();
  // The time (of the clock) at which a block in progress falls due though no
  // packet comes; the thread's wait for packets ends then.
  int64_t NextDueMs() const;
  // One pass of the receive thread on the socket path that takes only what is
  // queued on the stream socket now (tests drive the batch path with it,
  // without the thread): the datagrams taken, or -1 without a socket.
  int ReceiveQueued();
  // Called on the receive thread after each frame is handed out, outside the
  // ring lock, with its frame header (tests read the frame there, as a reader
  // that is never late, or note which block went out).
  using HandOutHook = std::function<void(const _LM_FRAME_HEADER_STRU_& header)>;
  void SetHandOutHook(HandOutHook hook) { m_handOutHook = std::move(hook); }
  // Called on the receive thread for each packet that began a block, with
  // whether it found a node for it (tests tell which packets began blocks and
  // which a full ring cost).
  using BeginHook = std::function<void(uint64_t blockId, uint32_t packetId, bool placed)>;
  void SetBeginHook(BeginHook hook) { m_beginHook = std::move(hook); }
  // Called on the receive thread for each packet that was news of the stream
  // (it refreshed the stream's time; tests tell which strays and answers did).
  using NewsHook = std::function<void(uint64_t blockId, uint32_t packetId)>;
  void SetNewsHook(NewsHook hook) { m_newsHook = std::move(hook); }
  uint32_t InputOnePacket(const uint8_t* data, uint32_t length);
  uint32_t STD_ParseLeaderPacket(const uint8_t* data, uint32_t length);
  uint32_t STD_ParsePayloadPacket(const uint8_t* data, uint32_t length);
  uint32_t STD_ParseTrailerPacket(const uint8_t* data, uint32_t length);
  uint32_t ALLIN_ParsePacket(const uint8_t* data, uint32_t length);
  uint32_t ParseChunk(const uint8_t* data, uint32_t length, _LM_FRAME_HEADER_STRU_* header);
  uint32_t ParseChunkId(uint32_t chunkId, _LM_FRAME_HEADER_STRU_* header, const uint8_t* data, uint32_t length);
  static uint32_t GetPixelSize(uint32_t pixelFormat) { return PixelBits(pixelFormat); }

 private:
  // One slot of the receive batch: one datagram, coalesced or not. Its
  // packets (segments) are aimed at their places in the node of an open block.
  struct Slot {
    int node = -1;
    uint32_t use = 0;            // the node's use it was aimed at
    uint32_t firstPacketId = 0;  // of the first segment aimed
    uint32_t aimed = 0;          // segments aimed (0: the whole slot goes to its area)
    uint64_t inPlace = 0;        // bit k: segment k is the packet aimed for
    uint32_t segment = 0;        // bytes per segment; the whole datagram when not coalesced
    uint32_t headerLength = 0;
    uint32_t payload = 0;
  };
  static constexpr uint32_t kIovPerSlot = 2 * kMaxSegments + 1;
  static constexpr uint32_t kControlSize = 64;
  // Slots lie a few cache lines more than their size apart, so that their
  // starts do not all fall into the same cache sets.
  static constexpr uint32_t kSlotSpacing = 192;
  static size_t AreaBytes(uint32_t slotBytes) { return size_t(slotBytes + kSlotSpacing) * kReceiveBatch; }
  uint8_t* SlotArea(uint32_t i) { return m_recvArea.get() + size_t(i) * (m_slotBytes + kSlotSpacing); }
  uint8_t* SlotHead(uint32_t i, uint32_t segment) {
    return m_heads.data() + (size_t(i) * kMaxSegments + segment) * kExtendedHeaderLength;
  }
  void Pause();
  std::unique_lock<std::mutex> LockForWriting();
  void PrepareBatch();
  void SettleBatch(int n);
  bool LandedInPlace(const Slot& slot, uint32_t segment, uint32_t length, const uint8_t* head) const;
  void PutBack(uint32_t i, uint32_t from, uint32_t to);
  void HandleSlot(uint32_t i);
  bool AnyPendingInPlace(int node, int64_t p = -1) const;
  void HandlePacket(const uint8_t* data, uint32_t length);
  void HandleInPlace(uint32_t i, uint32_t segment, uint32_t length);
  uint32_t InputPacketParts(const uint8_t* head, uint32_t headLength, const uint8_t* body, uint32_t bodyLength);
  // body: the packet's body when it does not follow the header in data; else
  // set to where it does.
  uint32_t GetPacketHeaderInfo(const uint8_t* data, uint32_t length, const uint8_t*& body, uint32_t& bodyLength);
  uint32_t FirstPacketRefusal(const uint8_t* body, uint32_t length, bool* ruledOut);
  int BeginBlock(uint64_t blockId, uint32_t p, bool next);
  uint32_t TrackPacket(int node, uint32_t p);
  void CloseBlock(int node);
  void MarkClosed(int node) { m_table.Close(node, m_nowMs); }
  bool AskAgain(CGvspBlockTable::Block& b, uint32_t first, uint32_t last, uint64_t count);
  // The newest block, holding only its leader: a camera may send the leader
  // as the exposure starts and the image when it is read out.
  bool WaitsForImage(int node) const;
  bool Due(int node) const;
  bool AwaitsAnswer(int node) const;
  // idle: every packet that came has been taken (a receive found none queued).
  void Examine(bool idle);
  void Expire(int node);
  bool Left(const CGvspBlockTable::Block& b) const;
  // A camera that cannot resend has no block time-out; its blocks are held
  // no longer than the connection's default one.
  int64_t BoundMs() const { return m_blockTimeoutMs ? int64_t(m_blockTimeoutMs) : kDefaultBlockTimeoutMs; }
  // Requests made since then are younger than the block time-out for a packet
  // taken now: it came after the thread's last look that found none queued.
  int64_t YoungSinceMs() const { return m_lastIdleMs + 1 - BoundMs(); }
  // A block closed less than a time-out ago waits for the answers to all its
  // requests: a slow frame's first ones are old by the time its trailer comes.
  int64_t AnsweredSinceMs(const CGvspBlockTable::Block& b) const {
    return b.closed && m_lastIdleMs - b.closedMs <= BoundMs() ? INT64_MIN : YoungSinceMs();
  }
  // How long the receive thread may wait for a packet from `now`, when what
  // it finds lags `lag` ms behind what came.
  int WaitMs(int64_t now, int64_t lag) const;
  void HandOut(int node);
  void ResetNodeForBlock(_LM_BLOCK_NODE_& node, uint64_t blockId);
  bool NotOfThisStream(uint32_t payloadType, bool fromLeader, uint32_t size) const;
  bool RefuseIfNotCamerasFrame(int index);
  void NoteRefused(uint64_t blockId, uint32_t payloadType, uint32_t size);
  void Drop(int index);
  void RequestResend(uint64_t blockId, uint32_t first, uint32_t last);
  int TakeNode(bool next);
  _LM_BLOCK_NODE_* TargetNode() { return m_target >= 0 ? &m_nodes[m_target] : nullptr; }
  // What a packet without a node of its own gets from the parsers: a late
  // packet of a finished block is refused; one of a block that could get no
  // node is dropped quietly.
  uint32_t NoNode() const { return m_targetGone ? LM_E_GIGE_PACKET : LM_OK; }
  int AimedNode();
  int64_t QuietMs() const { return std::max<int64_t>(m_blockTimeoutMs, kQuietMinMs); }
  void NoteArrived(_LM_BLOCK_NODE_& node, uint32_t packetId);
  uint32_t MissingOf(const _LM_BLOCK_NODE_& node) const;
  bool Outruns(const _LM_BLOCK_NODE_& node, uint32_t handedOut) const;
  bool TrailerAgrees(const _LM_BLOCK_NODE_& node, uint32_t expected, uint32_t payloadType, uint32_t height) const;
  bool GrowNode(_LM_BLOCK_NODE_& node, uint64_t wanted);
  uint32_t MakeRoom(_LM_BLOCK_NODE_& node, uint64_t end);
  void SizeArrivedMap(_LM_BLOCK_NODE_& node);
  uint32_t GrowLimit() const;
  uint64_t MaxPacketsPerBlock() const;
  void AppendReadableLocked(int index);
  void UnlinkLocked(int index);
  void ReleaseNodeLocked(int index);
  void LendToNodeLocked(int index);
  void MoveOutOfLentBuffer(_LM_BLOCK_NODE_& node, uint64_t end);
  uint32_t InitBufList(uint32_t count, uint32_t size);
  void FreeBufList();
  std::unique_lock<std::mutex> LockUnread();
  int FirstReadableLocked() const;
  void LogUnknownChunk(uint32_t id);
  void ReceiveLoop();
  int ReceivePass(bool wait);
  void RingLoop();
  static void RingPacket(void* self, const uint8_t* data, uint32_t length, uint32_t sourceIp, uint16_t sourcePort);
  void OpenRing();
  void Drain();
  void ConfigureSocket();
  uint32_t ReceiveBufferGranted() const;
  void ResetMember();
  void Log(int level, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
  int64_t NowMs() const;
  int64_t ArrivalMs(const msghdr& m, int64_t now) const;
  int64_t StampedMs(const timespec& stamp, int64_t now) const;
  void Count(std::atomic<uint64_t>& c, uint64_t n = 1) { c.store(c.load(std::memory_order_relaxed) + n, std::memory_order_relaxed); }

  // stream socket and receive batch
  int m_fd = -1;
  int m_configuredFd = -1;
  bool m_initialised = false;
  bool m_coalescing = false;          // the socket takes coalesced datagrams
  bool m_stamped = false;             // the kernel stamps each datagram's arrival
  uint32_t m_slotBytes = kReceiveBufferSize;
  // Datagrams in a row that the kernel handed over uncoalesced; below
  // kPlainRun the kernel is taken to be coalescing.
  uint32_t m_plainRun = kPlainRun;
  uint32_t m_batch = kReceiveBatch;   // datagrams asked for per receive call
  bool m_batchInLent = false;         // the batch is aimed into a reader's lent buffer
  AlignedBytes m_recvArea;
  std::vector<mmsghdr> m_msgs;
  std::vector<iovec> m_iovs;          // kIovPerSlot per slot
  std::vector<uint8_t> m_heads;       // GVSP headers of aimed segments
  std::vector<uint64_t> m_control;    // ancillary data (segment size) per slot
  std::vector<Slot> m_slots;
  uint32_t m_inPlaceSlots = 0;  // slots of the batch being handled up to the last with a packet in place
  uint32_t m_handlingSlot = 0;     // the slot of the batch being handled
  uint32_t m_handlingSegment = 0;  // and its segment
  std::vector<sockaddr_in> m_sources;
  CGvspPacketRing m_ring;
  bool m_socketPathOnly = false;
  bool m_timedReceive = false;  // the socket's receive time-out is set
  bool m_gotLast = false;       // the last receive call took datagrams
  uint32_t m_cameraIp = 0;    // 0: any sender (a socket connected to no peer)
  uint16_t m_cameraPort = 0;  // 0: not known yet

  // parser state: the stream's last leader and trailer, which a block that
  // lost its own goes by
  _GVSP_PACKET_HEADER_ m_header{};
  uint32_t m_maxPktDataSize = 0;
  uint32_t m_payloadPerPacket = 0;
  uint32_t m_payloadType = kPayloadImage;
  uint32_t m_pixelType = 0;  // of the last image leader
  uint32_t m_imageSize = 0;
  uint32_t m_jpgMaxLen = kJpegMinMaxLength;
  uint32_t m_expectedPackets = 0;
  uint32_t m_streamPayloadType = 0;
  uint32_t m_streamPixelFormat = 0;

  // block bookkeeping
  CGvspBlockTable m_table;
  uint64_t m_lastPacketBlockId = 0;
  uint64_t m_refusedId = 0;          // the latest block refused for not being the camera's frame
  uint64_t m_ruledOutId = 0;         // the block its own leader ruled out, while its packets follow
  int m_target = -1;                 // the node the packet goes to
  bool m_targetGone = false;         // the packet is of a finished block
  bool m_streamBlock = false;        // the packet is of the stream's newest block
  bool m_late = false;               // the packet came after its block counted it missing
  bool m_began = false;              // the packet began its block
  bool m_news = false;               // the packet is one of its block's not received before
  bool m_unmarkedAnswer = false;     // the packet is taken as an answer, though not marked as one
  int64_t m_nowMs = 0;               // read once per batch of packets
  int64_t m_lastPacketMs = 0;        // when the stream's latest packet was taken
  bool m_silenceSeen = false;        // an idle look found the stream silent since that packet
  bool m_answersMarked = false;      // a packet marked as resent came: the camera marks its answers
  bool m_answersUnmarked = false;    // a packet asked for came unmarked a while after its block's latest
  // The latest look that found nothing queued: a packet taken after it came
  // after it, however late the thread takes it (the time judgements of
  // packets sent out of order count from there).
  int64_t m_lastIdleMs = INT64_MIN / 2;
  uint32_t m_handOut = 0;
  bool m_refusalLogged = false;

  // resend and hand-out settings
  bool m_resendOn = false;
  uint32_t m_maxResendPackets = 0;
  uint32_t m_blockTimeoutMs = 0;
  std::atomic<uint32_t> m_throwAbnormal{0};  // the reader's thread reads it
  LostPacketCallback m_lostCb = nullptr;
  void* m_lostUser = nullptr;

  // ring
  mutable std::mutex m_ringMutex;
  std::condition_variable m_readDone;
  std::vector<_LM_BLOCK_NODE_> m_nodes;
  uint32_t m_nodeSize = kDefaultNodeSize;
  // Blocks handed out, oldest first, waiting for the reader.
  int m_head = -1;
  int m_tail = -1;
  // A waiting reader's buffer (under the ring mutex) and the node written into
  // it. A node's lent pointer changes only under both the ring mutex and
  // m_writeMutex, which the receive thread holds while it writes a packet (a
  // batch on the socket path); a reader taking its buffer back raises
  // m_takingBack (and lowers it under the ring mutex), and the receive thread
  // waits on m_readDone before its next packet (batch).
  uint8_t* m_offer = nullptr;
  uint32_t m_offerSize = 0;
  int m_lentNode = -1;
  std::mutex m_writeMutex;
  std::atomic<uint32_t> m_takingBack{0};

  // frame event (auto-reset)
  CEventImpl m_ownEvent{false};
  std::atomic<CEventImpl*> m_frameEvent{&m_ownEvent};

  std::atomic<bool> m_running{false};
  std::thread m_thread;

  LogSink m_logSink = nullptr;
  void* m_logUser = nullptr;
  std::function<int64_t()> m_clock;
  HandOutHook m_handOutHook;
  BeginHook m_beginHook;
  NewsHook m_newsHook;

  struct AtomicCounters {
    std::atomic<uint64_t> receives{0}, datagrams{0}, bytes{0}, refused{0}, receivedInPlace{0}, resendRequests{0}, framesOut{0},
        framesDroppedUnread{0};
    std::atomic<uint32_t> receiveBufferGranted{0}, packetRing{0};
    std::atomic<uint64_t> ringDrops{0}, framesInReaderBuffer{0}, blocksRefused{0}, blocksCutShort{0},
        packetsWithoutNode{0};
  } m_counters;
};

}  // namespace gvsp
}  // namespace lm
