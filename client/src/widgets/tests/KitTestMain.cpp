// Runs the kit's tests inside one QApplication. Without a display the offscreen platform is used;
// the screenshot test sets DISPLAY to its own Xvfb and so gets the xcb platform.
#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The images come with the kit itself, without Q_INIT_RESOURCE.
    if (!QFile::exists(QStringLiteral(":/Lumo/Resources/dialog/title_close.png")))
        return 3;
    return RUN_ALL_TESTS();
}
