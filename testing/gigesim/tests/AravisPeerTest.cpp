// An independent GigE Vision client (Aravis) accepts the simulator.
#include <fstream>
#include <iterator>

#include "PeerBed.h"
#include "gigesim/Description.h"

namespace lm::gigesim {
namespace {

class GigeSimAravis : public test::PeerBed {};

TEST_F(GigeSimAravis, DiscoversReadsAndWritesFeatures) {
  startSim({"--user-name", "bench-left"});
  if (IsSkipped() || HasFailure()) return;
  std::string out;
  ASSERT_EQ(host({"arv-tool-0.8"}, &out), 0) << out;
  EXPECT_NE(out.find("Lumo Test-GigE Simulator-PEER1 (" + bed_->cameraIp() + ")"), std::string::npos) << out;

  const std::string ip = bed_->cameraIp();
  ASSERT_EQ(host({"arv-tool-0.8", "-a", ip, "control", "Width=800", "Height=600", "PixelFormat=Mono12Packed",
                  "ExposureTime=2500", "DeviceUserID=bench-right"},
                 &out),
            0)
      << out;
  ASSERT_EQ(host({"arv-tool-0.8", "-a", ip, "control", "Width", "Height", "PixelFormat", "PayloadSize", "ExposureTime",
                  "DeviceUserID", "GevSCPSPacketSize", "R[0x934]"},
                 &out),
            0)
      << out;
  EXPECT_NE(out.find("Width = 800"), std::string::npos) << out;
  EXPECT_NE(out.find("Height = 600"), std::string::npos) << out;
  EXPECT_NE(out.find("PixelFormat = Mono12Packed"), std::string::npos) << out;
  EXPECT_NE(out.find("PayloadSize = 720000"), std::string::npos) << out;
  EXPECT_NE(out.find("ExposureTime = 2500"), std::string::npos) << out;
  EXPECT_NE(out.find("DeviceUserID = bench-right"), std::string::npos) << out;
  EXPECT_NE(out.find("R[0x00000934] = 0x"), std::string::npos) << out;
}

TEST_F(GigeSimAravis, DownloadsTheDescriptionPlainAndZipped) {
  for (bool zipped : {false, true}) {
    SCOPED_TRACE(zipped ? "zipped" : "plain");
    startSim(zipped ? std::vector<std::string>{"--zip"} : std::vector<std::string>{});
    if (IsSkipped() || HasFailure()) return;
    std::string out;
    ASSERT_EQ(host({"arv-tool-0.8", "-a", bed_->cameraIp(), "genicam"}, &out), 0);
    std::vector<uint8_t> xml = builtinDescription();
    ASSERT_GE(out.size(), xml.size());
    EXPECT_EQ(out.substr(0, xml.size()), std::string(xml.begin(), xml.end()));
    TearDown();
  }
}

TEST_F(GigeSimAravis, StreamsEveryFrameWithResendUnderLoss) {
  startSim({"--frame-rate", "25"});
  if (IsSkipped() || HasFailure()) return;
  ASSERT_TRUE(bed_->setLoss(0, 20));  // 2 % of stream packets dropped on the camera side
  std::string out;
  // The client's defaults (100 ms frame retention, resends for at most a quarter of a frame) give up on a
  // frame when a loaded machine delays its stream thread and its capture ring overflows; the loss is
  // then the machine's, not the simulator's. A second of retention and whole-frame resends keep the
  // check on the simulator's resend path.
  host({"arv-camera-test-0.8", "-n", bed_->cameraIp(), "-w", "512", "-h", "256", "-f", "25", "-i", "1500", "-j",
        "never", "-m", "1000", "-q", "1.0", "--duration=4"},
       &out, 60000);
  const long completed = field(out, "n_completed_buffers");
  EXPECT_GE(completed, 60) << out;
  EXPECT_EQ(field(out, "n_failures"), 0) << out;
  EXPECT_EQ(field(out, "n_missing_frames"), 0) << out;
  EXPECT_GT(field(out, "n_resend_requests"), 0) << out;
  EXPECT_GT(field(out, "n_resent_packets"), 0) << out;
  EXPECT_GT(bed_->lossDropped(0), 0u);
}

}  // namespace
}  // namespace lm::gigesim
