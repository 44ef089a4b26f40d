// lm-gige-sim: a simulated GigE Vision camera for tests and demos. Run it only
// inside a network namespace made for the purpose (see testing/netns/).
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "gigesim/Camera.h"

namespace {
// Set only by the signal handler. volatile sig_atomic_t is the type a handler may write and the
// main loop may read.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Help is looked for before parsing, so it works even next to options the parser rejects.
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") {
      std::fputs(lm::gigesim::cameraOptionsUsage().c_str(), stdout);
      return 0;
    }
  }
  std::string error;
  auto options = lm::gigesim::parseCameraOptions(args, &error);
  if (!options) {
    std::fprintf(stderr, "lm-gige-sim: %s\n%s", error.c_str(), lm::gigesim::cameraOptionsUsage().c_str());
    // Exit status 2 means bad options; status 1 means the camera could not start.
    return 2;
  }
  lm::gigesim::Camera camera(*options);
  if (!camera.start(&error)) {
    std::fprintf(stderr, "lm-gige-sim: %s\n", error.c_str());
    return 1;
  }
  // pause() returns after each handled signal, and only these two handlers set g_stop. The
  // handlers are installed after the camera has started.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::printf("lm-gige-sim: serial %s at %s\n", options->serial.c_str(), camera.addressText().c_str());
  std::fflush(stdout);
  while (!g_stop) pause();
  auto s = camera.stats();
  camera.stop();
  std::printf("lm-gige-sim: %llu commands, %llu frames, %llu packets, %llu resent\n",
              (unsigned long long)s.gvcpCommands, (unsigned long long)s.framesSent,
              (unsigned long long)s.packetsSent, (unsigned long long)s.packetsResent);
  return 0;
}
