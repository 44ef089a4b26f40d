// Runs the kit's tests inside one QApplication. Without a display the offscreen platform is used;
// the screenshot test sets DISPLAY to its own Xvfb and so gets the xcb platform.
#include <QApplication>
#include <gtest/gtest.h>

#include "LmResources.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    LmInitResources();
    return RUN_ALL_TESTS();
}
