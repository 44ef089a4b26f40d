/*
 * Holds the simulated device's addressable memory as a list of fixed regions plus a separate list
 * of host-writable ranges. Every read and write must fall wholly inside one region; whether a host
 * may write is answered only by writable(), which write() does not consult, so callers check it
 * first. The get and set helpers move 32-bit values, floats and fixed-size strings through
 * wire::get32 and wire::put32.
 */
#include "RegisterMap.h"

#include <cstring>

#include "gigesim/Protocol.h"
#include "gigesim/Wire.h"

namespace lm::gigesim {

RegisterMap::RegisterMap() {
  regions_.push_back({0, std::vector<uint8_t>(kBootstrapSize, 0)});
  regions_.push_back({kDevBase, std::vector<uint8_t>(kDevRegEnd - kDevBase, 0)});
  regions_.push_back({kDevFileSelector, std::vector<uint8_t>(kDevFileRegEnd - kDevFileSelector, 0)});
  regions_.push_back({kDevFileAccessBuffer, std::vector<uint8_t>(kDevFileAccessBufferSize, 0)});
  uint32_t events = kEventIdLast - kEventIdFirst + 1;
  regions_.push_back({kDevEventNotifyBase + 4u * kEventIdFirst, std::vector<uint8_t>(4 * events, 0)});
  regions_.push_back({kDevEventDataBase, std::vector<uint8_t>(kEventDataStride * events, 0)});
  regions_.push_back({kDevScratchBase, std::vector<uint8_t>(kDevScratchSize, 0)});
  regions_.push_back({kDescriptionAddress, {}});  // last: setDescription fills it

  // What a host may write; everything else answers WRITE_PROTECT.
  for (uint32_t r : {kRegIpConfigCurrent, kRegPersistentIp, kRegPersistentSubnet, kRegPersistentGateway,
                     kRegHeartbeatTimeout, kRegTimestampControl, kRegGvcpConfig, kRegSwitchoverKey,
                     kRegGvspConfig, kRegCcp, kRegMcp, kRegMcda, kRegMctt, kRegMcrc, kRegScp0, kRegScps0,
                     kRegScpd0, kRegScda0, kRegSccfg0})
    writable_.push_back({r, 4});
  writable_.push_back({kRegUserName, kStringRegSize16});
  writable_.push_back({kDevWidth, kDevWidthMax - kDevWidth});  // Width .. OffsetY
  writable_.push_back({kDevPixelFormat, 4});
  writable_.push_back({kDevAcquisitionMode, kDevTemperature - kDevAcquisitionMode});
  writable_.push_back({kDevPersistentIpEnable, 4});
  writable_.push_back({kDevDeviceReset, 4});
  writable_.push_back({kDevTriggerSelector, kDevRegEnd - kDevTriggerSelector});  // TriggerSelector .. FrameSpecInfo
  writable_.push_back({kDevFileSelector, kDevFileOperationStatus - kDevFileSelector});
  writable_.push_back({kDevFileAccessBuffer, kDevFileAccessBufferSize});
  writable_.push_back({kDevEventNotifyBase + 4u * kEventIdFirst, 4 * events});
  writable_.push_back({kDevScratchBase, kDevScratchSize});
}

void RegisterMap::setDescription(const std::vector<uint8_t>& bytes) {
  Region& r = regions_.back();
  descriptionSize_ = uint32_t(bytes.size());
  r.bytes = bytes;
  // The region is zero-padded to a multiple of four while descriptionSize_ keeps the true size: 10
  // bytes give a 12-byte region and size 10.
  r.bytes.resize((bytes.size() + 3) / 4 * 4, 0);
}

// Returns the first region holding the whole span; a span crossing into the next region or a gap
// finds nothing. Sums are taken in 64 bits so an address near the top cannot wrap round.
const RegisterMap::Region* RegisterMap::find(uint32_t address, std::size_t size) const {
  for (const Region& r : regions_)
    if (address >= r.base && uint64_t(address) + size <= uint64_t(r.base) + r.bytes.size()) return &r;
  return nullptr;
}
RegisterMap::Region* RegisterMap::find(uint32_t address, std::size_t size) {
  // Reuses the const search and casts the result back, keeping one copy of the lookup.
  return const_cast<Region*>(static_cast<const RegisterMap*>(this)->find(address, size));
}

bool RegisterMap::readable(uint32_t address, std::size_t size) const { return find(address, size) != nullptr; }

bool RegisterMap::writable(uint32_t address, std::size_t size) const {
  for (const Range& w : writable_)
    if (address >= w.base && uint64_t(address) + size <= uint64_t(w.base) + w.size) return true;
  return false;
}

bool RegisterMap::read(uint32_t address, uint8_t* out, std::size_t size) const {
  const Region* r = find(address, size);
  if (!r) return false;
  // A zero-size request still needs a containing region but copies nothing.
  if (size) std::memcpy(out, r->bytes.data() + (address - r->base), size);
  return true;
}

bool RegisterMap::write(uint32_t address, const uint8_t* in, std::size_t size) {
  Region* r = find(address, size);
  if (!r) return false;
  if (size) std::memcpy(r->bytes.data() + (address - r->base), in, size);
  return true;
}

// An unreadable address leaves the buffer zeroed, so it reads as 0.
uint32_t RegisterMap::get(uint32_t address) const {
  uint8_t b[4] = {};
  read(address, b, 4);
  return wire::get32(b);
}

// An unmapped address drops the write without notice.
void RegisterMap::set(uint32_t address, uint32_t value) {
  uint8_t b[4];
  wire::put32(b, value);
  write(address, b, 4);
}

float RegisterMap::getFloat(uint32_t address) const {
  uint32_t bits = get(address);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

void RegisterMap::setFloat(uint32_t address, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  set(address, bits);
}

std::string RegisterMap::getString(uint32_t address, std::size_t size) const {
  std::string s(size, '\0');
  read(address, reinterpret_cast<uint8_t*>(&s[0]), size);
  // Cut at the first NUL; a field filled to size with no terminator yields all its bytes.
  s.resize(std::strlen(s.c_str()));
  return s;
}

void RegisterMap::setString(uint32_t address, std::size_t size, const std::string& text) {
  // Text is truncated to size and zero-padded; text of exactly size bytes leaves no terminating
  // NUL.
  std::vector<uint8_t> b(size, 0);
  std::memcpy(b.data(), text.data(), std::min(size, text.size()));
  write(address, b.data(), size);
}

}  // namespace lm::gigesim
