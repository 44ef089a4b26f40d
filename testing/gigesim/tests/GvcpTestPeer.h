// A minimal host end for tests of the simulator: raw GVCP commands and a GVSP
// collector that assembles blocks. Runs in the bed's host namespace.
#pragma once

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "UdpSocket.h"
#include "gigesim/Protocol.h"
#include "gigesim/Wire.h"

namespace lm::gigesim::test {

using Bytes = std::vector<uint8_t>;

inline uint32_t parseIp(const std::string& text) {
  in_addr a{};
  inet_pton(AF_INET, text.c_str(), &a);
  return ntohl(a.s_addr);
}

struct Ack {
  uint16_t status = 0xFFFF;
  uint16_t answer = 0;
  uint16_t id = 0;
  Bytes payload;
};

class GvcpTestPeer {
 public:
  GvcpTestPeer(uint32_t hostIp, uint32_t cameraIp) : camera_{cameraIp, kGvcpPort} {
    std::string error;
    socket_.open(hostIp, 0, false, true, &error);
  }
  UdpSocket& socket() { return socket_; }

  void send(uint16_t command, const Bytes& payload, uint8_t flags = kGvcpFlagAckRequired, Endpoint to = {}) {
    Bytes cmd(8 + payload.size());
    wire::buildCommandHeader(cmd.data(), {flags, command, uint16_t(payload.size()), ++id_});
    if (!payload.empty()) std::memcpy(cmd.data() + 8, payload.data(), payload.size());
    socket_.sendTo(to.ip ? to : camera_, cmd.data(), cmd.size());
    last_ = cmd;
  }
  // A datagram as it is, to the camera's control port (a command sent again keeps its request id).
  void sendRaw(const Bytes& datagram) { socket_.sendTo(camera_, datagram.data(), datagram.size()); }
  const Bytes& lastCommand() const { return last_; }
  std::optional<Ack> receive(int timeoutMs = 500) {
    uint8_t buf[1024];
    long n = socket_.receive(buf, sizeof buf, &from_, timeoutMs);
    if (n < 0) return std::nullopt;
    if (n < 8) return Ack{};  // junk: counts as a datagram, matches no request
    Ack a{wire::get16(buf), wire::get16(buf + 2), wire::get16(buf + 6), Bytes(buf + 8, buf + n)};
    return a;
  }
  // One exchange; the acknowledge with our request id (others are skipped). The wait is generous:
  // on a loaded machine the camera's control thread can wait seconds for a processor.
  std::optional<Ack> exchange(uint16_t command, const Bytes& payload, int timeoutMs = 10000) {
    send(command, payload);
    for (int i = 0; i < 8; ++i) {
      auto a = receive(timeoutMs);
      if (!a || a->id == id_) return a;
    }
    return std::nullopt;
  }
  std::optional<uint32_t> readReg(uint32_t address, uint16_t* status = nullptr) {
    Bytes p(4);
    wire::put32(p.data(), address);
    auto a = exchange(kReadRegCmd, p);
    if (status) *status = a ? a->status : 0xFFFF;
    if (!a || a->status != kStatusSuccess || a->payload.size() < 4) return std::nullopt;
    return wire::get32(a->payload.data());
  }
  uint16_t writeReg(uint32_t address, uint32_t value) {
    Bytes p(8);
    wire::put32(p.data(), address);
    wire::put32(p.data() + 4, value);
    auto a = exchange(kWriteRegCmd, p);
    return a ? a->status : 0xFFFF;
  }
  std::optional<Bytes> readMem(uint32_t address, uint32_t size) {
    Bytes out;
    while (out.size() < size) {
      uint32_t chunk = std::min<uint32_t>(536, uint32_t((size - out.size() + 3) / 4 * 4));
      Bytes p(8);
      wire::put32(p.data(), address + uint32_t(out.size()));
      wire::put16(p.data() + 6, uint16_t(chunk));
      auto a = exchange(kReadMemCmd, p);
      if (!a || a->status != kStatusSuccess || a->payload.size() != 4 + chunk) return std::nullopt;
      out.insert(out.end(), a->payload.begin() + 4, a->payload.end());
    }
    out.resize(size);
    return out;
  }
  uint16_t lastId() const { return id_; }
  Endpoint lastFrom() const { return from_; }

 private:
  UdpSocket socket_;
  Endpoint camera_;
  Endpoint from_;
  uint16_t id_ = 0;
  Bytes last_;
};

struct Block {
  uint64_t id = 0;
  bool extended = false;
  Bytes leader, trailer;
  std::map<uint32_t, Bytes> payload;  // packet id -> bytes
  std::map<uint32_t, uint16_t> status;
  uint32_t trailerId = 0;
  bool complete() const { return !leader.empty() && !trailer.empty() && payload.size() + 1 == trailerId; }
  Bytes data() const {
    Bytes d;
    for (const auto& [id, bytes] : payload) d.insert(d.end(), bytes.begin(), bytes.end());
    return d;
  }
};

// Reads stream packets until `quietMs` pass without one; blocks by id, in arrival order of their first packet.
inline std::vector<Block> collectBlocks(const UdpSocket& socket, int quietMs, std::vector<Block> blocks = {}) {
  std::vector<uint8_t> buf(16384);
  for (;;) {
    long n = socket.receive(buf.data(), buf.size(), nullptr, quietMs);
    if (n < 0) break;
    auto h = wire::parseGvspHeader(buf.data(), std::size_t(n));
    if (!h || h->blockId == 0) continue;
    auto it = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) { return b.id == h->blockId; });
    if (it == blocks.end()) {
      blocks.push_back({});
      it = blocks.end() - 1;
      it->id = h->blockId;
    }
    std::size_t head = wire::gvspHeaderSize(h->extended);
    Bytes body(buf.begin() + long(head), buf.begin() + n);
    it->extended = h->extended;
    it->status[h->packetId] = h->status;
    if (h->format == kGvspLeader) it->leader = body;
    else if (h->format == kGvspTrailer) {
      it->trailer = body;
      it->trailerId = h->packetId;
    } else it->payload[h->packetId] = body;
  }
  return blocks;
}

}  // namespace lm::gigesim::test
