// An independent dissector (tshark) decodes what the simulator sends.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PeerBed.h"

namespace lm::gigesim {
namespace {

class GigeSimTshark : public test::PeerBed {};

std::string readText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Polls every 50 ms until done() holds or the deadline passes.
template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST_F(GigeSimTshark, DecodesDiscoveryControlAndStreamWithoutErrors) {
  if (netns::ChildProcess::run({"sh", "-c", "command -v tshark && command -v tcpdump"}) != 0)
    GTEST_SKIP() << "tshark or tcpdump missing";
  struct Variant {
    std::vector<std::string> options;
    std::vector<std::string> expected;  // in the decoded capture
  };
  const Variant variants[] = {
      // Seeded drops make the client ask for resends, so PACKETRESEND and resent packets are in it.
      {{"--drop-stream", "50", "--seed", "3"},
       {"DISCOVERY_ACK", "READMEM_ACK", "READREG_ACK", "WRITEMEM_ACK", "PACKETRESEND_CMD", "LEADER", "IMAGE"}},
      {{"--extended-ids", "--chunks"}, {"LEADER", "TRAILER", "CHUNK DATA"}},
      {{"--jpeg"}, {"LEADER", "TRAILER", "JPEG"}},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.options.front());
    std::vector<std::string> options = v.options;
    options.insert(options.end(), {"--frame-rate", "20", "--width", "320", "--height", "240"});
    startSim(options);
    if (IsSkipped() || HasFailure()) return;
    const std::string pcap = "/tmp/lm-gigesim-" + std::to_string(getpid()) + ".pcap";
    const std::string dumpLog = pcap + ".log";
    // The snapshot length sizes the capture ring's slots: with the default (256 KiB) a 2 MiB ring holds
    // only a few packets, and a frame's burst overflows it whenever tcpdump is not scheduled in time.
    // 2 KiB holds a whole frame at the bed's MTU of 1500; 16 MiB holds far more than this test sends.
    netns::ChildProcess dump = bed_->spawnIn(bed_->host(),
                                             {"tcpdump", "--immediate-mode", "-Z", "root", "-i", bed_->hostInterface(),
                                              "-n", "-s", "2048", "-B", "16384", "-U", "-w", pcap, "udp"},
                                             dumpLog);
    ASSERT_TRUE(waitFor([&] { return readText(dumpLog).find("listening on") != std::string::npos; }))
        << readText(dumpLog);
    std::string out;
    host({"arv-tool-0.8"}, &out);  // broadcast discovery
    host({"arv-tool-0.8", "-a", bed_->cameraIp(), "control", "Width", "R[0x934]"}, &out);
    // Two seconds: even the JPEG stream (about ten packets a frame) then holds far more GVSP packets
    // than the count below asks for when a loaded machine lets the simulator skip frames.
    host({"arv-camera-test-0.8", "-n", bed_->cameraIp(), "-f", "20", "-i", "1500", "-j", "never", "--duration=2"},
         &out);
    // tcpdump writes each packet as it reads it (-U) and drops what it has not read when interrupted:
    // stop it only once the capture file has stopped growing.
    std::uintmax_t size = 0;
    int still = 0;
    waitFor([&] {
      std::error_code ec;
      const std::uintmax_t now = std::filesystem::file_size(pcap, ec);
      still = !ec && now == size ? still + 1 : 0;
      size = ec ? 0 : now;
      return still >= 6;
    });
    dump.stop(2);
    const std::string dumpReport = readText(dumpLog);
    std::remove(dumpLog.c_str());
    EXPECT_NE(dumpReport.find("\n0 packets dropped by kernel"), std::string::npos) << dumpReport;

    // Clients here set the stream destination with WRITEMEM, which the GVSP dissector does not
    // follow; its heuristic finds the stream instead.
    std::string decoded, errors;
    EXPECT_EQ(netns::ChildProcess::run({"tshark", "-r", pcap, "--enable-heuristic", "gvsp_udp", "-T", "fields", "-e",
                                        "frame.number", "-e", "_ws.col.Protocol", "-e", "_ws.col.Info"},
                                       &decoded, 60000, false),
              0);
    EXPECT_EQ(netns::ChildProcess::run({"tshark", "-r", pcap, "--enable-heuristic", "gvsp_udp", "-Y",
                                        "_ws.malformed || _ws.expert.severity >= \"Warning\"", "-T", "fields", "-e",
                                        "frame.number", "-e", "_ws.expert.message", "-e", "_ws.col.Info"},
                                       &errors, 60000, false),
              0);
    std::remove(pcap.c_str());
    EXPECT_TRUE(errors.empty()) << errors;
    for (const std::string& what : v.expected) EXPECT_NE(decoded.find(what), std::string::npos) << what;
    std::size_t gvsp = 0;
    for (std::size_t at = 0; (at = decoded.find("\tGVSP\t", at)) != std::string::npos; ++at) ++gvsp;
    EXPECT_GT(gvsp, 100u) << decoded.substr(0, 4000) << "\nthe streaming client said:\n" << out;
    TearDown();
  }
}

}  // namespace
}  // namespace lm::gigesim
