// Test main of the updater's device tests: the process first moves into a network namespace of
// its own, so that the GigE half of every enumeration broadcasts nowhere, then starts Qt: the
// window tests (FW_TEST_ON_X11) on the X server of the DISPLAY their Xvfb wrapper sets, the
// others offscreen. The X connection is a local socket, which needs no network.
#include <QApplication>

#include <gtest/gtest.h>

#include "PrivateNetwork.h"

int main(int argc, char** argv) {
    fwtest::EnterPrivateNetwork();
#ifdef FW_TEST_ON_X11
    const bool offscreen = qEnvironmentVariableIsEmpty("DISPLAY");  // listing the tests needs no server
#else
    const bool offscreen = true;
#endif
    if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
