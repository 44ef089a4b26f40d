// A simulated GigE Vision camera: GVCP on UDP 3956 (discovery, FORCEIP, register
// and memory access, control privilege, packet resend), GVSP streaming, events on
// the message channel and the firmware-upgrade service on UDP 8000.
//
// start() opens the sockets in the network namespace of the calling thread; the
// camera's threads then serve them wherever they run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gigesim/CameraOptions.h"

namespace lm::gigesim {

struct CameraStats {
  uint64_t gvcpCommands = 0;
  uint64_t framesSent = 0;
  uint64_t packetsSent = 0;
  uint64_t payloadBytesSent = 0;
  uint64_t packetsDropped = 0;     // by the drop fault
  uint64_t resendRequests = 0;
  uint64_t packetsResent = 0;
  uint64_t eventsSent = 0;
  uint64_t eventsAcknowledged = 0;
  uint64_t heartbeatExpiries = 0;
  // For each run of heartbeats failed by failHeartbeats(): the time from the last command heard
  // from the controller before it to the first heard after it.
  std::vector<double> lostHeartbeatGapsMs;
};

struct UpgradeState {
  bool started = false;
  bool finished = false;
  std::vector<uint8_t> image;  // the file bytes received so far, in order
  uint32_t percent = 0;
};

// One register write of a host that the camera accepted (WRITEREG, or a WRITEMEM word).
struct RegisterWrite {
  uint32_t address = 0;
  uint32_t value = 0;
};

class CameraImpl;

class Camera {
 public:
  explicit Camera(CameraOptions options);
  ~Camera();
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  // Opens the sockets and starts serving; false with a reason on failure.
  bool start(std::string* error = nullptr);
  void stop();

  const CameraOptions& options() const;
  uint32_t address() const;  // IPv4 served, host order
  std::string addressText() const;

  // Register access as the device sees it (tests use it to check what a host wrote).
  uint32_t readRegister(uint32_t address) const;
  void writeRegister(uint32_t address, uint32_t value);
  // The host writes accepted since the last call, in order; the log starts empty again.
  std::vector<RegisterWrite> takeWriteLog();

  void setSilent(bool silent);  // device loss and return, at run time
  void setFaults(const Faults& faults);
  // The controller's next `count` reads of the privilege register (its heartbeats) are neither
  // heard nor carried out: lost on the way in (status 0) or answered with that status.
  void failHeartbeats(uint32_t count, uint16_t status = 0);
  // Sends one EVENT_CMD on the message channel (when MCP/MCDA are set); retried until acknowledged.
  void sendEvent(uint16_t eventId, uint64_t blockId = 0);
  CameraStats stats() const;
  UpgradeState upgrade() const;
  bool streaming() const;

 private:
  std::unique_ptr<CameraImpl> impl_;
};

}  // namespace lm::gigesim
