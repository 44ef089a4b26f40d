// The camera end of the firmware upgrade: what each packet is answered with.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "UpgradeService.h"
#include "gigesim/Wire.h"

namespace lm::gigesim {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds a request: key in byte 0, byte 1 left zero, then big-endian command, total length
// counting the 8-byte header, and sequence.
Bytes request(uint16_t command, uint16_t sequence, const Bytes& data = {}) {
  Bytes b(8 + data.size());
  b[0] = kUpgradeKey;
  wire::put16(&b[2], command);
  wire::put16(&b[4], uint16_t(8 + data.size()));
  wire::put16(&b[6], sequence);
  std::copy(data.begin(), data.end(), b.begin() + 8);
  return b;
}

struct Answer {
  uint8_t byte1;
  uint16_t code;
  uint16_t sequence;
};
// Every answer must be exactly 8 bytes with the key first; a shorter one yields all-ones fields,
// so the caller's checks fail instead of reading past the end.
Answer send(UpgradeService& s, const Bytes& b) {
  Bytes a = s.handle(b.data(), b.size());
  EXPECT_EQ(a.size(), 8u);
  if (a.size() < 8) return {0xFF, 0xFFFF, 0xFFFF};
  EXPECT_EQ(a[0], kUpgradeKey);
  return {a[1], wire::get16(&a[2]), wire::get16(&a[6])};
}

TEST(GigeSimUpgrade, TransferStoresTheFileAndProgressRunsTo100) {
  UpgradeService s(Faults{});
  // 1081 bytes in 540-byte pieces gives pieces of 540, 540 and 1 byte under sequences 2, 3 and 4,
  // so the last piece is a short one.
  Bytes file(1081);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 3);
  EXPECT_EQ(send(s, request(kUpgradeStart, 1)).code, kUpgradeOk);
  uint16_t seq = 2;
  for (std::size_t at = 0; at < file.size(); at += 540, ++seq) {
    Bytes piece(file.begin() + at, file.begin() + std::min(file.size(), at + 540));
    Answer a = send(s, request(kUpgradeData, seq, piece));
    EXPECT_EQ(a.code, kUpgradeOk);
    EXPECT_EQ(a.sequence, seq);
  }
  EXPECT_EQ(s.state().image, file);
  uint32_t last = 0;
  // Polls progress at most ten times; each answer must echo the request's sequence and carry a
  // strictly higher percent in byte 1, ending at 100 with the service marked finished.
  for (int i = 0; i < 10 && last != 100; ++i, ++seq) {
    Answer a = send(s, request(kUpgradeProgress, seq));
    EXPECT_EQ(a.code, kUpgradeProgressAnswer);
    EXPECT_EQ(a.sequence, seq);
    EXPECT_GT(a.byte1, last);
    last = a.byte1;
  }
  EXPECT_EQ(last, 100u);
  EXPECT_TRUE(s.state().finished);
}

TEST(GigeSimUpgrade, RepeatedPacketIsAcknowledgedButStoredOnce) {
  UpgradeService s(Faults{});
  send(s, request(kUpgradeStart, 1));
  EXPECT_EQ(send(s, request(kUpgradeData, 2, {1, 2, 3})).code, kUpgradeOk);
  // Repeating the last sequence is acknowledged again, but its bytes are not appended a second
  // time.
  EXPECT_EQ(send(s, request(kUpgradeData, 2, {1, 2, 3})).code, kUpgradeOk);
  // Sequence 4 after 2 skips 3, so the packet is refused and its byte is not stored.
  EXPECT_EQ(send(s, request(kUpgradeData, 4, {9})).code, kUpgradePacketError);  // sequence gap
  EXPECT_EQ(s.state().image, (Bytes{1, 2, 3}));
}

TEST(GigeSimUpgrade, FaultOptions) {
  struct Case {
    const char* name;
    Faults faults;
    uint16_t startStatus;
    uint16_t secondDataStatus;
    uint8_t finalPercent;
  };
  Faults notReady, check, fail, stall;
  notReady.upgradeNotReady = true;
  check.upgradeStatus = kUpgradeCheckError;
  check.upgradeStatusAt = 2;
  fail.upgradeFail = true;
  stall.upgradeStallAt = 85;
  const Case cases[] = {
      {"not ready", notReady, kUpgradeNotReady, kUpgradeNotReady, 0},
      {"check error on packet 2", check, kUpgradeOk, kUpgradeCheckError, 100},
      {"flashing fails", fail, kUpgradeOk, kUpgradeOk, kUpgradeFailedPercent},
      {"stalls at 85", stall, kUpgradeOk, kUpgradeOk, 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpgradeService s(c.faults);
    EXPECT_EQ(send(s, request(kUpgradeStart, 1)).code, c.startStatus);
    send(s, request(kUpgradeData, 2, {1}));
    EXPECT_EQ(send(s, request(kUpgradeData, 3, {2})).code, c.secondDataStatus);
    uint8_t percent = 0;
    // Polls until the service stops answering; percent keeps the last byte 1 seen, so a stall
    // leaves it at the stall point, 85 here.
    for (uint16_t q = 10; q < 30; ++q) {
      Bytes r = request(kUpgradeProgress, q);
      Bytes a = s.handle(r.data(), r.size());
      if (a.empty()) break;  // the stalled camera stops answering
      percent = a[1];
    }
    EXPECT_EQ(percent, c.finalPercent);
  }
}

}  // namespace
}  // namespace lm::gigesim
