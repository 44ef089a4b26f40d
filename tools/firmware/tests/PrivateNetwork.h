// A network namespace of the test process's own (only a loopback interface), entered before any
// thread exists, so every thread the tests start sends nothing into the host's networks.
#pragma once

#include <sched.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace fwtest {

inline bool& InPrivateNetwork() {
    static bool inside = false;
    return inside;
}

inline bool EnterPrivateNetwork() {
    if (unshare(CLONE_NEWNET) != 0) return false;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd >= 0) {
        struct ifreq ifr;
        memset(&ifr, 0, sizeof(ifr));
        strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
        if (ioctl(fd, SIOCGIFFLAGS, &ifr) == 0) {
            ifr.ifr_flags |= IFF_UP;
            ioctl(fd, SIOCSIFFLAGS, &ifr);
        }
        close(fd);
    }
    InPrivateNetwork() = true;
    return true;
}

}  // namespace fwtest

// Tests that enumerate cameras run only where the GigE discovery cannot leave the process.
#define FW_REQUIRE_PRIVATE_NETWORK()                                                         \
    do {                                                                                     \
        if (!fwtest::InPrivateNetwork()) GTEST_SKIP() << "needs a private network namespace"; \
    } while (0)
