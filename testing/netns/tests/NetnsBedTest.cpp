// The harness itself: what a test may take for granted once a bed is made.
#include <gtest/gtest.h>

#include <string>

#include "netns/NetnsBed.h"

namespace {

using lm::netns::BedOptions;
using lm::netns::NetnsBed;

// Every link has carried a datagram each way before the bed is handed out: both ends know each
// other's link address, so a test's first packet neither meets a link not yet up nor waits on
// address resolution (whose retry, after a lost first request, comes a second later).
TEST(NetnsBed, EveryLinkHasCarriedADatagramEachWayWhenTheBedIsMade) {
  std::string why;
  if (!NetnsBed::supported(&why)) GTEST_SKIP() << why;
  BedOptions o;
  o.cameras = 2;
  NetnsBed bed(o);
  ASSERT_TRUE(bed.ok()) << bed.error();
  for (unsigned k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const struct {
      const std::string& ns;
      std::string peer, interface;
    } ends[] = {{bed.host(), bed.cameraIp(k), bed.hostInterface(k)},
                {bed.camera(k), bed.hostIp(k), bed.cameraInterface(k)}};
    for (const auto& end : ends) {
      std::string shown;
      ASSERT_EQ(bed.runCommandIn(end.ns, {"ip", "neigh", "show", "to", end.peer, "dev", end.interface}, &shown), 0);
      EXPECT_NE(shown.find("lladdr"), std::string::npos)
          << end.ns << " does not know " << end.peer << "'s link address: " << shown;
    }
  }
}

}  // namespace
