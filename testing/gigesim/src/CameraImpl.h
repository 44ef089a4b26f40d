// The simulated camera's control side: one thread serving GVCP (discovery,
// FORCEIP, registers, memory, resend), the message channel and the upgrade
// service, with the control privilege and its heartbeat, and the fault options.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RegisterMap.h"
#include "StreamSender.h"
#include "UdpSocket.h"
#include "UpgradeService.h"
#include "gigesim/Camera.h"
#include "gigesim/Wire.h"

namespace lm::gigesim {

class CameraImpl {
 public:
  explicit CameraImpl(CameraOptions options);
  ~CameraImpl();

  bool start(std::string* error);
  void stop();

  const CameraOptions& options() const { return options_; }
  uint32_t address() const { return ip_; }
  uint32_t readRegister(uint32_t address) const;
  void writeRegister(uint32_t address, uint32_t value);
  std::vector<RegisterWrite> takeWriteLog();
  void setSilent(bool silent);
  void setFaults(const Faults& faults);
  void failHeartbeats(uint32_t count, uint16_t status);
  void sendEvent(uint16_t eventId, uint64_t blockId);
  CameraStats stats() const;
  UpgradeState upgrade() const;
  bool streaming() const { return stream_ && stream_->running(); }

 private:
  using Clock = std::chrono::steady_clock;
  struct Outgoing {
    Clock::time_point due;
    Endpoint to;
    std::vector<uint8_t> bytes;
    const UdpSocket* via;
  };
  struct PendingEvent {
    std::vector<uint8_t> bytes;
    uint16_t requestId;
    uint32_t retriesLeft;
    Clock::time_point resendAt;
    bool sent = false;
  };

  bool resolveInterface(std::string* error);
  void initRegisters();
  void run();
  void serveGvcp(const UdpSocket& via);
  void handleCommand(const uint8_t* data, std::size_t size, const Endpoint& from, const UdpSocket& via);
  // Each returns the acknowledge (without faults applied); empty for none.
  std::vector<uint8_t> onReadReg(const wire::CommandHeader& h, const uint8_t* p, const Endpoint& from);
  std::vector<uint8_t> onWriteReg(const wire::CommandHeader& h, const uint8_t* p, const Endpoint& from);
  std::vector<uint8_t> onReadMem(const wire::CommandHeader& h, const uint8_t* p, const Endpoint& from);
  std::vector<uint8_t> onWriteMem(const wire::CommandHeader& h, const uint8_t* p, const Endpoint& from);
  void onForceIp(const wire::CommandHeader& h, const uint8_t* p, const Endpoint& from, const UdpSocket& via);
  bool moveToLocked(uint32_t ip);
  void deviceResetLocked();
  void sendAck(std::vector<uint8_t> ack, const Endpoint& to, const UdpSocket& via);

  // Register policy, under mutex_.
  bool mayRead(const Endpoint& from) const;
  bool mayWrite(const Endpoint& from) const;
  uint16_t writeRegisterLocked(uint32_t address, uint32_t value, const Endpoint& from);
  void logWriteLocked(uint32_t address, uint32_t value);
  uint16_t writeCcp(uint32_t value, const Endpoint& from);
  void refreshDynamicLocked(uint32_t address, std::size_t size);
  void updatePayloadSizeLocked();
  // What the stream takes at once while it runs (see LiveSettings).
  LiveSettings liveSettingsLocked() const;
  bool featuresLockedLocked() const;
  void startAcquisitionLocked();
  void stopAcquisitionLocked();
  void fileOperationLocked();
  void userSetLocked(bool save);
  void checkHeartbeatLocked();
  void raiseEvent(uint16_t eventId, uint64_t blockId, uint64_t timestamp);
  void serviceEvents();
  void serviceUpgrade();
  uint64_t timestamp() const;
  bool roll(uint32_t permille);

  CameraOptions options_;
  uint32_t ip_ = 0, netmask_ = 0, broadcast_ = 0;
  uint32_t leaseIp_ = 0, leaseMask_ = 0;  // what a DHCP server on the link hands out: the start address
  bool resetPending_ = false;             // DeviceReset written: done once its acknowledge is out
  uint8_t mac_[6] = {};

  mutable std::mutex mutex_;
  RegisterMap regs_;
  std::vector<RegisterWrite> writeLog_;  // host register writes that succeeded, in order
  Faults faults_;
  std::optional<Endpoint> controller_;
  std::optional<Endpoint> displaced_;  // lost control by switch-over: its reads of CCP show no privilege
  Clock::time_point lastHeard_;
  // Heartbeats of the controller still to fail, the status they get (0: none, lost), where the
  // gap they leave began, and each such gap once the controller is heard again.
  uint32_t heartbeatsToFail_ = 0;
  uint16_t heartbeatFailStatus_ = 0;
  std::optional<Clock::time_point> gapFrom_;
  std::vector<double> lostHeartbeatGapsMs_;
  std::vector<std::vector<uint8_t>> files_;  // user sets 1..3, index 0 unused
  std::vector<uint8_t> defaultFeatures_;
  Clock::time_point epoch_ = Clock::now();
  uint64_t rng_ = 0;

  UdpSocket control_, broadcastLimited_, broadcastSubnet_, message_, upgradeSocket_;
  std::unique_ptr<StreamSender> stream_;
  std::unique_ptr<UpgradeService> upgrade_;
  std::deque<Outgoing> delayed_;
  // The last command of each host port that asked for an acknowledge, with that acknowledge
  // (before faults): the same command sent again with the same request id is a host's retry after
  // a lost or late acknowledge, answered again and not carried out twice. Control thread only.
  struct Answered {
    Endpoint from;
    uint16_t requestId = 0;
    uint16_t command = 0;
    std::vector<uint8_t> ack;
  };
  std::deque<Answered> answered_;
  std::deque<PendingEvent> events_;  // control thread only
  uint16_t eventRequestId_ = 0;
  struct RaisedEvent {
    uint16_t id;
    uint64_t blockId, timestamp;
  };
  std::mutex raisedMutex_;  // the stream thread raises events here, never under mutex_
  std::vector<RaisedEvent> raised_;

  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> commands_{0}, eventsSent_{0}, eventsAcked_{0}, heartbeatExpiries_{0};
};

}  // namespace lm::gigesim
