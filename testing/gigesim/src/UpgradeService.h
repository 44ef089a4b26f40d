// The camera end of the firmware-upgrade exchange on UDP 8000: accepts a start
// packet and numbered data packets, then reports flashing progress. Pure state:
// one datagram in, the answer out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gigesim/Camera.h"
#include "gigesim/CameraOptions.h"

namespace lm::gigesim {

class UpgradeService {
 public:
  explicit UpgradeService(const Faults& faults) : faults_(faults) {}
  void setFaults(const Faults& faults) { faults_ = faults; }
  // The answer to send back; empty when the camera stays silent.
  std::vector<uint8_t> handle(const uint8_t* data, std::size_t size);
  const UpgradeState& state() const { return state_; }

 private:
  Faults faults_;
  UpgradeState state_;
  uint16_t lastSequence_ = 0;
  uint32_t dataPackets_ = 0;
  bool statusFaultSent_ = false;
};

}  // namespace lm::gigesim
