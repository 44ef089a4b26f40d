// A bed with lm-gige-sim running as a program in the camera namespace, for the
// tests that use independent peers (Aravis tools, tshark) from the host namespace.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "netns/NetnsBed.h"

namespace lm::gigesim::test {

class PeerBed : public ::testing::Test {
 protected:
  // Starts the simulator with extra options; false (and a failure) when it does not answer.
  void startSim(const std::vector<std::string>& extra, unsigned mtu = 1500) {
    std::string why;
    if (!netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    for (const char* tool : {"arv-tool-0.8", "arv-camera-test-0.8"})
      if (netns::ChildProcess::run({"sh", "-c", std::string("command -v ") + tool}) != 0)
        GTEST_SKIP() << tool << " missing (aravis-tools)";
    bed_ = std::make_unique<netns::NetnsBed>(netns::BedOptions{1, mtu, false});
    ASSERT_TRUE(bed_->ok()) << bed_->error();
    std::vector<std::string> argv{LM_GIGE_SIM_BIN, "-i", bed_->cameraInterface(), "--serial", "PEER1"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    simLog_ = "/tmp/lm-gigesim-peer-" + std::to_string(getpid()) + ".log";
    sim_ = bed_->spawnIn(bed_->camera(), argv, simLog_);
    for (int i = 0; i < 50; ++i) {
      std::string out;
      if (host({"arv-tool-0.8", "-a", bed_->cameraIp(), "control", "R[0x0]"}, &out, 5000) == 0 &&
          out.find("0x00020000") != std::string::npos)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FAIL() << "simulator does not answer";
  }
  int host(const std::vector<std::string>& argv, std::string* out = nullptr, int timeoutMs = 60000) {
    return bed_->runCommandIn(bed_->host(), argv, out, timeoutMs);
  }
  static long field(const std::string& text, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(name + R"(\s*=\s*(\d+))"))) return -1;
    return std::stol(m[1]);
  }
  void TearDown() override {
    sim_.stop();
    if (!simLog_.empty()) std::remove(simLog_.c_str());
    bed_.reset();
  }

  std::unique_ptr<netns::NetnsBed> bed_;
  netns::ChildProcess sim_;
  std::string simLog_;
};

}  // namespace lm::gigesim::test
