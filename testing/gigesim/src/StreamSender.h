// GVSP stream channel 0 of the simulated camera: builds each block (leader,
// payload packets, trailer), sends it in sendmmsg batches or paced, keeps recent
// blocks for PACKETRESEND, and fires the fault of dropped packets.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "UdpSocket.h"
#include "gigesim/Camera.h"
#include "gigesim/Wire.h"

namespace lm::gigesim {

// What a camera changes in a running stream at once: pacing, triggering, and the values the
// frames' embedded information reports.
struct LiveSettings {
  double frameRate = 0;           // 0: as fast as the socket takes them
  bool triggered = false;         // one frame per trigger
  float gainDb = 0;
  float exposureUs = 0;
};

struct StreamConfig {
  Endpoint destination;
  uint32_t packetSize = 1500;     // IP datagram size, as SCPS
  uint32_t packetDelayNs = 0;     // SCPD (1 GHz ticks)
  uint32_t width = 0, height = 0, offsetX = 0, offsetY = 0, pixelFormat = 0;
  bool extendedIds = false;
  bool chunkMode = false;
  bool jpeg = false;
  Scene scene = Scene::Pattern;
  LiveSettings live;
  uint32_t frameInfoBits = 0;     // FrameSpecInfo: items embedded at the start of each image
  uint32_t acquisitionMode = 2;   // single, multi, continuous
  uint32_t frameCount = 1;
  bool notifyFrameStart = false;
  bool notifyExposureEnd = false;
};

class StreamSender {
 public:
  // Events raised per frame: (event id, block id, timestamp).
  using EventSink = std::function<void(uint16_t, uint64_t, uint64_t)>;
  using Clock = std::function<uint64_t()>;
  // (block id, datagrams of its first send that left)
  using BlockSent = std::function<void(uint64_t, uint32_t)>;

  StreamSender(uint64_t firstBlockId, uint32_t historyFrames, uint32_t batch, Clock clock, bool coalesce = false,
               BlockSent blockSent = nullptr);
  ~StreamSender();

  bool open(uint32_t ip, std::string* error);
  // Stops streaming and binds to another address (the camera took a new IP).
  bool reopen(uint32_t ip, std::string* error);
  uint16_t sourcePort() const { return socket_.localPort(); }

  void start(const StreamConfig& config, EventSink events);
  void stop();
  bool running() const { return running_; }
  void trigger();
  // Takes effect with the next frame; a stream waiting for a trigger or its next frame time
  // looks again at once.
  void setLive(const LiveSettings& live);
  void setFaults(const Faults& faults);

  // Sends the requested packets of a block still held; the count sent.
  uint32_t resend(const wire::PacketResend& request);
  // One test packet of (packet size - IP/UDP headers) bytes; false when it cannot leave.
  bool sendTestPacket(const Endpoint& to, uint32_t packetSize);

  void addStats(CameraStats& stats) const;

 private:
  struct Block;
  std::shared_ptr<Block> buildBlock(uint64_t blockId, uint64_t timestamp, uint32_t triggerCount);
  void run();
  // Sends packets [first, last] of a block; resend marks them as resent and skips the drop fault.
  // firstLeft, when given, is set to a time no earlier than the first packet's departure.
  uint32_t sendPackets(const Block& block, uint32_t first, uint32_t last, bool resend,
                       std::chrono::steady_clock::time_point* firstLeft = nullptr);
  // Waits until `until`: on the wake-up condition while far from it, spinning for the last stretch,
  // so that it ends at `until` and not a scheduler's wake-up later. False when the stream stops.
  bool holdUntil(std::chrono::steady_clock::time_point until);
  uint64_t nextBlockId();
  static bool dropPacket(const Faults& faults, uint64_t blockId, uint32_t packetId);
  static bool garbage(const Faults& faults, uint64_t a, uint64_t b);

  UdpSocket socket_;
  const uint32_t historyFrames_;
  const uint32_t batch_;
  const bool coalesce_;  // equal-size runs as UDP GSO datagrams
  Clock clock_;
  const BlockSent blockSent_;
  uint64_t blockId_;

  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopRequested_{false};
  std::mutex mutex_;  // config, triggers, history, faults
  std::condition_variable wake_;
  StreamConfig config_;
  EventSink events_;
  uint32_t triggers_ = 0;
  std::deque<std::shared_ptr<Block>> history_;
  // Block 0's pattern, one period longer than a frame: image blocks point into it.
  std::shared_ptr<const std::vector<uint8_t>> pattern_;
  Faults faults_;

  std::atomic<uint64_t> frames_{0}, packets_{0}, payloadBytes_{0}, dropped_{0}, resendRequests_{0}, resent_{0};
};

}  // namespace lm::gigesim
