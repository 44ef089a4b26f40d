// What a simulated camera is and how it misbehaves. Filled by tests directly or
// from the lm-gige-sim command line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gigesim/Protocol.h"

namespace lm::gigesim {

struct Faults {
  uint64_t seed = 1;                  // every random fault draws from this seed
  uint32_t streamDropPermille = 0;    // first sends of stream packets dropped (not resends)
  uint32_t ackDropPermille = 0;       // GVCP acknowledges not sent
  uint32_t ackDelayMs = 0;            // GVCP acknowledges sent this late
  uint32_t staleAcks = 0;             // acknowledges with other request ids sent before the right one
  bool wrongRequestId = false;        // the right acknowledge never comes: every id is off by one
  uint16_t failStatus = 0;            // answer register/memory commands with this status (e.g. 0x8007)
  uint16_t failCommand = 0;           // ... only this command code (0: READREG to WRITEMEM)
  bool silent = false;                // answers nothing at all (a lost device)
  bool refuseControl = false;         // CCP writes are denied
  uint32_t garbagePermille = 0;       // junk datagrams sent beside acknowledges and stream packets
  uint32_t eventAckTimeoutMs = 0;     // 0: MCTT register value
  // Upgrade service
  uint16_t upgradeStatus = 0;         // answer this status to data packet number upgradeStatusAt
  uint32_t upgradeStatusAt = 0;       // 1-based data packet number; 0 = never
  bool upgradeNotReady = false;       // the start packet gets status 3
  bool upgradeFail = false;           // flashing ends with 111
  uint32_t upgradeStallAt = 0;        // stop answering progress queries once this percent is reached
  uint32_t declaredDescriptionSize = 0;  // the description length the first URL gives; 0: the true one
};

// What the image payload shows: the byte-exact pattern tests check, or a moving colour scene
// (ColourScene.h) for a person to watch.
enum class Scene { Pattern, Bars };

struct CameraOptions {
  std::string interface = "127.0.0.1";  // interface name or its IPv4 address
  uint16_t gvcpPort = kGvcpPort;
  uint16_t upgradePort = kUpgradePort;
  std::string serial = "SIM00001";
  std::optional<std::vector<uint8_t>> mac;  // default: the interface's, or 02:4c:4d:xx:xx:xx
  std::string manufacturer = "Lumo Test";
  std::string model = "GigE Simulator";
  std::string deviceVersion = "1.0.0";
  std::string manufacturerInfo = "simulated camera";
  std::string userName;
  bool zippedDescription = false;
  std::string descriptionFile;  // a description to serve instead of the built-in one
  // The First URL register's text from the served file's name, address and size, in place of the
  // camera's own form (descriptionUrl); empty: the camera's own.
  std::function<std::string(const std::string& name, uint32_t address, uint32_t size)> firstUrl;

  uint32_t sensorWidth = 2048, sensorHeight = 2048;
  uint32_t width = 640, height = 480;
  uint32_t pixelFormat = kMono8;
  double frameRate = 25.0;          // 0: as fast as possible
  uint32_t packetSize = 1500;       // SCPS at power-up
  uint32_t packetDelay = 0;         // SCPD at power-up, in timestamp ticks (ns)
  uint64_t firstBlockId = 0xFFF0;   // near the 16-bit wrap
  bool extendedIds = false;         // 64-bit block ids at power-up
  bool chunkMode = false;
  bool jpeg = false;
  // ImageCompressionMode's entries, as this camera names and numbers them (the built-in
  // description carries them).
  uint32_t compressionOffValue = kCompressionOff;
  uint32_t compressionJpegValue = kCompressionJpeg;
  std::string compressionOffName = "Off";
  std::string compressionJpegName = "JPEG";
  Scene scene = Scene::Pattern;     // "--scene bars" also makes BayerRG8 the power-up format
  uint32_t heartbeatMs = 3000;
  bool packetResend = true;         // advertised in the GVCP capability register
  uint32_t resendHistoryFrames = 16;
  uint32_t sendBatch = 64;          // stream packets per sendmmsg
  // Runs of equal-size stream packets leave as one UDP GSO datagram: a receiver
  // that asks for UDP GRO gets them coalesced, as behind a NIC doing GRO; any
  // other receiver gets single packets as usual (the kernel splits them).
  bool sendCoalesced = false;
  // Told on the stream thread, after each block's first send, how many of its datagrams left
  // (not those of the drop fault, nor any the socket refused): what a receiver could have lost.
  std::function<void(uint64_t blockId, uint32_t datagrams)> onBlockSent;

  Faults faults;
};

// Parses lm-gige-sim's command line; on failure returns nullopt with the reason in *error.
std::optional<CameraOptions> parseCameraOptions(const std::vector<std::string>& args, std::string* error);
std::string cameraOptionsUsage();

}  // namespace lm::gigesim
