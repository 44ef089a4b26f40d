/*
 * Turns a command line into CameraOptions for the simulated camera and supplies its usage text.
 * parseCameraOptions builds two tables of closures over one local CameraOptions: options that take
 * a value, each checking and storing it, and bare flags that set a field. Arguments are walked in
 * order, looked up first among the flags and then among the value options, so a repeated option
 * overwrites the earlier one. The first unknown option, missing value or rejected value ends
 * parsing with an error message and no options.
 */
#include "gigesim/CameraOptions.h"

#include <cstdlib>
#include <functional>
#include <map>

namespace lm::gigesim {

namespace {

// One row of the lookup used by --pixel-format: the exact, case-sensitive name a user types and
// the format code stored for it.
struct PixelFormatName {
  const char* name;
  uint32_t code;
};
const PixelFormatName kPixelFormats[] = {
    {"Mono8", kMono8}, {"Mono10", kMono10}, {"Mono10Packed", kMono10Packed}, {"Mono12", kMono12},
    {"Mono12Packed", kMono12Packed}, {"BayerGR8", kBayerGR8}, {"BayerRG8", kBayerRG8}, {"BayerGB8", kBayerGB8},
    {"BayerBG8", kBayerBG8}, {"BayerGR10", kBayerGR10}, {"BayerRG10", kBayerRG10}, {"BayerGB10", kBayerGB10},
    {"BayerBG10", kBayerBG10}, {"BayerGR12", kBayerGR12}, {"BayerRG12", kBayerRG12}, {"BayerGB12", kBayerGB12},
    {"BayerBG12", kBayerBG12}, {"BayerGR10Packed", kBayerGR10Packed}, {"BayerRG10Packed", kBayerRG10Packed},
    {"BayerGB10Packed", kBayerGB10Packed}, {"BayerBG10Packed", kBayerBG10Packed},
    {"BayerGR12Packed", kBayerGR12Packed}, {"BayerRG12Packed", kBayerRG12Packed},
    {"BayerGB12Packed", kBayerGB12Packed}, {"BayerBG12Packed", kBayerBG12Packed}, {"RGB8", kRGB8},
    {"BGR8", kBGR8}, {"YUV422Packed", kYUV422Packed}, {"YUV422_YUYV_Packed", kYUV422YUYVPacked}};

// Accepts only a whole, non-empty number no greater than max. Base 0 lets strtoull read "0x1F" as
// hex 31 and "010" as octal 8, and a trailing character, as in "12ms", leaves *end non-null and is
// rejected.
bool parseNumber(const std::string& text, uint64_t max, uint64_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (*end || v > max) return false;
  out = v;
  return true;
}

// Reads exactly six two-digit hex pairs joined by single colons, as "aa:bb:cc:dd:ee:ff", and
// refuses anything after the sixth pair; a short text such as "aa:bb" fails once it runs out.
bool parseMac(const std::string& text, std::vector<uint8_t>& out) {
  out.clear();
  std::size_t at = 0;
  for (int i = 0; i < 6; ++i) {
    if (at + 2 > text.size()) return false;
    char* end = nullptr;
    std::string part = text.substr(at, 2);
    unsigned long v = std::strtoul(part.c_str(), &end, 16);
    if (*end) return false;
    out.push_back(uint8_t(v));
    at += 2;
    if (i < 5 && (at >= text.size() || text[at++] != ':')) return false;
  }
  return at == text.size();
}

}  // namespace

// Lists every accepted option with its value format and default, as one string for the caller to
// print.
std::string cameraOptionsUsage() {
  return "usage: lm-gige-sim [options]\n"
         "  -i, --interface NAME|IPV4   where to serve (default 127.0.0.1)\n"
         "  --serial TEXT  --mac aa:bb:cc:dd:ee:ff  --user-name TEXT  --model TEXT  --manufacturer TEXT\n"
         "  --zip                       serve the description zipped\n"
         "  --description FILE          serve FILE instead of the built-in description\n"
         "  --width N --height N --sensor-width N --sensor-height N\n"
         "  --pixel-format NAME         e.g. Mono8, BayerRG12Packed, RGB8\n"
         "  --frame-rate HZ             0: as fast as possible\n"
         "  --scene pattern|bars        image content: the byte pattern tests check (default) or\n"
         "                              a moving colour scene (BayerRG8 unless --pixel-format says)\n"
         "  --packet-size N --packet-delay TICKS --first-block-id N --extended-ids --chunks --jpeg\n"
         "  --heartbeat MS --no-resend --history FRAMES --batch N --gso --gvcp-port N --upgrade-port N\n"
         "faults:\n"
         "  --seed N --drop-stream PERMILLE --drop-acks PERMILLE --delay-acks MS --stale-acks N\n"
         "  --wrong-request-id --fail-status CODE [--fail-command CODE] --silent --refuse-control\n"
         "  --garbage PERMILLE --upgrade-status CODE@PACKET --upgrade-not-ready --upgrade-fail\n"
         "  --upgrade-stall PERCENT --declared-description-size BYTES\n";
}

std::optional<CameraOptions> parseCameraOptions(const std::vector<std::string>& args, std::string* error) {
  CameraOptions o;
  bool formatGiven = false;
  // Stores the reason only when the caller gave somewhere to put it, and yields an empty optional
  // so each error path is one return.
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::nullopt;
  };
  using Setter = std::function<bool(const std::string&)>;
  // Makes a setter bound by reference to one field of o; it stores the number only if it parses
  // and is at most max, by default the full 32-bit range. The references stay valid because the
  // setters never outlive o.
  auto u32 = [](uint32_t& field, uint64_t max = 0xFFFFFFFFu) {
    return Setter([&field, max](const std::string& v) {
      uint64_t n;
      if (!parseNumber(v, max, n)) return false;
      field = uint32_t(n);
      return true;
    });
  };
  // Makes a setter that copies the text into the field if it is at most max bytes long; an empty
  // value is accepted.
  auto text = [](std::string& field, std::size_t max) {
    return Setter([&field, max](const std::string& v) {
      if (v.size() > max) return false;
      field = v;
      return true;
    });
  };
  // Options that take a value, keyed by long name; a setter returns false to reject the value and
  // then leaves its field unchanged.
  std::map<std::string, Setter> withValue = {
      {"--interface", text(o.interface, 64)},
      {"--serial", text(o.serial, 16)},
      {"--user-name", text(o.userName, 16)},
      {"--model", text(o.model, 32)},
      {"--manufacturer", text(o.manufacturer, 32)},
      {"--description", text(o.descriptionFile, 4096)},
      {"--width", u32(o.width, 65535)},
      {"--height", u32(o.height, 65535)},
      {"--sensor-width", u32(o.sensorWidth, 65535)},
      {"--sensor-height", u32(o.sensorHeight, 65535)},
      {"--packet-size", u32(o.packetSize, 65535)},
      {"--packet-delay", u32(o.packetDelay)},
      {"--heartbeat", u32(o.heartbeatMs)},
      {"--history", u32(o.resendHistoryFrames, 4096)},
      {"--batch", u32(o.sendBatch, 1024)},
      {"--drop-stream", u32(o.faults.streamDropPermille, 1000)},
      {"--drop-acks", u32(o.faults.ackDropPermille, 1000)},
      {"--delay-acks", u32(o.faults.ackDelayMs, 60000)},
      {"--stale-acks", u32(o.faults.staleAcks, 16)},
      {"--garbage", u32(o.faults.garbagePermille, 1000)},
      {"--upgrade-stall", u32(o.faults.upgradeStallAt, 100)},
      {"--mac", [&](const std::string& v) {
         std::vector<uint8_t> mac;
         if (!parseMac(v, mac)) return false;
         o.mac = mac;
         return true;
       }},
      {"--pixel-format", [&](const std::string& v) {
         for (const auto& pf : kPixelFormats)
           if (v == pf.name) return o.pixelFormat = pf.code, formatGiven = true;
         return false;
       }},
      {"--scene", [&](const std::string& v) {
         if (v == "pattern") return o.scene = Scene::Pattern, true;
         if (v == "bars") return o.scene = Scene::Bars, true;
         return false;
       }},
      {"--frame-rate", [&](const std::string& v) {
         char* end = nullptr;
         double f = std::strtod(v.c_str(), &end);
         // The whole text must be a number in 0..100000; per the usage text, 0 means as fast as
         // possible.
         if (v.empty() || *end || f < 0 || f > 100000) return false;
         o.frameRate = f;
         return true;
       }},
      {"--first-block-id", [&](const std::string& v) {
         uint64_t n;
         // Zero is rejected, so the first block id is at least 1.
         return parseNumber(v, ~0ull, n) && n != 0 && (o.firstBlockId = n, true);
       }},
      {"--seed", [&](const std::string& v) {
         uint64_t n;
         return parseNumber(v, ~0ull, n) && (o.faults.seed = n, true);
       }},
      {"--declared-description-size", [&](const std::string& v) {
         uint64_t n;
         return parseNumber(v, 0xFFFFFFFF, n) && (o.faults.declaredDescriptionSize = uint32_t(n), true);
       }},
      {"--fail-status", [&](const std::string& v) {
         uint64_t n;
         return parseNumber(v, 0xFFFF, n) && (o.faults.failStatus = uint16_t(n), true);
       }},
      {"--fail-command", [&](const std::string& v) {
         uint64_t n;
         return parseNumber(v, 0xFFFF, n) && (o.faults.failCommand = uint16_t(n), true);
       }},
      {"--gvcp-port", [&](const std::string& v) {
         uint64_t n;
         // Port 0 is rejected here, while --upgrade-port below accepts it.
         return parseNumber(v, 65535, n) && n && (o.gvcpPort = uint16_t(n), true);
       }},
      {"--upgrade-port", [&](const std::string& v) {
         uint64_t n;
         return parseNumber(v, 65535, n) && (o.upgradePort = uint16_t(n), true);
       }},
      {"--upgrade-status", [&](const std::string& v) {
         // The value is STATUS@PACKET: "5@3" splits at the '@' into status 5 and packet 3; a
         // missing '@', a status above 0xFFFF or packet 0 is rejected.
         std::size_t at = v.find('@');
         uint64_t status, packet;
         if (at == std::string::npos || !parseNumber(v.substr(0, at), 0xFFFF, status) ||
             !parseNumber(v.substr(at + 1), 0xFFFFFFFF, packet) || packet == 0)
           return false;
         o.faults.upgradeStatus = uint16_t(status);
         o.faults.upgradeStatusAt = uint32_t(packet);
         return true;
       }},
  };
  std::map<std::string, std::function<void()>> flags = {
      {"--zip", [&] { o.zippedDescription = true; }},
      {"--extended-ids", [&] { o.extendedIds = true; }},
      {"--chunks", [&] { o.chunkMode = true; }},
      {"--jpeg", [&] { o.jpeg = true; }},
      {"--no-resend", [&] { o.packetResend = false; }},
      {"--gso", [&] { o.sendCoalesced = true; }},
      {"--wrong-request-id", [&] { o.faults.wrongRequestId = true; }},
      {"--silent", [&] { o.faults.silent = true; }},
      {"--refuse-control", [&] { o.faults.refuseControl = true; }},
      {"--upgrade-not-ready", [&] { o.faults.upgradeNotReady = true; }},
      {"--upgrade-fail", [&] { o.faults.upgradeFail = true; }},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    // "-i" is the only short form and is renamed before any lookup, so "-i eth0" behaves exactly
    // like "--interface eth0".
    std::string name = args[i] == "-i" ? "--interface" : args[i];
    std::string value;
    bool inlineValue = false;
    // Only long options may carry "=value": "--width=640" splits into "--width" and "640", while
    // "-i=x" is not split and fails as unknown.
    if (std::size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    // A flag written with "=value" skips the flag table and also misses the value table, so
    // "--zip=1" fails as an unknown option.
    if (auto f = flags.find(name); f != flags.end() && !inlineValue) {
      f->second();
      continue;
    }
    auto s = withValue.find(name);
    if (s == withValue.end()) return fail("unknown option " + args[i]);
    if (!inlineValue) {
      // Without an inline value the next argument is taken whatever it looks like, so "--serial
      // --zip" sets the serial to "--zip".
      if (i + 1 >= args.size()) return fail("missing value for " + name);
      value = args[++i];
    }
    if (!s->second(value)) return fail("bad value for " + name + ": " + value);
  }
  // The bars scene falls back to BayerRG8 only when no --pixel-format appears anywhere on the
  // line, before or after --scene.
  if (o.scene == Scene::Bars && !formatGiven) o.pixelFormat = kBayerRG8;
  return o;
}

}  // namespace lm::gigesim
