// lm-gige-sim's command line.
#include <gtest/gtest.h>

#include "gigesim/CameraOptions.h"

namespace lm::gigesim {
namespace {

TEST(GigeSimOptions, ParsesValuesFlagsAndFaults) {
  std::string error;
  // The arguments mix both value forms, "-i lmc1" and "--serial=CAM7", and include --zip and
  // --extended-ids as bare flags that take no value.
  auto o = parseCameraOptions({"-i", "lmc1", "--serial=CAM7", "--mac", "02:4c:4d:00:00:07", "--zip",
                               "--pixel-format", "BayerRG12Packed", "--frame-rate", "0", "--drop-stream", "20",
                               "--seed", "99", "--upgrade-status", "4@3", "--fail-status", "0x8007", "--extended-ids"},
                              &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->interface, "lmc1");
  EXPECT_EQ(o->serial, "CAM7");
  EXPECT_EQ(*o->mac, (std::vector<uint8_t>{0x02, 0x4c, 0x4d, 0, 0, 7}));
  EXPECT_TRUE(o->zippedDescription);
  EXPECT_EQ(o->pixelFormat, uint32_t(kBayerRG12Packed));
  // A frame rate of zero is accepted and kept as 0.0, not rejected.
  EXPECT_EQ(o->frameRate, 0.0);
  EXPECT_EQ(o->faults.streamDropPermille, 20u);
  EXPECT_EQ(o->faults.seed, 99u);
  // "4@3" is split at the @ into the upgrade status 4 and the count 3 it applies at.
  EXPECT_EQ(o->faults.upgradeStatus, 4);
  EXPECT_EQ(o->faults.upgradeStatusAt, 3u);
  EXPECT_EQ(o->faults.failStatus, 0x8007);
  EXPECT_TRUE(o->extendedIds);
}

TEST(GigeSimOptions, SceneBarsIsBayerRG8UnlessAFormatIsGiven) {
  struct Case {
    std::vector<std::string> args;
    Scene scene;
    uint32_t format;
  };
  // Bars picks BayerRG8 only when no --pixel-format is given, whichever order the two options come
  // in; with no arguments the scene is Pattern in Mono8.
  const Case cases[] = {
      {{}, Scene::Pattern, kMono8},
      {{"--scene", "bars"}, Scene::Bars, kBayerRG8},
      {{"--scene=bars", "--pixel-format", "Mono8"}, Scene::Bars, kMono8},
      {{"--pixel-format", "RGB8", "--scene", "bars"}, Scene::Bars, kRGB8},
      {{"--scene", "pattern"}, Scene::Pattern, kMono8},
  };
  for (const Case& c : cases) {
    std::string error;
    auto o = parseCameraOptions(c.args, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->scene, c.scene);
    EXPECT_EQ(o->pixelFormat, c.format);
  }
}

TEST(GigeSimOptions, RefusesWhatItCannotServe) {
  // Cases include an unknown flag, a flag missing its value, a five-byte MAC, a 17-character
  // serial, an upgrade status without @, and a width with trailing text.
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},          {"--width"},          {"--drop-stream", "1001"}, {"--mac", "02:4c:4d:00:00"},
      {"--serial", "12345678901234567"},            {"--pixel-format", "Mono9"}, {"--first-block-id", "0"},
      {"--upgrade-status", "4"}, {"--width", "12x"}, {"--scene", "noise"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(parseCameraOptions(args, &error)) << args[0];
    // A refusal must also explain itself through the error string.
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace lm::gigesim
