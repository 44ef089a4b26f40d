// Test main of the updater's device tests: the process first moves into a network namespace of
// its own, so that the GigE half of every enumeration broadcasts nowhere, then starts Qt offscreen.
#include <QApplication>

#include <gtest/gtest.h>

#include "PrivateNetwork.h"

int main(int argc, char** argv) {
    fwtest::EnterPrivateNetwork();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
