/*
 * Encodes and decodes the byte layouts the simulator uses: GVCP command and acknowledge headers
 * and their payloads, GVSP packet headers, stream leaders, trailers and chunk tags, and the
 * packets of the upgrade exchange. Every parser returns nothing, or false, when the input is too
 * short or its declared length runs past the bytes received. Builders write fields at fixed
 * offsets into zero-filled buffers, so any byte not written stays zero. parseWriteMem and
 * parseUpgradeRequest return pointers into the caller's buffer, which must outlive the result.
 */
#include "UpgradeService.h"

#include <algorithm>

#include "gigesim/Wire.h"

namespace lm::gigesim {

namespace {
constexpr uint32_t kPercentPerQuery = 20;
constexpr uint32_t kFailAtPercent = 60;
constexpr std::size_t kMaxImage = 64u << 20;
}  // namespace

// Handles one upgrade datagram. The answer shares the request's sequence number. A datagram that
// does not parse gets no answer at all, not an error status.
std::vector<uint8_t> UpgradeService::handle(const uint8_t* data, std::size_t size) {
  auto request = wire::parseUpgradeRequest(data, size);
  if (!request) return {};
  switch (request->command) {
    case kUpgradeStart:
      // Refused before any state changes, so an earlier image and its progress are kept.
      if (faults_.upgradeNotReady) return wire::buildUpgradeAnswer(kUpgradeNotReady, request->sequence);
      // A start clears the image, the percent and the once-only fault flag. The start's own
      // sequence becomes the one the first data packet must follow.
      state_ = UpgradeState{};
      state_.started = true;
      lastSequence_ = request->sequence;
      dataPackets_ = 0;
      statusFaultSent_ = false;
      return wire::buildUpgradeAnswer(kUpgradeOk, request->sequence);

    case kUpgradeData: {
      if (!state_.started || state_.finished) return wire::buildUpgradeAnswer(kUpgradeNotReady, request->sequence);
      // The same packet again (our answer was lost): acknowledge, do not store twice.
      if (request->sequence == lastSequence_) return wire::buildUpgradeAnswer(kUpgradeOk, request->sequence);
      // A gap, such as 5 after 3, or an image that would pass the 64 MiB cap is refused and
      // nothing is stored. The uint16_t cast lets 0 follow 0xFFFF.
      if (request->sequence != uint16_t(lastSequence_ + 1) || state_.image.size() + request->dataSize > kMaxImage)
        return wire::buildUpgradeAnswer(kUpgradePacketError, request->sequence);
      // This fault fires once per start, on the Nth new data packet. That packet is not stored or
      // counted and lastSequence_ stays put, so the host sending it again with the same sequence
      // gets it stored.
      if (faults_.upgradeStatusAt && !statusFaultSent_ && dataPackets_ + 1 == faults_.upgradeStatusAt) {
        statusFaultSent_ = true;
        return wire::buildUpgradeAnswer(faults_.upgradeStatus, request->sequence);
      }
      ++dataPackets_;
      state_.image.insert(state_.image.end(), request->data, request->data + request->dataSize);
      lastSequence_ = request->sequence;
      return wire::buildUpgradeAnswer(kUpgradeOk, request->sequence);
    }

    case kUpgradeProgress: {
      if (!state_.started) return wire::buildUpgradeProgress(0, request->sequence);
      // Checked before the finished test: once the percent reaches the stall point, every later
      // query goes unanswered.
      if (faults_.upgradeStallAt && state_.percent >= faults_.upgradeStallAt) return {};
      if (!state_.finished) {
        // At 20 per query the percent runs 20, 40, 60, 80, 100 and finishes on the fifth query.
        // With a stall at 50, the third query is clamped to 50 and the fourth gets no answer.
        state_.percent = std::min<uint32_t>(100, state_.percent + kPercentPerQuery);
        if (faults_.upgradeStallAt && state_.percent > faults_.upgradeStallAt) state_.percent = faults_.upgradeStallAt;
        // With upgradeFail the third query, at 60, reports the failure value instead, and that
        // value also ends the upgrade.
        if (faults_.upgradeFail && state_.percent >= kFailAtPercent) state_.percent = kUpgradeFailedPercent;
        state_.finished = state_.percent == 100 || state_.percent == kUpgradeFailedPercent;
      }
      return wire::buildUpgradeProgress(uint8_t(state_.percent), request->sequence);
    }
    default:
      return wire::buildUpgradeAnswer(kUpgradePacketError, request->sequence);
  }
}

}  // namespace lm::gigesim
