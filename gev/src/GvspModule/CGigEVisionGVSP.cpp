#include "CGigEVisionGVSP.h"

#include <netinet/udp.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>

#include "LmRuntime.h"

#define GVSP_LOG(level, ...) Log((level), __LINE__, __VA_ARGS__)

#ifndef UDP_GRO
#define UDP_GRO 104
#endif

// How the receiver tells the camera's blocks apart. It serves honest cameras.
// Against a host sending from the camera's address and port it keeps only
// bounds: a block is held one time-out at most after its last packet, nothing
// is written outside its block, and memory stays within the ring.
// Each rule names the honest cases that fail without it, and each bound the
// test that holds it: GvspReceiver tests, rows of the model's table
// (GvspReceiverModelTest), honest seeds of its random sequences
// (LM_GVSP_MODEL_PLAIN=1). "PENDING": with LM_GVSP_MODEL_PENDING=1 as well.
// A request is "young" while younger than the block time-out. Its age is
// taken at the thread's last look that found nothing queued: a packet a
// thread held up takes may have come right after it. Test
// UnmarkedAnswerTakenByAThreadHeldUpIsAnAnswer; honest seeds 4892, 5417 on
// the batch path (PENDING).
//
//  1. Next: a block up to 64 ids ahead of the position is the camera's next.
//     It closes every block before it (their ends asked for) and moves the
//     position. Tests LostTailIsRequestedWhenTheNextBlockStarts,
//     BlockAfterTheWrapEndsAnUnclosedBlockAndStartsAFreshFrame; row
//     OneWholeFrameOfACameraCountingAgainComesOut; thousands of seeds.
//     So is the position's own block when not finished (its first packets
//     found no node): honest seed 167279, on every path.
//  2. Onward: a block that goes on from one begun since the position's latest
//     packet (the nearest, up to 64 ids behind it) is the camera going on from
//     there, after a burst loss or counting again. The stream follows it.
//     Tests FastCameraRunPastACutFrameComesOutWhole,
//     CameraCountingAgainAfterAFarRunIsAskedForWhatItLost.
//     A block whose first packets found no node began with them, if its
//     packets came a moment apart since. Test
//     BlockBegunLateForWantOfANodeIsNoRunTheCameraWentOnTo.
//     Any other block moves nothing and closes nothing, but one that begins
//     with a leader behind the position or far from it, more than kReorderMs
//     after the position's latest packet: the camera counted again. The
//     blocks in progress it left (their packets stopped as long) are closed.
//     Honest seed 70415 (two far leaders out of order); tests
//     FrameAfterACameraAbortedMidFrameIsHeldOneTimeOutAtMost,
//     FrameAfterACameraAbortedPastHalfTheIdsIsHeldOneTimeOutAtMost.
//     Not a leader its finished block asked for: an answer, however late.
//     Test LateUnmarkedLeaderAnswerLeavesTheSlowFrameAfterItWhole.
//  3. Late packets and copies begin nothing. A packet other than a leader,
//     up to kReorderMs after its finished block's latest packet, is a late
//     one of it. Test CameraThatStartsCountingAgainIsFollowed; row
//     LatePacketOfABlockFarFromThePositionBeginsNothing; thousands of seeds.
//     Just ahead of the position, only if the block went out since it moved
//     there: honest seeds 49729, 58632, 58878, batch path (4 fail). Far from
//     it, only if of a run begun since the position's latest packet: honest
//     seeds 12545, 12821, 19831, datagram path (3 fail).
//     A finished block's own leader again is a copy (some 1800 seeds: packets
//     sent twice) if it comes a moment after the block's latest packet, or if
//     it tells a time (a bound: default-mode seed 40892, with strays). Later,
//     one telling no time (0) is a camera counting again. Test
//     RestartedCameraWithoutTimeStampsKeepsItsLeaders. A leader a moment
//     after its finished block that went out without one is its own, late:
//     honest seeds 2698, 3044, 4177, datagram path (19 fail); not just ahead
//     of the position: test
//     CameraCountingAgainAtOnceKeepsTheLeaderOfTheFrameWhoseNamesakeLostIts.
//     Far from the position, a block of a run the camera left, whose latest
//     packet is a while ago, has no copies: honest seed 27948, batch path.
//     A packet its finished block asked for, while the request is young, is
//     late too: an unmarked answer. Test
//     UnmarkedAnswerAfterItsFrameWentOutBeginsNothing; honest seeds 30, 123
//     (PENDING). Not from a camera seen to mark its answers, nor a leader
//     other than the one the block began with (another frame's, as in 8):
//     test CameraCountingAgainSoonAfterARequestForItsIdsLeaderKeepsItsNewFrame,
//     a case each; honest seed 179664 (PENDING). One it took later may have
//     been another frame's: test OldLeaderAnsweredBehindACameraCountingAgainBeginsNoFrame.
//  4. A bound: a refused packet, or a copy of one received, changes nothing.
//     It closes no block, moves no position, refreshes no time and leaves its
//     id free. Test RefusedPacketEndsNothing.
//  5. Silence: nothing received for the block time-out closes the open
//     blocks. Tests FrameThatLostItsEndComesOutWithoutAnotherTrigger,
//     ThreadLooksAgainWhenTheNextBlockFallsDue; thousands of seeds; a bound:
//     test FrameThatLostItsTrailerWithResendOffIsHeldOneTimeOutAtMost.
//     A block whose packets stopped while the stream went on elsewhere for a
//     time-out is closed too: honest seeds 2064, 2250, 3861, datagram path
//     (10 fail).
//     Only a look that found nothing queued sees a silence:
//     - a wait of the receive thread that lasted, until the kernel's stamp of
//       the first datagram it got. Test
//       PacketThatCameInTimeIsTakenHoweverLateTheThreadWakes, on either path;
//     - a wait a signal cut short, as of its start. Test
//       WaitCutShortByASignalClosesNoFrame;
//     - not a call that found datagrams queued at once, however long it
//       lasted. No test fails without this: the model's runs never wait;
//     - the ring's blocks are walked one a pass, each at the time its walk
//       starts. Test FrameThatCameWhileTheThreadWasHeldUpIsWhole/ring.
//     Nothing for max(time-out, kQuietMinMs) forgets the finished ids. Test
//     AcquisitionRestartedAfterAPauseKeepsItsResend. After the time-out alone, an
//     unmarked answer to a frame gone out begins it again: honest seed 5579 (PENDING).
//  6. Counting again onto an id in progress: a leader sent first-hand ends the
//     block of its id as it stands and begins a new one
//     - to a block already ended, when it is other than the block's own;
//     - to an ended block that lost its own, when it comes a while after its
//       latest first-hand packet (not its end: test
//       CameraCountingAgainOntoABlockThatLostItsEndBeginsItAnew); or when a
//       block of an id up to 64 before began since (test
//       UnmarkedLeaderAnswerAfterTheCameraCountedAgainFromFarBehindCompletesItsFrame;
//       honest seed 12821, PENDING), unless that block tells a later time
//       (telling none, the nearest block after it that tells one) than a
//       leader that may answer (test
//       UnmarkedLeaderAnswerAfterTheCameraCountedAgainFromJustBelowCompletesItsFrame;
//       honest seeds 10148; 106597, 106971 where it told none; PENDING), and
//       only that block (test
//       LeaderOfACameraCountingAgainTwiceWithItsClockSetBackBeginsItsFrame);
//       or when a block began since telling a time
//       no earlier than the block before, with this leader's time outside the two
//       (not for a leader that may be an unmarked answer, of an id other than 1:
//       test UnmarkedLeaderAnswerAfterTheCameraClockWentBackCompletesItsFrame);
//     - to a block not ended whose packets stopped more than kReorderMs
//       before, when it is other than the block's own or the block lost its
//       own. Tests CameraCountingAgainOntoABlockThatLostItsEndBeginsItAnew
//       (whose old block lost its leader in one case: seed 17528729455631891704),
//       NewAcquisitionsLeaderAfterABlockBetweenCompletesNoOldBlock (which
//       alone needs the time stamps); row
//       LeaderOfACameraCountingAgainCompletesNoWaitingBlock; some 120 seeds.
//     The new block takes a node as the next block does. The packets of that
//     id after the leader are the new block's, also where it found no node.
//     Test CameraCountingAgainIntoAFullRingBeginsItsFrameWithItsNextPacket;
//     seeds 69368, 107588, 174362.
//     "A while after" and "stopped" do not hold for an unmarked answer (not
//     ended: honest seed 5798, PENDING): a leader asked
//     for while the request is young, from a camera not seen to mark its
//     answers (honest seed 15011 needs that), and of an id other than 1
//     (where a camera counting again begins: row
//     LeaderOfACameraCountingAgainCompletesNoWaitingBlock), or from a camera
//     seen to answer unmarked (7), or telling a time between the blocks
//     around it. Tests UnmarkedLeaderAnswerCompletesAFrameThatLostOnlyItsLeader,
//     UnmarkedLeaderAnswerAfterTheCameraClockWentBackCompletesItsFrame,
//     LeaderOfACameraCountingAgainIsNoUnmarkedAnswer; honest seeds 9, 123 (PENDING).
//     Its own leader again, telling no time (0), is another once the block's
//     packets after it stopped, unless it was asked for. Test
//     NewFrameThatArrivedWholeComesOutWholeOnce; only after packets:
//     GvspReceiverLeaderTwice tests.
//  7. Hole fillers: a packet sent first-hand into a hole behind a block's
//     highest packet, or one asked for after the block ended, more than
//     kReorderMs after the block's latest packet, is not the block's (seed
//     6041). Unless a request for it is young, or the block, closed less than
//     a time-out ago, waits for its answers (test
//     UnmarkedAnswerAfterASlowFramesTrailerCompletesIt; not its leader in 6:
//     test LeaderOfACameraCountingAgainSoonAfterASlowFrameIsNoAnswerToItsOldRequest):
//     a camera need not mark its answers (test
//     UnmarkedAnswersCompleteTheirFrames). The camera is then seen to answer
//     unmarked. The packet, an answer, tells no more than a marked one of
//     where the camera is. Test UnmarkedAnswersToThePositionsFrameMoveNoPosition;
//     honest seeds 4661, 16038, 16303 (PENDING).
//  8. Leader again: a block whose leader came asks for it again when its
//     packets resume after a pause and only the leader had come, or they
//     fill what it asked for without being marked as answers, or its leader
//     was not yet asked for. Another leader in answer marks the block, and it
//     waits for the answer. Tests FrameResumedAfterAPauseCarriesNoOtherFramesLeader,
//     FrameResumedAfterAPauseBeyondItsPacketsCarriesNoOtherFramesStart.
//     Without "came": tests
//     UnmarkedLeaderAnswerCompletesAFrameThatLostOnlyItsLeader,
//     UnmarkedAnswerTakenByAThreadHeldUpIsAnAnswer.
//     Once until an answer came, for a slow camera: test
//     SlowCamerasFrameIsAskedForItsLeaderOnceAtMost. Not for a copy of a
//     packet it held and asked for, come again unmarked: test
//     UnmarkedAnswerOfAPacketABlockHoldsAsksForNothing; honest seeds 53877,
//     74856, 119021, 138287, 169560 (PENDING); one never asked for may be
//     another frame's: test
//     CameraCountingAgainOntoAPausedFrameWithCopiesOfItsIdsLeavesNoFrameOfTwo.
//     It waits past the maximum too, until an answer came, the same leader or
//     another: test LeaderAskedAgainIsWaitedForPastTheMaximum, a case for each.
//  9. A leader alone: the newest block holding only its leader waits for its
//     image until the next block begins. A silence does not close it, nor do
//     answers to older blocks coming meanwhile (it is no block the camera
//     left). Tests LeaderSentAtExposureStartWaitsForItsImage,
//     LeaderAloneWaitsForItsImageWhileTheFrameBeforeIsAnswered,
//     LeaderAloneGoesOutWhenTheCameraCountsAgainAfterAPause; seed 32608.
//     A bound: a lone leader that silence for max(time-out, kQuietMinMs)
//     left open is closed when a block begins (the time-out alone: honest
//     seed 10738, batch path). No honest case needs the bound; default-mode
//     seeds with strays 69646, 81631, 83599, 124979, 162745.
// 10. Ring: a block takes a free node, else the oldest frame not fetched
//     (dropped, counted). Only the camera's next block, or a leader counting
//     again onto an id in progress (6), forces the oldest block out as it
//     stands, one at a time. Tests
//     FullRingCutsShortOnlyTheOldestBlockInProgressAndOnlyForANewBlock; row
//     OnlyTheOldestWaitingBlockIsForcedWhenANodeIsNeeded; seeds 10593, 13344,
//     19394. Forcing for any block fails test
//     BlockBegunLateForWantOfANodeIsNoRunTheCameraWentOnTo, 170-190 seeds a path.
// 11. Resend: every packet known missing (a later packet, the trailer, or the
//     next block tells) is asked for at once, up to the maximum. Test
//     ResendOnAsksOnceForAGapAndWaitsForIt, and every test that asks. What
//     one request asks for past the maximum is waited for. Test
//     LossAskedPastTheMaximumIsWaitedFor; 869 of honest seeds 1..20000 on the
//     datagram path, among them 33, 40, 61.
// 12. In-place receive: a slot of a batch belongs to a node while it is that
//     node's use (GvspInPlaceBatch test
//     NodeForcedOutWithPacketsStillToHandleLeavesTheNextFrameItsOwn) and not
//     yet handled (test NodeTakenAgainWithinABatchGetsTheNextFramesOwnPackets).
//     With both out, some 190 batch-path seeds fail.
//
// What a sender on the camera's address can still do is in README.md.

namespace lm {
namespace gvsp {

namespace {
// FNV-1a over a packet's bytes; never 0 (0 stands for none).
uint64_t BodyHash(const uint8_t* data, uint32_t length) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint32_t i = 0; i < length; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
  return h | 1;
}
uint32_t SaturatingAdd(uint32_t a, uint64_t b) {
  const uint64_t s = uint64_t(a) + b;
  return s > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(s);
}
}  // namespace

CGigEVisionGVSP::~CGigEVisionGVSP() { Release(); }

// The settings back to their defaults; Release has had Clear and FreeBufList
// reset the stream and the ring.
void CGigEVisionGVSP::ResetMember() {
  m_fd = -1;
  m_configuredFd = -1;
  m_initialised = false;
  m_coalescing = m_stamped = false;
  m_slotBytes = kReceiveBufferSize;
  m_batch = kReceiveBatch;
  m_header = {};
  m_maxPktDataSize = m_payloadPerPacket = 0;
  m_payloadType = kPayloadImage;
  m_pixelType = m_imageSize = m_expectedPackets = 0;
  m_jpgMaxLen = kJpegMinMaxLength;
  m_streamPayloadType = m_streamPixelFormat = 0;
  m_nowMs = 0;
  m_resendOn = false;
  m_maxResendPackets = m_blockTimeoutMs = 0;
  m_throwAbnormal = 0;
  m_lostCb = nullptr;
  m_lostUser = nullptr;
  m_nodeSize = kDefaultNodeSize;
  m_offer = nullptr;
  m_offerSize = 0;
}

int64_t CGigEVisionGVSP::NowMs() const {
  if (m_clock) return m_clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void CGigEVisionGVSP::Log(int level, int line, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (m_logSink)
    m_logSink(level, text, m_logUser);
  else
    LmWriteLog(_TRACE_LEVEL_(level), __FILE__, line, "%s", text);
}

// ---------------------------------------------------------------------------
// Set-up

uint32_t CGigEVisionGVSP::InitResource() {
  if (m_initialised) return LM_OK;
  m_recvArea = AllocateAligned(AreaBytes(m_slotBytes));
  if (!m_recvArea) return LM_E_RESOURCE;
  m_msgs.assign(kReceiveBatch, mmsghdr{});
  m_iovs.assign(size_t(kIovPerSlot) * kReceiveBatch, iovec{});
  m_heads.assign(size_t(kReceiveBatch) * kMaxSegments * kExtendedHeaderLength, 0);
  m_control.assign(size_t(kReceiveBatch) * kControlSize / sizeof(uint64_t), 0);
  m_slots.assign(kReceiveBatch, Slot{});
  m_sources.assign(kReceiveBatch, sockaddr_in{});
  // Each receive pass aims the slots (PrepareBatch) and sizes the names.
  for (uint32_t i = 0; i < kReceiveBatch; ++i) {
    m_msgs[i].msg_hdr.msg_iov = &m_iovs[size_t(kIovPerSlot) * i];
    m_msgs[i].msg_hdr.msg_name = &m_sources[i];
  }
  if (InitBufList(2, kDefaultNodeSize) != LM_OK) {
    FreeBufList();
    m_recvArea.reset();
    return LM_E_RESOURCE;
  }
  m_initialised = true;
  return LM_OK;
}

void CGigEVisionGVSP::SetStreamSocket(int fd) {
  m_fd = fd;
  m_configuredFd = -1;
}

uint32_t CGigEVisionGVSP::SetBufferNode(uint32_t count, uint32_t size) {
  const uint32_t nodes = count == 0 ? 2 : count + 1;
  if (size == 0) size = kDefaultNodeSize;
  {
    std::lock_guard<std::mutex> lock(m_ringMutex);
    if (m_nodes.size() == nodes && m_nodeSize == size) return LM_OK;
  }
  FreeBufList();
  return InitBufList(nodes, size);
}

uint32_t CGigEVisionGVSP::InitBufList(uint32_t count, uint32_t size) {
  std::lock_guard<std::mutex> lock(m_ringMutex);
  m_nodes = std::vector<_LM_BLOCK_NODE_>(count);
  m_head = m_tail = m_lentNode = -1;
  m_table.Reset(count);
  for (auto& node : m_nodes) {
    node.data = AllocateAligned(size);
    node.header.reset(new (std::nothrow) _LM_FRAME_HEADER_STRU_{});
    if (!node.data || !node.header) return LM_E_RESOURCE;
    node.capacity = size;
  }
  m_nodeSize = size;
  return LM_OK;
}

// The ring lock, once no reader is copying a frame out of its node.
std::unique_lock<std::mutex> CGigEVisionGVSP::LockUnread() {
  std::unique_lock<std::mutex> lock(m_ringMutex);
  m_readDone.wait(lock, [this] {
    return std::none_of(m_nodes.begin(), m_nodes.end(), [](const _LM_BLOCK_NODE_& n) { return n.reading != 0; });
  });
  return lock;
}

void CGigEVisionGVSP::FreeBufList() {
  const std::unique_lock<std::mutex> lock = LockUnread();
  m_nodes.clear();
  m_head = m_tail = m_lentNode = -1;
  m_table.Reset(0);
}

void CGigEVisionGVSP::SetResendEnable(bool on, uint32_t maxResendPackets, uint32_t blockTimeoutMs) {
  m_resendOn = on;
  m_maxResendPackets = maxResendPackets;
  m_blockTimeoutMs = blockTimeoutMs;
}

void CGigEVisionGVSP::RegisterLostPacketCb(LostPacketCallback cb, void* user) {
  m_lostCb = cb;
  m_lostUser = user;
}

void CGigEVisionGVSP::SetThrowAbnormalFrame(uint32_t on) { m_throwAbnormal = on; }
void CGigEVisionGVSP::SetMaxPktDataSize(uint32_t size) { m_maxPktDataSize = size; }
void CGigEVisionGVSP::SetJpgMaxLen(uint32_t length) { m_jpgMaxLen = std::max(length, kJpegMinMaxLength); }
void CGigEVisionGVSP::SetStreamFormat(uint32_t payloadType, uint32_t pixelFormat) {
  m_streamPayloadType = payloadType;
  m_streamPixelFormat = pixelFormat;
}
void CGigEVisionGVSP::SetLogSink(LogSink sink, void* user) {
  m_logSink = sink;
  m_logUser = user;
}
void CGigEVisionGVSP::SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

// ---------------------------------------------------------------------------
// Thread control

uint32_t CGigEVisionGVSP::Start() {
  if (!m_initialised) return LM_E_CALLORDER;
  // A thread left from a start without a stop (or one that ended for want of
  // a socket) is joined first: the reset below must not race it.
  m_running = false;
  if (m_thread.joinable()) m_thread.join();
  // The stream is taken from the camera only: the socket's connected peer.
  m_cameraIp = CGvspPacketRing::PeerIp(m_fd);
  m_cameraPort = 0;
  OpenRing();
  if (!m_ring.IsOpen()) ConfigureSocket();
  Drain();
  Clear();
  m_running = true;
  try {
    m_thread = std::thread([this] { ReceiveLoop(); });
  } catch (...) {
    StopThread();
    return LM_E_RESOURCE;
  }
  return LM_OK;
}

void CGigEVisionGVSP::SetStop() { m_running = false; }

uint32_t CGigEVisionGVSP::StopThread() {
  m_running = false;
  if (m_thread.joinable()) m_thread.join();
  m_ring.Close();
  Clear();
  return LM_OK;
}

uint32_t CGigEVisionGVSP::Release() {
  StopThread();
  FreeBufList();
  m_recvArea.reset();
  GVSP_LOG(1, "[socket] NearBID[%lld], LastBID[%lldd], output[%u]\r\n", (long long)m_table.Position(),
           (long long)m_lastPacketBlockId, m_handOut);
  ResetMember();
  return LM_OK;
}

void CGigEVisionGVSP::Clear() {
  {
    const std::unique_lock<std::mutex> lock = LockUnread();
    for (auto& n : m_nodes) {
      n.ClearBlock();
      n.prev = n.next = -1;
      n.lent = nullptr;
    }
    m_head = m_tail = m_lentNode = -1;
    m_table.Reset(uint32_t(m_nodes.size()));
  }
  m_lastPacketBlockId = m_refusedId = m_ruledOutId = 0;
  m_lastPacketMs = 0;
  m_handOut = 0;
  m_target = -1;
  m_targetGone = m_streamBlock = m_late = m_refusalLogged = false;
  m_silenceSeen = false;
  m_answersMarked = m_answersUnmarked = false;
  m_lastIdleMs = INT64_MIN / 2;
  m_plainRun = kPlainRun;
}

// The kernel caps SO_RCVBUF at rmem_max; a privileged process may pass the cap.
// Where the interface coalesces runs of packets (GRO), the socket takes them
// as one datagram each, which saves most of the per-packet cost; elsewhere it
// keeps getting single datagrams.
void CGigEVisionGVSP::ConfigureSocket() {
  if (m_fd < 0 || m_fd == m_configuredFd) return;
  m_configuredFd = m_fd;
  int on = 1;
  // Each datagram's arrival, as the kernel stamped it: a wait that lasted
  // tells a pause of the stream only until the first datagram came, not
  // until this thread got a processor again.
  m_stamped = setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
  m_coalescing = setsockopt(m_fd, IPPROTO_UDP, UDP_GRO, &on, sizeof on) == 0;
  if (m_coalescing && m_slotBytes < kCoalescedBufferSize) {
    AlignedBytes area = AllocateAligned(AreaBytes(kCoalescedBufferSize));
    if (area) {
      m_recvArea = std::move(area);
      m_slotBytes = kCoalescedBufferSize;
    } else {
      on = 0;
      setsockopt(m_fd, IPPROTO_UDP, UDP_GRO, &on, sizeof on);
      m_coalescing = false;
    }
  }
  int want = kSocketReceiveBuffer;
  setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
  uint32_t granted = ReceiveBufferGranted();
  if (granted < uint32_t(want)) {
    setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want);
    granted = ReceiveBufferGranted();
  }
  m_counters.receiveBufferGranted.store(granted, std::memory_order_relaxed);
  if (granted < uint32_t(want))
    GVSP_LOG(1, "stream socket receive buffer [%u] bytes, asked for [%d]\r\n", granted, want);
}

// Linux reports twice the size it books for the data.
uint32_t CGigEVisionGVSP::ReceiveBufferGranted() const {
  int got = 0;
  socklen_t len = sizeof got;
  getsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &got, &len);
  return uint32_t(got / 2);
}

// Where a packet socket can be had, the stream is taken from its ring. The
// stream socket stays bound (the camera's packets find a port, resend and
// port bookkeeping are unchanged) but keeps only the smallest buffer, and
// nothing is read from it.
void CGigEVisionGVSP::OpenRing() {
  m_ring.Close();
  m_counters.packetRing.store(0, std::memory_order_relaxed);
  if (m_socketPathOnly || m_fd < 0) return;
  const char* why = "";
  if (!m_ring.Open(m_fd, &why)) {
    GVSP_LOG(3, "stream on the socket path: %s\r\n", why);
    return;
  }
  int off = 0;
  setsockopt(m_fd, IPPROTO_UDP, UDP_GRO, &off, sizeof off);
  setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &off, sizeof off);
  m_counters.receiveBufferGranted.store(ReceiveBufferGranted(), std::memory_order_relaxed);
  // A later start on the socket path sets the socket up again.
  m_configuredFd = -1;
  m_coalescing = false;
  m_counters.packetRing.store(1, std::memory_order_relaxed);
  GVSP_LOG(3, "stream on the packet ring\r\n");
}

void CGigEVisionGVSP::Drain() {
  if (m_fd < 0 || !m_recvArea) return;
  for (;;) {
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, kDrainTimeoutMs) <= 0) return;
    if (recv(m_fd, m_recvArea.get(), kReceiveBufferSize, MSG_DONTWAIT) < 0) return;
  }
}

void CGigEVisionGVSP::ReceiveLoop() {
  GVSP_LOG(3, "GVSP GVSPThread Start, ThreadId[%d]\r\n", int(syscall(SYS_gettid)));
  if (!m_recvArea || m_fd < 0) return;
  if (m_ring.IsOpen()) {
    RingLoop();
    return;
  }
  // One blocking call per batch: it waits (at most the read time-out) for the
  // first datagram and then takes whatever else is queued, without a poll.
  timeval tv{0, kReadTimeoutMs * 1000};
  m_timedReceive = setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
  m_gotLast = false;
  while (m_running) ReceivePass(true);
  if (m_timedReceive) {
    tv = timeval{0, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    m_timedReceive = false;
  }
  GVSP_LOG(1, "gvsp recv thread stop\r\n");
}

int CGigEVisionGVSP::ReceiveQueued() {
  if (!m_recvArea || m_fd < 0) return -1;
  if (m_configuredFd != m_fd) {
    m_cameraIp = CGvspPacketRing::PeerIp(m_fd);
    m_cameraPort = 0;
    ConfigureSocket();
  }
  return ReceivePass(false);
}

// One receive call of the socket path and what follows it. `wait`: the
// thread's pass, which waits for the first datagram; otherwise only what is
// queued now is taken. The batch is aimed and handled under m_writeMutex; a
// receive call aimed into a reader's lent buffer never waits (the reader may
// take the buffer back meanwhile): the wait is a poll outside the lock, and
// the batch is aimed again after it.
int CGigEVisionGVSP::ReceivePass(bool wait) {
  std::unique_lock<std::mutex> writing = LockForWriting();
  // The ring may have been made anew, or a lend ended, since the last pass.
  PrepareBatch();
  for (uint32_t i = 0; i < m_batch; ++i) {
    msghdr& h = m_msgs[i].msg_hdr;
    h.msg_namelen = sizeof(sockaddr_in);
    // (Only the first datagram's arrival is looked at.)
    const bool control = m_coalescing || (m_stamped && i == 0);
    h.msg_control = control ? &m_control[size_t(i) * kControlSize / sizeof(uint64_t)] : nullptr;
    h.msg_controllen = control ? kControlSize : 0;
  }
  // Coalesced datagrams come one per call (so that each is aimed exactly);
  // a call that finds the queue empty then makes the pause below.
  const bool probe = !wait || (m_batch == 1 && m_gotLast);
  // The wait ends when a block falls due. The clock is read before it: a
  // wait that ran out saw nothing come until its end, however late this
  // thread gets to look.
  const int64_t before = NowMs();
  const int waitMs = probe ? 0 : WaitMs(before, 0);
  bool waitedOut = true;  // a receive that found nothing had waited its whole time
  // A call aimed at nothing takes one datagram: a block's first packet begins
  // the block (and a reader's lend), and the packets queued behind it, while
  // this thread was waking, are received in place by the next call.
  uint32_t asked = m_batch;
  auto take = [&] { return asked = m_slots[0].aimed ? m_batch : 1; };
  auto pollThenReceive = [&] {
    writing.unlock();
    pollfd p{m_fd, POLLIN, 0};
    const int ready = poll(&p, 1, waitMs);
    writing = LockForWriting();
    PrepareBatch();
    // Readable, yet nothing to read (a datagram refused by its checksum), or
    // cut short by a signal: the wait ended early.
    waitedOut = ready == 0;
    return ready > 0 ? recvmmsg(m_fd, m_msgs.data(), take(), MSG_DONTWAIT, nullptr) : 0;
  };
  // Datagrams queued already are taken without a wait: however long the call
  // lasted (a thread held up), it tells no pause of the stream.
  int n = recvmmsg(m_fd, m_msgs.data(), take(), MSG_DONTWAIT, nullptr);
  const bool queued = n > 0;
  if (probe || n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
    // taken at once, or an error the socket reported
  } else if (m_timedReceive && waitMs >= kReadTimeoutMs && !m_batchInLent) {
    writing.unlock();
    n = recvmmsg(m_fd, m_msgs.data(), take(), MSG_WAITFORONE, nullptr);
    const int error = errno;
    writing = LockForWriting();
    errno = error;
  } else {
    n = pollThenReceive();
  }
  m_gotLast = n > 0;
  // A wait that lasted found nothing queued until just before its end: the
  // packets it got came after a pause, however short the look was.
  if (n > 0 && !probe && !queued) {
    const int64_t after = NowMs();
    const int64_t until = std::min(after, ArrivalMs(m_msgs[0].msg_hdr, after)) - 1;
    if (until > before) m_lastIdleMs = std::max(m_lastIdleMs, until);
  }
  if (n <= 0) {
    // A failed receive (an error the socket reported) says nothing of the queue.
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      // A wait that ended early claims no more than the look before it: the
      // thread may have been held up since, with packets queued meanwhile.
      m_nowMs = waitedOut ? before + waitMs : before;
      Examine(true);
    }
    writing.unlock();
    if (probe && wait) Pause();
    return std::max(n, 0);
  }
  Count(m_counters.receives, uint64_t(n));
  m_nowMs = NowMs();
  SettleBatch(n);
  for (int i = 0; i < n; ++i) HandleSlot(uint32_t(i));
  m_inPlaceSlots = 0;
  m_handlingSlot = 0;
  // Blocks that wait for resent packets are looked at once per batch: one
  // clock read and one lock for the lot.
  Examine(false);
  writing.unlock();
  if (wait && n < int(asked)) Pause();
  return n;
}

// When a received datagram reached the socket, on this receiver's clock
// (`now` read just after the receive); `now` where the kernel did not say.
int64_t CGigEVisionGVSP::ArrivalMs(const msghdr& m, int64_t now) const {
  if (!m_stamped || !m.msg_control) return now;
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(const_cast<msghdr*>(&m), c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS || c->cmsg_len < CMSG_LEN(sizeof(timespec)))
      continue;
    timespec stamp{};
    std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
    return StampedMs(stamp, now);
  }
  return now;
}

// A kernel's stamp (the realtime clock) on this receiver's clock. A wall
// clock set back meanwhile says nothing; set forward, it tells a time before
// any wait, which claims no silence.
int64_t CGigEVisionGVSP::StampedMs(const timespec& stamp, int64_t now) const {
  timespec real{};
  if (m_clock || clock_gettime(CLOCK_REALTIME, &real) != 0) return now;
  const int64_t ageMs = (int64_t(real.tv_sec) - stamp.tv_sec) * 1000 + (int64_t(real.tv_nsec) - stamp.tv_nsec) / 1000000;
  return ageMs >= 0 ? now - ageMs : now;
}

void CGigEVisionGVSP::RingLoop() {
  // The kernel hands packets over in blocks it retires at most this late: a
  // wait that found none ready says the stream was silent until that much
  // before its end.
  constexpr int64_t lag = CGvspPacketRing::kRetireMs;
  while (m_running) {
    const int64_t before = NowMs();
    const int wait = WaitMs(before, lag);
    const int waited = m_ring.WaitReady(wait);
    const bool ready = waited > 0;
    if (ready) {
      // One block a pass, each at the time its walk starts: packets of blocks
      // retired while a long walk went on came late, not before a silence.
      m_nowMs = NowMs();
      // (As a wait of the socket path that lasted, until the kernel's stamp
      // of the block's first packet, or less what the kernel may hold back.)
      timespec first{};
      const int64_t arrived = m_ring.FirstPacketTime(&first) ? StampedMs(first, m_nowMs) : m_nowMs;
      const int64_t until = std::min(m_nowMs - lag, arrived) - 1;
      if (until > before) m_lastIdleMs = std::max(m_lastIdleMs, until);
      const CGvspPacketRing::WalkResult r = m_ring.Receive(&RingPacket, this);
      if (r.refused) Count(m_counters.refused, r.refused);
    } else {
      m_nowMs = (waited == 0 ? before + wait : before) - lag;  // as on the socket path
    }
    if (const uint32_t drops = m_ring.TakeDrops()) Count(m_counters.ringDrops, drops);
    Examine(!ready);
  }
  GVSP_LOG(1, "gvsp recv thread stop\r\n");
}

// The same handling as a datagram of the socket path, only copied from the
// ring. Each packet is written under m_writeMutex, and a reader taking its lent
// buffer back goes before the next one: a walk over a long backlog never holds
// that reader for more than one packet.
void CGigEVisionGVSP::RingPacket(void* self, const uint8_t* data, uint32_t length, uint32_t sourceIp,
                                 uint16_t sourcePort) {
  auto* me = static_cast<CGigEVisionGVSP*>(self);
  const std::unique_lock<std::mutex> writing = me->LockForWriting();
  const bool known = me->m_cameraPort != 0;
  if (!me->FromCamera(sourceIp, sourcePort)) {
    me->Count(me->m_counters.refused);
    return;
  }
  if (!known) me->m_ring.LimitSourcePort(me->m_cameraPort);
  me->Count(me->m_counters.receives);
  me->HandlePacket(data, length);
  me->Examine(false);
}

// The receive thread writes packets under m_writeMutex; a reader taking its
// lent buffer back gets it first.
std::unique_lock<std::mutex> CGigEVisionGVSP::LockForWriting() {
  if (m_takingBack.load(std::memory_order_acquire)) {
    std::unique_lock<std::mutex> lock(m_ringMutex);
    m_readDone.wait(lock, [this] { return m_takingBack.load() == 0; });
  }
  return std::unique_lock<std::mutex>(m_writeMutex);
}

// The queue ran dry: let a few packets gather instead of waking for every
// single one. The socket buffer holds far more than arrives in this pause.
void CGigEVisionGVSP::Pause() {
  const timespec pause{0, kCoalesceMicroseconds * 1000};
  nanosleep(&pause, nullptr);
}

// Payload packets of the block being written are received straight into
// their place in the node: each slot of the next batch is aimed at the
// positions of the packets that would follow in sequence, as many per slot as
// the kernel may coalesce into one datagram (each packet's
// header goes to a small area of the slot, anything beyond the aimed packets
// to the slot's own area). Packets that turn out to be others are put back
// together in the slot and take the ordinary path. Aimed positions belong to
// packets that have not arrived, in a node that no reader can hold, so a
// wrong guess overwrites nothing that was received.
void CGigEVisionGVSP::PrepareBatch() {
  // The places are those of the block's own packets: their header length is
  // the one its first packet had, whatever other packets came since.
  const int writing = AimedNode();
  const uint32_t h = writing >= 0 ? m_nodes[writing].headerLength : 0;
  const uint32_t ppp = m_maxPktDataSize > h ? m_maxPktDataSize - h : 0;
  const bool aim = writing >= 0 && h != 0 && ppp != 0 && h + ppp <= m_slotBytes;
  const bool coalescing = m_coalescing && m_plainRun < kPlainRun;
  m_batch = coalescing ? 1 : kReceiveBatch;
  uint32_t perSlot = 0;
  uint64_t lastFitting = 0;  // highest packet id whose payload fits the node (or the buffer lent to it)
  m_batchInLent = aim && m_nodes[writing].lent;
  if (aim) {
    const _LM_BLOCK_NODE_& node = m_nodes[writing];
    const uint32_t room = node.lent ? std::min(node.lentSize, node.capacity) : node.capacity;
    perSlot = coalescing ? std::max<uint32_t>(1, std::min(kMaxSegments, m_slotBytes / (h + ppp))) : 1;
    lastFitting = std::min<uint64_t>(room / ppp, 0xFFFFFFFFull);
  }
  uint64_t next = aim ? uint64_t(m_table.At(writing).highest) + 1 : 0;
  for (uint32_t i = 0; i < m_batch; ++i) {
    Slot& slot = m_slots[i];
    iovec* iov = &m_iovs[size_t(kIovPerSlot) * i];
    msghdr& m = m_msgs[i].msg_hdr;
    slot.inPlace = 0;
    slot.segment = 0;
    slot.aimed = next <= lastFitting ? uint32_t(std::min<uint64_t>(perSlot, lastFitting - next + 1)) : 0;
    if (!slot.aimed) {
      iov[0] = {SlotArea(i), m_slotBytes};
      m.msg_iovlen = 1;
      continue;
    }
    slot.node = writing;
    slot.use = m_nodes[writing].use;
    slot.firstPacketId = uint32_t(next);
    slot.headerLength = h;
    slot.payload = ppp;
    uint8_t* data = m_nodes[writing].Bytes();
    for (uint32_t j = 0; j < slot.aimed; ++j) {
      iov[2 * j] = {SlotHead(i, j), h};
      iov[2 * j + 1] = {data + (next + j - 1) * ppp, ppp};
    }
    size_t count = 2 * size_t(slot.aimed);
    const uint32_t used = slot.aimed * (h + ppp);
    if (used < m_slotBytes) iov[count++] = {SlotArea(i) + used, m_slotBytes - used};
    m.msg_iovlen = count;
    next += slot.aimed;
  }
}

// The open block the next packets most likely continue: the last packet's,
// else the stream's newest.
int CGigEVisionGVSP::AimedNode() {
  for (const uint64_t id : {m_lastPacketBlockId, m_table.Position()}) {
    const int i = id ? m_table.Find(id) : -1;
    if (i >= 0 && !m_table.At(i).closed) return i;
  }
  return -1;
}

// Whether a segment received at an aimed place is the packet aimed for.
bool CGigEVisionGVSP::LandedInPlace(const Slot& slot, uint32_t segment, uint32_t length, const uint8_t* head) const {
  const uint32_t h = slot.headerLength;
  if (length <= h || length - h > slot.payload) return false;
  // Past the first segment the layout matches only when every segment is
  // exactly one aimed header and payload long.
  if (segment > 0 && slot.segment != h + slot.payload) return false;
  _GVSP_PACKET_HEADER_ hdr{};
  if (DecodeHeader(head, h, &hdr) != LM_OK || hdr.format != kFormatPayload || HeaderLengthOf(hdr) != h ||
      hdr.packetId != slot.firstPacketId + segment)
    return false;
  return BlockIdOf(hdr) == m_nodes[slot.node].blockId;
}

// Copies bytes [from, to) of slot i's datagram from wherever the aimed
// iovecs put them into the slot's own area, at their offsets in the datagram.
void CGigEVisionGVSP::PutBack(uint32_t i, uint32_t from, uint32_t to) {
  uint8_t* area = SlotArea(i);
  const iovec* iov = &m_iovs[size_t(kIovPerSlot) * i];
  uint32_t offset = 0;
  for (size_t k = 0; k < m_msgs[i].msg_hdr.msg_iovlen && offset < to; ++k) {
    const uint32_t size = uint32_t(iov[k].iov_len);
    const uint32_t begin = std::max(offset, from), end = std::min(offset + size, to);
    const uint8_t* source = static_cast<const uint8_t*>(iov[k].iov_base) + (begin - offset);
    if (begin < end && source != area + begin) std::memcpy(area + begin, source, end - begin);
    offset += size;
  }
}

// Decides for every aimed slot which of its packets landed where they belong;
// all misses are put back together before any packet is handled, because
// handling one may copy into a place another one was aimed at.
void CGigEVisionGVSP::SettleBatch(int n) {
  m_inPlaceSlots = 0;
  for (int i = 0; i < n; ++i) {
    Slot& slot = m_slots[i];
    const msghdr& m = m_msgs[i].msg_hdr;
    const uint32_t length = m_msgs[i].msg_len;
    slot.segment = length;
    if (m_coalescing && m.msg_controllen > 0) {
      for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(const_cast<msghdr*>(&m), c)) {
        if (c->cmsg_level != IPPROTO_UDP || c->cmsg_type != UDP_GRO || c->cmsg_len < CMSG_LEN(sizeof(int))) continue;
        int size = 0;
        std::memcpy(&size, CMSG_DATA(c), sizeof size);
        if (size > 0 && uint32_t(size) < length) slot.segment = uint32_t(size);
      }
    }
    m_plainRun = slot.segment < length ? 0 : std::min(m_plainRun + 1, kPlainRun);
    if (!slot.aimed) continue;
    // Another sender's packet is refused whole: nothing of it is taken as
    // received in place (what it wrote there is no packet that arrived).
    const uint16_t port = ntohs(m_sources[i].sin_port);
    const bool camera = m_cameraPort && port == m_cameraPort &&
                        (!m_cameraIp || ntohl(m_sources[i].sin_addr.s_addr) == m_cameraIp);
    uint32_t at = 0;
    for (uint32_t k = 0; k < slot.aimed && at < length; ++k, at += slot.segment) {
      const uint32_t end = std::min(at + slot.segment, length);
      if (camera && LandedInPlace(slot, k, end - at, SlotHead(i, k)))
        slot.inPlace |= uint64_t(1) << k;
      else
        PutBack(uint32_t(i), at, end);
    }
    if (at < length) PutBack(uint32_t(i), at, length);
    if (slot.inPlace) m_inPlaceSlots = uint32_t(i) + 1;
  }
}

// Whether a packet of the block at `node` (packet p, when p >= 0) landed in
// place in a slot of this batch not handled yet: its bytes are in the node,
// not yet counted arrived, and the block is not done before it is handled.
// Only a slot aimed at the node's present block counts: a node handed out and
// taken by another block in this batch holds nothing of the new block there.
bool CGigEVisionGVSP::AnyPendingInPlace(int node, int64_t p) const {
  for (uint32_t i = m_handlingSlot; i < m_inPlaceSlots; ++i) {
    const Slot& slot = m_slots[i];
    if (slot.node != node || slot.use != m_nodes[node].use) continue;
    uint64_t later = i > m_handlingSlot ? slot.inPlace
                     : m_handlingSegment >= 63 ? 0 : slot.inPlace & (~uint64_t(0) << (m_handlingSegment + 1));
    const int64_t k = p - int64_t(slot.firstPacketId);  // p's segment in the slot
    if (p >= 0) later = k >= 0 && k < slot.aimed ? (later >> k) & 1 : 0;
    if (later) return true;
  }
  return false;
}

void CGigEVisionGVSP::HandleSlot(uint32_t i) {
  const mmsghdr& m = m_msgs[i];
  // Larger than any stream packet, or not the camera's.
  if ((m.msg_hdr.msg_flags & MSG_TRUNC) ||
      !FromCamera(ntohl(m_sources[i].sin_addr.s_addr), ntohs(m_sources[i].sin_port))) {
    Count(m_counters.refused);
    return;
  }
  const Slot& slot = m_slots[i];
  const uint32_t length = m.msg_len;
  uint32_t k = 0;
  m_handlingSlot = i;
  for (uint32_t at = 0; at < length; at += slot.segment, ++k) {
    const uint32_t size = std::min(slot.segment, length - at);
    m_handlingSegment = k;
    if (k < kMaxSegments && ((slot.inPlace >> k) & 1))
      HandleInPlace(i, k, size);
    else
      HandlePacket(SlotArea(i) + at, size);
    // A block just closed is looked at now, so that a full ring frees its
    // oldest frame before the next block needs a node.
    Examine(false);
  }
}

void CGigEVisionGVSP::HandleInPlace(uint32_t i, uint32_t segment, uint32_t length) {
  const Slot& slot = m_slots[i];
  Count(m_counters.datagrams);
  Count(m_counters.bytes, length);
  Count(m_counters.receivedInPlace);
  // Its block went (forced out or dropped) and the node holds another since:
  // what landed there is no packet of the new block.
  if (m_nodes[slot.node].use != slot.use) {
    Count(m_counters.refused);
    return;
  }
  // The node may have grown (and moved) while earlier packets were handled.
  const uint32_t packetId = slot.firstPacketId + segment;
  const uint8_t* body = m_nodes[slot.node].Bytes() + size_t(packetId - 1) * slot.payload;
  if (InputPacketParts(SlotHead(i, segment), slot.headerLength, body,
                       length - slot.headerLength) != LM_OK)
    Count(m_counters.refused);
}

void CGigEVisionGVSP::HandlePacket(const uint8_t* data, uint32_t length) {
  if (length <= 5) return;  // the 4-byte stop datagram, or nothing
  Count(m_counters.datagrams);
  Count(m_counters.bytes, length);
  if (InputOnePacket(data, length) != LM_OK) Count(m_counters.refused);
}

bool CGigEVisionGVSP::FromCamera(uint32_t sourceIp, uint16_t sourcePort) {
  if (sourcePort == kGvcpPort || sourcePort == 0) return false;
  if (m_cameraIp && sourceIp != m_cameraIp) return false;
  if (!m_cameraPort) m_cameraPort = sourcePort;
  return sourcePort == m_cameraPort;
}

void CGigEVisionGVSP::HandleDatagram(const uint8_t* data, uint32_t length, uint16_t sourcePort) {
  m_nowMs = NowMs();
  if (sourcePort != kGvcpPort) HandlePacket(data, length);
  Examine(false);
}

// ---------------------------------------------------------------------------
// Packets

uint32_t CGigEVisionGVSP::GrowLimit() const {
  // A node grows for chunk and compressed frames, never beyond what the
  // acquisition sized for plus one growth step.
  return SaturatingAdd(std::max(m_nodeSize, m_jpgMaxLen), kChunkGrowStep);
}

uint64_t CGigEVisionGVSP::MaxPacketsPerBlock() const {
  // By the smallest payload a packet of this stream can carry (extended header).
  const uint32_t floor = m_maxPktDataSize > kExtendedHeaderLength + 16 ? m_maxPktDataSize - kExtendedHeaderLength : 16;
  return uint64_t(GrowLimit()) / floor + 3;
}

uint32_t CGigEVisionGVSP::InputOnePacket(const uint8_t* data, uint32_t length) {
  return InputPacketParts(data, length, nullptr, 0);
}

// head holds at least the GVSP header; without a separate body the body
// follows the header in head.
uint32_t CGigEVisionGVSP::InputPacketParts(const uint8_t* head, uint32_t headLength, const uint8_t* body,
                                           uint32_t bodyLength) {
  if (!head || headLength == 0) return LM_E_PARAMETER;
  if (m_maxPktDataSize == 0) return LM_E_CALLORDER;
  const uint32_t r = GetPacketHeaderInfo(head, headLength, body, bodyLength);
  if (r != LM_OK) return r;
  if (BlockIdOf(m_header) == 0) return LM_OK;
  const uint32_t headerLength = HeaderLengthOf(m_header);
  m_payloadPerPacket = m_maxPktDataSize > headerLength ? m_maxPktDataSize - headerLength : 0;
  uint32_t result = LM_E_PARAMETER;
  switch (m_header.format) {
    case kFormatLeader: result = STD_ParseLeaderPacket(body, bodyLength); break;
    case kFormatTrailer: result = STD_ParseTrailerPacket(body, bodyLength); break;
    case kFormatPayload:
    case kFormatH264:
    case kFormatMultiZone: result = STD_ParsePayloadPacket(body, bodyLength); break;
    case kFormatAllIn: result = ALLIN_ParsePacket(body, bodyLength); break;
  }
  // What a leader or trailer tells may rule the block out: it is dropped at
  // once, so that it never takes the place of a frame.
  if ((m_header.format == kFormatLeader || m_header.format == kFormatTrailer) && m_table.InProgress(m_target) &&
      RefuseIfNotCamerasFrame(m_target))
    return result;
  if (result != LM_OK && m_began && m_table.InProgress(m_target)) Drop(m_target);
  // Only news tells where the stream is and when it last sent (rule 4). A
  // packet of a block that found no node is news all the same.
  if (result == LM_OK && (m_news || m_target < 0)) {
    const bool resent = m_header.status == kStatusResent || m_unmarkedAnswer;
    const bool inProgress = m_table.InProgress(m_target);
    if (m_silenceSeen) m_table.ForgetFinished();
    m_silenceSeen = false;
    m_lastPacketBlockId = BlockIdOf(m_header);
    m_lastPacketMs = m_nowMs;
    if (m_newsHook) m_newsHook(m_lastPacketBlockId, m_header.packetId);
    m_table.NotePacket(inProgress ? m_target : -1, m_lastPacketBlockId, m_nowMs, resent);
  }
  return result;
}

// Everything that can be judged from the header alone is judged before the
// bookkeeping, so that a refused packet never moves the stream's state. A
// packet goes to the block in progress with its id, whichever block that is; a
// packet of no block in progress begins one, unless its block is finished.
uint32_t CGigEVisionGVSP::GetPacketHeaderInfo(const uint8_t* data, uint32_t length, const uint8_t*& body,
                                              uint32_t& bodyLength) {
  m_target = -1;
  m_targetGone = m_streamBlock = m_late = m_began = m_news = m_unmarkedAnswer = false;
  if (!data || length <= 7) return LM_E_PARAMETER;
  const uint32_t r = DecodeHeader(data, length, &m_header);
  if (r != LM_OK) return r;
  if (m_header.format == 0 || m_header.format > kFormatLast) return LM_E_PARAMETER;
  if (!body) {  // it follows the header, which the decode found whole
    body = data + HeaderLengthOf(m_header);
    bodyLength = length - HeaderLengthOf(m_header);
  }
  const uint64_t blockId = BlockIdOf(m_header);
  if (blockId == 0) return LM_OK;  // ignored by the caller
  const uint32_t p = m_header.packetId;
  const bool extended = m_header.extendedId != 0;
  if (p >= MaxPacketsPerBlock()) return LM_E_GIGE_PACKET;
  m_table.CountPacket();
  if (m_header.status == kStatusResent) m_answersMarked = true;
  // A block its own leader ruled out goes on straight after it; once another
  // id is heard, that id is free for the camera again.
  if (blockId != m_ruledOutId) m_ruledOutId = 0;

  int node = m_table.Find(blockId);
  bool renewing = false, ruledOut = false;
  // Rule 6: a leader sent first-hand may be the camera counting again onto an
  // id in progress. The old block goes out as it stands (its answers can no
  // longer be told from the new block's); the leader begins the new one.
  if (node >= 0 && m_header.format == kFormatLeader && m_header.status == kStatusOk) {
    const _LM_BLOCK_NODE_& n = m_nodes[node];
    const CGvspBlockTable::Block& b = m_table.At(node);
    const bool stopped = m_lastIdleMs - b.lastSentMs > kReorderMs;
    const bool otherLeader = n.leader.seen && !n.leader.SameBody(body, bodyLength);
    const uint64_t stamp = LeaderStamp(body, bodyLength);
    // Only after packets: a leader sent as the exposure starts may come twice.
    const bool againAlike =
        n.leader.seen && !otherLeader && stamp == 0 && stopped && !b.AskedFor(0) && b.highest > 0;
    // An unmarked answer, however long after the block's latest packet (rule 6).
    const bool mayAnswer = !m_answersMarked && b.AskedSince(0, YoungSinceMs()) &&
                           (blockId != 1 || m_answersUnmarked || m_table.StampWithin(blockId, extended, stamp));
    const bool renews = n.leader.seen ? otherLeader || againAlike : !mayAnswer;
    // (Of an id other than 1 only the ids before it tell a camera counting
    // again: a block since telling an earlier time may be the clock set back.)
    if ((renews && (stopped || (b.closed && n.leader.seen))) ||
        (b.closed && !n.leader.seen &&
         m_table.CountedAgainSince(blockId, extended, b.lastSentAt, mayAnswer && blockId != 1 ? 0 : stamp,
                                   mayAnswer ? stamp : 0))) {
      // A leader its parser refuses ends nothing (rule 4).
      const uint32_t refusal = FirstPacketRefusal(body, bodyLength, &ruledOut);
      if (refusal != LM_OK) return refusal;
      Expire(node);
      m_nodes[node].conflict = true;  // nothing after this leader is its
      m_table.At(node).superseded = true;
      node = -1;
      renewing = true;
    }
  }
  if (node < 0) {
    const bool freshLeader = m_header.format == kFormatLeader && m_header.status == kStatusOk;
    if (blockId == m_ruledOutId && !freshLeader) {
      m_targetGone = true;
      return LM_OK;
    }
    // Silent longer than Q: a new acquisition, whose ids are free again.
    const bool silent = m_silenceSeen;
    const CGvspBlockTable::Verdict v =
        m_table.Classify(blockId, extended, p, freshLeader ? BodyHash(body, bodyLength) : 0,
                         m_header.status == kStatusResent, silent, m_lastIdleMs, m_nowMs,
                         m_answersMarked ? INT64_MAX : YoungSinceMs());
    if (v.start == CGvspBlockTable::Start::Finished) {
      m_targetGone = true;
      return LM_OK;
    }
    // A packet its parser would refuse, or whose leader or trailer rules its
    // block out, begins nothing and changes nothing (rule 4); a renewing
    // leader was judged above.
    const uint32_t refusal = renewing ? LM_OK : FirstPacketRefusal(body, bodyLength, &ruledOut);
    if (refusal != LM_OK) return refusal;
    if (ruledOut) {
      if (m_header.format == kFormatLeader) m_ruledOutId = blockId;
      m_targetGone = true;
      return LM_OK;
    }
    const bool next = v.start != CGvspBlockTable::Start::Apart;
    if (next || v.countedAgain) {
      // The camera went on (or counted again: not after a silence, so that its
      // new frames wait behind the old one time-out at most): the blocks
      // before this one end where they stand (having counted again, those it
      // left), and those with nothing to wait for go out before it needs a node.
      m_table.ForEachClosedBy([&](int n) {
        if (next || m_lastIdleMs - m_table.At(n).lastMs > kReorderMs) CloseBlock(n);
      });
      if (next) m_table.Follow(blockId);
      Examine(false);
    }
    m_streamBlock = blockId == m_table.Position();
    // A bound: a block holding only its leader, that a silence left open,
    // waits for its image no longer than the next block's beginning.
    if (m_silenceSeen && !m_table.Empty() && WaitsForImage(m_table.Order().back()))
      CloseBlock(m_table.Order().back());
    // (The camera counting again onto an id in progress may take a node as
    // its next block does.)
    node = BeginBlock(blockId, p, next || renewing);
    if (m_beginHook) m_beginHook(blockId, p, node >= 0);
    if (node < 0) {
      // Its packets are dropped until a node frees up; they are the block's,
      // not late ones of an earlier block of that id.
      m_table.NoteUnplaced(blockId, m_nowMs);
      Count(m_counters.packetsWithoutNode);
      return LM_OK;
    }
    m_target = node;
    m_began = true;
    return LM_OK;
  }
  m_target = node;
  m_streamBlock = blockId == m_table.Position();
  return TrackPacket(node, p);
}

// A block's first packet: the packets before it were missed, and are counted
// lost and asked for again.
int CGigEVisionGVSP::BeginBlock(uint64_t blockId, uint32_t p, bool next) {
  const int i = TakeNode(next);
  if (i < 0) return -1;  // its packets are dropped until a node frees up
  _LM_BLOCK_NODE_& node = m_nodes[i];
  ResetNodeForBlock(node, blockId);
  node.headerLength = HeaderLengthOf(m_header);
  m_table.Begin(i, blockId, p, m_nowMs);
  {
    std::lock_guard<std::mutex> lock(m_ringMutex);
    LendToNodeLocked(i);
  }
  if (p > 0) {
    node.missing = node.lost = p;
    AskAgain(m_table.At(i), 0, p - 1, p);
  }
  return i;
}

// A packet of a block in progress. While the block is open, a gap before the
// packet is counted lost and asked for again at once; once it is closed, every
// packet of it is one it counted lost.
uint32_t CGigEVisionGVSP::TrackPacket(int i, uint32_t p) {
  CGvspBlockTable::Block& b = m_table.At(i);
  _LM_BLOCK_NODE_& node = m_nodes[i];
  if (node.expectedPackets && p >= node.expectedPackets) return LM_E_GIGE_PACKET;
  // Rule 7: a hole filler sent once, a while after the block's latest, is the
  // camera counting again onto its id, unless it may answer a request.
  const bool hole = p < b.highest && !node.Arrived(p);
  const bool fills = (b.closed && b.AskedFor(p)) || hole;
  const bool resumed = m_header.status != kStatusResent && m_lastIdleMs - b.lastSentMs > kReorderMs;
  if (resumed && fills && !b.AskedSince(p, AnsweredSinceMs(b))) return LM_E_GIGE_PACKET;
  if (resumed && fills) m_answersUnmarked = m_unmarkedAnswer = true;
  // Rule 8: the camera may have stopped and counted again onto this id. The
  // leader is asked for again; the camera's answer tells (another leader is
  // another frame's). A copy of a packet it asked for tells nothing new.
  if (resumed && !(node.Arrived(p) && b.AskedFor(p)) && node.leader.seen && !node.leaderAskedAgain &&
      (b.highest == 0 || fills || !b.AskedFor(0)))
    node.leaderAskedAgain = AskAgain(b, 0, 0, 1);
  if (b.closed) {
    m_late = true;
    return LM_OK;
  }
  const uint32_t h = b.highest;
  m_late = p < h;
  if (p > h + 1ull) {
    const uint32_t gap = p - 1 - h;
    node.missing = SaturatingAdd(node.missing, gap);
    node.lost = SaturatingAdd(node.lost, gap);
    AskAgain(b, h + 1, p - 1, gap);
    b.highest = p;
  } else if (p == h + 1ull) {
    b.highest = p;
  }
  return LM_OK;
}

// The camera went on without the block's end, or fell silent: the packets
// after the highest seen (its trailer at least) are counted lost and asked
// for again, and its time-out starts.
void CGigEVisionGVSP::CloseBlock(int i) {
  CGvspBlockTable::Block& b = m_table.At(i);
  if (b.closed) return;
  _LM_BLOCK_NODE_& node = m_nodes[i];
  const uint32_t expected = node.expectedPackets ? node.expectedPackets : m_expectedPackets;
  const bool compressed = IsCompressedPayload(node.payloadType);
  if (compressed && expected > b.highest + 2ull)
    node.receivedLength =
        SaturatingAdd(node.receivedLength, uint64_t(expected - 2 - b.highest) * m_payloadPerPacket);
  const uint32_t miss = expected > b.highest + 1ull ? expected - 1 - b.highest : 1;
  node.missing = SaturatingAdd(node.missing, miss);
  node.lost = SaturatingAdd(node.lost, miss);
  AskAgain(b, b.highest + 1, kResendToEnd, miss);
  if (compressed)
    node.header->frameLength = std::max(node.imageSize, node.receivedLength);
  else if (node.payloadType == kPayloadImage)
    node.header->frameLength = node.imageSize;
  MarkClosed(i);
}

// A request counts against the block's maximum, which one request may pass.
bool CGigEVisionGVSP::AskAgain(CGvspBlockTable::Block& b, uint32_t first, uint32_t last, uint64_t count) {
  if (!m_resendOn || b.requested >= m_maxResendPackets) return false;
  b.askedFor.push_back({first, last, m_nowMs});
  RequestResend(b.id, first, last);
  b.requested = SaturatingAdd(b.requested, count);
  return true;
}

// A reused node must not show the values of the frame it held before; its
// geometry comes from its own leader only, never from an earlier block's.
// Until its leader comes it goes by the stream's last one.
void CGigEVisionGVSP::ResetNodeForBlock(_LM_BLOCK_NODE_& node, uint64_t blockId) {
  std::memset(node.header.get(), 0, sizeof(_LM_FRAME_HEADER_STRU_));
  node.header->blockIdLow = uint32_t(blockId);
  node.header->blockIdHigh = uint32_t(blockId >> 32);
  node.header->frameLength = m_imageSize;
  node.ClearBlock();
  node.blockId = blockId;
  ++node.use;
  node.used = 1;
  node.payloadType = m_payloadType;
  node.imageSize = m_imageSize;
  SizeArrivedMap(node);
  std::fill(node.arrived.begin(), node.arrived.end(), 0);
}

bool CGigEVisionGVSP::NotOfThisStream(uint32_t payloadType, bool fromLeader, uint32_t size) const {
  if (payloadType != 0 && !StreamCarries(m_streamPayloadType, payloadType)) return true;
  return fromLeader && IsCompressedPayload(payloadType) && size == 0;
}

// The first packet of a block not yet in progress, judged as its parser
// will judge it: the parser's code, and whether what it tells rules its block out.
uint32_t CGigEVisionGVSP::FirstPacketRefusal(const uint8_t* body, uint32_t length, bool* ruledOut) {
  const uint32_t p = m_header.packetId;
  switch (m_header.format) {
    case kFormatLeader: {
      if (p != 0) return LM_E_PARAMETER;
      LeaderFields f;
      const uint32_t r = DecodeLeader(body, length, &f);
      if (r != LM_OK) return r;
      const uint32_t size = IsCompressedPayload(f.payloadType) ? f.compressedSize : 0;
      *ruledOut = NotOfThisStream(f.payloadType, true, size);
      if (*ruledOut) NoteRefused(BlockIdOf(m_header), f.payloadType, size);
      return LM_OK;
    }
    case kFormatTrailer: {
      TrailerFields t;
      const uint32_t r = DecodeTrailer(body, length, &t);
      if (r != LM_OK) return r;
      *ruledOut = NotOfThisStream(t.payloadType, false, 0);
      if (*ruledOut) NoteRefused(BlockIdOf(m_header), t.payloadType, 0);
      return LM_OK;
    }
    case kFormatPayload:
    case kFormatH264:
    case kFormatMultiZone:
      return p != 0 ? LM_OK : LM_E_PARAMETER;
    case kFormatAllIn:
      return LM_E_SUPPORT;
    default:
      return LM_E_PARAMETER;
  }
}

// When what the block's own leader (or, without one, its trailer) tells rules
// it out (a payload type the stream does not carry, or a compressed size of
// 0), drops it without handing it out; its late packets are refused. The
// first of each acquisition is logged.
bool CGigEVisionGVSP::RefuseIfNotCamerasFrame(int index) {
  const _LM_BLOCK_NODE_& n = m_nodes[index];
  const uint64_t blockId = n.blockId;
  const uint32_t type = n.leader.seen ? n.leader.payloadType : n.trailerPayloadType;
  const uint32_t size = n.leader.size;
  if (!NotOfThisStream(type, n.leader.seen, size)) return false;
  // Its id stays free: the camera's own block of that id may still come.
  Drop(index);
  NoteRefused(blockId, type, size);
  return true;
}

void CGigEVisionGVSP::NoteRefused(uint64_t blockId, uint32_t type, uint32_t size) {
  // Its packets after the one that ruled it out are of the same block.
  if (blockId == m_refusedId) return;
  m_refusedId = blockId;
  Count(m_counters.blocksRefused);
  if (m_refusalLogged) return;
  m_refusalLogged = true;
  GVSP_LOG(1, "block [%llu] dropped (not of this stream): payload type [%u], size [%u], stream type [%u]\r\n",
           (unsigned long long)blockId, type, size, m_streamPayloadType);
}

// A block in progress leaves the table and its node without going out; its
// id stays free.
void CGigEVisionGVSP::Drop(int index) {
  m_table.Finish(index, false);
  std::lock_guard<std::mutex> lock(m_ringMutex);
  ReleaseNodeLocked(index);
}

void CGigEVisionGVSP::SizeArrivedMap(_LM_BLOCK_NODE_& node) {
  const size_t words = size_t((MaxPacketsPerBlock() + 63) / 64);
  if (node.arrived.size() < words) node.arrived.resize(words, 0);
}

void CGigEVisionGVSP::RequestResend(uint64_t blockId, uint32_t first, uint32_t last) {
  _LM_LOST_PACKET_INFO_ info{blockId, first, last, 0, 0};
  Count(m_counters.resendRequests);
  if (m_lostCb) m_lostCb(&info, m_lostUser);
}

// A packet counted lost that arrives now is a packet received again; a
// duplicate is nothing.
void CGigEVisionGVSP::NoteArrived(_LM_BLOCK_NODE_& node, uint32_t packetId) {
  if (!node.TestAndSetArrived(packetId)) return;
  m_news = true;
  if (m_late && node.missing > 0) --node.missing;
}

// A block is complete only with its leader, its trailer, every packet id up to
// the trailer, and no packet of its own that contradicted another.
uint32_t CGigEVisionGVSP::MissingOf(const _LM_BLOCK_NODE_& node) const {
  if (node.expectedPackets == 0) return std::max<uint32_t>(node.missing, 1);
  const uint32_t missing = node.expectedPackets - node.ArrivedBelow(node.expectedPackets);
  if (!node.leader.seen || !node.trailerReceived || node.conflict || node.leaderAskedAgain)
    return std::max<uint32_t>(missing, 1);
  return missing;
}

// A frame whose geometry needs more bytes than arrived (or than are handed
// out) describes more than it holds: such a block is incomplete. A block
// without a pixel type of its own (chunk data) is judged by the stream's, as
// the frame call does: the configured one, else the last image leader's.
bool CGigEVisionGVSP::Outruns(const _LM_BLOCK_NODE_& node, uint32_t handedOut) const {
  const _LM_FRAME_HEADER_STRU_& h = *node.header;
  const uint32_t pixel = h.pixelType ? h.pixelType : m_streamPixelFormat ? m_streamPixelFormat : m_pixelType;
  return pixel != 0 && !FrameFits(h.width, h.height, pixel, std::min(node.dataLength, handedOut));
}

bool CGigEVisionGVSP::GrowNode(_LM_BLOCK_NODE_& node, uint64_t wanted) {
  const uint32_t size = uint32_t(std::min<uint64_t>(wanted, GrowLimit()));
  if (size <= node.capacity) return true;
  AlignedBytes bigger = AllocateAligned(size);
  if (!bigger) return false;
  MoveOutOfLentBuffer(node, UINT64_MAX);
  std::memcpy(bigger.get(), node.data.get(), node.capacity);
  // The reader never holds a node that is still being written.
  node.data = std::move(bigger);
  node.capacity = size;
  SizeArrivedMap(node);
  return true;
}

// Room for a payload packet that ends at `end`: chunk data grow the node as
// they come, any other block grows it at once to its declared size (the JPEG
// maximum when it declares none).
uint32_t CGigEVisionGVSP::MakeRoom(_LM_BLOCK_NODE_& node, uint64_t end) {
  if (node.payloadType == kPayloadChunk) {
    if (end > node.capacity && !GrowNode(node, end + kChunkGrowStep)) return LM_E_RESOURCE;
    return LM_OK;
  }
  const uint64_t need = uint64_t(node.imageSize ? node.imageSize : m_jpgMaxLen) + m_payloadPerPacket;
  if (need > node.capacity && !GrowNode(node, need)) return LM_E_RESOURCE;
  return LM_OK;
}

namespace {
// The geometry is the block's own leader's; an image trailer may only tell
// fewer lines (a frame ended early), and the image is then those lines. A
// height of 0 tells nothing; refusing the trailer for it would count the
// trailer lost in every frame of such a camera.
void TakeTrailerLines(_LM_BLOCK_NODE_& node) {
  _LM_FRAME_HEADER_STRU_& h = *node.header;
  if (!node.leader.seen || node.trailerPayloadType != kPayloadImage || node.trailerValue == 0) return;
  node.imageSize = ImageBytes(h.width, node.trailerValue, h.pixelType);
  h.height = uint16_t(node.trailerValue);
  h.frameLength = node.imageSize;
}
}  // namespace

uint32_t CGigEVisionGVSP::STD_ParseLeaderPacket(const uint8_t* data, uint32_t length) {
  if (m_header.packetId != 0) return LM_E_PARAMETER;
  LeaderFields f;
  const uint32_t r = DecodeLeader(data, length, &f);
  if (r != LM_OK) return r;
  // Only an image leader tells a geometry; the block takes none from another.
  uint32_t imageSize = m_imageSize, width = 0, height = 0, pixel = 0;
  if (f.payloadType == kPayloadImage) {
    width = f.width;
    height = f.height;
    pixel = f.pixelFormat;
    imageSize = ImageBytes(width, height, pixel);
  } else if (f.payloadType == kPayloadChunk) {
    imageSize = std::max(imageSize, kChunkMinImageSize);
  } else {
    imageSize = f.compressedSize;
    pixel = kPixelTypeCompressed;
  }
  const uint32_t expected =
      IsCompressedPayload(f.payloadType) && imageSize == 0 ? 0 : ExpectedPackets(imageSize, m_payloadPerPacket);
  // A chunk leader does not tell the block's size; only its trailer will.
  const uint32_t nodeExpected = f.payloadType == kPayloadChunk ? 0 : expected;

  _LM_BLOCK_NODE_* node = TargetNode();
  if (node && node->leader.seen) {
    // The block's leader again (resent, or forged): the first one stands, and
    // the camera sends it again unchanged.
    if (!node->leader.SameBody(data, length)) {
      node->conflict = true;
      return LM_E_GIGE_PACKET;
    }
    node->leaderAskedAgain = false;
    NoteArrived(*node, 0);
    return LM_OK;
  }
  const uint64_t stamp = f.Timestamp();
  // The stream's newest block tells what a block that loses its leader goes by.
  if (m_streamBlock) {
    m_payloadType = f.payloadType;
    if (f.payloadType == kPayloadImage) m_pixelType = pixel;
    m_imageSize = imageSize;
    if (expected) m_expectedPackets = expected;
  }
  if (!node) return NoNode();
  node->payloadType = f.payloadType;
  node->imageSize = imageSize;
  _LM_FRAME_HEADER_STRU_& h = *node->header;
  h.timestampHigh = f.timestampHigh;
  h.timestampLow = f.timestampLow;
  h.pixelType = pixel;
  h.width = uint16_t(width);
  h.height = uint16_t(height);
  h.frameLength = imageSize;
  node->leader = _LM_BLOCK_NODE_::Leader{true, f.payloadType, height, imageSize, nodeExpected};
  // A trailer that came first is judged against this leader as if it came now.
  if (!node->trailerReceived) {
    if (nodeExpected) node->expectedPackets = nodeExpected;
  } else if (!TrailerAgrees(*node, node->expectedPackets, node->trailerPayloadType, node->trailerValue)) {
    node->conflict = true;
  } else {
    TakeTrailerLines(*node);
  }
  node->leader.bodyLength = length;
  std::memcpy(node->leader.body.data(), data, std::min<size_t>(length, node->leader.body.size()));
  if (m_table.InProgress(m_target)) {
    m_table.At(m_target).leaderHash = BodyHash(data, length);
    m_table.At(m_target).leaderStamp = stamp;
  }
  NoteArrived(*node, 0);
  return LM_OK;
}

// A trailer agrees with its block when it ends the block where the block's
// leader said (when that told) or, for a frame ended early, where its fewer
// lines do; tells what an earlier trailer did; and reports no more lines than
// the leader.
bool CGigEVisionGVSP::TrailerAgrees(const _LM_BLOCK_NODE_& node, uint32_t expected, uint32_t payloadType,
                                    uint32_t height) const {
  if (node.trailerReceived && (node.expectedPackets != expected || node.trailerPayloadType != payloadType ||
                               node.trailerValue != height))
    return false;
  const _LM_BLOCK_NODE_::Leader& l = node.leader;
  if (!l.seen) return true;
  if (l.payloadType != payloadType) return false;
  if (payloadType == kPayloadImage && height > l.height) return false;
  // A frame ended early: fewer lines, ending where they end, and no bytes past them.
  const uint32_t bytes = ImageBytes(node.header->width, height, node.header->pixelType);
  const bool endsEarly = payloadType == kPayloadImage && height != 0 && height < l.height &&
                         expected == ExpectedPackets(bytes, m_payloadPerPacket) && node.dataLength <= bytes;
  if (l.expectedPackets && l.expectedPackets != expected && !endsEarly) return false;
  return true;
}

uint32_t CGigEVisionGVSP::STD_ParsePayloadPacket(const uint8_t* data, uint32_t length) {
  if (!data || m_header.packetId == 0) return LM_E_PARAMETER;
  _LM_BLOCK_NODE_* node = TargetNode();
  if (!node) return NoNode();
  const uint32_t p = m_header.packetId;
  const uint64_t position = uint64_t(p - 1) * m_payloadPerPacket;
  const uint64_t end = position + length;
  // Received in place: growing the node below moves the bytes along with it.
  const bool inPlace = node->Bytes() && data == node->Bytes() + position;
  // Bytes of this packet are in the block already, or will be (received in
  // place later in this batch). The camera sends a packet again with the same
  // bytes; other bytes are not the camera's, and neither copy can be trusted.
  // Nothing overwrites them. A place is aimed at only while its packet has not
  // arrived: a packet received in place over an arrived one is no camera's.
  const bool arrived = node->Arrived(p);
  if (inPlace && arrived) {
    node->conflict = true;
    return LM_E_GIGE_PACKET;
  }
  if (!inPlace && (arrived || (m_inPlaceSlots && AnyPendingInPlace(m_target, p)))) {
    const bool same = end <= node->capacity && (!arrived || end <= node->dataLength) &&
                      std::memcmp(node->Bytes() + position, data, length) == 0;
    if (same) return LM_OK;  // counted once, where it was written
    node->conflict = true;
    return LM_E_GIGE_PACKET;
  }
  const uint32_t capacity = node->capacity;
  const uint32_t r = MakeRoom(*node, end);
  if (r != LM_OK) return r;
  if (node->payloadType == kPayloadChunk && end > capacity) node->imageSize = node->capacity;
  if (end > node->capacity) return LM_E_UNKNOW;
  if (node->lent && end > node->lentSize) MoveOutOfLentBuffer(*node, end);
  if (!inPlace) std::memcpy(node->Bytes() + position, data, length);
  node->dataLength = std::max(node->dataLength, uint32_t(end));
  node->receivedLength = std::max(node->receivedLength, uint32_t(end));
  NoteArrived(*node, p);
  return LM_OK;
}

uint32_t CGigEVisionGVSP::STD_ParseTrailerPacket(const uint8_t* data, uint32_t length) {
  TrailerFields t;
  const uint32_t r = DecodeTrailer(data, length, &t);
  if (r != LM_OK) return r;
  const uint32_t p = m_header.packetId;
  const uint32_t expected = p + 1;
  _LM_BLOCK_NODE_* node = TargetNode();
  if (node && !TrailerAgrees(*node, expected, t.payloadType, t.value)) {
    // Kept out of the block's values; the block goes out incomplete.
    node->conflict = true;
    MarkClosed(m_target);
    return LM_E_GIGE_PACKET;
  }
  if (m_streamBlock) m_expectedPackets = expected;
  if (!node) return NoNode();
  node->trailerPayloadType = t.payloadType;
  node->trailerValue = t.value;
  _LM_FRAME_HEADER_STRU_& h = *node->header;
  TakeTrailerLines(*node);
  h.frameLength = IsCompressedPayload(node->payloadType) ? std::max(node->imageSize, node->receivedLength)
                                                         : node->imageSize;
  node->trailerReceived = 1;
  node->expectedPackets = expected;
  NoteArrived(*node, p);
  MarkClosed(m_target);
  return LM_OK;
}

uint32_t CGigEVisionGVSP::ALLIN_ParsePacket(const uint8_t*, uint32_t) { return LM_E_SUPPORT; }

uint32_t CGigEVisionGVSP::ParseChunk(const uint8_t* data, uint32_t length, _LM_FRAME_HEADER_STRU_* header) {
  if (!data || !header) return LM_E_PARAMETER;
  const bool whole = WalkChunks(data, length, header, &m_imageSize, [this](uint32_t id) { LogUnknownChunk(id); });
  return whole ? LM_OK : LM_E_GIGE_PACKET;
}

void CGigEVisionGVSP::LogUnknownChunk(uint32_t id) {
  GVSP_LOG(1, "ParseChunkId: can't parse chunkId[%d]\r\n", int(id));
}

uint32_t CGigEVisionGVSP::ParseChunkId(uint32_t chunkId, _LM_FRAME_HEADER_STRU_* header, const uint8_t* data,
                                       uint32_t length) {
  if (!header || !data) return LM_E_PARAMETER;
  if (chunkId < kChunkIdFrameInfo1 || chunkId > kChunkIdFrameInfo9) {
    LogUnknownChunk(chunkId);
    return LM_E_PARAMETER;
  }
  ApplyFrameInfoChunk(chunkId, data, length, header);
  return LM_OK;
}

// ---------------------------------------------------------------------------
// Ring

void CGigEVisionGVSP::AppendReadableLocked(int i) {
  m_nodes[i].prev = m_tail;
  m_nodes[i].next = -1;
  if (m_tail >= 0) m_nodes[m_tail].next = i; else m_head = i;
  m_tail = i;
}

void CGigEVisionGVSP::UnlinkLocked(int i) {
  _LM_BLOCK_NODE_& n = m_nodes[i];
  if (n.prev >= 0) m_nodes[n.prev].next = n.next; else if (m_head == i) m_head = n.next;
  if (n.next >= 0) m_nodes[n.next].prev = n.prev; else if (m_tail == i) m_tail = n.prev;
  n.prev = n.next = -1;
}

void CGigEVisionGVSP::ReleaseNodeLocked(int i) {
  UnlinkLocked(i);
  _LM_BLOCK_NODE_& n = m_nodes[i];
  n.ClearBlock();
  n.reading = 0;
  // Only a node no longer written is released: its lend ends with it.
  n.lent = nullptr;
  if (m_lentNode == i) {
    m_lentNode = -1;
    m_offer = nullptr;
  }
}

// A node for a new block: a free one, else the oldest frame the reader has
// not fetched, which is lost to make room. When every node holds a block in
// progress, the camera's next block has the oldest of them handed out as it
// stands; its own packets are dropped until a node is free or holds a frame
// not fetched, and asked for again then. Any other block forces nothing.
int CGigEVisionGVSP::TakeNode(bool next) {
  {
    std::lock_guard<std::mutex> lock(m_ringMutex);
    auto findFree = [this] {
      for (int i = int(m_nodes.size()) - 1; i >= 0; --i)
        if (!m_nodes[i].used) return i;
      return -1;
    };
    int i = findFree();
    if (i < 0) {
      for (int j = m_head; j >= 0; j = m_nodes[j].next) {
        if (m_nodes[j].readable && !m_nodes[j].reading) {
          ReleaseNodeLocked(j);
          Count(m_counters.framesDroppedUnread);
          break;
        }
      }
      i = findFree();
    }
    if (i >= 0) {
      m_nodes[i].used = 1;
      return i;
    }
  }
  if (next && !m_table.Empty()) {
    const int oldest = m_table.Order().front();
    Expire(oldest);
    Count(m_counters.blocksCutShort);
    HandOut(oldest);
  }
  return -1;
}

// The waiting reader's buffer takes a new block when that block is the next
// frame the reader gets (nothing handed out or in progress before it).
void CGigEVisionGVSP::LendToNodeLocked(int i) {
  if (!m_offer || m_lentNode >= 0 || m_head >= 0 || m_table.Order().size() != 1 || m_throwAbnormal.load())
    return;
  _LM_BLOCK_NODE_& n = m_nodes[i];
  n.lent = m_offer;
  n.lentSize = m_offerSize;
  m_lentNode = i;
}

// Receive thread: when end lies beyond the lent buffer (a packet's end, the
// bytes handed out, or a growing node), what the block holds so far moves to
// the node's own memory and the reader's buffer is free again. Packets look
// at the lend before calling this (they run inside a walk, where no reader
// can change it); the examination outside a walk looks only under the lock.
// In the middle of a batch, packets received in place and not yet handled
// (beyond the data length) move along.
void CGigEVisionGVSP::MoveOutOfLentBuffer(_LM_BLOCK_NODE_& node, uint64_t end) {
  std::lock_guard<std::mutex> lock(m_ringMutex);
  if (!node.lent || end <= node.lentSize) return;
  const uint32_t held = m_inPlaceSlots ? node.lentSize : node.dataLength;
  std::memcpy(node.data.get(), node.lent, std::min({held, node.lentSize, node.capacity}));
  node.lent = nullptr;
  m_lentNode = -1;
  m_offer = nullptr;
}

// A closed block is due when it has nothing more to wait for: it is whole,
// resend is off, its packets received again reached the maximum and what it
// asked for, its time-out ran out, or it was closed to go out as it stands.
bool CGigEVisionGVSP::Due(int i) const {
  const CGvspBlockTable::Block& b = m_table.At(i);
  const _LM_BLOCK_NODE_& n = m_nodes[i];
  // Packets of it received in place, later in this batch, come first.
  if (m_inPlaceSlots && AnyPendingInPlace(i)) return false;
  if (!m_resendOn || b.expired) return true;
  const int64_t age = m_nowMs - b.closedMs;
  if (age > int64_t(m_blockTimeoutMs) || age < 0) return true;
  if (MissingOf(n) == 0) return true;
  const uint32_t receivedAgain = n.lost > n.missing ? n.lost - n.missing : 0;
  // What one request asked for past the maximum is on its way too.
  return receivedAgain >= m_maxResendPackets && !AwaitsAnswer(i);
}

// A packet asked for has not come yet (a request to the end of a block of
// unknown length counts as not answered; so does the leader asked for again,
// until an answer agrees or tells another frame).
bool CGigEVisionGVSP::AwaitsAnswer(int i) const {
  const _LM_BLOCK_NODE_& n = m_nodes[i];
  if (n.leaderAskedAgain && !n.conflict) return true;
  for (const CGvspBlockTable::Block::Asked& r : m_table.At(i).askedFor) {
    if (r.last == kResendToEnd && !n.expectedPackets) return true;
    uint64_t end = r.last == kResendToEnd ? n.expectedPackets : uint64_t(r.last) + 1;
    if (n.expectedPackets) end = std::min<uint64_t>(end, n.expectedPackets);
    if (r.first < end && n.ArrivedBelow(uint32_t(end)) - n.ArrivedBelow(r.first) < end - r.first) return true;
  }
  return false;
}

void CGigEVisionGVSP::ExaminePending() {
  m_nowMs = NowMs();
  Examine(true);
}

// Judged at m_nowMs, which the caller read. While packets come, only a closed
// block at the head of the order can go out.
void CGigEVisionGVSP::Examine(bool idle) {
  // A silence, or a block the camera left, is seen only by a look that found
  // nothing queued: packets a thread held up takes late came in time.
  if (idle) m_lastIdleMs = m_nowMs;
  if (idle && m_lastPacketMs != 0 && m_nowMs - m_lastPacketMs > QuietMs()) m_silenceSeen = true;
  if (m_table.Empty() || !(idle || m_table.HeadClosed())) return;
  // Rule 5: a camera that sends nothing more (a triggered one, between
  // triggers) will not end its blocks.
  const bool silent = idle && m_nowMs - m_lastPacketMs > BoundMs();
  bool inOrder = true;
  const std::vector<int>& order = m_table.Order();
  for (size_t k = 0; k < order.size();) {
    const int i = order[k];
    const CGvspBlockTable::Block& b = m_table.At(i);
    if (!b.closed && idle && (silent || Left(b)) && !WaitsForImage(i)) CloseBlock(i);
    // Blocks go out in the order they began: the first one not due holds
    // those after it, for no longer than its own time-out.
    if (inOrder && b.closed && Due(i)) {
      HandOut(i);  // leaves the order: k is the next block now
      continue;
    }
    inOrder = false;
    ++k;
  }
}

int CGigEVisionGVSP::WaitMs(int64_t now, int64_t lag) const {
  const int64_t due = NextDueMs();
  if (due == INT64_MAX) return kReadTimeoutMs;
  return int(std::clamp<int64_t>(due + lag - now, 1, kReadTimeoutMs));
}

// A block whose packets stopped while the stream went on elsewhere for a
// time-out after them is not being sent: it is closed, its end asked for,
// wherever its id lies. (Packets of other blocks that came only just after
// it, and then nothing, tell nothing: the silence rule is for that.)
bool CGigEVisionGVSP::Left(const CGvspBlockTable::Block& b) const {
  return b.id != m_lastPacketBlockId && m_lastPacketMs - b.lastMs > BoundMs();
}

bool CGigEVisionGVSP::WaitsForImage(int i) const {
  const _LM_BLOCK_NODE_& n = m_nodes[i];
  return i == m_table.Order().back() && n.leader.seen && m_table.At(i).highest == 0 && !n.trailerReceived;
}

// Closes a block to go out as it stands, asking for nothing.
void CGigEVisionGVSP::Expire(int i) {
  m_table.At(i).expired = true;
  MarkClosed(i);
}

// When the receive thread has to look at its blocks again, though no packet
// comes: the oldest block's time-out, a block left behind, or the silence.
int64_t CGigEVisionGVSP::NextDueMs() const {
  const std::vector<int>& order = m_table.Order();
  if (order.empty()) return INT64_MAX;
  int64_t due = INT64_MAX;
  const CGvspBlockTable::Block& head = m_table.At(order.front());
  if (head.closed) due = head.closedMs + int64_t(m_blockTimeoutMs) + 1;
  bool open = false;
  for (const int i : order) {
    const CGvspBlockTable::Block& b = m_table.At(i);
    if (b.closed || WaitsForImage(i)) continue;
    open = true;
    if (Left(b)) due = std::min(due, m_lastPacketMs);  // once the packets queued now are taken
  }
  if (open) due = std::min(due, m_lastPacketMs + BoundMs() + 1);
  return due;
}

void CGigEVisionGVSP::HandOut(int i) {
  _LM_BLOCK_NODE_& n = m_nodes[i];
  // Chunks are read once the block is done: packets resent after the trailer
  // (its last data, its leader) come before them.
  if (n.trailerReceived && n.trailerPayloadType == kPayloadChunk &&
      !WalkChunks(n.Bytes(), std::min(n.trailerValue, n.dataLength), n.header.get(), &n.imageSize,
                  [this](uint32_t id) { LogUnknownChunk(id); }))
    n.conflict = true;
  const uint32_t missing = MissingOf(n);
  ++m_handOut;
  n.header->frameCount = m_handOut;
  // Only bytes that arrived are handed out: a frame whose length runs past
  // them (a chunk block without its image, a lost tail) is incomplete,
  // whatever its payload type.
  const uint32_t handedOut = std::min({n.header->frameLength, n.capacity, n.dataLength});
  const bool outruns = handedOut < n.header->frameLength || Outruns(n, handedOut);
  n.header->lostPackets = outruns ? std::max<uint32_t>(missing, 1) : missing;
  MoveOutOfLentBuffer(n, handedOut);
  m_table.Finish(i);
  const _LM_FRAME_HEADER_STRU_ header = *n.header;  // the reader may take the node at once
  {
    // Set with the frame, under the lock: a reader that finds the frame ready
    // resets the event and reads it, and a set coming after that would wake
    // its next wait at once with nothing to read.
    std::lock_guard<std::mutex> lock(m_ringMutex);
    n.dataLength = handedOut;
    n.readable = 1;
    AppendReadableLocked(i);
    m_frameEvent.load()->Set();
  }
  Count(m_counters.framesOut);
  if (m_handOutHook) m_handOutHook(header);
}

// ---------------------------------------------------------------------------
// Reader

// The oldest frame handed out that no reader is copying, or -1.
int CGigEVisionGVSP::FirstReadableLocked() const {
  int i = m_head;
  while (i >= 0 && m_nodes[i].reading) i = m_nodes[i].next;
  return i >= 0 && m_nodes[i].readable ? i : -1;
}

uint32_t CGigEVisionGVSP::GetRemainFrame(uint32_t* any) {
  std::lock_guard<std::mutex> lock(m_ringMutex);
  if (any) *any = FirstReadableLocked() >= 0 ? 1 : 0;
  return LM_OK;
}

uint32_t CGigEVisionGVSP::ReadOneFrame(uint8_t* buffer, uint32_t bufferSize, uint32_t* length,
                                       _LM_FRAME_HEADER_STRU_* header, uint32_t* held) {
  int i;
  uint32_t n;
  bool inBuffer;
  for (;;) {
    std::unique_lock<std::mutex> lock(m_ringMutex);
    i = FirstReadableLocked();
    if (i < 0) return LM_E_NODATA;
    if (buffer && m_offer == buffer) {
      if (m_lentNode >= 0 && m_lentNode != i) {
        // Another frame goes into the buffer: the block written there moves out first.
        lock.unlock();
        TakeBackBuffer(buffer);
        continue;
      }
      if (m_lentNode < 0) m_offer = nullptr;  // no block may start in it now
    }
    _LM_BLOCK_NODE_& node = m_nodes[i];
    inBuffer = buffer && node.lent == buffer;
    if (header) *header = *node.header;
    const bool drop = node.header->lostPackets != 0 && m_throwAbnormal;
    n = drop || !buffer ? 0 : std::min(node.dataLength, bufferSize);
    if (held) *held = node.dataLength;
    node.reading = 1;
    break;
  }
  // The frame is copied outside the ring lock so that the receive thread is
  // never held up by it; a node being read is neither reused nor released.
  if (n && !inBuffer) std::memcpy(buffer, m_nodes[i].Bytes(), n);
  {
    std::lock_guard<std::mutex> lock(m_ringMutex);
    ReleaseNodeLocked(i);
  }
  m_readDone.notify_all();
  if (inBuffer) Count(m_counters.framesInReaderBuffer);
  if (length) *length = n;
  return LM_OK;
}

bool CGigEVisionGVSP::LendBuffer(uint8_t* buffer, uint32_t size) {
  if (!buffer || m_throwAbnormal.load()) return false;
  std::lock_guard<std::mutex> lock(m_ringMutex);
  if (m_offer) return false;  // one lend at a time
  m_offer = buffer;
  m_offerSize = size;
  return true;
}

void CGigEVisionGVSP::TakeBackBuffer(uint8_t* buffer) {
  if (!buffer) return;
  {
    std::lock_guard<std::mutex> lock(m_ringMutex);
    if (m_offer != buffer) return;
    if (m_lentNode < 0) {
      m_offer = nullptr;
      return;
    }
  }
  // A block is in the buffer: the ring thread stops before its next packet.
  ++m_takingBack;
  {
    std::lock_guard<std::mutex> writing(m_writeMutex);
    std::unique_lock<std::mutex> lock(m_ringMutex);
    if (m_offer == buffer) {
      m_readDone.wait(lock, [this] { return m_lentNode < 0 || !m_nodes[m_lentNode].reading; });
      if (m_lentNode >= 0) {
        _LM_BLOCK_NODE_& n = m_nodes[m_lentNode];
        std::memcpy(n.data.get(), buffer, std::min({n.dataLength, n.lentSize, n.capacity}));
        n.lent = nullptr;
        m_lentNode = -1;
      }
      m_offer = nullptr;
    }
    --m_takingBack;
  }
  m_readDone.notify_all();
}

uint32_t CGigEVisionGVSP::SetEventHandles(CEventImpl** events, uint32_t count) {
  if (!events || count == 0 || !events[0]) return LM_E_PARAMETER;
  m_frameEvent = events[0];
  return LM_OK;
}

// A wait of 0 ms counts as signalled.
uint32_t CGigEVisionGVSP::WaitForGvspEvent(uint32_t ms) {
  return m_frameEvent.load()->WaitImpl(long(std::min<uint32_t>(ms, 0x7FFFFFFF))) == 0 ? 1 : 0;
}

GvspCounters CGigEVisionGVSP::GetCounters() const {
  GvspCounters c;
  c.receives = m_counters.receives.load(std::memory_order_relaxed);
  c.datagrams = m_counters.datagrams.load(std::memory_order_relaxed);
  c.bytes = m_counters.bytes.load(std::memory_order_relaxed);
  c.refused = m_counters.refused.load(std::memory_order_relaxed);
  c.receivedInPlace = m_counters.receivedInPlace.load(std::memory_order_relaxed);
  c.resendRequests = m_counters.resendRequests.load(std::memory_order_relaxed);
  c.framesOut = m_counters.framesOut.load(std::memory_order_relaxed);
  c.framesDroppedUnread = m_counters.framesDroppedUnread.load(std::memory_order_relaxed);
  c.receiveBufferGranted = m_counters.receiveBufferGranted.load(std::memory_order_relaxed);
  c.packetRing = m_counters.packetRing.load(std::memory_order_relaxed);
  c.ringDrops = m_counters.ringDrops.load(std::memory_order_relaxed);
  c.framesInReaderBuffer = m_counters.framesInReaderBuffer.load(std::memory_order_relaxed);
  c.blocksRefused = m_counters.blocksRefused.load(std::memory_order_relaxed);
  c.blocksCutShort = m_counters.blocksCutShort.load(std::memory_order_relaxed);
  c.packetsWithoutNode = m_counters.packetsWithoutNode.load(std::memory_order_relaxed);
  return c;
}

}  // namespace gvsp
}  // namespace lm
