/*
 * Simulates the control side of a GigE Vision camera on one network interface: it answers GVCP
 * commands from a register map, enforces the control privilege and heartbeat, moves to a new
 * address on force IP or device reset, and delivers message-channel events with retries, while a
 * StreamSender, configured at acquisition start, sends the image stream. start resolves the
 * interface, opens the sockets, creates the stream and upgrade service, fills the registers and
 * launches run, the one control thread that polls the sockets, flushes delayed acknowledges,
 * applies pending resets, checks the heartbeat and services events. mutex_ guards the registers,
 * faults and privilege state shared with the test-access methods; methods ending in Locked expect
 * it held. raiseEvent uses its own raisedMutex_, so events can be raised by the stream and by code
 * already holding mutex_.
 */
#include "CameraImpl.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "gigesim/Description.h"

namespace lm::gigesim {

namespace {
// Host byte order like ip_ and broadcast_; it serves as a bind address for discovery, as the
// broadcast-ack destination, and as an address force IP and reset refuse.
constexpr uint32_t kLimitedBroadcast = 0xFFFFFFFF;
// Message-channel acknowledge timeout in milliseconds and retry count written to MCTT and MCRC;
// serviceEvents reads them back from the registers.
constexpr uint32_t kDefaultMctt = 300;
constexpr uint32_t kDefaultMcrc = 3;
// Cap on offset + length for file writes, so each in-memory user-set file stays at most 64 KiB.
constexpr uint32_t kMaxFileSize = 64 * 1024;
// Smallest stream packet size a SCPS write accepts.
constexpr uint32_t kMinPacketSize = 64;
// Feature registers a user set holds: Width .. DeviceTemperature.
constexpr uint32_t kUserSetFirst = kDevWidth;
// Byte count of the register range that user set save and load copy and that defaultFeatures_
// snapshots.
constexpr uint32_t kUserSetSize = kDevTemperature - kDevWidth;

// Linear search of the accepted codes; a PixelFormat write with any other value gets invalid
// parameter.
bool isSupportedPixelFormat(uint32_t pf) {
  static const uint32_t formats[] = {
      kMono8, kMono10, kMono10Packed, kMono12, kMono12Packed, kBayerGR8, kBayerRG8, kBayerGB8, kBayerBG8,
      kBayerGR10, kBayerRG10, kBayerGB10, kBayerBG10, kBayerGR12, kBayerRG12, kBayerGB12, kBayerBG12,
      kBayerGR10Packed, kBayerRG10Packed, kBayerGB10Packed, kBayerBG10Packed, kBayerGR12Packed,
      kBayerRG12Packed, kBayerGB12Packed, kBayerBG12Packed, kRGB8, kBGR8, kYUV422Packed, kYUV422YUYVPacked};
  return std::find(std::begin(formats), std::end(formats), pf) != std::end(formats);
}

// Zero-filled acknowledge of header plus payload bytes, with the payload length field cut to 16
// bits; callers write the payload after the header.
std::vector<uint8_t> ackWithHeader(uint16_t status, uint16_t answer, uint16_t id, std::size_t payload) {
  std::vector<uint8_t> ack(kGvcpHeaderSize + payload, 0);
  wire::buildAckHeader(ack.data(), {status, answer, uint16_t(payload), id});
  return ack;
}
}  // namespace

// faults_ starts as a copy of the options' faults so setFaults can replace it while running;
// files_ gets one slot per user set plus index 0, which file operations reject since they accept
// only 1..kUserSetCount.
CameraImpl::CameraImpl(CameraOptions options) : options_(std::move(options)), faults_(options_.faults) {
  // The xorshift state in roll must not be zero; the + 1 turns seed 0 into state 1.
  rng_ = faults_.seed * 0x9E3779B97F4A7C15ull + 1;
  files_.resize(kUserSetCount + 1);
}

CameraImpl::~CameraImpl() { stop(); }

// options_.interface is either an interface name or a dotted IPv4 address; the first matching IPv4
// entry sets ip_, netmask_ and broadcast_, then the packet-family entry with the same name
// supplies the MAC.
bool CameraImpl::resolveInterface(std::string* error) {
  in_addr literal{};
  const bool isAddress = inet_pton(AF_INET, options_.interface.c_str(), &literal) == 1;
  ifaddrs* list = nullptr;
  // A failed lookup is treated as an empty list, so a literal address can still be used below.
  if (getifaddrs(&list) != 0) list = nullptr;
  std::string name;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    if (isAddress ? a->sin_addr.s_addr != literal.s_addr : options_.interface != i->ifa_name) continue;
    name = i->ifa_name;
    ip_ = ntohl(a->sin_addr.s_addr);
    if (i->ifa_netmask) netmask_ = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
    if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr)
      broadcast_ = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
    break;
  }
  bool haveMac = false;
  // Runs only when an IPv4 entry matched; an all-zero MAC is skipped and the last nonzero 6-byte
  // address seen wins.
  for (ifaddrs* i = list; i && !name.empty(); i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET || name != i->ifa_name) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
    if (ll->sll_halen == 6 && std::any_of(ll->sll_addr, ll->sll_addr + 6, [](uint8_t b) { return b != 0; })) {
      std::memcpy(mac_, ll->sll_addr, 6);
      haveMac = true;
    }
  }
  if (list) freeifaddrs(list);
  // The address found now acts as the DHCP lease that deviceResetLocked falls back to when the
  // DHCP bit is set.
  leaseIp_ = ip_;
  leaseMask_ = netmask_;
  if (ip_ == 0) {
    if (!isAddress) {
      if (error) *error = "no IPv4 address on interface " + options_.interface;
      return false;
    }
    ip_ = ntohl(literal.s_addr);  // not configured here: the bind will tell
    leaseIp_ = ip_;
  }
  // A MAC option is used only when it has exactly 6 bytes; otherwise the interface's MAC, else the
  // fallback below.
  if (options_.mac && options_.mac->size() == 6) {
    std::memcpy(mac_, options_.mac->data(), 6);
  } else if (!haveMac) {
    // Locally administered, derived from the address so that cameras differ.
    const uint8_t fallback[6] = {0x02, 0x4C, 0x4D, uint8_t(ip_ >> 16), uint8_t(ip_ >> 8), uint8_t(ip_)};
    std::memcpy(mac_, fallback, 6);
  }
  return true;
}

// Runs under mutex_ after message_ and stream_ are open, because it stores their local ports in
// MCSP and SCSP0.
void CameraImpl::initRegisters() {
  RegisterMap& r = regs_;
  r.set(kRegVersion, 2u << 16 | 0);
  r.set(kRegDeviceMode, kDeviceModeBigEndian | kDeviceModeUtf8);
  r.set(kRegMacHigh, uint32_t(mac_[0]) << 8 | mac_[1]);
  r.set(kRegMacLow, wire::get32(mac_ + 2));
  r.set(kRegIpConfigOptions, kIpConfigPersistent | kIpConfigDhcp | kIpConfigLla);
  r.set(kRegIpConfigCurrent, kIpConfigPersistent | kIpConfigLla);
  r.set(kRegCurrentIp, ip_);
  r.set(kRegCurrentSubnet, netmask_);
  r.set(kRegCurrentGateway, 0);
  r.setString(kRegManufacturerName, kStringRegSize32, options_.manufacturer);
  r.setString(kRegModelName, kStringRegSize32, options_.model);
  r.setString(kRegDeviceVersion, kStringRegSize32, options_.deviceVersion);
  r.setString(kRegManufacturerInfo, kManufacturerInfoSize, options_.manufacturerInfo);
  r.setString(kRegSerialNumber, kStringRegSize16, options_.serial);
  r.setString(kRegUserName, kStringRegSize16, options_.userName);
  r.set(kRegNumInterfaces, 1);
  r.set(kRegPersistentIp, ip_);
  r.set(kRegPersistentSubnet, netmask_);
  r.set(kRegLinkSpeed, 10000);
  r.set(kRegNumMessageChannels, 1);
  r.set(kRegNumStreamChannels, 1);
  r.set(kRegGvspCapability, kGvspCapSourcePort | kGvspCap16BitBlockId);
  r.set(kRegMessageCapability, kMessageCapSourcePort | kMessageCapAvailable);
  r.set(kRegGvcpCapability, kCapUserName | kCapSerialNumber | kCapHeartbeatDisable | kCapSwitchover | kCapEvent |
                                kCapWriteMem | (options_.packetResend ? kCapPacketResend : 0));
  r.set(kRegHeartbeatTimeout, options_.heartbeatMs);
  r.set(kRegTickFrequencyHigh, 0);
  r.set(kRegTickFrequencyLow, 1000000000u);
  r.set(kRegGvspConfig, options_.extendedIds ? kGvspConfig64BitBlockId : 0);
  r.set(kRegMctt, kDefaultMctt);
  r.set(kRegMcrc, kDefaultMcrc);
  r.set(kRegMcsp, message_.localPort());
  // Do-not-fragment set, with the configured packet size kept to the bits of the size field.
  r.set(kRegScps0, kScpsDoNotFragment | (options_.packetSize & kScpsSizeMask));
  r.set(kRegScpd0, options_.packetDelay);
  r.set(kRegScsp0, stream_->sourcePort());
  r.set(kRegScc0, kSccBigLittleEndian);

  r.set(kDevSensorWidth, options_.sensorWidth);
  r.set(kDevSensorHeight, options_.sensorHeight);
  r.set(kDevWidthMax, options_.sensorWidth);
  r.set(kDevHeightMax, options_.sensorHeight);
  // Width and height start at the configured size clipped to the sensor.
  r.set(kDevWidth, std::min(options_.width, options_.sensorWidth));
  r.set(kDevHeight, std::min(options_.height, options_.sensorHeight));
  r.set(kDevPixelFormat, options_.pixelFormat);
  r.set(kDevAcquisitionMode, kAcqContinuous);
  r.set(kDevAcquisitionFrameCount, 1);
  r.setFloat(kDevExposureTime, 10000.0f);
  r.setFloat(kDevGain, 0.0f);
  r.setFloat(kDevFrameRate, float(options_.frameRate > 0 ? options_.frameRate : 25.0));
  r.set(kDevFrameRateEnable, options_.frameRate > 0 ? 1 : 0);
  r.set(kDevTriggerSource, kTriggerSoftware);
  r.set(kDevTriggerSelector, kTriggerFrameStart);
  r.set(kDevTriggerActivation, kActivationRisingEdge);
  r.set(kDevLineModeBase, kLineInput);
  r.set(kDevLineModeBase + 4, kLineOutput);
  r.set(kDevCompressionMode, options_.jpeg ? options_.compressionJpegValue : options_.compressionOffValue);
  r.set(kDevChunkModeActive, options_.chunkMode ? 1 : 0);
  r.setFloat(kDevTemperature, 41.25f);
  r.set(kDevFileSelector, 1);
  r.set(kDevFileOpenMode, kOpenRead);
  // Each event's data block holds the event id in its first word; serviceEvents later writes the
  // timestamp and block id words at +4, +8 and +12.
  for (uint16_t id = kEventIdFirst; id <= kEventIdLast; ++id)
    r.set(kDevEventDataBase + (id - kEventIdFirst) * kEventDataStride, id);
  r.set(kDevEventSelector, kEventIdFirst);
  // Payload size must match the geometry before the snapshot, so loading user set 0 restores a
  // consistent set.
  updatePayloadSizeLocked();
  // These defaults are what loading user set 0 writes back.
  defaultFeatures_.resize(kUserSetSize);
  r.read(kUserSetFirst, defaultFeatures_.data(), kUserSetSize);

  std::vector<uint8_t> description;
  if (!options_.descriptionFile.empty()) {
    // A file that cannot be read yields no bytes and the built-in description is used instead.
    std::ifstream in(options_.descriptionFile, std::ios::binary);
    description.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (description.empty()) {
    // Each ImageCompressionMode entry gets the configured values and names, so the description
    // agrees with the values CompressionMode writes accept.
    description = withEnumEntryValue(builtinDescription(), "ImageCompressionMode", "Off", options_.compressionOffValue);
    description = withEnumEntryValue(description, "ImageCompressionMode", "JPEG", options_.compressionJpegValue);
    // JPEG first: Off is the first entry, so the pair can swap names.
    description = withEnumEntryName(description, "ImageCompressionMode", "JPEG", options_.compressionJpegName);
    description = withEnumEntryName(description, "ImageCompressionMode", "Off", options_.compressionOffName);
  }
  std::string name = kDescriptionFileName;
  if (options_.zippedDescription) {
    description = zipSingleFile(kDescriptionFileName, description);
    name = kDescriptionZipName;
  }
  r.setDescription(description);
  // A declared size fault puts a size into the URL other than that of the stored description.
  const uint32_t declared = options_.faults.declaredDescriptionSize;
  const uint32_t size = declared ? declared : r.descriptionSize();
  r.setString(kRegFirstUrl, kUrlSize,
              options_.firstUrl ? options_.firstUrl(name, kDescriptionAddress, size)
                                : descriptionUrl(name, kDescriptionAddress, size));
}

// stop first, so a second start reopens everything. The control socket is required; the two
// broadcast sockets are optional and their errors ignored; the upgrade socket opens only when a
// port is set.
bool CameraImpl::start(std::string* error) {
  stop();
  if (!resolveInterface(error)) return false;
  if (!control_.open(ip_, options_.gvcpPort, true, true, error)) return false;
  // Discovery arrives as limited or subnet broadcast, which a unicast-bound socket never sees.
  std::string ignored;
  broadcastLimited_.open(kLimitedBroadcast, options_.gvcpPort, true, false, &ignored);
  if (broadcast_ && broadcast_ != kLimitedBroadcast)
    broadcastSubnet_.open(broadcast_, options_.gvcpPort, true, false, &ignored);
  if (!message_.open(ip_, 0, false, false, error)) return false;
  if (options_.upgradePort && !upgradeSocket_.open(ip_, options_.upgradePort, true, false, error)) return false;
  // The stream is given the camera's timestamp function, so frames follow the same epoch that a
  // timestamp reset moves.
  stream_ = std::make_unique<StreamSender>(options_.firstBlockId, options_.resendHistoryFrames, options_.sendBatch,
                                           [this] { return timestamp(); }, options_.sendCoalesced,
                                           options_.onBlockSent);
  if (!stream_->open(ip_, error)) return false;
  stream_->setFaults(faults_);
  upgrade_ = std::make_unique<UpgradeService>(faults_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    initRegisters();
  }
  // Cleared so no request id from an earlier run is answered from a stored acknowledge.
  answered_.clear();
  running_ = true;
  thread_ = std::thread(&CameraImpl::run, this);
  return true;
}

// The control thread is joined before anything is closed, so no handler uses a socket or the
// stream while they are torn down; start and the destructor both call this.
void CameraImpl::stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
  if (stream_) stream_->stop();
  stream_.reset();
  control_.close();
  broadcastLimited_.close();
  broadcastSubnet_.close();
  message_.close();
  upgradeSocket_.close();
}

// Nanoseconds since epoch_, which a TimestampControl reset sets to now.
uint64_t CameraImpl::timestamp() const {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - epoch_).count());
}

// Returns true with probability about permille / 1000 after one xorshift step; a zero rate returns
// false without advancing the state, so faults that are off do not change the sequence the others
// draw.
bool CameraImpl::roll(uint32_t permille) {
  if (!permille) return false;
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  return rng_ % 1000 < permille;
}

// ---- the control thread -------------------------------------------------------------------

void CameraImpl::run() {
  // The 5 ms poll timeout means delayed acknowledges, resets, heartbeat expiry and event resends
  // are handled within about 5 ms even with no traffic.
  while (running_) {
    pollfd fds[5];
    const UdpSocket* sockets[5];
    int n = 0;
    // Sockets that are not open, such as the upgrade socket without a port, are left out of the
    // poll set.
    for (const UdpSocket* s : {&control_, &broadcastLimited_, &broadcastSubnet_, &message_, &upgradeSocket_}) {
      if (!s->valid()) continue;
      fds[n] = {s->fd(), POLLIN, 0};
      sockets[n++] = s;
    }
    ::poll(fds, nfds_t(n), 5);
    for (int i = 0; i < n; ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      if (sockets[i] == &upgradeSocket_) {
        serviceUpgrade();
      } else {
        serveGvcp(*sockets[i]);
      }
    }
    const auto now = Clock::now();
    // Only the front entry is checked, so an entry that is already due waits behind any
    // earlier-queued one that is not.
    while (!delayed_.empty() && delayed_.front().due <= now) {
      Outgoing& o = delayed_.front();
      o.via->sendTo(o.to, o.bytes.data(), o.bytes.size());
      delayed_.pop_front();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A reset still pending when the sockets have been read is done here, before the heartbeat
      // check.
      if (resetPending_) deviceResetLocked();
      checkHeartbeatLocked();
    }
    serviceEvents();
  }
}

// A reset is done right after the command that asks for it, before anything else is read: no
// command that follows it is answered from the state before it.
void CameraImpl::serveGvcp(const UdpSocket& via) {
  // At most 64 datagrams per pass, so one busy socket cannot hold off the other sockets and the
  // timers in run.
  uint8_t buffer[2048];
  Endpoint from;
  for (int i = 0; i < 64; ++i) {
    long n = via.receive(buffer, sizeof buffer, &from, 0);
    // A negative count ends the pass: nothing more to read, or a receive error.
    if (n < 0) return;
    // Replies always leave from the unicast socket, so hosts see the camera's own address.
    handleCommand(buffer, std::size_t(n), from, &via == &message_ ? message_ : control_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (resetPending_) {
      deviceResetLocked();
      return;
    }
  }
}

// Reads a single datagram per wakeup. The silent fault drops it unanswered, and the service is
// driven under mutex_ because setFaults updates it from other threads.
void CameraImpl::serviceUpgrade() {
  uint8_t buffer[2048];
  Endpoint from;
  long n = upgradeSocket_.receive(buffer, sizeof buffer, &from, 0);
  if (n < 0) return;
  std::vector<uint8_t> answer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (faults_.silent) return;
    answer = upgrade_->handle(buffer, std::size_t(n));
  }
  if (!answer.empty()) upgradeSocket_.sendTo(from, answer.data(), answer.size());
}

void CameraImpl::handleCommand(const uint8_t* data, std::size_t size, const Endpoint& from, const UdpSocket& via) {
  // A copy of the faults is used for the rest of the command, so a concurrent setFaults cannot
  // change the decision halfway.
  Faults faults;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    faults = faults_;
  }
  if (faults.silent) return;
  // Datagrams on the message socket, or without the command key, are only checked as event
  // acknowledges: one that matches the front event already sent removes it, so serviceEvents moves
  // on to the next.
  if (&via == &message_ || (size >= 1 && data[0] != kGvcpKey)) {
    // Acknowledges of our events: hosts answer to the message channel's source port or to 3956.
    auto ack = wire::parseAckHeader(data, size);
    if (ack && ack->answer == kEventAck && !events_.empty() && events_.front().sent &&
        ack->ackId == events_.front().requestId) {
      events_.pop_front();
      ++eventsAcked_;
    }
    return;
  }
  auto header = wire::parseCommandHeader(data, size);
  if (!header) {
    // A bad header that still asks for an acknowledge gets invalid header, with the answer and
    // request id taken from the raw bytes (command + 1 and bytes 6..7).
    if (size >= kGvcpHeaderSize && data[0] == kGvcpKey && (data[1] & kGvcpFlagAckRequired))
      sendAck(ackWithHeader(kStatusInvalidHeader, uint16_t(wire::get16(data + 2) + 1), wire::get16(data + 6), 0), from,
              control_);
    return;
  }
  // Counts only commands whose header parsed.
  ++commands_;
  const uint8_t* payload = data + kGvcpHeaderSize;
  const bool wantsAck = (header->flags & kGvcpFlagAckRequired) != 0;
  bool heartbeatFailed = false;
  uint16_t heartbeatStatus = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Heartbeat bookkeeping applies only to the current controller's address and port. Any command
    // from it counts as heard, except that a READREG of CCP is the heartbeat that failHeartbeats
    // can make fail.
    if (controller_ && *controller_ == from) {
      const auto now = Clock::now();
      const bool heartbeat = header->command == kReadRegCmd && header->length >= 4 &&
                             size >= kGvcpHeaderSize + 4 && wire::get32(payload) == kRegCcp;
      if (heartbeat && heartbeatsToFail_ > 0) {
        --heartbeatsToFail_;
        // The gap starts at the last time the controller was heard: heard at 0 ms, heartbeats
        // failed at 1000 and 2000 ms, heard again at 3000 ms gives a recorded gap of 3000 ms.
        if (!gapFrom_) gapFrom_ = lastHeard_;
        heartbeatFailed = true;
        heartbeatStatus = heartbeatFailStatus_;
      } else {
        if (gapFrom_) {
          lostHeartbeatGapsMs_.push_back(std::chrono::duration<double, std::milli>(now - *gapFrom_).count());
          gapFrom_.reset();
        }
        lastHeard_ = now;
      }
    }
  }
  if (heartbeatFailed) {
    // Neither heard nor carried out: lost on the way in, or refused with the status.
    if (heartbeatStatus && wantsAck)
      sendAck(ackWithHeader(heartbeatStatus, kReadRegAck, header->requestId, 0), from, control_);
    return;
  }
  // Only register and memory access is answered again from memory: discovery and force IP come
  // with a fixed request id and must be answered with what the camera is now.
  const bool registerAccess = header->command == kReadRegCmd || header->command == kWriteRegCmd ||
                              header->command == kReadMemCmd || header->command == kWriteMemCmd;
  // The cache keeps one entry per host address and port.
  auto last = std::find_if(answered_.begin(), answered_.end(), [&](const Answered& a) { return a.from == from; });
  if (registerAccess && last != answered_.end()) {
    // A repeat of the same request id and command gets the stored acknowledge without running
    // again, so a repeated WRITEREG is not applied twice; it still goes through sendAck, so the
    // faults apply to it again.
    if (wantsAck && last->requestId == header->requestId && last->command == header->command) {
      sendAck(last->ack, from, control_);
      return;
    }
    // A new request from this host replaces its entry.
    answered_.erase(last);
  }
  std::vector<uint8_t> ack;
  switch (header->command) {
    case kDiscoveryCmd: {
      wire::DiscoveryInfo info;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        info.deviceMode = regs_.get(kRegDeviceMode);
        std::memcpy(info.mac, mac_, 6);
        info.ipOptions = regs_.get(kRegIpConfigOptions);
        info.ipCurrent = regs_.get(kRegIpConfigCurrent);
        info.ip = regs_.get(kRegCurrentIp);
        info.subnet = regs_.get(kRegCurrentSubnet);
        info.gateway = regs_.get(kRegCurrentGateway);
        info.manufacturer = regs_.getString(kRegManufacturerName, kStringRegSize32);
        info.model = regs_.getString(kRegModelName, kStringRegSize32);
        info.version = regs_.getString(kRegDeviceVersion, kStringRegSize32);
        info.info = regs_.getString(kRegManufacturerInfo, kManufacturerInfoSize);
        info.serial = regs_.getString(kRegSerialNumber, kStringRegSize16);
        info.userName = regs_.getString(kRegUserName, kStringRegSize16);
      }
      std::vector<uint8_t> reply = wire::buildDiscoveryAck(header->requestId, info);
      Endpoint to = from;
      // With the broadcast-ack flag the reply goes to the limited broadcast address on the
      // sender's port.
      if (header->flags & kGvcpFlagDiscoveryBroadcastAck) to.ip = kLimitedBroadcast;
      int one = 1;
      // Sending to the limited broadcast address needs SO_BROADCAST on the socket, so it is set
      // only for that case.
      if (to.ip == kLimitedBroadcast) setsockopt(control_.fd(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
      control_.sendTo(to, reply.data(), reply.size());
      return;
    }
    case kForceIpCmd:
      onForceIp(*header, payload, from, via);
      return;
    case kPacketResendCmd: {
      if (!options_.packetResend) {
        if (header->flags & kGvcpFlagAckRequired)
          ack = ackWithHeader(kStatusNotImplemented, kPacketResendCmd + 1, header->requestId, 0);
        break;
      }
      // A request that does not parse is dropped without an answer.
      if (auto request = wire::parsePacketResend(header->flags, payload, header->length)) stream_->resend(*request);
      return;  // no acknowledge
    }
    case kReadRegCmd:
    case kWriteRegCmd:
    case kReadMemCmd:
    case kWriteMemCmd: {
      // With failStatus set, every register and memory command, or only failCommand when that is
      // nonzero, gets that status and is not carried out.
      if (faults.failStatus && (!faults.failCommand || faults.failCommand == header->command)) {
        ack = ackWithHeader(faults.failStatus, uint16_t(header->command + 1), header->requestId, 0);
        break;
      }
      // The on-handlers run with mutex_ held, as the Locked methods they call expect.
      std::lock_guard<std::mutex> lock(mutex_);
      switch (header->command) {
        case kReadRegCmd: ack = onReadReg(*header, payload, from); break;
        case kWriteRegCmd: ack = onWriteReg(*header, payload, from); break;
        case kReadMemCmd: ack = onReadMem(*header, payload, from); break;
        default: ack = onWriteMem(*header, payload, from); break;
      }
      break;
    }
    default:
      ack = ackWithHeader(kStatusNotImplemented, uint16_t(header->command + 1), header->requestId, 0);
      break;
  }
  // Without the ack flag the command has still been carried out; only the reply is skipped.
  if (!wantsAck) return;
  // A few host ports are remembered; a host that went away leaves its entry to the oldest.
  constexpr std::size_t kAnsweredPorts = 16;
  // Only register and memory acknowledges are cached; the other commands returned earlier.
  if (registerAccess && ack.size() >= kGvcpHeaderSize) {
    answered_.push_back({from, header->requestId, header->command, ack});
    if (answered_.size() > kAnsweredPorts) answered_.pop_front();
  }
  sendAck(std::move(ack), from, control_);
}

// Applies the acknowledge faults and sends, or queues for run when a delay is set. Order on the
// wire: optional garbage, then the stale copies, then the real acknowledge unless dropped.
void CameraImpl::sendAck(std::vector<uint8_t> ack, const Endpoint& to, const UdpSocket& via) {
  if (ack.size() < kGvcpHeaderSize) return;
  Faults faults;
  bool drop, junk;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    faults = faults_;
    drop = roll(faults.ackDropPermille);
    junk = roll(faults.garbagePermille);
  }
  // Request id from bytes 6..7 of the acknowledge header.
  const uint16_t id = wire::get16(ack.data() + 6);
  std::vector<std::vector<uint8_t>> out;
  if (junk) {
    // Garbage is 1 to 31 bytes drawn from the generator state.
    std::vector<uint8_t> g(1 + rng_ % 31);
    for (uint8_t& b : g) b = uint8_t(rng_ >>= 1);
    out.push_back(std::move(g));
  }
  for (uint32_t i = 0; i < faults.staleAcks; ++i) {
    std::vector<uint8_t> stale = ack;
    // Stale copies count back from the id and skip 0: id 5 with two stale acks gives 4 and 3, and
    // id 1 gives 0xFFFF for the first.
    wire::put16(stale.data() + 6, uint16_t(id - 1 - i) ? uint16_t(id - 1 - i) : uint16_t(0xFFFF));
    out.push_back(std::move(stale));
  }
  // The wrong id is one more than the real one, with 0xFFFF wrapping to 1 rather than 0.
  if (faults.wrongRequestId) wire::put16(ack.data() + 6, uint16_t(id + 1) ? uint16_t(id + 1) : uint16_t(1));
  if (!drop) out.push_back(std::move(ack));
  for (auto& bytes : out) {
    if (faults.ackDelayMs) {
      delayed_.push_back({Clock::now() + std::chrono::milliseconds(faults.ackDelayMs), to, std::move(bytes), &via});
    } else {
      via.sendTo(to, bytes.data(), bytes.size());
    }
  }
}

// ---- commands --------------------------------------------------------------------------------

bool CameraImpl::mayRead(const Endpoint& from) const {
  // Anyone may read unless a controller holds exclusive access and the reader is someone else.
  return !controller_ || *controller_ == from || !(regs_.get(kRegCcp) & kCcpExclusive);
}

// Writes need the privilege whenever some host holds it.
bool CameraImpl::mayWrite(const Endpoint& from) const { return !controller_ || *controller_ == from; }

std::vector<uint8_t> CameraImpl::onReadReg(const wire::CommandHeader& h, const uint8_t* p, const Endpoint& from) {
  std::vector<uint32_t> addresses;
  // Rejects a request whose replies would not fit in one acknowledge payload.
  if (!wire::parseReadReg(p, h.length, addresses) || addresses.size() > kGvcpMaxPayload / 4)
    return ackWithHeader(kStatusInvalidParameter, kReadRegAck, h.requestId, 0);
  uint16_t status = kStatusSuccess;
  std::vector<uint32_t> values;
  for (uint32_t a : addresses) {
    if (status != kStatusSuccess) break;
    // Exclusive access hides everything but the privilege itself, so others can see who holds it.
    if (a != kRegCcp && !mayRead(from)) {
      status = kStatusAccessDenied;
    } else if (a % 4) {
      status = kStatusBadAlignment;
    } else if (!regs_.readable(a, 4)) {
      status = kStatusInvalidAddress;
    } else {
      refreshDynamicLocked(a, 4);
      // A host displaced by switchover reads CCP as 0, so it sees that it lost control.
      values.push_back(a == kRegCcp && displaced_ && *displaced_ == from ? 0 : regs_.get(a));
    }
  }
  // The payload holds only values read before the first error: with three addresses where the
  // second is misaligned, the status is bad alignment and one value is returned.
  std::vector<uint8_t> ack = ackWithHeader(status, kReadRegAck, h.requestId, values.size() * 4);
  for (std::size_t i = 0; i < values.size(); ++i) wire::put32(ack.data() + kGvcpHeaderSize + 4 * i, values[i]);
  return ack;
}

std::vector<uint8_t> CameraImpl::onWriteReg(const wire::CommandHeader& h, const uint8_t* p, const Endpoint& from) {
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  if (!wire::parseWriteReg(p, h.length, writes))
    return ackWithHeader(kStatusInvalidParameter, kWriteRegAck, h.requestId, 4);
  uint16_t status = kStatusSuccess;
  uint16_t index = 0;
  for (const auto& [address, value] : writes) {
    status = writeRegisterLocked(address, value, from);
    if (status != kStatusSuccess) break;
    logWriteLocked(address, value);
    ++index;
  }
  std::vector<uint8_t> ack = ackWithHeader(status, kWriteRegAck, h.requestId, 4);
  // The 16-bit index at offset 10 counts the writes done, so on failure it is the position of the
  // write that failed.
  wire::put16(ack.data() + 10, index);
  return ack;
}

std::vector<uint8_t> CameraImpl::onReadMem(const wire::CommandHeader& h, const uint8_t* p, const Endpoint& from) {
  auto request = wire::parseReadMem(p, h.length);
  // The count must be a nonzero multiple of 4 no larger than one memory block.
  if (!request || request->count == 0 || request->count % 4 || request->count > kGvcpMaxMemBlock)
    return ackWithHeader(kStatusInvalidParameter, kReadMemAck, h.requestId, 4);
  uint16_t status = kStatusSuccess;
  if (!mayRead(from)) {
    status = kStatusAccessDenied;
  } else if (request->address % 4) {
    status = kStatusBadAlignment;
  } else if (!regs_.readable(request->address, request->count)) {
    status = kStatusInvalidAddress;
  }
  // A failed read returns only the 4-byte address word.
  std::vector<uint8_t> ack =
      ackWithHeader(status, kReadMemAck, h.requestId, 4 + (status == kStatusSuccess ? request->count : 0));
  wire::put32(ack.data() + 8, request->address);
  if (status == kStatusSuccess) {
    // Dynamic registers in the range are refreshed before the copy, so the bytes read are current.
    refreshDynamicLocked(request->address, request->count);
    regs_.read(request->address, ack.data() + 12, request->count);
  }
  return ack;
}

std::vector<uint8_t> CameraImpl::onWriteMem(const wire::CommandHeader& h, const uint8_t* p, const Endpoint& from) {
  auto request = wire::parseWriteMem(p, h.length);
  // Built as success; the real status is written into bytes 0..1 at the end.
  std::vector<uint8_t> ack = ackWithHeader(kStatusSuccess, kWriteMemAck, h.requestId, 4);
  uint16_t status = kStatusSuccess;
  if (!request || request->size == 0 || request->size % 4 || request->size > kGvcpMaxMemBlock) {
    status = kStatusInvalidParameter;
  } else if (!mayWrite(from)) {
    status = kStatusAccessDenied;
  } else if (request->address % 4) {
    status = kStatusBadAlignment;
  } else if (!regs_.writable(request->address, request->size)) {
    status = regs_.readable(request->address, request->size) ? kStatusWriteProtect : kStatusInvalidAddress;
  }
  uint16_t written = 0;
  if (status == kStatusSuccess) {
    // Strings and the file buffer are plain memory; registers keep their meaning word by word.
    const bool plain = (request->address >= kDevFileAccessBuffer &&
                        request->address < kDevFileAccessBuffer + kDevFileAccessBufferSize) ||
                       (request->address >= kRegUserName && request->address < kRegUserName + kStringRegSize16);
    if (plain) {
      regs_.write(request->address, request->data, request->size);
      written = uint16_t(request->size);
    } else {
      for (std::size_t i = 0; i < request->size && status == kStatusSuccess; i += 4) {
        // Each word goes through writeRegisterLocked, so validation and side effects apply word by
        // word; the loop stops at the first refused word, e.g. a 12-byte write whose second word
        // fails reports 4 bytes written.
        status = writeRegisterLocked(request->address + uint32_t(i), wire::get32(request->data + i), from);
        if (status == kStatusSuccess) {
          logWriteLocked(request->address + uint32_t(i), wire::get32(request->data + i));
          written = uint16_t(written + 4);
        }
      }
    }
  }
  wire::put16(ack.data(), status);
  wire::put16(ack.data() + 10, written);
  return ack;
}

// Answers only when the MAC matches this camera; on success the current address registers take the
// new address, subnet and gateway.
void CameraImpl::onForceIp(const wire::CommandHeader& h, const uint8_t* p, const Endpoint& from, const UdpSocket&) {
  auto request = wire::parseForceIp(p, h.length);
  if (!request) return;
  std::vector<uint8_t> ack;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A force IP for another camera's MAC is ignored with no acknowledge.
    if (request->macHigh != regs_.get(kRegMacHigh) || request->macLow != regs_.get(kRegMacLow)) return;
    uint16_t status = kStatusSuccess;
    if (request->ip == 0 || request->ip == kLimitedBroadcast) {
      status = kStatusInvalidParameter;
    } else {
      // The move's result is not checked, so the registers take the new values even when the
      // camera keeps its old sockets.
      moveToLocked(request->ip);
    }
    if (status == kStatusSuccess) {
      regs_.set(kRegCurrentIp, request->ip);
      regs_.set(kRegCurrentSubnet, request->subnet);
      regs_.set(kRegCurrentGateway, request->gateway);
    }
    ack = ackWithHeader(status, kForceIpAck, h.requestId, 0);
  }
  if (h.flags & kGvcpFlagAckRequired) sendAck(std::move(ack), from, control_);
}

// The new address is taken when it exists here; the camera then answers from it. Otherwise the
// camera keeps its sockets (and answers from its old address).
bool CameraImpl::moveToLocked(uint32_t ip) {
  // Returns true at once when already at ip, so no socket is reopened and the privilege is kept.
  if (ip == ip_) return true;
  std::string error;
  UdpSocket moved, message, upgrade;
  // The three sockets open at the new address before the stream reopens; if any step fails, the
  // old sockets stay in place and false is returned.
  if (!moved.open(ip, options_.gvcpPort, true, true, &error) || !message.open(ip, 0, false, false, &error) ||
      (options_.upgradePort && !upgrade.open(ip, options_.upgradePort, true, false, &error)) ||
      !stream_->reopen(ip, &error))
    return false;
  control_ = std::move(moved);
  message_ = std::move(message);
  upgradeSocket_ = std::move(upgrade);
  ip_ = ip;
  // The new message socket has its own local port, which MCSP must report.
  regs_.set(kRegMcsp, message_.localPort());
  // The privilege ends, since the controller spoke to the old address.
  controller_.reset();
  regs_.set(kRegCcp, 0);
  return true;
}

// A restart as the network sees it: privilege, stream and message channel end, and the address
// comes from the IP configuration: the persistent one when enabled and set, else the DHCP lease,
// else a link-local address from the MAC. Everything else (user name, persistent values) is kept.
void CameraImpl::deviceResetLocked() {
  // Cleared first, so neither serveGvcp nor run performs the same reset again.
  resetPending_ = false;
  answered_.clear();
  stopAcquisitionLocked();
  controller_.reset();
  displaced_.reset();
  // Privilege, primary application and both channel ports read 0 after the reset.
  for (uint32_t r : {kRegCcp, kRegPrimaryPort, kRegPrimaryAddress, kRegScp0, kRegMcp}) regs_.set(r, 0);
  const uint32_t config = regs_.get(kRegIpConfigCurrent);
  const uint32_t persistent = regs_.get(kRegPersistentIp);
  uint32_t ip, mask, gateway = 0;
  if ((config & kIpConfigPersistent) && persistent != 0 && persistent != kLimitedBroadcast) {
    ip = persistent;
    mask = regs_.get(kRegPersistentSubnet);
    gateway = regs_.get(kRegPersistentGateway);
  } else if (config & kIpConfigDhcp) {
    ip = leaseIp_;
    mask = leaseMask_;
  } else {
    // The host part comes from the last two MAC bytes kept inside 0x0100..0xFEFF: a MAC ending
    // 00:05 gives 0x0005, raised to 0x0100.
    const uint32_t host = std::clamp<uint32_t>(uint32_t(mac_[4]) << 8 | mac_[5], 0x0100, 0xFEFF);
    ip = kLinkLocalNet | host;
    mask = kLinkLocalMask;
  }
  // The result is ignored; the address registers take the chosen values either way.
  moveToLocked(ip);
  regs_.set(kRegCurrentIp, ip);
  regs_.set(kRegCurrentSubnet, mask);
  regs_.set(kRegCurrentGateway, gateway);
}

// ---- register policy ---------------------------------------------------------------------------

bool CameraImpl::featuresLockedLocked() const { return regs_.get(kDevTLParamsLocked) != 0 || streaming(); }

// Computes PayloadSize from Width, Height and PixelFormat. With compression it is width x height
// bytes whatever the format; with chunk mode the chunk tags and data are added.
void CameraImpl::updatePayloadSizeLocked() {
  const uint32_t w = regs_.get(kDevWidth), h = regs_.get(kDevHeight);
  std::size_t size = wire::imageBytes(w, h, regs_.get(kDevPixelFormat));
  if (regs_.get(kDevCompressionMode) == options_.compressionJpegValue) {
    size = std::size_t(w) * h;  // the largest compressed frame we announce
  } else if (regs_.get(kDevChunkModeActive)) {
    // One tag for the image chunk plus, for each frame-information chunk id, 8 data bytes and a
    // tag, the layout buildChunkPayload produces.
    size += kChunkTagSize + (kChunkIdFrameInfoLast - kChunkIdFrameInfoFirst + 1) * (8 + kChunkTagSize);
  }
  regs_.set(kDevPayloadSize, uint32_t(size));
  // PixelSize reports the bits per pixel from bits 16..23 of the format code.
  regs_.set(kDevPixelSize, wire::bitsPerPixel(regs_.get(kDevPixelFormat)));
}

LiveSettings CameraImpl::liveSettingsLocked() const {
  LiveSettings live;
  // A frame rate of 0 is passed when FrameRateEnable is off.
  live.frameRate = regs_.get(kDevFrameRateEnable) ? regs_.getFloat(kDevFrameRate) : 0.0;
  live.triggered = regs_.get(kDevTriggerMode) != 0;
  live.gainDb = regs_.getFloat(kDevGain);
  live.exposureUs = regs_.getFloat(kDevExposureTime);
  return live;
}

void CameraImpl::refreshDynamicLocked(uint32_t address, std::size_t size) {
  // True when the 4-byte register at reg overlaps [address, address + size), so one memory read
  // can refresh several registers.
  auto covers = [&](uint32_t reg) { return reg + 4 > address && reg < address + size; };
  if (covers(kRegScsp0) && stream_) regs_.set(kRegScsp0, stream_->sourcePort());
  if (covers(kDevResultingFrameRate)) {
    // The set rate when it is on; otherwise as fast as the link carries the frames.
    double rate = regs_.get(kDevFrameRateEnable) ? regs_.getFloat(kDevFrameRate) : 0.0;
    if (rate <= 0) {
      const double bytes = std::max<uint32_t>(1, regs_.get(kDevPayloadSize));
      // Link speed is taken as megabits per second: 10000 * 1e6 / 8 = 1.25e9 bytes/s, over a
      // 307200-byte payload gives about 4069 frames per second; the max(1, …) avoids a division by
      // zero.
      rate = double(regs_.get(kRegLinkSpeed)) * 1e6 / 8 / bytes;
    }
    regs_.setFloat(kDevResultingFrameRate, float(rate));
  }
  if (covers(kDevFileSize)) {
    uint32_t file = regs_.get(kDevFileSelector);
    // FileSize shows the selected user-set file's length, or 0 for a selector outside
    // 1..kUserSetCount.
    regs_.set(kDevFileSize, file >= 1 && file <= kUserSetCount ? uint32_t(files_[file].size()) : 0);
  }
}

// Checks run in a fixed order: alignment, then CCP with its own rules, then the privilege, then
// whether the address exists and is writable, then the per-register checks below.
uint16_t CameraImpl::writeRegisterLocked(uint32_t address, uint32_t value, const Endpoint& from) {
  if (address % 4) return kStatusBadAlignment;
  if (address == kRegCcp) return writeCcp(value, from);
  if (!mayWrite(from)) return kStatusAccessDenied;
  if (!regs_.writable(address, 4)) return regs_.readable(address, 4) ? kStatusWriteProtect : kStatusInvalidAddress;

  const uint32_t sensorW = regs_.get(kDevSensorWidth), sensorH = regs_.get(kDevSensorHeight);
  switch (address) {
    case kDevWidth:
      if (featuresLockedLocked()) return kStatusWriteProtect;
      // Width must be at least 16, a multiple of 4 and fit with OffsetX: a 1920-wide sensor with
      // OffsetX 8 refuses 1916, since 1924 > 1920.
      if (value < 16 || value % 4 || value + regs_.get(kDevOffsetX) > sensorW) return kStatusInvalidParameter;
      break;
    case kDevHeight:
      if (featuresLockedLocked()) return kStatusWriteProtect;
      if (value < 1 || value + regs_.get(kDevOffsetY) > sensorH) return kStatusInvalidParameter;
      break;
    case kDevOffsetX:
      if (featuresLockedLocked()) return kStatusWriteProtect;
      if (value % 4 || value + regs_.get(kDevWidth) > sensorW) return kStatusInvalidParameter;
      break;
    case kDevOffsetY:
      if (featuresLockedLocked()) return kStatusWriteProtect;
      if (value + regs_.get(kDevHeight) > sensorH) return kStatusInvalidParameter;
      break;
    case kDevPixelFormat:
      if (featuresLockedLocked()) return kStatusWriteProtect;
      if (!isSupportedPixelFormat(value)) return kStatusInvalidParameter;
      break;
    case kDevCompressionMode:
      if (featuresLockedLocked()) return kStatusWriteProtect;
      if (value != options_.compressionOffValue && value != options_.compressionJpegValue)
        return kStatusInvalidParameter;
      break;
    case kDevChunkModeActive:
      if (featuresLockedLocked()) return kStatusWriteProtect;
      if (value > 1) return kStatusInvalidParameter;
      break;
    case kDevFrameRate: {
      float f;
      // The register word holds the float's bits; a NaN fails the range test.
      std::memcpy(&f, &value, 4);
      if (!(f >= 0.1f && f <= 100000.0f)) return kStatusInvalidParameter;
      break;
    }
    case kDevTriggerSelector:
      if (value != kTriggerFrameStart) return kStatusInvalidParameter;
      break;
    case kDevTriggerActivation:
    case kDevLineModeBase:
    case kDevLineModeBase + 4:
      if (value > 1) return kStatusInvalidParameter;
      break;
    case kDevLineSelector:
      if (value >= kLineCount) return kStatusInvalidParameter;
      break;
    case kDevFrameSpecInfoSelector:
      if (value > 31 || !(kFrameSpecInfoOffered >> value & 1)) return kStatusInvalidParameter;
      break;
    case kDevFrameSpecInfo:
      // Receivers parse the items by the word they read at the start: it holds while streaming.
      if (featuresLockedLocked()) return kStatusWriteProtect;
      value &= kFrameSpecInfoOffered;  // items the camera cannot measure are left out
      break;
    // Command registers return before regs_.set, so they act without storing the written value.
    case kDevAcquisitionStart:
      if (value) startAcquisitionLocked();
      return kStatusSuccess;
    case kDevAcquisitionStop:
      if (value) stopAcquisitionLocked();
      return kStatusSuccess;
    case kDevTriggerSoftware:
      if (value && stream_) stream_->trigger();
      return kStatusSuccess;
    case kDevDeviceReset:
      // Only flagged here: the reset runs after this command's acknowledge has gone out, from
      // serveGvcp or run.
      if (value) resetPending_ = true;
      return kStatusSuccess;
    case kDevUserSetLoad:
    case kDevUserSetSave:
      if (!value) return kStatusSuccess;
      // User set 0 holds the defaults and cannot be saved over.
      if (address == kDevUserSetSave && regs_.get(kDevUserSetSelector) == 0) return kStatusWriteProtect;
      if (address == kDevUserSetLoad && featuresLockedLocked()) return kStatusWriteProtect;
      userSetLocked(address == kDevUserSetSave);
      return kStatusSuccess;
    case kDevUserSetSelector:
    case kDevUserSetDefault:
      if (value > kUserSetCount) return kStatusInvalidParameter;
      break;
    case kDevFileOperationExecute:
      if (value) fileOperationLocked();
      return kStatusSuccess;
    case kRegTimestampControl:
      // Reset comes before latch, so writing both bits latches a value near zero.
      if (value & kTimestampReset) epoch_ = Clock::now();
      if (value & kTimestampLatch) {
        uint64_t ts = timestamp();
        regs_.set(kRegTimestampHigh, uint32_t(ts >> 32));
        regs_.set(kRegTimestampLow, uint32_t(ts));
      }
      return kStatusSuccess;
    case kRegHeartbeatTimeout:
      if (value == 0) return kStatusInvalidParameter;
      break;
    case kRegScps0: {
      const uint32_t size = value & kScpsSizeMask;
      if (size < kMinPacketSize) return kStatusInvalidParameter;
      if (value & kScpsFireTestPacket) {
        // The test packet goes to the stream destination, only when both its address and port are
        // set.
        Endpoint to{regs_.get(kRegScda0), uint16_t(regs_.get(kRegScp0) & 0xFFFF)};
        if (to.ip && to.port && stream_) stream_->sendTestPacket(to, size);
      }
      // The fire bit is not stored, so each test packet needs a new write.
      value &= ~kScpsFireTestPacket;
      break;
    }
    case kRegScp0:
      // Port 0 closes the stream channel and stops a running stream.
      if ((value & 0xFFFF) == 0 && streaming()) stopAcquisitionLocked();
      break;
    case kRegIpConfigCurrent:
      // Only the persistent and DHCP bits are kept, and link-local is always on.
      value = (value & (kIpConfigPersistent | kIpConfigDhcp)) | kIpConfigLla;
      break;
    default:
      break;
  }
  regs_.set(address, value);
  if (address == kDevWidth || address == kDevHeight || address == kDevPixelFormat ||
      address == kDevCompressionMode || address == kDevChunkModeActive)
    updatePayloadSizeLocked();
  // Pacing, triggering, gain and exposure reach a running stream at once.
  if ((address == kDevFrameRate || address == kDevFrameRateEnable || address == kDevTriggerMode ||
       address == kDevGain || address == kDevExposureTime) && stream_)
    stream_->setLive(liveSettingsLocked());
  return kStatusSuccess;
}

// Takes, keeps or releases the privilege. Another host may take it only by switchover: the holder
// enabled it, the request asks for control or exclusive, and bits 31..16 of the value equal the
// switchover key register.
uint16_t CameraImpl::writeCcp(uint32_t value, const Endpoint& from) {
  if (faults_.refuseControl) return kStatusAccessDenied;
  const uint32_t wanted = value & (kCcpExclusive | kCcpControl | kCcpSwitchoverEnable);
  const uint16_t key = uint16_t(value >> 16);
  if (controller_ && *controller_ != from) {
    const uint32_t held = regs_.get(kRegCcp);
    const bool switchover = (held & kCcpSwitchoverEnable) && (wanted & (kCcpExclusive | kCcpControl)) &&
                            key == uint16_t(regs_.get(kRegSwitchoverKey));
    if (!switchover) return kStatusAccessDenied;
    // The old holder is remembered so its reads of CCP return 0.
    displaced_ = controller_;
  } else {
    displaced_.reset();
  }
  // Asking for control or exclusive takes or refreshes the privilege and records the sender as
  // primary; any other value releases it.
  if (wanted & (kCcpExclusive | kCcpControl)) {
    controller_ = from;
    lastHeard_ = Clock::now();
    regs_.set(kRegCcp, wanted);
    regs_.set(kRegPrimaryPort, from.port);
    regs_.set(kRegPrimaryAddress, from.ip);
  } else {
    controller_.reset();
    regs_.set(kRegCcp, 0);
    regs_.set(kRegPrimaryPort, 0);
    regs_.set(kRegPrimaryAddress, 0);
  }
  return kStatusSuccess;
}

void CameraImpl::checkHeartbeatLocked() {
  // Skipped with no controller or when the heartbeat-disable bit is set in the GVCP configuration;
  // expiry needs more than the timeout since last heard.
  if (!controller_ || (regs_.get(kRegGvcpConfig) & kGvcpConfigHeartbeatDisable)) return;
  const auto timeout = std::chrono::milliseconds(regs_.get(kRegHeartbeatTimeout));
  if (Clock::now() - lastHeard_ <= timeout) return;
  // The application went quiet: drop its privilege and close its channels.
  ++heartbeatExpiries_;
  controller_.reset();
  regs_.set(kRegCcp, 0);
  regs_.set(kRegPrimaryPort, 0);
  regs_.set(kRegPrimaryAddress, 0);
  stopAcquisitionLocked();
  regs_.set(kRegScp0, 0);
  regs_.set(kRegMcp, 0);
}

// Streaming starts only when SCDA0 and the port in SCP0 are both set; every setting is copied from
// the registers at this moment.
void CameraImpl::startAcquisitionLocked() {
  StreamConfig c;
  c.destination = {regs_.get(kRegScda0), uint16_t(regs_.get(kRegScp0) & 0xFFFF)};
  if (!c.destination.ip || !c.destination.port || !stream_) return;  // nowhere to send
  c.packetSize = regs_.get(kRegScps0) & kScpsSizeMask;
  c.packetDelayNs = regs_.get(kRegScpd0);
  c.width = regs_.get(kDevWidth);
  c.height = regs_.get(kDevHeight);
  c.offsetX = regs_.get(kDevOffsetX);
  c.offsetY = regs_.get(kDevOffsetY);
  c.pixelFormat = regs_.get(kDevPixelFormat);
  c.extendedIds = (regs_.get(kRegGvspConfig) & kGvspConfig64BitBlockId) != 0;
  c.jpeg = regs_.get(kDevCompressionMode) == options_.compressionJpegValue;
  // Chunk mode and frame-information bits apply only to uncompressed streaming.
  c.chunkMode = !c.jpeg && regs_.get(kDevChunkModeActive) != 0;
  c.scene = options_.scene;
  c.live = liveSettingsLocked();
  c.frameInfoBits = c.jpeg ? 0 : regs_.get(kDevFrameSpecInfo);
  c.acquisitionMode = regs_.get(kDevAcquisitionMode);
  c.frameCount = regs_.get(kDevAcquisitionFrameCount);
  // Each event's notification register sits at kDevEventNotifyBase + 4 * event id; nonzero turns
  // it on.
  auto notify = [&](uint16_t id) { return regs_.get(kDevEventNotifyBase + 4u * id) != 0; };
  c.notifyFrameStart = notify(kEventFrameStart);
  c.notifyExposureEnd = notify(kEventExposureEnd);
  stream_->setFaults(faults_);
  // The stream reports frame events through raiseEvent, which takes only raisedMutex_, so it may
  // be called while mutex_ is held, as on the next line.
  stream_->start(c, [this](uint16_t id, uint64_t block, uint64_t ts) { raiseEvent(id, block, ts); });
  if (notify(kEventAcquisitionStart)) raiseEvent(kEventAcquisitionStart, 0, timestamp());
}

void CameraImpl::stopAcquisitionLocked() {
  if (stream_) stream_->stop();
}

void CameraImpl::userSetLocked(bool save) {
  const uint32_t set = regs_.get(kDevUserSetSelector);
  if (save) {
    // Save stores the feature registers in the files_ slot of the selected set, the same slot file
    // access reads and writes for that file index.
    files_[set].resize(kUserSetSize);
    regs_.read(kUserSetFirst, files_[set].data(), kUserSetSize);
    return;
  }
  // Set 0 loads the defaults taken at start; any other set must hold exactly kUserSetSize bytes to
  // be loaded.
  const std::vector<uint8_t>& bytes = set == 0 ? defaultFeatures_ : files_[set];
  if (bytes.size() != kUserSetSize) return;  // never saved: nothing to load
  regs_.write(kUserSetFirst, bytes.data(), kUserSetSize);
  // The command registers inside the copied range are cleared so they do not read back as set.
  regs_.set(kDevAcquisitionStart, 0);
  regs_.set(kDevAcquisitionStop, 0);
  updatePayloadSizeLocked();
}

// Carries out the selected file operation on the user-set file picked by FileSelector, reporting
// through FileOperationStatus, FileOperationResult and FileSize.
void CameraImpl::fileOperationLocked() {
  const uint32_t file = regs_.get(kDevFileSelector);
  const uint32_t op = regs_.get(kDevFileOperationSelector);
  const uint32_t offset = regs_.get(kDevFileAccessOffset);
  // Length is clipped to the access buffer size.
  const uint32_t length = std::min(regs_.get(kDevFileAccessLength), uint32_t(kDevFileAccessBufferSize));
  uint32_t status = kFileSuccess, result = 0;
  if (file < 1 || file > kUserSetCount) {
    status = kFileFailure;
  } else {
    std::vector<uint8_t>& bytes = files_[file];
    switch (op) {
      case kFileOpen:
        if (regs_.get(kDevFileOpenMode) == kOpenWrite) bytes.clear();
        break;
      case kFileClose:
        break;
      case kFileRead:
        if (offset <= bytes.size()) {
          // Reads as much as the file has from offset: a 100-byte file read at offset 90 with
          // length 64 returns 10 bytes.
          result = std::min<uint32_t>(length, uint32_t(bytes.size()) - offset);
          regs_.write(kDevFileAccessBuffer, bytes.data() + offset, result);
        } else {
          status = kFileFailure;
        }
        break;
      case kFileWrite:
        // The 64-bit sum keeps offset + length from wrapping before the size check.
        if (uint64_t(offset) + length > kMaxFileSize) {
          status = kFileFailure;
        } else {
          // Writes past the end grow the file, zero-filling any gap.
          if (bytes.size() < offset + length) bytes.resize(offset + length);
          regs_.read(kDevFileAccessBuffer, bytes.data() + offset, length);
          result = length;
        }
        break;
      default:
        status = kFileFailure;
    }
    regs_.set(kDevFileSize, uint32_t(bytes.size()));
  }
  regs_.set(kDevFileOperationStatus, status);
  regs_.set(kDevFileOperationResult, result);
}

// ---- events ------------------------------------------------------------------------------------

void CameraImpl::raiseEvent(uint16_t eventId, uint64_t blockId, uint64_t ts) {
  std::lock_guard<std::mutex> lock(raisedMutex_);
  // At most 1024 events wait between services; further ones are dropped.
  if (raised_.size() < 1024) raised_.push_back({eventId, blockId, ts});
}

// Takes the raised events, writes their timestamp and block id into the event data registers,
// queues one EVENT_CMD per event and sends or resends the front one.
void CameraImpl::serviceEvents() {
  std::vector<RaisedEvent> raised;
  {
    std::lock_guard<std::mutex> lock(raisedMutex_);
    raised.swap(raised_);
  }
  Endpoint to;
  uint32_t timeoutMs, retries;
  bool extended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    to = {regs_.get(kRegMcda), uint16_t(regs_.get(kRegMcp) & 0xFFFF)};
    timeoutMs = faults_.eventAckTimeoutMs ? faults_.eventAckTimeoutMs : regs_.get(kRegMctt);
    retries = regs_.get(kRegMcrc);
    extended = (regs_.get(kRegGvspConfig) & kGvspConfig64BitBlockId) != 0;
    for (const RaisedEvent& e : raised) {
      // Ids without a data block are not recorded in registers but are still queued below.
      if (e.id < kEventIdFirst || e.id > kEventIdLast) continue;
      const uint32_t base = kDevEventDataBase + (e.id - kEventIdFirst) * kEventDataStride;
      regs_.set(base + 4, uint32_t(e.timestamp >> 32));
      regs_.set(base + 8, uint32_t(e.timestamp));
      // Only the low 32 bits of the block id are stored.
      regs_.set(base + 12, uint32_t(e.blockId));
    }
  }
  if (!to.ip || !to.port) {
    // Without a message channel destination the queue is emptied; the data registers above were
    // still updated.
    events_.clear();
    return;
  }
  for (const RaisedEvent& e : raised) {
    // The queue holds at most 256 events; the rest are dropped.
    if (events_.size() >= 256) break;
    // Request ids skip 0 when they wrap.
    eventRequestId_ = uint16_t(eventRequestId_ + 1) ? uint16_t(eventRequestId_ + 1) : uint16_t(1);
    wire::EventItem item{e.id, 0, e.blockId, e.timestamp};
    events_.push_back({wire::buildEvent(eventRequestId_, {item}, extended), eventRequestId_, retries, {}, false});
  }
  // One event in flight; it is sent again until acknowledged or out of retries.
  const auto now = Clock::now();
  // retriesLeft counts resends: with MCRC 3 an event is sent once and resent three times, then
  // dropped and the next one sent in the same call.
  while (!events_.empty()) {
    PendingEvent& e = events_.front();
    if (e.sent && now < e.resendAt) return;
    if (e.sent && e.retriesLeft-- == 0) {
      events_.pop_front();
      continue;
    }
    message_.sendTo(to, e.bytes.data(), e.bytes.size());
    if (!e.sent) ++eventsSent_;
    e.sent = true;
    // At least 1 ms between resends, even with a zero timeout.
    e.resendAt = now + std::chrono::milliseconds(std::max(1u, timeoutMs));
    return;
  }
}

// ---- test access ---------------------------------------------------------------------------------

uint32_t CameraImpl::readRegister(uint32_t address) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return regs_.get(address);
}

// Test-side writes skip validation, the privilege and the write log; only geometry and pixel
// format changes recompute the payload size.
void CameraImpl::writeRegister(uint32_t address, uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  regs_.set(address, value);
  if (address == kDevWidth || address == kDevHeight || address == kDevPixelFormat) updatePayloadSizeLocked();
}

void CameraImpl::logWriteLocked(uint32_t address, uint32_t value) {
  // A simulator left running keeps the newest writes only.
  constexpr std::size_t kMaxLogged = 1u << 16;
  // When full, the oldest half is dropped, keeping the newest 32768 entries.
  if (writeLog_.size() >= kMaxLogged) writeLog_.erase(writeLog_.begin(), writeLog_.begin() + kMaxLogged / 2);
  writeLog_.push_back({address, value});
}

// Returns the writes logged since the last call and empties the log.
std::vector<RegisterWrite> CameraImpl::takeWriteLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<RegisterWrite> log;
  log.swap(writeLog_);
  return log;
}

void CameraImpl::setSilent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.silent = silent;
}

// The next count heartbeats from the controller fail; a nonzero status is sent back when an ack is
// requested, while 0 drops them silently.
void CameraImpl::failHeartbeats(uint32_t count, uint16_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  heartbeatsToFail_ = count;
  heartbeatFailStatus_ = status;
}

// The stream and the upgrade service get the same faults.
void CameraImpl::setFaults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_ = faults;
  if (stream_) stream_->setFaults(faults);
  if (upgrade_) upgrade_->setFaults(faults);
}

// Test-raised events take the same path as stream events, stamped with the camera's timestamp.
void CameraImpl::sendEvent(uint16_t eventId, uint64_t blockId) { raiseEvent(eventId, blockId, timestamp()); }

CameraStats CameraImpl::stats() const {
  CameraStats s;
  s.gvcpCommands = commands_;
  s.eventsSent = eventsSent_;
  s.eventsAcknowledged = eventsAcked_;
  s.heartbeatExpiries = heartbeatExpiries_;
  std::lock_guard<std::mutex> lock(mutex_);
  s.lostHeartbeatGapsMs = lostHeartbeatGapsMs_;
  // The stream adds its own counters to the same record.
  if (stream_) stream_->addStats(s);
  return s;
}

UpgradeState CameraImpl::upgrade() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return upgrade_ ? upgrade_->state() : UpgradeState{};
}

}  // namespace lm::gigesim
